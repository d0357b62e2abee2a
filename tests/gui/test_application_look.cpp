// What every window of the program shares through the application object:
// Spanish standard buttons whatever the system's locale.
#include "app/widgets/movira_application.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

QString qtTranslationFile() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm");
}

// A button's text as the user reads it: without the "&" of its shortcut.
QString shown(const QAbstractButton* button) {
    return button->text().remove(QLatin1Char('&'));
}

} // namespace

class TestApplicationLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void questionBoxButtonsAreSpanish();
    void dialogButtonsAreSpanish();
    void missingTranslationIsNoFailure();
};

void TestApplicationLook::questionBoxButtonsAreSpanish() {
    if (!QFile::exists(qtTranslationFile()))
        QSKIP("qtbase_es.qm is not installed (Debian package qt6-translations-l10n)");
    QMessageBox box(QMessageBox::Question, QStringLiteral("ATENCION: PREGUNTA!!!"),
                    QStringLiteral("¿Desea salir?"), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(shown(box.button(QMessageBox::Yes)), QStringLiteral("Sí"));
    QCOMPARE(shown(box.button(QMessageBox::No)), QStringLiteral("No"));
}

void TestApplicationLook::dialogButtonsAreSpanish() {
    if (!QFile::exists(qtTranslationFile()))
        QSKIP("qtbase_es.qm is not installed (Debian package qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(shown(buttons.button(QDialogButtonBox::Ok)), QStringLiteral("Aceptar"));
    QCOMPARE(shown(buttons.button(QDialogButtonBox::Cancel)), QStringLiteral("Cancelar"));
}

void TestApplicationLook::missingTranslationIsNoFailure() {
    // Whether the file is there or not, loading tells it and never throws
    // (a second translator on top of the first changes nothing).
    QCOMPARE(MoviraApplication::loadQtTranslation(), QFile::exists(qtTranslationFile()));
}

int main(int argc, char** argv) {
    // The system's locale must not matter: an English one is forced here.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    // As the program starts: the application, then Qt's Spanish texts.
    MoviraApplication app(argc, argv);
    MoviraApplication::loadQtTranslation();
    TestApplicationLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application_look.moc"
