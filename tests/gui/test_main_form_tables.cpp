// The table and chart windows inside the running program: a panel's table
// button opens the instrument's table, rows recorded from movira-sim arrive
// in it, "Graficar" draws them and each new reading is appended; switching
// the database leaves no window on the old one.
#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "app/widgets/main_form.h"
#include "charts/widgets/graf_form.h"
#include "gui/mdi_child.h"
#include "instruments/widgets/forma_inst_p.h"
#include "instruments/widgets/inst_form.h"
#include "storage/database.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"
#include "support/test_paths.h"
#include "tables/paged_table_model.h"
#include "tables/widgets/forma_base.h"
#include "tables/widgets/forma_elecc_inst.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

// QtTest runs init() and cleanup() around each slot, so every test gets its own simulator and main
// window. The path of a reading is simulator, serial line, recorder, database, then the open table
// and chart. m_home belongs to the object instead, so the folder and its database file are shared
// by all the slots, which run in declaration order.
class TestMainFormTables : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    SimProcess m_sim;
    // Rebuilt by startWindow() and reset in cleanup() before the simulator stops, so the window
    // never outlives the device it has open.
    std::unique_ptr<TMainForm> m_window;

    // Puts a copy of the template database in MVdatos and returns its path. QFile::copy does not
    // overwrite: when the name already exists, the existing file stays as it is, with its rows.
    QString base(const QString& name) {
        const QString path = m_home.filePath(QStringLiteral("MVdatos/") + name);
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), path);
        // QFile::copy also copies the permissions, so a read-only template would give a database
        // that cannot be written.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    InstrumentModel& model() { return m_window->model(); }
    // Null when instrument n has no table window, which lets the tests use it as an "is it open"
    // check as well.
    TFormaBase* tableWindow(int n) {
        return qobject_cast<TFormaBase*>(m_window->windows().tableWindow(n));
    }

    void startWindow(const QList<int>& tables = {}, const QList<int>& charts = {}) {
        // The old window goes first. Assigning the new one directly would construct it while the
        // old one still had the same database open.
        m_window.reset();
        StartOptions options;
        options.programDir = m_home.path();
        options.databasePath = base(QStringLiteral("a.mdb"));
        options.noSplash = true;
        options.tables = tables;
        options.charts = charts;
        m_window = std::make_unique<TMainForm>(options);
        QVERIFY(m_window->StartUp());
        m_window->show();
    }

