// A shift as the quality office will later ask about it, in the real main
// window against movira-sim: an alarm comes on and goes off, an instrument is
// switched off and on again and reset, the set point is changed at
// "Ingenieria", acquisition is stopped. The journal holds exactly those
// events, in order; the "Eventos" window shows them (a picture in
// /tmp/shots), its CSV and its PDF carry them, and a row changed afterwards
// with sqlite3 makes `movira-cli events --verify` fail and name it.
#include "app/widgets/main_form.h"
#include "app/widgets/niveldeacceso1.h"
#include "gui/print_output.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"
#include "instruments/widgets/panel_parts.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"
#include "support/test_paths.h"
#include "tables/widgets/event_table_model.h"
#include "tables/widgets/events_window.h"
#include "touch/widgets/edit_kbr.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The kinds of the journal's events, oldest first.
QStringList kindsIn(TDatabase& db) {
    // EventJournal::read hands the events back newest first, so each one is prepended to turn the
    // list round. An entry joins the instrument number and the kind, such as "1 alarma_activa";
    // events of the program itself carry number 0.
    QStringList kinds;
    for (const StoredEvent& e : EventJournal::read(db, {}))
        kinds.prepend(QString::number(e.instrument) + QLatin1Char(' ') + e.kind);
    return kinds;
}

// Members are destroyed in reverse order, so the main window goes first, then the simulator it
// talks to, and last the temporary folder that holds the database.
struct Shift {
    QTemporaryDir home;
    SimProcess sim;
    std::unique_ptr<TMainForm> window;
    QString base;

    bool start() {
        // The values are raw register contents: 1234 for instrument 1 appears on its panel as
        // "123.4", and -50 for instrument 2 as "-5.0".
        if (!sim.start({"--frozen", "--address", "1", "--address", "2", "--set", "1:4096=1234",
                        "--set", "2:4096=-50", "--set", "1:4104=1200"})) {
            qWarning() << sim.error();
            return false;
        }
        // Opening a file for writing does not create its folder, so the folder has to exist first.
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return false;
        // The port name comes from the running simulator, which is why the simulator is started
        // before the settings are written.
        QByteArray text = "[Puertos]\nPuerto=" + sim.devicePath().toUtf8() +
                          "\n[General]\nTiempoScan=0\ncantidad de aparatos=3\nPedir_Partida=0\n";
        for (int n = 1; n <= 2; ++n)
            text += QStringLiteral("[Instrumento%1]\nHabilitado=1\nID=%1\n").arg(n).toUtf8();
        ini.write(text);
        // Closing flushes the text to disk before the main window is built on this folder.
        ini.close();
        base = home.filePath(QStringLiteral("turno.mdb"));
        if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), base)) return false;
        // QFile::copy also copies the permissions, so a read-only model would give a database that
        // cannot be written.
        QFile(base).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        StartOptions options;
        options.programDir = home.path();
        options.databasePath = base;
        options.noSplash = true;
        window = std::make_unique<TMainForm>(options);
        window->ModComm1.setTimeOuts(40);
        window->resize(1100, 800);
        window->show();
        return window->StartUp();
    }
    TFormaInstP* panel(int n) { return window->InstrumentsWindow->panel(n); }
    // The connection belongs to the window, so this may be called only between a completed start()
    // and window.reset().
    TDatabase& db() { return *window->ADOConnection1; }
    // Waits until the journal's newest event is of kind (of instrument n).
    bool waitFor(int n, const QString& kind) {
        // The text is looked for in the whole journal, so a kind that has already occurred ends
        // the wait at the first look. The scenario therefore waits for a given kind only once.
        const QString wanted = QString::number(n) + QLatin1Char(' ') + kind;
        QElapsedTimer t;
        t.start();
        // qWait keeps the event loop turning, without which the window could neither poll nor
        // record while the test waits.
        while (t.elapsed() < 10000) {
            QTest::qWait(50);
            if (kindsIn(db()).contains(wanted)) return true;
        }
        qWarning() << "no" << wanted << "in" << kindsIn(db());
        return false;
    }
};

} // namespace

class TestJournalScenario : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aShiftLeavesExactlyItsEvents();
};

