// The communication parameters dialog on real widgets: what it shows of the
// settings, what OK stores (the synchronised counter included) and what Cancel
// leaves, the port choice among COM1..COM8 and the devices of a device folder
// made for the test, the refusal of a port that is not there, and a run of
// acquisition that polls the simulator the dialog chose.
#include "acquisition/acquisition_session.h"
#include "acquisition/port_names.h"
#include "acquisition/serial_devices.h"
#include "acquisition/serial_link.h"
#include "config/config_file.h"
#include "app/widgets/forma_com.h"
#include "app/widgets/main_form.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"
#include "support/gui/message_box_recorder.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Opening for writing is enough to create an empty plain file, closed when f goes out of scope.
// These stand in for device nodes: the dialog tests only need the path to exist, not a port that
// can be opened.
bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// A program folder whose Movira.ini maps COM1..COM8 into a device folder of
// the test, where only the devices of COM1, COM2 and COM5 are present, and a
// dialog reading both.
struct Fixture {
    // Declared before everything that lives in it, and model before dialog: members are destroyed
    // in reverse order, so the dialog goes first and the folder is removed last.
    QTemporaryDir dir;
    QString home;
    QString dev;
    InstrumentModel model;
    std::unique_ptr<TFormaCom> dialog;

    // Builds the folders, the ini and the devices before the dialog is made, but does not show it.
    // A test can therefore still change model or the device folder, and open() picks the changes
    // up.
    Fixture() {
        home = dir.filePath(QStringLiteral("home"));
        dev = dir.filePath(QStringLiteral("dev"));
        QDir().mkpath(home + QStringLiteral("/MVdatos"));
        QDir().mkpath(dev + QStringLiteral("/serial/by-id"));
        QByteArray ini = "[Puertos]\nPuerto=COM1\n";
        // One mapping line for each COM name, shifted by one as in comDevice(): n = 1 writes
        // COM1=<dev>/ttyS0 and n = 8 writes COM8=<dev>/ttyS7. All eight names are mapped although
        // only three get a device below.
        for (int n = 1; n <= 8; ++n)
            ini += QStringLiteral("COM%1=%2\n").arg(n).arg(comDevice(n)).toUtf8();
        // The text may sit in the buffer of f until the constructor ends and f closes, so the map
        // is complete on disk by the time a test calls open().
        QFile f(home + QStringLiteral("/MVdatos/Movira.ini"));
        if (f.open(QIODevice::WriteOnly)) f.write(ini);
        // Tests lean on this choice: COM2 must be present because a fresh dialog falls back to it,
        // COM5 is picked and later removed, and COM4 must stay missing for the refusals.
        for (int n : {1, 2, 5})
            touch(comDevice(n));
        touch(devicePath(QStringLiteral("ttyUSB0")));
        // The target is relative to the folder of the link, as a by-id link usually is: from
        // serial/by-id, two levels up is the device folder, so it resolves to ttyUSB0 there.
        QFile::link(QStringLiteral("../../ttyUSB0"),
                    devicePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R-if00-port0")));
        dialog = std::make_unique<TFormaCom>(model, home);
        // Points the device list at the test's folder; without it the list would depend on the
        // machine that runs the tests.
        dialog->setDeviceRoot(dev);
    }
    // The dialog works on model, which tests go on changing after it is built, so it is destroyed
    // while model and the folder still exist.
    ~Fixture() { dialog.reset(); }

    QString comDevice(int n) const { return devicePath(QStringLiteral("ttyS%1").arg(n - 1)); }
    QString devicePath(const QString& name) const { return dev + QLatin1Char('/') + name; }

    // Shows the dialog, which loads the settings.
    void open() {
        dialog->show();
        // A failed QVERIFY leaves only open(), not the test that called it; the test is marked as
        // failed, but its next lines may still run.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Gives the text of the checked COM button, "Otro:" when the free choice is checked, or an
    // empty string when nothing is, so that one comparison covers the whole set of radio buttons.
    QString checkedPort() const {
        for (QRadioButton* b : dialog->comButtons())
            if (b->isChecked()) return b->text();
        return dialog->OtherPort->isChecked() ? QStringLiteral("Otro:") : QString();
    }
    // Reads the labels as shown, which can carry a COM name or a link target after the path. The
    // bare path is the item data, which is why other tests search with findData().
    QStringList deviceItems() const {
        QStringList items;
        for (int i = 0; i < dialog->OtherDevice->count(); ++i)
            items << dialog->OtherDevice->itemText(i);
        return items;
    }
};

// The part of Tconfig that this dialog edits, as a value that can be compared whole. The defaults
// are the starting point of the test rows, so changing one changes what many rows expect. The
// synchronised counter is not here, because it belongs to the model and is compared apart.
struct Settings {
    QString port = QStringLiteral("COM1");
    int baud = 9600;
    bool sync = true;
    int interval = 10;
    int scan = 2;
    int rts = 0;
    int dtr = 0;

    // Writes just these seven fields and leaves the rest of the configuration as it was.
    void applyTo(Tconfig& c) const {
        c.Puerto = port;
        c.BaudRate = baud;
        c.Sincronismo = sync;
        c.TiempoSinc = interval;
        c.TiempoScan = scan;
        c.RTS = rts;
        c.DTR = dtr;
    }
    // The values are matched by position, so this list must follow the order in which the fields
    // are declared. Swapping two int fields would still compile and would mix up, for instance,
    // RTS and DTR.
    static Settings of(const Tconfig& c) {
        return {c.Puerto, c.BaudRate, c.Sincronismo, c.TiempoSinc, c.TiempoScan, c.RTS, c.DTR};
    }
    // Compares field by field. A field added to the struct enters the comparison by itself, but
    // applyTo(), of() and the debug output have to be extended by hand.
    bool operator==(const Settings&) const = default;
};

// The folder is created on demand and the result of mkpath is not looked at; if it cannot be made,
// the save() in the screenshot test fails and reports it.
QString saveDir() {
    const QString dir = qEnvironmentVariable("MOVIRA_SCREENSHOT_DIR", QStringLiteral("/tmp/shots"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Lets a Settings travel in a test data column and come back through QFETCH. It stands at global
// scope, as the macro requires, after the type is complete.
Q_DECLARE_METATYPE(Settings)

QDebug operator<<(QDebug d, const Settings& s) {
    return d << s.port << s.baud << s.sync << s.interval << s.scan << "RTS" << s.rts << "DTR"
             << s.dtr;
}

// Each test slot builds its own Fixture or, for the main window, its own program folder, so no
// settings or devices pass from one test or data row to the next. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestFormaCom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks what the constructor alone sets up: the dialog is not shown, so no settings have been
    // loaded into it.
    void looksAsTheProgramNamesIt() {
        Fixture f;
        TFormaCom& d = *f.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Parámetros de Comunicaciones"));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(d.pageControl->tabPosition(), QTabWidget::South);
        QCOMPARE(d.pageControl->indexOf(d.TabSheet2), 0);
        QCOMPARE(d.pageControl->tabText(0), QStringLiteral("Datos"));
        QCOMPARE(d.pageControl->tabText(1), QStringLiteral("Puerto PC"));
        // The interval takes the whole int range, so the control does not clamp a configured value
        // on loading, while the scan time is held within 1 to 65536.
        QCOMPARE(d.TiempoSinc1->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(d.TiempoSinc1->maximum(), std::numeric_limits<int>::max());
        QCOMPARE(d.Barrido->minimum(), 1);
        QCOMPARE(d.Barrido->maximum(), 65536);
        QCOMPARE(d.RadioGroup2->title(), QStringLiteral("RTS"));
        QCOMPARE(d.RadioGroup2->toolTip(), QStringLiteral("Señal RTS (Request-To-Send)"));
        QCOMPARE(d.RadioGroup1->title(), QStringLiteral("DTR"));
        QCOMPARE(d.RadioGroup1->toolTip(), QStringLiteral("Señal DTR (Data-Terminal-ready)"));
        QCOMPARE(d.RadioGroup2Items->button(0)->text(), QStringLiteral("Borrar"));
        QCOMPARE(d.RadioGroup2Items->button(1)->text(), QStringLiteral("Enviar"));
        // The smallest size accepted for these buttons is 96 by 36 pixels; the button's text is
        // printed on failure to tell which one is too small.
        for (QPushButton* b : {d.BitBtn1, d.BitBtn2, d.RefreshPorts}) {
            QVERIFY2(b->minimumWidth() >= 96 && b->minimumHeight() >= 36, qPrintable(b->text()));
        }
    }

    // What a showing puts in the controls.
    void showingLoadsTheSettings_data() {
        // The settings column is what goes into the model; the other columns are what the controls
        // must show for it. The interval, the scan time and the check box have no column, as they
        // are expected to show the configured value unchanged.
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QString>("port");     // the radio button checked
        QTest::addColumn<QString>("other");    // the "Otro:" text
        QTest::addColumn<QString>("baudText"); // empty: no speed chosen
        QTest::addColumn<int>("rtsItem");
        QTest::addColumn<int>("dtrItem");
        const Settings base;
        QTest::newRow("defaults") << base << "COM1"
                                  << ""
                                  << "9600 baudios" << 0 << 0;
        Settings s = base;
        // COM8 has no device in the fixture, and its button must be checked all the same: loading
        // shows the setting without judging whether the port exists.
        s.port = QStringLiteral("COM8");
        s.baud = 4800;
        QTest::newRow("4800 on COM8") << s << "COM8"
                                      << ""
                                      << "4800 baudios" << 0 << 0;
        s = base;
        // 38400 is not among the speeds offered, so the box must show no speed rather than the
        // nearest one. COM9 matches no button, which leaves COM2, the one checked in a fresh
        // dialog.
        s.baud = 38400;
        s.port = QStringLiteral("COM9");
        QTest::newRow("speed and port outside the lists") << s << "COM2"
                                                          << ""
                                                          << "" << 0 << 0;
        s = base;
        // COM names are matched with their case: "com3" does not check COM3 and ends, like an
        // unknown name, on COM2.
        s.port = QStringLiteral("com3");
        QTest::newRow("port text in another case") << s << "COM2"
                                                   << ""
                                                   << "9600 baudios" << 0 << 0;
        s = base;
        // A path is shown under "Otro:" as written, even though it lies outside the test's device
        // folder and is not in the list.
        s.port = QStringLiteral("/dev/ttyUSB4");
        QTest::newRow("device path") << s << "Otro:"
                                     << "/dev/ttyUSB4"
                                     << "9600 baudios" << 0 << 0;
        s = base;
        s.rts = 1;
        QTest::newRow("RTS set") << s << "COM1"
                                 << ""
                                 << "9600 baudios" << 1 << 0;
        s = base;
        s.dtr = 1;
        QTest::newRow("DTR set") << s << "COM1"
                                 << ""
                                 << "9600 baudios" << 0 << 1;
        s = base;
        // The buttons know only cleared (0) and set (1), so both 2 and -1 must come out as item 1.
        s.rts = 2;
        s.dtr = -1;
        QTest::newRow("any non-zero line value sets it") << s << "COM1"
                                                         << ""
                                                         << "9600 baudios" << 1 << 1;
    }
    void showingLoadsTheSettings() {
        QFETCH(Settings, settings);
        QFETCH(QString, port);
        QFETCH(QString, other);
        QFETCH(QString, baudText);
        QFETCH(int, rtsItem);
        QFETCH(int, dtrItem);
        Fixture f;
        // Has to come before open(), since the controls are filled when the dialog is shown.
        settings.applyTo(f.model.Config);
        f.open();
        TFormaCom& d = *f.dialog;
        QCOMPARE(f.checkedPort(), port);
        // Rows with an empty text make no claim about the "Otro:" box; only the device path row
        // compares it.
        if (!other.isEmpty()) QCOMPARE(d.OtherDevice->currentText(), other);
        QCOMPARE(d.BaudRate->currentText(), baudText);
        QCOMPARE(d.Sincronismo->isChecked(), settings.sync);
        QCOMPARE(d.TiempoSinc1->value(), settings.interval);
        QCOMPARE(d.Barrido->value(), settings.scan);
        QCOMPARE(d.RadioGroup2Items->checkedId(), rtsItem);
        QCOMPARE(d.RadioGroup1Items->checkedId(), dtrItem);
    }

    // "Sincronizados" enables the interval; unchecked, it keeps its value.
    void theIntervalFollowsSincronizadosAndKeepsItsValue() {
        Fixture f;
        f.model.Config.Sincronismo = false;
        f.model.Config.TiempoSinc = 7;
        // Starts away from zero so that the restart can be seen: the interval goes from 7 to 12,
        // and OK takes the counter from 3 to 0 even though "Sincronizados" ends unchecked.
        f.model.ContadorSinc = 3;
        f.open();
        TFormaCom& d = *f.dialog;
        QVERIFY(!d.TiempoSinc1->isEnabled());
        QCOMPARE(d.TiempoSinc1->value(), 7);
        d.Sincronismo->click();
        QVERIFY(d.TiempoSinc1->isEnabled());
        d.TiempoSinc1->setValue(12);
        d.Sincronismo->click();
        QVERIFY(!d.TiempoSinc1->isEnabled());
        QCOMPARE(d.TiempoSinc1->value(), 12);
        d.BitBtn1->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(f.model.Config.Sincronismo, false);
        QCOMPARE(f.model.Config.TiempoSinc, 12); // stored although disabled
        QCOMPARE(f.model.ContadorSinc, 0);
    }

    // What OK stores after one edit, from the same starting settings:
    // COM1, 9600, synchronised every 10 s, scan 2 s, lines cleared, the
    // synchronised counter at 4.
    void okStoresTheControls_data() {
        // The edit column is a keyword that the test turns into one action on the controls. Stored
        // is the complete expected result, so a row also proves that the other six settings did
        // not move.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<int>("counter");
        const Settings base;
        Settings s = base;
        QTest::newRow("nothing changed") << "" << s << 4;
        s = base;
        s.scan = 30;
        QTest::newRow("only the scan time: the counter runs on") << "scan" << s << 4;
        s = base;
        s.interval = 60;
        QTest::newRow("a new interval restarts the counter") << "interval" << s << 0;
        s = base;
        // Only a changed interval restarts the counter; switching "Sincronizados" off leaves it at
        // 4.
        s.sync = false;
        QTest::newRow("Sincronizados off keeps the interval") << "sync" << s << 4;
        s = base;
        s.baud = 19200;
        QTest::newRow("19200 baudios") << "19200" << s << 4;
        s = base;
        s.rts = 1;
        QTest::newRow("Enviar in RTS sets RTS alone") << "rts" << s << 4;
        s = base;
        s.dtr = 1;
        QTest::newRow("Enviar in DTR sets DTR alone") << "dtr" << s << 4;
        s = base;
        s.port = QStringLiteral("COM5");
        QTest::newRow("COM5") << "COM5" << s << 4;
        s = base;
        // The rows are made before any Fixture exists, so the path of its temporary folder is not
        // known yet. The test replaces <dev> once it has one.
        s.port = QStringLiteral("<dev>/serial/by-id/usb-FTDI_FT232R-if00-port0");
        QTest::newRow("a device from the list") << "list" << s << 4;
        s = base;
        s.port = QStringLiteral("<dev>/ttyUSB0");
        QTest::newRow("a device typed by hand") << "typed" << s << 4;
    }
    void okStoresTheControls() {
        QFETCH(QString, edit);
        QFETCH(Settings, stored);
        QFETCH(int, counter);
        Fixture f;
        // Done before the edit, because the same text serves twice: as the device to pick or type
        // and as the port expected in the configuration.
        stored.port.replace(QStringLiteral("<dev>"), f.dev);
        Settings().applyTo(f.model.Config);
        f.model.ContadorSinc = 4;
        f.open();
        TFormaCom& d = *f.dialog;
        if (edit == "scan") d.Barrido->setValue(30);
        if (edit == "interval") d.TiempoSinc1->setValue(60);
        if (edit == "sync") d.Sincronismo->click();
        // The speeds are picked by position: index 2 is 19200 baudios, so a speed inserted before
        // it in the list would break this row.
        if (edit == "19200") d.BaudRate->setCurrentIndex(2);
        if (edit == "rts") d.RadioGroup2Items->button(1)->click();
        if (edit == "dtr") d.RadioGroup1Items->button(1)->click();
        if (edit == "COM5") d.COM5->click();
        if (edit == "list") {
            // Searches by the item data, the bare path, because the label of a link also shows its
            // target.
            const int i = d.OtherDevice->findData(stored.port);
            QVERIFY(i >= 0);
            d.OtherDevice->setCurrentIndex(i);
            // QComboBox emits activated only for a choice by the user, not for setCurrentIndex(),
            // so the signal is sent by hand to make the dialog react.
            Q_EMIT d.OtherDevice->activated(i); // as a person picking it
            QVERIFY(d.OtherPort->isChecked());
            QCOMPARE(d.OtherDevice->currentText(), stored.port); // the path, not the label
        }
        if (edit == "typed") {
            d.OtherDevice->setFocus();
            d.OtherDevice->lineEdit()->clear();
            // Real key presses are sent, as setting the text from code would not emit the signals
            // of an edit by the user; typing alone must check "Otro:".
            QTest::keyClicks(d.OtherDevice->lineEdit(), stored.port);
            QVERIFY(d.OtherPort->isChecked());
        }
        // In place before OK is clicked, so that a message box raised by it is recorded and fails
        // the next comparison.
        MessageBoxRecorder boxes;
        d.BitBtn1->click();
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(Settings::of(f.model.Config), stored);
        QCOMPARE(f.model.ContadorSinc, counter);
    }

    // A configuration with a port outside the set: the radio button checked
    // before stays, and OK stores its port.
    void aPortOutsideTheSetKeepsThePreviousChoice() {
        Fixture f;
        f.model.Config.Puerto = QStringLiteral("COM9");
        f.open();
        QCOMPARE(f.checkedPort(), QStringLiteral("COM2")); // the first choice of all
        f.dialog->BitBtn1->click();
        QCOMPARE(f.model.Config.Puerto, QStringLiteral("COM2"));

        f.model.Config.Puerto = QStringLiteral("COM5");
        f.open();
        // Cancel discards edits to the settings but does not undo which button is checked, so COM5
        // is what the next showing starts from when LPT1 matches none.
        f.dialog->BitBtn2->click();
        f.model.Config.Puerto = QStringLiteral("LPT1");
        f.open();
        QCOMPARE(f.checkedPort(), QStringLiteral("COM5")); // the one shown last
        f.dialog->BitBtn1->click();
        QCOMPARE(f.model.Config.Puerto, QStringLiteral("COM5"));
    }

    void cancelChangesNothingAndTheNextShowingForgetsTheEdits() {
        Fixture f;
        Settings().applyTo(f.model.Config);
        f.model.ContadorSinc = 4;
        f.open();
        TFormaCom& d = *f.dialog;
        // From here on each kind of control is moved away from its loaded value, so a single
        // setting stored by mistake would show in the comparison after Cancel.
        d.OtherPort->click();
        d.OtherDevice->setEditText(f.devicePath(QStringLiteral("ttyUSB0")));
        d.BaudRate->setCurrentIndex(0);
        d.Sincronismo->click();
        d.TiempoSinc1->setValue(99);
        d.Barrido->setValue(99);
        d.RadioGroup2Items->button(1)->click();
        d.RadioGroup1Items->button(1)->click();
        d.BitBtn2->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(Settings::of(f.model.Config), Settings());
        QCOMPARE(f.model.ContadorSinc, 4);

        // The same dialog object is shown again and must take everything from the model: for
        // example, the scan time goes from the abandoned 99 back to 2, and the device typed before
        // is blank.
        f.open();
        QCOMPARE(f.checkedPort(), QStringLiteral("COM1"));
        QCOMPARE(d.OtherDevice->currentText(), QString());
        QCOMPARE(d.BaudRate->currentText(), QStringLiteral("9600 baudios"));
        QVERIFY(d.Sincronismo->isChecked());
        QCOMPARE(d.TiempoSinc1->value(), 10);
        QCOMPARE(d.Barrido->value(), 2);
        QCOMPARE(d.RadioGroup2Items->checkedId(), 0);
        QCOMPARE(d.RadioGroup1Items->checkedId(), 0);
    }

    // A chosen port whose device is not on the machine is refused with the
    // message a start of acquisition would give, and the dialog stays.
    void aPortThatIsNotThereIsRefused_data() {
        // The choice is a COM name, a path or nothing at all, and is also the argument from which
        // the expected message is built.
        QTest::addColumn<QString>("choice");
        QTest::newRow("COM whose device is missing") << "COM4";
        QTest::newRow("typed device that is missing") << "<dev>/ttyUSB9";
        QTest::newRow("Otro with nothing typed") << "";
    }
    void aPortThatIsNotThereIsRefused() {
        QFETCH(QString, choice);
        Fixture f;
        choice.replace(QStringLiteral("<dev>"), f.dev);
        Settings().applyTo(f.model.Config);
        f.open();
        TFormaCom& d = *f.dialog;
        // Starts on the "Datos" page, so that ending on the port page proves the refusal switched
        // to it.
        d.pageControl->setCurrentIndex(0);
        // A valid edit beside the bad port. It must not be stored while the port is refused, and
        // must still be in the control when OK finally goes through with 40.
        d.Barrido->setValue(40);
        if (choice == QStringLiteral("COM4")) {
            d.COM4->click();
        } else {
            d.OtherPort->click();
            d.OtherDevice->setEditText(choice);
        }
        MessageBoxRecorder boxes;
        d.BitBtn1->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].title, QuestionTitle);
        QCOMPARE(boxes[0].text, portOpenFailureText(choice));
        QVERIFY(d.isVisible());
        QCOMPARE(d.pageControl->currentWidget(), d.TabSheet1); // where the port is chosen
        QCOMPARE(Settings::of(f.model.Config), Settings());    // nothing stored

        // The same words as a start of acquisition on that port.
        InstrumentModel model;
        // A separate model is used because the refusal left the dialog's model on COM1; the
        // session has to be given the refused port itself.
        model.Config.Puerto = choice;
        model.RutaIni = iniPathFor(f.home); // the session maps COM names through it
        TMoviraComm link;
        AcquisitionSession session(model, link);
        // Connected before start(), which has to report the failure through this signal for it to
        // be counted.
        QSignalSpy failed(&session, &AcquisitionSession::portOpenFailed);
        QVERIFY(!session.start());
        session.stop();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), boxes[0].text);

        // Choosing a port that is there goes through.
        d.COM2->click();
        d.BitBtn1->click();
        // The recorder keeps its earlier entry, so a size still at 1 means that the second OK
        // raised no new box.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(f.model.Config.Puerto, QStringLiteral("COM2"));
        QCOMPARE(f.model.Config.TiempoScan, 40);
    }

    // The port kept from before is not checked again: a level that cannot
    // reach the port page still stores its other settings.
    void anUnchangedOrLockedPortIsNotChecked() {
        Fixture f;
        f.model.Config.Puerto = QStringLiteral("COM4"); // its device is missing
        f.open();
        MessageBoxRecorder boxes;
        f.dialog->Barrido->setValue(9);
        f.dialog->BitBtn1->click();
        QVERIFY(boxes.isEmpty());
        QCOMPARE(f.model.Config.TiempoScan, 9);

        // The page locked ("Avanzado") and a port outside the set: the kept
        // choice is stored as it is.
        f.dialog->TabSheet1->setEnabled(false);
        // COM12 matches no button, so COM4 stays checked from the showing before. OK then stores
        // COM4 over COM12, with no message although the device of COM4 is missing.
        f.model.Config.Puerto = QStringLiteral("COM12");
        f.open();
        QCOMPARE(f.checkedPort(), QStringLiteral("COM4"));
        f.dialog->BitBtn1->click();
        QVERIFY(boxes.isEmpty());
        QCOMPARE(f.model.Config.Puerto, QStringLiteral("COM4"));
    }

    // The port page shows where each COM name leads and lists the devices of
    // the folder, again after "Actualizar" or the next showing.
    void thePortPageShowsTheDevicesOfTheMachine() {
        Fixture f;
        f.open();
        TFormaCom& d = *f.dialog;
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(d.comDeviceText(n), f.comDevice(n));
            auto* label = d.findChild<QLabel*>(QStringLiteral("COM%1Device").arg(n));
            QVERIFY(label);
            // The three numbers repeat the devices that the Fixture creates; both have to change
            // together.
            QCOMPARE(label->isEnabled(), n == 1 || n == 2 || n == 5); // greyed when missing
        }
        const QString byId =
            f.devicePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R-if00-port0"));
        // The label shows the fully resolved target, and the temporary folder may itself be
        // reached through a link, so the expected path is resolved in the same way.
        const QString usb = QFileInfo(f.devicePath(QStringLiteral("ttyUSB0"))).canonicalFilePath();
        // The order is part of the check: the mapped devices with their COM name, then the
        // adapter, then the by-id link with an arrow to its target. COM names without a device do
        // not appear.
        QCOMPARE(f.deviceItems(),
                 (QStringList{f.comDevice(1) + "  (COM1)", f.comDevice(2) + "  (COM2)",
                              f.comDevice(5) + "  (COM5)", f.devicePath("ttyUSB0"),
                              byId + " → " + usb}));

        // An adapter plugged in while the dialog is open.
        QVERIFY(touch(f.devicePath(QStringLiteral("ttyACM0"))));
        d.RefreshPorts->click();
        // The new device is expected at the top, ahead of ttyS0, and not appended to the end.
        QCOMPARE(d.OtherDevice->itemText(0), f.devicePath(QStringLiteral("ttyACM0")));
        // One pulled before the next showing.
        QVERIFY(QFile::remove(f.comDevice(5)));
        d.BitBtn2->click();
        f.open();
        QVERIFY(!d.findChild<QLabel*>(QStringLiteral("COM5Device"))->isEnabled());
        QVERIFY(!f.deviceItems().contains(f.comDevice(5) + "  (COM5)"));
    }

