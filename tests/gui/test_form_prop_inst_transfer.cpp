// The page "Parámetros adicionales" of the properties dialog against
// movira-sim: "Refrescar" fills the fields and "Actualizar al equipo" writes
// them, with the status texts, the progress bar and the refusals of bad values
// (nothing written). Saves a picture of the page after a read.

#include "acquisition/acquisition_session.h"
#include "acquisition/parameter_transfer.h"
#include "acquisition/serial_link.h"
#include "app/widgets/movira_application.h"
#include "instruments/widgets/form_prop_inst.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

using PT = ParameterTransfer;

// What a refused write must leave as it was.
struct TAvanzadas2Copy {
    qint32 reg;
    quint8 id;
};

const QString ReadFailed =
    QStringLiteral("Hubo un error en las comunicaciones. Por favor verifique la conexión.");

} // namespace

class TestFormPropInstTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void refreshShowsTheValues();
    void refreshFailureKeepsTheFields();
    void readIsNoChangeOfTheUser();
    void updateScalesTheTypedValue_data();
    void updateScalesTheTypedValue();
    void listIsWrittenWithFunction5();
    void badValuesWriteNothing_data();
    void badValuesWriteNothing();
    void updateGoesToTheAddressTyped();
    void failedDecimalsSkipTheirGroup();
    void updateDuringAcquisitionRunsOnTheWorker();
    void silentInstrumentIsNamedAndTheReadCancelled();
    void cancelledWriteSendsNothingMore();

private:
    // Starts the simulator, a dialog for instrument 1 at address 1 and the open line.
    void open(const QStringList& simArgs);
    // Leaves only the named parameters enabled in "Avanzadas2".
    void enableOnly(const QStringList& names);
    QList<SimProcess::Request> writes() const;
    // Waits for the transfer under way to end: it runs off the window's thread.
    void finish();

    SimProcess sim;
    std::unique_ptr<InstrumentModel> model;
    std::unique_ptr<TMoviraComm> comm;
    std::unique_ptr<AcquisitionSession> session;
    std::unique_ptr<TFormPropInst> dialog;
};

void TestFormPropInstTransfer::initTestCase() {
    MoviraApplication::setFonts();
}

void TestFormPropInstTransfer::open(const QStringList& simArgs) {
    QVERIFY2(sim.start(QStringList{"--frozen"} + simArgs), qPrintable(sim.error()));
    model = std::make_unique<InstrumentModel>();
    model->CantidadAparatos = 2;
    model->ActualizarMemoria();
    model->ArrayConfig[1] = InstrumentModel::defaultArrayConfig(1);
    model->ArrayConfig[1].ID = 1;
    model->Config.Puerto = sim.devicePath();
    comm = std::make_unique<TMoviraComm>();
    comm->setTimeOuts(100);
    session = std::make_unique<AcquisitionSession>(*model, *comm);
    dialog = std::make_unique<TFormPropInst>(*model, *session);
    dialog->prepare(1);
    dialog->show();
    QVERIFY(session->openLine());
}

void TestFormPropInstTransfer::cleanup() {
    if (session) {
        if (session->running()) session->stop();
        session->closeLine();
    }
    dialog.reset();
    session.reset();
    comm.reset();
    model.reset();
    sim.stop();
}

void TestFormPropInstTransfer::enableOnly(const QStringList& names) {
    const auto boxes = dialog->enableBoxes();
    for (int i = 0; i < PT::Count; ++i)
        boxes[static_cast<std::size_t>(i)]->setChecked(names.contains(PT::parameterName(i)));
}

void TestFormPropInstTransfer::finish() {
    QTRY_VERIFY_WITH_TIMEOUT(dialog->BotonRefrescar->isEnabled(), 20000);
}

QList<SimProcess::Request> TestFormPropInstTransfer::writes() const {
    QList<SimProcess::Request> out;
    for (const auto& r : sim.requests())
        if (r.function == 5 || r.function == 6) out << r;
    return out;
}