void TestJournalScenario::aShiftLeavesExactlyItsEvents() {
    Shift s;
    MessageBoxRecorder boxes(QMessageBox::Yes);
    QVERIFY(s.start());
    TMainForm& w = *s.window;

    w.Comenzar->trigger();
    // Both panels must show a reading before anything is changed, so that the events that follow
    // come from a running acquisition.
    QTRY_COMPARE_WITH_TIMEOUT(s.panel(1)->valorActual->text(), QStringLiteral("123.4"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(s.panel(2)->valorActual->text(), QStringLiteral("-5.0"), 5000);

    // Alarm 2 of instrument 1 on, then off.
    QVERIFY(s.sim.control(QStringLiteral("set 1 4122=1000")));
    // The alarm must be in the journal before the register goes back to 0; a change undone between
    // two polls could pass unnoticed.
    QVERIFY(s.waitFor(1, QStringLiteral("alarma_activa")));
    QVERIFY(s.sim.control(QStringLiteral("set 1 4122=0")));
    QVERIFY(s.waitFor(1, QStringLiteral("alarma_inactiva")));

    // Instrument 2 switched off: it latches. Switched on again and reset.
    QVERIFY(s.sim.control(QStringLiteral("fault 2 silent")));
    QVERIFY(s.waitFor(2, QStringLiteral("falla_comunicacion")));
    QVERIFY(s.sim.control(QStringLiteral("fault 2 none")));
    // The click itself is recorded as "2 reposicion", ahead of "2 responde", so waiting for the
    // second covers both.
    s.panel(2)->BotonReset->click();
    QVERIFY(s.waitFor(2, QStringLiteral("responde")));

    // "Ingenieria" (no passwords set: an empty box), then the set point.
    QTimer::singleShot(0, &w, [&w] {
        // Index 2 is the third entry of the list, which the journal records as level 3.
        w.Niveldeacceso1->ComboBox1->setCurrentIndex(2);
        w.Niveldeacceso1->Edit1->clear();
        w.Niveldeacceso1->BitBtn2->click();
    });
    // The timer has to be armed before this call: its callback fills in the box and confirms it
    // once an event loop turns, and the set point change below is expected to be recorded at the
    // level chosen there.
    w.Nivel1Execute();
    s.panel(1)->SetPointDblClick();
    s.panel(1)->Edit1->setText(QStringLiteral("135.0"));
    s.panel(1)->BotonAceptar->click();
    QVERIFY(s.waitFor(1, QStringLiteral("set_point")));

    w.Terminar->trigger();
    QVERIFY(s.waitFor(0, QStringLiteral("adquisicion_fin")));

    // The comparison is exact, so an extra, missing or swapped event fails it. It comes after the
    // wait for "adquisicion_fin", when the last entry is known to be written.
    const QStringList expected{
        QStringLiteral("0 base_abierta"),       QStringLiteral("0 adquisicion_inicio"),
        QStringLiteral("1 alarma_activa"),      QStringLiteral("1 alarma_inactiva"),
        QStringLiteral("2 falla_comunicacion"), QStringLiteral("2 reposicion"),
        QStringLiteral("2 responde"),           QStringLiteral("0 nivel_acceso"),
        QStringLiteral("1 set_point"),          QStringLiteral("0 adquisicion_fin")};
    QCOMPARE(kindsIn(s.db()), expected);
    const std::vector<StoredEvent> events = EventJournal::read(s.db(), {});
    // Newest first, index 0 is the end of acquisition and index 1 the set point. The reference
    // points into events, which has to stay unchanged until the last check uses it.
    const StoredEvent& setPoint = events.at(1);
    QCOMPARE(setPoint.after, QStringLiteral("135.0"));
    QCOMPARE(setPoint.level, 3);

    // The window, its CSV and its PDF.
    w.Eventos->trigger();
    auto* eventsWindow = w.findChild<EventsWindow*>();
    QVERIFY(eventsWindow);
    // The row count is retried for up to five seconds, so the table may fill after the window has
    // opened.
    QTRY_COMPARE_WITH_TIMEOUT(eventsWindow->Model->rowCount(), int(expected.size()), 5000);
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QTest::qWait(200);
    w.grab().save(QStringLiteral("/tmp/shots/journal_scenario.png"));

    const QString csv = s.home.filePath(QStringLiteral("eventos.csv"));
    QVERIFY(eventsWindow->exportCsvTo(csv));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QString csvText = QString::fromUtf8(csvFile.readAll());
    // Every event once, in the order they happened.
    qsizetype previous = -1;
    // "1 set_point" is reduced to ",set_point,", the commas keeping it from matching part of a
    // longer field. A missing cell gives -1, which is never greater than previous, even on the
    // first pass. The count of one works because the ten kinds all differ.
    for (const QString& kind : expected) {
        const QString cell = QLatin1Char(',') + kind.section(QLatin1Char(' '), 1) + QLatin1Char(',');
        const qsizetype found = csvText.indexOf(cell);
        QVERIFY2(found > previous, qPrintable(cell + QStringLiteral("\n") + csvText));
        QCOMPARE(csvText.count(cell), 1);
        previous = found;
    }
    // QFile::copy refuses to overwrite, so the copy of an earlier run is removed first.
    QFile::remove(QStringLiteral("/tmp/shots/journal_scenario.csv"));
    QFile::copy(csv, QStringLiteral("/tmp/shots/journal_scenario.csv"));

    const QString pdf = s.home.filePath(QStringLiteral("eventos.pdf"));
    {
        // Both guards have to be alive during print(): one reports that there is no printer, the
        // other supplies the PDF's path. The block ends their effect right afterwards.
        ScopedPrinterPresence noPrinter(false);
        ScopedPdfPathHook path([&](const QString&) { return pdf; });
        eventsWindow->print();
    }
    QVERIFY2(QFile::exists(pdf), qPrintable(boxes.texts().join('\n')));
    QFile::remove(QStringLiteral("/tmp/shots/journal_scenario.pdf"));
    QFile::copy(pdf, QStringLiteral("/tmp/shots/journal_scenario.pdf"));
    QProcess pdftotext;
    // The final "-" sends the text to standard output, where it is read below. If the tool cannot
    // be started, waitForFinished returns false and the test fails.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString page = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& label :
         {QStringLiteral("Alarma activada"), QStringLiteral("Alarma desactivada"),
          QStringLiteral("Falla de comunicación"), QStringLiteral("Reposición"),
          QStringLiteral("Responde de nuevo"), QStringLiteral("Set point"),
          QStringLiteral("135.0"), QStringLiteral("Adquisición detenida")})
        QVERIFY2(page.contains(label), qPrintable(label + QStringLiteral(" in\n") + page));

    // The window and the program end; then a hand edit of the set point's row.
    s.window.reset();
    const auto cli = [&](const QStringList& args) {
        QProcess p;
        p.start(binPath(QStringLiteral("movira-cli")), QStringList{QStringLiteral("events")} + args);
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    };
    // The untouched journal has to verify with 0 first; only then does the later exit code 1 point
    // to the edit.
    auto [code, out] = cli({QStringLiteral("--database"), s.base, QStringLiteral("--verify")});
    QCOMPARE(code, 0);
    QProcess sqlite;
    // The journal has one set_point row, so exactly one record changes, from 135.0 to 140.0.
    sqlite.start(QStringLiteral("sqlite3"),
                 {s.base, QStringLiteral("UPDATE EVENTOS SET Despues = '140.0' WHERE Tipo = 'set_point'")});
    QVERIFY(sqlite.waitForFinished(20000));
    QCOMPARE(sqlite.exitCode(), 0);
    std::tie(code, out) = cli({QStringLiteral("--database"), s.base, QStringLiteral("--verify")});
    QCOMPARE(code, 1);
    // The row is named by its sequence number: for sequence 9 the text looked for would be "el
    // evento 9 (Id".
    QVERIFY2(out.contains(QStringLiteral("el evento %1 (Id").arg(setPoint.sequence)), qPrintable(out));
    QFile::remove(QStringLiteral("/tmp/shots/journal_scenario_verify.txt"));
    QFile verifyOut(QStringLiteral("/tmp/shots/journal_scenario_verify.txt"));
    if (verifyOut.open(QIODevice::WriteOnly)) verifyOut.write(out.toUtf8());
}

QTEST_MAIN(TestJournalScenario)
#include "test_journal_scenario.moc"