    // "Configurar" shows one dialog, made at the first use, with the port
    // page as the access level allows.
    void configurarShowsOneDialogLockedForAvanzado() {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
        StartOptions options;
        options.programDir = home.path();
        options.noSplash = true;
        TMainForm window(options);
        // The level is set and announced before the dialog exists, so the lock seen later must
        // have been applied when the dialog was made.
        window.model().Config.Nivel = AdvancedLevel;
        window.NivelNuevo();
        QVERIFY(!window.FormaCom);

        const auto configure = [&window] {
            // Queued before the trigger, because a modal dialog holds its caller until it is
            // closed: the timer fires while the dialog is up, checks it and cancels it so that
            // trigger() can return.
            QTimer::singleShot(0, &window, [&window] {
                QVERIFY(window.FormaCom && window.FormaCom->isVisible());
                QVERIFY(window.FormaCom->isModal());
                window.FormaCom->BitBtn2->click();
            });
            window.Configurar->trigger();
        };
        configure();
        TFormaCom* dialog = window.FormaCom;
        QVERIFY(dialog);
        QVERIFY(!dialog->TabSheet1->isEnabled());

        // Raising the level has to unlock the port page of the dialog already made, not just of a
        // new one.
        window.model().Config.Nivel = EngineeringLevel;
        window.NivelNuevo();
        configure();
        QCOMPARE(window.FormaCom, dialog); // reused
        QVERIFY(dialog->TabSheet1->isEnabled());
    }

