#include "app/widgets/movira_application.h"

#include "app/widgets/app_icon.h"
#include "gui/message_box.h"

#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <clocale>
#include <exception>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcApplication, "movira.application")
} // namespace

MoviraApplication::MoviraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setIdentity();
    setNumberFormat();
    setProgramIcon();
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

bool MoviraApplication::loadQtTranslation() {
    // Named by file, not by locale: the system's locale must not pick another
    // language, and QLocale's default is the C locale for the number format.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_es"), folder)) {
        qCWarning(lcApplication).noquote() << "no Spanish translation of Qt (qtbase_es.qm) in"
                                           << folder << "- standard buttons stay in English";
        return false;
    }
    QCoreApplication::installTranslator(translator.release()); // owned by the application
    return true;
}

void MoviraApplication::setFonts() {
    const QString family = QStringLiteral("Liberation Sans");
    QFont::insertSubstitution(QStringLiteral("Arial"), family);
    if (!QFontDatabase::hasFamily(family)) {
        qCWarning(lcApplication) << "font" << family
                                 << "is not installed - texts laid out for Arial may not fit";
        return;
    }
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
}

void MoviraApplication::setProgramIcon() {
    QApplication::setWindowIcon(drawAppIcon());
}
