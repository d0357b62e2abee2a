// The recorder on a real SQLite file made from the template: the recording
// schedule driven second by second as the main window's timer drives it, the
// polls played as the acquisition cycle plays them, and the rows read back.
#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "storage/database.h"
#include "support/test_paths.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

namespace {

struct Fila {
    QString Fecha, Hora;
    QStringList valores;
    QVariant Partida;
};

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDatabase> m_db;
    std::unique_ptr<InstrumentModel> m_model;
    std::unique_ptr<TRecorder> m_rec;
    std::unique_ptr<TMoviraComm> m_link;
    std::unique_ptr<AcquisitionSession> m_session;
    QTime m_reloj;
    QString m_fecha;
    int m_lectura = 0;

    InstrumentModel& m() { return *m_model; }

    // Three recording, enabled instruments; acquisition stopped.
    void preparar(bool sincronizado, int tiempoSinc = 3) {
        m().CantidadAparatos = 4;
        m().ActualizarMemoria();
        m().Config.Sincronismo = sincronizado;
        m().Config.TiempoSinc = tiempoSinc;
        for (int n = 1; n <= 3; ++n) {
            m().ArrayConfig[n].Habilitado = true;
            m().ArrayConfig[n].SalvarTabla = true;
            m().Paneles[n].Habilitado = true;
        }
    }

    // A start's reset of the run state, after a schedule tick while stopped;
    // the line itself is not needed here.
    void comenzar() {
        m_session->tick(); // stopped: Grabar := SalvarTabla
        m_session->prepareRun();
        m().Adquiriendo = true;
    }

    void terminar() { m().Adquiriendo = false; }

    // One poll of instrument N as the cycle runs it: the worker stamps the
    // time, the poll sets the readings and, when due, records.
    void consultar(int n) {
        if (!m().Paneles[n].Habilitado || m().Paneles[n].EnFalla) return;
        m_reloj = m_reloj.addSecs(1);
        if (m_reloj == QTime(0, 0)) m_fecha = QStringLiteral("01/01/2024");
        m().FechaActual = m_fecha;
        m().HoraActual = m_reloj.toString(TimeFormat);
        ++m_lectura;
        m().ValorVM = QStringLiteral("%1.%2").arg(m_lectura).arg(n);
        m().ValorSP = QStringLiteral("SP%1").arg(m_lectura);
        m().ValorPot = QString::number(n * 10);
        m().ValorAL1 = QString::number(n);
        m().ValorAL2 = QStringLiteral("100");
        m().ValorAL3 = QStringLiteral("391");
        m().ValorAL4 = QStringLiteral("0");
        m_session->recordIfDue(n);
    }

    void barrido() {
        for (int n = 1; n <= 3; ++n)
            consultar(n);
    }

    // The timer's second: the schedule, then (in these tests) one scan.
    void segundo() {
        m_rec->recordingSchedule();
        barrido();
    }

    // Ticks until a synchronised step begins, then scans it.
    void siguientePaso() {
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        QVERIFY(m().InicioRonda);
        barrido();
    }

