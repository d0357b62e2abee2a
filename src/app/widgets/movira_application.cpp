#include "app/widgets/movira_application.h"

#include "gui/message_box.h"

#include <QLocale>

#include <clocale>
#include <exception>

MoviraApplication::MoviraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setIdentity();
    setNumberFormat();
}

void MoviraApplication::setIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Movira"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOVIRA_VERSION));
}

bool MoviraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Error desconocido"));
    }
    return false;
}

void MoviraApplication::showError(const QString& text) {
    showMessage(activeWindow(), QMessageBox::NoIcon, applicationName(), text);
}

void MoviraApplication::setNumberFormat() {
    // QLocale::c() writes "." for decimals and "," for groups.
    QLocale::setDefault(QLocale::c());
    // QApplication applied the system locale to the C library; strtod and
    // printf must read and write the same point.
    std::setlocale(LC_NUMERIC, "C");
}