private Q_SLOTS:
    void init() {
        // The folder must exist before the ini file is opened in it and before base() copies the
        // database there.
        QDir(m_home.path()).mkpath(QStringLiteral("MVdatos"));
        QVERIFY2(m_sim.start({"--address", "1", "--address", "2"}), qPrintable(m_sim.error()));
        QByteArray ini = "[Puertos]\nPuerto=" + m_sim.devicePath().toUtf8() +
                         "\n[General]\nTiempoScan=0\ncantidad de aparatos=3\nPedir_Partida=0\n";
        // arg(n) replaces both %1 marks, so n = 2 gives section [Instrumento2] with ID=2, matching
        // the simulator's second address.
        for (int n = 1; n <= 2; ++n)
            ini +=
                QStringLiteral("[Instrumento%1]\nHabilitado=1\nID=%1\nSalvarTabla=1\nBarrido=1\n")
                    .arg(n)
                    .toUtf8();
        QFile f(m_home.filePath(QStringLiteral("MVdatos/Movira.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        // Closing flushes the text to disk before startWindow() builds a window on this folder.
        f.close();
        startWindow();
    }
    void cleanup() {
        // Answers Yes to a box raised while stopping or closing, which would otherwise wait for a
        // user.
        MessageBoxRecorder boxes(QMessageBox::Yes);
        // Recording stops first, then the window goes, and the simulator last, because the window
        // uses its device until then.
        if (model().Adquiriendo) m_window->TerminarExecute();
        m_window.reset();
        m_sim.stop();
    }

    void rowsArriveInTheTableAndTheChartWhileRecording() {
        MessageBoxRecorder boxes(QMessageBox::Yes);
        TFormaInstP* panel = m_window->InstrumentsWindow->panel(1);
        QVERIFY(panel);
        panel->BotonTabla->click();
        TFormaBase* table = tableWindow(1);
        QVERIFY(table);
        QCOMPARE(table->Tabla->rowCount(), 0);
        panel->BotonTabla->click(); // the same window again
        QCOMPARE(tableWindow(1), table);

        m_window->ComenzarExecute();
        // Rows depend on real polling over the pseudo-terminal, so the test waits for a minimum
        // and not for an exact count.
        QTRY_VERIFY_WITH_TIMEOUT(table->Tabla->rowCount() >= 2, 15000);
        // The grid's current row follows the newest reading.
        QCOMPARE(table->DBGrid1->currentIndex().row(), table->Tabla->rowCount() - 1);

        table->BotonGrafico->click();
        QPointer<TGrafForm> chart = table->VentanaGrafico.data();
        QVERIFY(chart);
        // The chart loads its stored rows asynchronously. Counting after loading ends means that
        // later growth comes from new readings and not from the load.
        QTRY_VERIFY(!chart->loading());
        const int loaded = chart->graph(SeriesValorActual)->dataCount();
        QVERIFY(loaded >= 2);
        // The recorder appends each new reading to the open chart.
        QTRY_VERIFY_WITH_TIMEOUT(chart->graph(SeriesValorActual)->dataCount() >= loaded + 2, 15000);
        QVERIFY(boxes.isEmpty());
    }

    // --table 2 --chart 1 --table 7: the windows asked for open; the missing
    // instrument is skipped.
    void theCommandLineOpensTablesAndCharts() {
        // Replaces the window that init() made. The lists only travel in the options here;
        // openStartWindows() acts on them.
        startWindow({2, 7}, {1});
        m_window->openStartWindows();
        QVERIFY(tableWindow(1) && tableWindow(2));
        // Table 1 was not in the list: asking for chart 1 opens its table too, since the chart
        // hangs from the table window.
        QVERIFY(tableWindow(1)->VentanaGrafico);
        QVERIFY(!tableWindow(2)->VentanaGrafico);
        QVERIFY(m_window->windows().ChartOpen(1));
    }

    // "Tabla combinada": the chooser, then one window while the command waits;
    // closing the window gives the command back.
    void theCombinedTableIsOneWindowAtATime() {
        // Queued before the command runs, because the chooser is modal and TablaMultipleExecute()
        // does not return until it closes. The timer fires inside the chooser's own event loop.
        QTimer::singleShot(0, this, [] {
            auto* chooser = qobject_cast<TFormaEleccInst*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            chooser->BotonVer->click();
        });
        m_window->TablaMultipleExecute();
        QPointer<TFormaTablaComb> table =
            qobject_cast<TFormaTablaComb*>(m_window->windows().VentanaTablaComb.data());
        QVERIFY(table);
        QVERIFY(!m_window->TablaMultiple->isEnabled());
        QCOMPARE(table->Tabla->columnNames(),
                 (QStringList{"Id", "Fecha", "Hora", "V_medido(Ins1)", "V_medido(Ins2)"}));
        // The row is inserted by hand and the signal emitted in the recorder's place, so this test
        // needs no recording. The count is compared without waiting, so the table must refresh
        // during the emit.
        m_window->ADOConnection1->exec(QStringLiteral(
            "INSERT INTO Combinada (Fecha, Hora) VALUES ('2024-01-05', '10:00:00')"));
        Q_EMIT m_window->session().combinedRecorded();
        QCOMPARE(table->Tabla->rowCount(), 1);
        mdiFrameOf(table)->close();
        // The form is deleted through the event loop after its frame closes, so the test polls
        // until the QPointer turns null.
        QTRY_VERIFY(!table);
        QVERIFY(m_window->TablaMultiple->isEnabled());
        QVERIFY(!m_window->windows().VentanaTablaComb);
    }

    void switchingTheDatabaseClosesTheTableAndChart() {
        MessageBoxRecorder boxes(QMessageBox::Yes);
        m_window->InstrumentsWindow->panel(2)->BotonTabla->click();
        QPointer<TFormaBase> table = tableWindow(2);
        QVERIFY(table);
        table->BotonGrafico->click();
        QPointer<TGrafForm> chart = table->VentanaGrafico.data();
        QVERIFY(chart);
        // Closing the connection stands for the switch of database; the table and its chart must
        // both go in response.
        m_window->ADOConnection1->close();
        QTRY_VERIFY(!table && !chart);
        QVERIFY(!m_window->windows().tableWindow(2));
        QVERIFY(!m_window->windows().ChartOpen(2));
    }
};

QTEST_MAIN(TestMainFormTables)
#include "test_main_form_tables.moc"