    QList<Fila> filas(int n) {
        QList<Fila> result;
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT Fecha, Hora, Valor_medido, Set_point, "
                                                "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4, "
                                                "Partida FROM Instrumento%1 ORDER BY Id")
                                     .arg(n));
        while (q.next()) {
            Fila f{q.value(0).toString(), q.value(1).toString(), {}, q.value(9)};
            for (int c = 2; c <= 8; ++c)
                f.valores << q.value(c).toString();
            result << f;
        }
        return result;
    }

    // Combined rows: date, time, and the 21 value cells of instruments 1..3
    // (NULL shown as "<null>").
    QList<Fila> combinadas() {
        QList<Fila> result;
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT * FROM Combinada ORDER BY Id"));
        while (q.next()) {
            Fila f{q.value(1).toString(), q.value(2).toString(), {}, {}};
            for (int c = 3; c < 3 + 3 * 7; ++c)
                f.valores << (q.value(c).isNull() ? QStringLiteral("<null>")
                                                  : q.value(c).toString());
            result << f;
        }
        return result;
    }

    int cuenta(const QString& table) {
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("rec.mdb"));
        QFile::remove(path);
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_db = std::make_unique<TDatabase>();
        m_db->open(path);
        m_model = std::make_unique<InstrumentModel>();
        m_rec = std::make_unique<TRecorder>(*m_model, *m_db);
        m_link = std::make_unique<TMoviraComm>();
        m_session = std::make_unique<AcquisitionSession>(*m_model, *m_link);
        m_session->setRecorder(m_rec.get());
        m_reloj = QTime(10, 0, 0);
        m_fecha = QStringLiteral("31/12/2023");
        m_lectura = 0;
    }
    void cleanup() {
        m_session.reset();
        m_link.reset();
        m_rec.reset();
        m_model.reset();
        m_db.reset();
    }

    void synchronisedStepsShareOneStampAndFeedTheCombinedRowOfTheStepBefore() {
        preparar(true);
        comenzar();
        barrido(); // step 1
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(cuenta(TDatabase::tablaInstrumento(n)), 1);
        QCOMPARE(cuenta(QStringLiteral("Combinada")), 0);

        for (int paso = 2; paso <= 4; ++paso) {
            siguientePaso();
            QCOMPARE(cuenta(QStringLiteral("Combinada")), paso - 1);
        }
        // Every step: one row per instrument, all with the stamp of the step's first poll.
        QList<QList<Fila>> porInstrumento{filas(1), filas(2), filas(3)};
        const QList<Fila> comb = combinadas();
        for (int paso = 0; paso < 4; ++paso) {
            const Fila& primera = porInstrumento[0][paso];
            for (int n = 1; n < 3; ++n) {
                QCOMPARE(porInstrumento[n][paso].Fecha, primera.Fecha);
                QCOMPARE(porInstrumento[n][paso].Hora, primera.Hora);
            }
            if (paso == 3) break; // the last step's combined row is written by the next step
            // The combined row of a step: its stamp and the instruments' stored values.
            QCOMPARE(comb[paso].Fecha, primera.Fecha);
            QCOMPARE(comb[paso].Hora, primera.Hora);
            QStringList esperado;
            for (int n = 0; n < 3; ++n)
                esperado << porInstrumento[n][paso].valores;
            QCOMPARE(comb[paso].valores, esperado);
        }
        // Steps carry distinct stamps, stored as ISO dates.
        QCOMPARE(porInstrumento[0][0].Fecha, QStringLiteral("2023-12-31"));
        QVERIFY(porInstrumento[0][1].Hora != porInstrumento[0][0].Hora);
        // Instruments beyond the configured ones stay untouched.
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"V_medido(Ins4)\" FROM Combinada"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
    }

    void aDisabledInstrumentLeavesEmptyCellsInItsStep() {
        preparar(true);
        comenzar();
        barrido();
        m().Paneles[2].Habilitado = false; // the worker skips it, the schedule leaves it out
        siguientePaso();
        m().Paneles[2].Habilitado = true;
        siguientePaso();
        const QList<Fila> comb = combinadas();
        QCOMPARE(comb.size(), 2);
        QCOMPARE(comb[1].valores.mid(7, 7), QStringList(7, QString()));         // empty texts...
        QVERIFY(!comb[1].valores.mid(7, 7).contains(QStringLiteral("<null>"))); // ...not NULL
        QCOMPARE(comb[1].valores.mid(0, 7), filas(1)[1].valores);
        QCOMPARE(comb[1].valores.mid(14, 7), filas(3)[1].valores);
        QCOMPARE(filas(2).size(), 2);
    }

    void aNewStepWaitsForThePendingRecords() {
        preparar(true, 2);
        comenzar();
        barrido();
        m().Paneles[1].Grabar = true; // a record of this step not yet stored
        for (int i = 0; i < 5; ++i) {
            m_rec->recordingSchedule();
            QVERIFY(m().GrabacionPendiente);
            QVERIFY(!m().InicioRonda);
        }
        consultar(1);
        m_rec->recordingSchedule(); // the first second with nothing pending begins the step
        QVERIFY(!m().GrabacionPendiente);
        QVERIFY(m().InicioRonda);
        // A latched fault is not waited for: it is never polled.
        m().Paneles[2].EnFalla = true;
        m_rec->recordingSchedule();
        QVERIFY(m().GrabacionPendiente); // 1 and 3 are due
        barrido();
        m_rec->recordingSchedule();
        QVERIFY(!m().GrabacionPendiente);
    }

    void unsynchronisedInstrumentsRecordOnTheirOwnIntervals() {
        preparar(false);
        const int barrido[] = {0, 2, 3, 5};
        for (int n = 1; n <= 3; ++n)
            m().ArrayConfig[n].Barrido = barrido[n];
        m().ArrayConfig[3].SalvarTabla = false;
        comenzar();
        QVERIFY(!m().Paneles[3].Grabar);
        for (int s = 0; s < 30; ++s)
            segundo();
        for (int n = 1; n <= 2; ++n) {
            const QList<Fila> rows = filas(n);
            QVERIFY(rows.size() >= 30 / barrido[n]);
            // After the first (possibly shorter) interval, every interval is Barrido seconds
            // of the timer; each scan takes three seconds of the test's clock.
            for (int i = 2; i < rows.size(); ++i) {
                const int d = QTime::fromString(rows[i - 1].Hora, TimeFormat)
                                  .secsTo(QTime::fromString(rows[i].Hora, TimeFormat));
                QCOMPARE(d, 3 * barrido[n]);
            }
        }
        // Each row has the stamp of its own poll.
        QVERIFY(filas(1)[0].Hora != filas(2)[0].Hora);
        QCOMPARE(filas(3).size(), 0);
        QCOMPARE(cuenta(QStringLiteral("Combinada")), 0);
        // Its counter ran while recording was off: switched on, it records at its next poll.
        m().ArrayConfig[3].SalvarTabla = true;
        segundo();
        QCOMPARE(filas(3).size(), 1);
    }

    void readingsAreStoredAsTheirTexts() {
        preparar(false);
        comenzar();
        m().FechaActual = QStringLiteral("05/01/2024");
        m().HoraActual = QStringLiteral("08:09:10");
        m().ValorVM = QStringLiteral("Err");
        m().ValorSP = QStringLiteral("N.I.");
        m().ValorPot = QStringLiteral(" oF ");
        m().ValorAL1 = QStringLiteral(" uF ");
        m().ValorAL2 = QStringLiteral("100");
        m().ValorAL3 = QStringLiteral("-12.50");
        m().ValorAL4 = QStringLiteral("0");
        m_rec->ActualizarTabla(1);
        QSqlQuery q = m_db->exec(QStringLiteral(
            "SELECT Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, Alarma_2, Alarma_3, "
            "Alarma_4, typeof(Alarma_3), typeof(Fecha) FROM Instrumento1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2024-01-05"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("08:09:10"));
        const QStringList expected{"Err", "N.I.", " oF ", " uF ", "100", "-12.50", "0"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(q.value(2 + c).toString(), expected[c]);
        QCOMPARE(q.value(9).toString(), QStringLiteral("text")); // "-12.50" keeps its zero
        QCOMPARE(q.value(10).toString(), QStringLiteral("text"));
    }

    void theBatchNameIsStoredOnlyWhenThereIsOne() {
        preparar(false);
        comenzar();
        barrido();
        m().Paneles[1].NombrePartida = QStringLiteral("Lote 'A-7'");
        m().Paneles[1].Grabar = true;
        m().Paneles[2].Grabar = true;
        barrido();
        QVERIFY(filas(1)[0].Partida.isNull());
        QCOMPARE(filas(1)[1].Partida.toString(), QStringLiteral("Lote 'A-7'"));
        QVERIFY(filas(2)[1].Partida.isNull());
    }

    void aStopLosesOnlyThePendingCombinedRow() {
        preparar(true);
        comenzar();
        barrido();
        siguientePaso();
        QCOMPARE(cuenta(QStringLiteral("Combinada")), 1);
        terminar();
        m_rec->recordingSchedule();
        // Restart with instrument 3 not recording in the first step of the new run.
        m().ArrayConfig[3].SalvarTabla = false;
        comenzar();
        barrido();
        QCOMPARE(cuenta(QStringLiteral("Combinada")), 1); // the old run's last step is gone
        m().ArrayConfig[3].SalvarTabla = true;
        siguientePaso();
        const QList<Fila> comb = combinadas();
        QCOMPARE(comb.size(), 2);
        // The new run's first step: its own stamp, and no values of the old run.
        QCOMPARE(comb[1].Hora, filas(1)[2].Hora);
        QCOMPARE(comb[1].valores.mid(0, 7), filas(1)[2].valores);
        QCOMPARE(comb[1].valores.mid(14, 7), QStringList(7, QString()));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(filas(n).size(), n == 3 ? 3 : 4);
    }

    void aFailedInstrumentRowIsRetriedAndOthersGoOn() {
        preparar(true);
        comenzar();
        barrido();
        m_db->exec(QStringLiteral("ALTER TABLE Instrumento2 RENAME TO Guardada2"));
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        consultar(1);
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, consultar(2));
        QVERIFY2(m().Paneles[2].Grabar, "the record stays due");
        consultar(3); // acquisition goes on with the next instrument
        QCOMPARE(filas(1).size(), 2);
        QCOMPARE(filas(3).size(), 2);
        QCOMPARE(filas(3)[1].Hora, filas(1)[1].Hora);
        // The table is back: the due record is stored with the step's stamp.
        m_db->exec(QStringLiteral("ALTER TABLE Guardada2 RENAME TO Instrumento2"));
        consultar(2);
        QCOMPARE(filas(2).size(), 2);
        QCOMPARE(filas(2)[1].Hora, filas(1)[1].Hora);
        QCOMPARE(cuenta(QStringLiteral("Combinada")), 1);
    }

    void aFailedCombinedRowKeepsTheInstrumentRowAndTheStep() {
        preparar(true);
        comenzar();
        barrido();
        m_db->exec(QStringLiteral("ALTER TABLE Combinada RENAME TO Guardada"));
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, consultar(1));
        QVERIFY2(!m().Paneles[1].Grabar, "a stored row is not stored twice");
        consultar(2);
        consultar(3);
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(filas(n).size(), 2);
            QCOMPARE(filas(n)[1].Hora, filas(1)[1].Hora);
        }
        m_db->exec(QStringLiteral("ALTER TABLE Guardada RENAME TO Combinada"));
        siguientePaso();
        const QList<Fila> comb = combinadas();
        QCOMPARE(comb.size(), 1);
        QCOMPARE(comb[0].Hora, filas(1)[1].Hora);
    }

    void withoutADatabaseNothingIsStoredAndTheErrorIsThrown() {
        preparar(false);
        comenzar();
        barrido();
        m_db->close();
        m().Paneles[1].Grabar = true;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, consultar(1));
        QVERIFY(m().Paneles[1].Grabar);
    }

    void afterPostFeedsTheOpenCharts() {
        preparar(true);
        QObject grafComb, tablaComb;
        QList<int> combinado, individual;
        int refrescos = 0;
        m_rec->AppendToCombinedChart = [&](int n, const StoredReading& r) {
            combinado << n;
            QCOMPARE(r.VM, m().ValorVM);
            QCOMPARE(r.Date, QStringLiteral("31/12/2023")); // as the user sees it
        };
        m_rec->ActualizarGrafico = [&](int n, const StoredReading& r) {
            individual << n;
            QCOMPARE(r.Time, m().HoraRegistro);
            QCOMPARE(r.AL4, m().ValorAL4);
        };
        m_rec->RefreshCombinedTable = [&] { ++refrescos; };
        m().ChartOpen[2] = true;
        m().ChartOpen[3] = true;
        m().Gindividual[3].Actualizacion_Automatica = false;
        comenzar();
        barrido();
        QVERIFY(combinado.isEmpty()); // no combined chart window
        QCOMPARE(individual, QList<int>({2}));
        m().VentanaGrafComb = &grafComb;
        m().VentanaTablaComb = &tablaComb;
        siguientePaso();
        QCOMPARE(combinado, QList<int>({1, 2, 3})); // combined rows feed no chart
        QCOMPARE(individual, QList<int>({2, 2}));
        QCOMPARE(refrescos, 1);
    }

    void theCombinedRowFollowsTheNumberOfInstruments() {
        preparar(true);
        comenzar();
        barrido();
        // A fourth instrument is added during the run.
        m().CantidadAparatos = 5;
        m().ActualizarMemoria();
        m().ArrayConfig[4].SalvarTabla = true;
        m().Paneles[4].Habilitado = true;
        siguientePaso();
        m().Paneles[4].Grabar = true;
        consultar(4);
        siguientePaso();
        QSqlQuery q =
            m_db->exec(QStringLiteral("SELECT \"V_medido(Ins4)\" FROM Combinada ORDER BY Id"));
        QVERIFY(q.next());
        // Step 1 was written once four instruments existed: an empty cell, not NULL.
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toString(), QString());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), filas(4)[0].valores[0]);
    }
};

QTEST_GUILESS_MAIN(TestRecorder)
#include "test_recorder.moc"