void TestFormPropInstTransfer::refreshShowsTheValues() {
    open({"--set", "1:16440=1", "--set", "1:4=255", "--set", "1:12=-7", "--set", "1:244=2"});
    enableOnly({"SP1", "AL1", "ST1"});
    MessageBoxRecorder boxes;
    dialog->BotonRefrescar->click();
    finish();
    QCOMPARE(dialog->SP1->text(), QStringLiteral("25.5"));
    QCOMPARE(dialog->AL12->text(), QStringLiteral("-0.7"));
    QCOMPARE(dialog->SP2->text(), QStringLiteral("0"));
    QCOMPARE(dialog->ST1->currentText(), QStringLiteral("AUT"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores leidos"));
    QVERIFY(dialog->ProgressBar1->isHidden());
    QVERIFY(dialog->Label1->isHidden());
    QCOMPARE(dialog->ProgressBar1->value(), dialog->ProgressBar1->maximum());
    QVERIFY(boxes.isEmpty());
    QVERIFY(dialog->BotonRefrescar->isEnabled());

    // The page as the operator sees it after the read: offered (line open,
    // instrument enabled), with the status below.
    model->Paneles[1].Habilitado = true;
    dialog->BotonAvanzadasClick();
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet3);
    QCOMPARE(dialog->PageControl1->currentWidget(), dialog->TabSheet3);
    QVERIFY(dialog->Estado->isVisible());
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(dialog->grab().save(QStringLiteral("/tmp/shots/prop_parametros_leidos.png")));
}

void TestFormPropInstTransfer::refreshFailureKeepsTheFields() {
    open({"--set", "1:4=255", "--fault", "1:silent,reg=16440"});
    enableOnly({"SP1"});
    MessageBoxRecorder boxes;
    dialog->BotonRefrescar->click();
    finish();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, ErrorTitle);
    QCOMPARE(boxes[0].text, ReadFailed);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(dialog->SP1->text(), QStringLiteral("0"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Fallo comunicaciones al recibir"));
    QVERIFY(dialog->ProgressBar1->isHidden());
}

// Filling the fields with what was read is no change of the user's: no box
// for an IN1 the instrument holds past 3000, the status stays "Valores
// leidos", and the write button, off after a refused value, is on again.
void TestFormPropInstTransfer::readIsNoChangeOfTheUser() {
    open({"--set", "1:16440=1", "--set", "1:4=255", "--set", "1:180=3500", "--set", "1:244=1"});
    enableOnly({"SP1", "IN1", "ST1"});
    MessageBoxRecorder boxes;
    dialog->IN1->setText(QStringLiteral("abc"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!dialog->BotonActualizar->isEnabled());
    dialog->BotonRefrescar->click();
    finish();
    QCOMPARE(dialog->SP1->text(), QStringLiteral("25.5"));
    QCOMPARE(dialog->IN1->text(), QStringLiteral("3500"));
    QCOMPARE(dialog->ST1->currentText(), QStringLiteral("ON"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores leidos"));
    QVERIFY(dialog->BotonActualizar->isEnabled());
    QCoreApplication::processEvents();
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores leidos"));
    // A change of the user's after the read counts again.
    dialog->SP1->setText(QStringLiteral("26.0"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores modificados"));
}

void TestFormPropInstTransfer::updateScalesTheTypedValue_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::newRow("25.5 with 1 decimal") << 1 << "25.5" << 255;
    QTest::newRow("1.5 with multiplier 1000") << 3 << "1.5" << 1500;
    QTest::newRow("2.10 with 100") << 2 << "2.10" << 210;
}

void TestFormPropInstTransfer::updateScalesTheTypedValue() {
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    open({"--set", QStringLiteral("1:16440=%1").arg(decimals)});
    enableOnly({"SP1", "IN1"});
    dialog->SP1->setText(typed);
    dialog->IN1->setText(QStringLiteral("3000"));
    MessageBoxRecorder boxes;
    dialog->BotonActualizar->click();
    finish();
    QVERIFY(boxes.isEmpty());
    const auto w = writes();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].function, 6);
    QCOMPARE(w[0].reg, 4);
    QCOMPARE(w[0].signedValue, sent);
    QCOMPARE(w[1].reg, 180);
    QCOMPARE(w[1].value, 3000);
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores enviados"));
    QVERIFY(dialog->ProgressBar1->isHidden());
}

void TestFormPropInstTransfer::listIsWrittenWithFunction5() {
    open({});
    enableOnly({"ST1"});
    dialog->ST1->setCurrentIndex(2);
    dialog->BotonActualizar->click();
    finish();
    const auto w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w[0].function, 5);
    QCOMPARE(w[0].reg, 244);
    QCOMPARE(w[0].value, 2);
}

void TestFormPropInstTransfer::badValuesWriteNothing_data() {
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("IN1 3001") << "IN1"
                              << "3001" << PT::rangeMessage();
    QTest::newRow("letters") << "SP2"
                             << "12a"
                             << "no es un número";
    QTest::newRow("empty") << "SP2"
                           << ""
                           << "no tiene valor";
    QTest::newRow("comma") << "SP2"
                           << "2,5"
                           << "coma";
    QTest::newRow("too large for 16 bits") << "SP2"
                                           << "99999"
                                           << "no cabe";
    QTest::newRow("too many decimals") << "SP2"
                                       << "2.25"
                                       << "más de 1 decimales";
}

void TestFormPropInstTransfer::badValuesWriteNothing() {
    QFETCH(QString, parameter);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open({"--set", "1:16440=1"});
    enableOnly({"SP1", "SP2", "IN1"});
    MessageBoxRecorder boxes;
    dialog->IN1->setText(QStringLiteral("5"));
    auto* field = parameter == QLatin1String("IN1") ? dialog->IN1 : dialog->SP2;
    field->setText(typed);
    // A later change of another value enables the write button again, even
    // over an IN1 already refused as typed: the write checks every value itself.
    dialog->SP1->setText(QStringLiteral("20"));
    QVERIFY(dialog->BotonActualizar->isEnabled());
    const qsizetype boxesBefore = boxes.size();
    const TAvanzadas2Copy before{model->Avanzadas2[1].SP2, model->ArrayConfig[1].ID};
    dialog->BotonActualizar->click();
    finish();
    QCOMPARE(boxes.size(), boxesBefore + 1);
    const auto& box = boxes[boxesBefore];
    QCOMPARE(box.title, ErrorTitle);
    QVERIFY2(box.text.contains(message), qPrintable(box.text));
    QVERIFY(box.text.contains(parameter + QLatin1Char(':')));
    QVERIFY(writes().isEmpty());
    QCOMPARE(field->text(), typed);
    QVERIFY(field->hasFocus() || !dialog->isActiveWindow());
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores modificados"));
    QVERIFY(dialog->ProgressBar1->isHidden());
    // Nothing of the page reaches the stored settings.
    QCOMPARE(model->Avanzadas2[1].SP2, before.reg);
    QCOMPARE(model->ArrayConfig[1].ID, before.id);
}

void TestFormPropInstTransfer::updateGoesToTheAddressTyped() {
    open({"--address", "1", "--address", "7", "--set", "7:16440=1"});
    enableOnly({"SP1"});
    dialog->ID->setText(QStringLiteral("7"));
    dialog->SP1->setText(QStringLiteral("12.3"));
    dialog->BotonActualizar->click();
    finish();
    const auto w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w[0].address, 7);
    QCOMPARE(w[0].value, 123);
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores enviados"));
    QCOMPARE(model->ArrayConfig[1].ID, quint8(1)); // not stored by the transfer
}

void TestFormPropInstTransfer::failedDecimalsSkipTheirGroup() {
    open({"--set", "1:16440=1", "--fault", "1:silent,reg=16441"});
    model->Avanzadas1[1].Sensor2 = 16441;
    enableOnly({"SP1", "SP2"});
    dialog->SP1->setText(QStringLiteral("25.5"));
    dialog->SP2->setText(QStringLiteral("30.0"));
    MessageBoxRecorder boxes;
    dialog->BotonActualizar->click();
    finish();
    QVERIFY(boxes.isEmpty());
    const auto w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w[0].reg, 4);
    QCOMPARE(dialog->Label3->text(),
             QStringLiteral("Fallo comunicaciones al enviar\nNo enviados: SP2"));
}

void TestFormPropInstTransfer::updateDuringAcquisitionRunsOnTheWorker() {
    open({"--set", "1:16440=1"});
    session->closeLine();
    QVERIFY(session->start());
    enableOnly({"SP1", "ST1"});
    dialog->SP1->setText(QStringLiteral("40.5"));
    dialog->ST1->setCurrentIndex(1);
    dialog->BotonActualizar->click();
    finish();
    // Queued to the worker: the window goes on while the buttons wait for the outcome.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->Label3->text(), QStringLiteral("Valores enviados"), 10000);
    QVERIFY(dialog->BotonActualizar->isEnabled());
    const auto w = writes();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].value, 405);
    QCOMPARE(w[1].function, 5);
    QCOMPARE(w[1].value, 1);
}

