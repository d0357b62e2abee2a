// What every window of the program shares through the application object:
// Spanish standard buttons whatever the system's locale, and Arial's widths
// (Liberation Sans) for the texts laid out for them; the program's own icon
// on every window; the splash's captions.
#include "app/widgets/app_icon.h"
#include "app/widgets/forma_inicio.h"
#include "app/widgets/movira_application.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString ArialWidths = QStringLiteral("Liberation Sans");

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
    void arialIsLiberationSans();
    void defaultFontHasArialWidths();
    void everyWindowCarriesTheProgramIcon();
    void subWindowTitleBarShowsTheProgramIcon();
    void splashNamesMakerProductAndVersion();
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

void TestApplicationLook::arialIsLiberationSans() {
    // Whatever the system's own aliases say, the program asks for it itself.
    // (Qt keeps the names in lower case.)
    QVERIFY(QFont::substitutes(QStringLiteral("Arial")).contains(ArialWidths, Qt::CaseInsensitive));
    if (!QFontDatabase::hasFamily(ArialWidths))
        QSKIP("Liberation Sans is not installed (Debian package fonts-liberation2)");
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"))).family(), ArialWidths);
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    QCOMPARE(QFontInfo(bold).family(), ArialWidths);
}

void TestApplicationLook::defaultFontHasArialWidths() {
    if (!QFontDatabase::hasFamily(ArialWidths))
        QSKIP("Liberation Sans is not installed (Debian package fonts-liberation2)");
    QCOMPARE(QFontInfo(QApplication::font()).family(), ArialWidths);
    // A panel's widest alarm text takes Arial's room, not a wider font's.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    arial.setBold(true);
    QFont standard = QApplication::font();
    standard.setPixelSize(13);
    standard.setBold(true);
    QCOMPARE(QFontMetrics(standard).horizontalAdvance(QStringLiteral("AL1:100%")),
             QFontMetrics(arial).horizontalAdvance(QStringLiteral("AL1:100%")));
}

void TestApplicationLook::everyWindowCarriesTheProgramIcon() {
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    for (const int side : {16, 32, 48, 256})
        QVERIFY(icon.availableSizes().contains(QSize(side, side)));
    // The dial's red needle is there: the picture is drawn, not blank.
    const QImage picture = drawAppIconPixmap(64).toImage();
    QCOMPARE(picture.pixelColor(32, 32).alpha(), 255);
    QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
    // Windows without an icon of their own show the application's.
    QMainWindow main;
    QCOMPARE(main.windowIcon().cacheKey(), icon.cacheKey());
    TFormaInicio splash;
    QCOMPARE(splash.windowIcon().cacheKey(), icon.cacheKey());
}

void TestApplicationLook::subWindowTitleBarShowsTheProgramIcon() {
    // A sub-window draws its title bar itself: left alone it must look exactly
    // like one given the program's icon by hand (not the toolkit's logo).
    auto titleBar = [](const QIcon* own) {
        QMdiArea area;
        area.resize(400, 200);
        QMdiSubWindow* sub = area.addSubWindow(new QLabel(QStringLiteral("Instrumentos")));
        sub->setWindowTitle(QStringLiteral("Instrumentos"));
        if (own) sub->setWindowIcon(*own);
        sub->setGeometry(0, 0, 300, 120);
        area.show();
        sub->show();
        QCoreApplication::processEvents();
        return sub->grab(QRect(0, 0, 40, 24)).toImage();
    };
    const QIcon program = drawAppIcon();
    const QImage automatic = titleBar(nullptr);
    QCOMPARE(automatic, titleBar(&program));
    const QIcon other = QIcon(drawAppIconPixmap(16).transformed(QTransform().rotate(90)));
    QVERIFY(automatic != titleBar(&other)); // the grab does show the icon
}

void TestApplicationLook::splashNamesMakerProductAndVersion() {
    TFormaInicio splash;
    QCOMPARE(splash.Label1->text(), QStringLiteral("MOVIRA"));
    QCOMPARE(splash.Label2->text(),
             QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA"));
    QCOMPARE(splash.Label3->text(), QStringLiteral("Versión ") + QStringLiteral(MOVIRA_VERSION));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(MOVIRA_VERSION));
    // Every caption is read whole: none is wider than the window.
    splash.show();
    QCoreApplication::processEvents();
    for (const QLabel* label : {splash.Label1, splash.Label2, splash.Label3})
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
}

int main(int argc, char** argv) {
    // The system's locale must not matter: an English one is forced here.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    // As the program starts: the application, then Qt's Spanish texts and the fonts.
    MoviraApplication app(argc, argv);
    MoviraApplication::loadQtTranslation();
    MoviraApplication::setFonts();
    TestApplicationLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application_look.moc"
