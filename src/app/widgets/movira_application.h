#pragma once
// MoviraApplication: the application object. Its notify() override is the
// general error handler: a database or number-conversion error (a C++
// exception) thrown by any event handler is shown as its text in a plain
// message box and the program goes on.

#include <QApplication>
#include <QString>

class MoviraApplication : public QApplication {
    Q_OBJECT
public:
    MoviraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The general error handler's box: the text alone, no icon, titled with
    // the application's name. Handlers that catch an error themselves to keep
    // going (the exit save) report it through here too.
    static void showError(const QString& text);

    // The name and version that --version, --help and the message boxes show.
    // Static so that the command line can be read before any window system
    // is reached (--help and --version work without a display).
    static void setIdentity();

    // Fixes the number format for the whole run: "." decimal and "," group
    // separator whatever the system's locale, for Qt and for the C library.
    static void setNumberFormat();

    // Installs Qt's own Spanish texts, so standard buttons read "Sí", "No",
    // "Aceptar", "Cancelar" whatever the system's locale (the program is
    // Spanish only). Called once the command line is read, so its mistakes
    // are reported as before. Returns false, with a warning in the log, when
    // the translation file is not installed; the program goes on in English.
    static bool loadQtTranslation();

    // The windows are laid out for Arial's widths. Liberation Sans has the
    // same widths: it becomes the default font, and a request for Arial gets
    // it. Without it installed the system's font stays, with a warning.
    // Called once the command line is read: --version may end the program
    // there, and the font library would be left holding memory.
    static void setFonts();

    // The program's own icon on every window and sub-window, in place of the
    // toolkit's logo.
    static void setProgramIcon();
};