// Against an address nobody answers: the window is never held, the label
// beside the bar names the parameter tried and those without an answer, and
// "Cancelar" ends the read after the exchange under way, without a box.
void TestFormPropInstTransfer::silentInstrumentIsNamedAndTheReadCancelled() {
    constexpr int TimeOutMs = 600;
    open({"--set", "1:16440=1", "--set", "1:4=255"});
    comm->setTimeOuts(TimeOutMs);
    for (QCheckBox* box : dialog->enableBoxes())
        box->setChecked(true);
    dialog->ID->setText(QStringLiteral("9"));
    MessageBoxRecorder boxes;
    QElapsedTimer held;
    held.start();
    dialog->BotonRefrescar->click();
    // The click comes back at once, the read still on the line.
    QVERIFY2(held.elapsed() < TimeOutMs, qPrintable(QString::number(held.elapsed())));
    QVERIFY(!dialog->BotonRefrescar->isEnabled());
    QVERIFY(!dialog->CancelTransfer->isHidden());
    QCOMPARE(dialog->CancelTransfer->text(), QStringLiteral("Cancelar"));
    // The parameter tried, then the first without an answer.
    QTRY_VERIFY(dialog->TransferStatus->text().startsWith(QStringLiteral("Leyendo SP")));
    QTRY_VERIFY_WITH_TIMEOUT(
        dialog->TransferStatus->text().contains(QStringLiteral("sin respuesta")), 5000);
    const qint64 oneExchange = held.elapsed(); // at most: the first went unanswered
    const QString shown = dialog->TransferStatus->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^Leyendo \\w+…\nSP1(, \\w+)*: sin respuesta$"))
                 .match(shown)
                 .hasMatch(),
             qPrintable(shown));

    const int triedBefore = dialog->ProgressBar1->value();
    QElapsedTimer stopping;
    stopping.start();
    dialog->CancelTransfer->click();
    QVERIFY(!dialog->CancelTransfer->isEnabled());
    finish();
    // At most the exchange under way went on.
    QVERIFY2(stopping.elapsed() < 2 * oneExchange + TimeOutMs,
             qPrintable(QStringLiteral("%1 ms, one exchange %2 ms")
                            .arg(stopping.elapsed())
                            .arg(oneExchange)));
    QVERIFY(dialog->ProgressBar1->value() <= triedBefore + 1);
    QVERIFY(dialog->ProgressBar1->value() < dialog->ProgressBar1->maximum());
    QVERIFY(boxes.isEmpty());
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Lectura cancelada"));
    QVERIFY(dialog->ProgressBar1->isHidden());
    QVERIFY(dialog->TransferStatus->isHidden());
    QVERIFY(dialog->CancelTransfer->isHidden());
    QCOMPARE(dialog->SP1->text(), QStringLiteral("0"));

    // The dialog is as usable as before: a read from the instrument there works.
    dialog->ID->setText(QStringLiteral("1"));
    enableOnly({"SP1"});
    dialog->BotonRefrescar->click();
    finish();
    QCOMPARE(dialog->SP1->text(), QStringLiteral("25.5"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Valores leidos"));
}

// "Cancelar" during a write that waits on SP1: nothing after SP1 goes out.
void TestFormPropInstTransfer::cancelledWriteSendsNothingMore() {
    open({"--set", "1:16440=1", "--fault", "1:silent,reg=4"});
    comm->setTimeOuts(1500);
    enableOnly({"SP1", "IN1", "ST1"});
    dialog->SP1->setText(QStringLiteral("25.5"));
    dialog->IN1->setText(QStringLiteral("100"));
    dialog->ST1->setCurrentIndex(1);
    MessageBoxRecorder boxes;
    dialog->BotonActualizar->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        dialog->TransferStatus->text().startsWith(QStringLiteral("Escribiendo SP1…")), 5000);
    dialog->CancelTransfer->click();
    QCOMPARE(dialog->TransferStatus->text(), QStringLiteral("Cancelando…"));
    finish();
    QVERIFY(boxes.isEmpty());
    for (const auto& w : writes())
        QCOMPARE(w.reg, 4); // never IN1 (180) nor ST1 (244)
    QVERIFY(dialog->Label3->text().startsWith(QStringLiteral("Envío cancelado")));
    QVERIFY(dialog->ProgressBar1->isHidden());
    QVERIFY(dialog->BotonActualizar->isEnabled());
}

QTEST_MAIN(TestFormPropInstTransfer)
#include "test_form_prop_inst_transfer.moc"