    // On this machine's own devices, with COM names at their default devices.
    void screenshotsOfBothPages() {
        Fixture f;
        // Without the ini the names COM1..COM8 are no longer mapped into the test's folder, and
        // the pictures show the default devices.
        QFile::remove(f.home + QStringLiteral("/MVdatos/Movira.ini"));
        f.dialog->setDeviceRoot(defaultDeviceRoot());
        f.model.Config.Sincronismo = true;
        f.model.Config.TiempoSinc = 60;
        f.model.Config.TiempoScan = 1;
        f.model.Config.BaudRate = 9600;
        f.open();
        TFormaCom& d = *f.dialog;
        d.pageControl->setCurrentWidget(d.TabSheet2);
        QVERIFY(d.grab().save(saveDir() + QStringLiteral("/forma_com_datos.png")));
        d.pageControl->setCurrentWidget(d.TabSheet1);
        QVERIFY(d.grab().save(saveDir() + QStringLiteral("/forma_com_puerto.png")));
    }

    // The dialog moves acquisition to another simulator: a run in progress
    // keeps polling the port it opened, the next run polls the new one.
    void theNextRunPollsThePortChosenInTheDialog() {
        Fixture f;
        SimProcess first;
        SimProcess second;
        // The link of the second simulator is placed in the device folder, where the dialog can
        // list it; the first one is reached by its own path.
        const QString link = f.devicePath(QStringLiteral("ttyUSB3"));
        // Both simulators answer at address 1, so the configured instrument fits either and only
        // the port decides which one is polled.
        QVERIFY2(first.start({"--frozen", "--address", "1"}), qPrintable(first.error()));
        QVERIFY2(second.start({"--frozen", "--address", "1", "--link", link}),
                 qPrintable(second.error()));

        InstrumentModel& model = f.model;
        model.Config.Puerto = first.devicePath();
        model.Config.TiempoScan = 1;
        model.Config.Pedir_Partida = false;
        // The count is set before ActualizarMemoria(), and the reference to entry 1 is taken after
        // it, so that it refers to the array as that call leaves it.
        model.CantidadAparatos = 2;
        model.ActualizarMemoria();
        TarrayConfig& c = model.ArrayConfig[1];
        c.Habilitado = true;
        c.Barrido = 1;
        c.ID = 1;
        prepareInstrument(model, 1);
        model.RutaIni = iniPathFor(f.home); // the session maps COM names through it
        // Declared before the session that uses it, so it is destroyed after it.
        TMoviraComm comm;
        AcquisitionSession session(model, comm);

        QVERIFY(session.start());
        // A request must have arrived before the dialog opens; otherwise the run might not yet be
        // using the first port when the choice changes.
        QVERIFY(first.waitForLog(QStringLiteral("rx"), 1, 10000));

        // The simulator's link is in the device list; choose it while running.
        f.open();
        TFormaCom& d = *f.dialog;
        // The path of the first simulator is no COM name, so the dialog shows it under the free
        // choice.
        QCOMPARE(f.checkedPort(), QStringLiteral("Otro:"));
        const int i = d.OtherDevice->findData(link);
        QVERIFY2(i >= 0, qPrintable(f.deviceItems().join('\n')));
        d.OtherDevice->setCurrentIndex(i);
        Q_EMIT d.OtherDevice->activated(i);
        d.BitBtn1->click();
        QCOMPARE(model.Config.Puerto, link);

        const int before = first.requests().size();
        // Waits for two requests beyond those already logged, for example up to 5 when there were
        // 3, which shows that polling went on after OK stored the other port.
        QVERIFY(first.waitForLog(QStringLiteral("rx"), before + 2, 10000));
        QCOMPARE(second.requests().size(), 0); // the run keeps its port
        session.stop();

        // Counted after stop(), when the first simulator is no longer being polled; the same
        // number after the second run proves that nothing more was sent to it.
        const int polledFirst = first.requests().size();
        QVERIFY(session.start());
        QVERIFY(second.waitForLog(QStringLiteral("rx"), 2, 10000));
        session.stop();
        QCOMPARE(first.requests().size(), polledFirst);
        QCOMPARE(second.requests().first().address, 1);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormaCom)
#include "test_forma_com.moc"
