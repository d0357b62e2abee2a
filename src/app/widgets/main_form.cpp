// TMainForm: creation, menus, toolbar, status bar, clock, the commands that
// only arrange or open windows, message 1400 and the exit sequence.
#include "app/widgets/main_form.h"

#include "acquisition/event_watcher.h"
#include "acquisition/recording_watcher.h"
#include "acquisition/program_settings.h"
#include "acquisition/widgets/moviracomm_lamps.h"
#include "config/config_file.h"
#include "app/widgets/forma_com.h"
#include "app/widgets/forma_inicio.h"
#include "app/widgets/main_form_layout.h"
#include "app/widgets/main_form_parts.h"
#include "app/widgets/movira_application.h"
#include "app/widgets/toolbar_icons.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "gui/message_box.h"
#include "config/mqtt_settings.h"
#include "network/mqtt_publisher.h"
#include "storage/event_journal.h"
#include "tables/widgets/forma_base.h"
#include "tables/widgets/forma_tabla_comb.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <exception>

namespace {

const QString HelpFile = QStringLiteral("QUALIX.HLP");
constexpr int ButtonWidth = 50;
constexpr int ButtonHeight = 36;
constexpr int ToolButton4Width = 131;

QAction* newAction(QObject* parent, const char* name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TMainForm::TMainForm(const StartOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options) {
    FormCreate();
}

TMainForm::~TMainForm() {
    Timer1->stop();
    // The session's worker hands polls to this window: it ends first. Then the
    // windows, which may still reach the model, the database and ModComm1
    // while they close, go before those members are destroyed.
    m_watcher.reset();
    m_session.reset();
    QList<QPointer<QWidget>> children;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.append(w);
    for (const QPointer<QWidget>& child : std::as_const(children))
        delete child.data();
    Datos.reset();
    // What waits in the journal goes into the database before it closes.
    m_journal.reset();
    ADOConnection1.reset();
    // Last, so the journal's last events are published too.
    m_mqtt.reset();
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate() {
    setObjectName(QStringLiteral("MainForm"));
    // Caption, menus and toolbar with their tooltips.
    setWindowTitle(MainTitle);
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A child window larger than the area, or moved partly out of it, stays
    // reachable through the area's own scroll bars.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    buildActions();
    buildMenus();
    ModComm1.setVisible(false); // its lamps show only while acquiring
    ModComm1.setRetries(0);     // the program's stored setting: one attempt per exchange
    buildToolbar();
    // No instruments until the configuration is read.
    m_model.CantidadAparatos = 1;
    // The number format of the whole run (the application object sets it too;
    // repeating it here keeps a window created on its own consistent).
    MoviraApplication::setNumberFormat();
    buildStatusBar();
    // The synchronised steps start afresh.
    m_model.InicioRonda = true;
    m_model.ContadorSinc = 0;
    // The connection, the recorder and the session (with its worker) live for
    // the whole run, a database open or not.
    ADOConnection1 = std::make_unique<TDatabase>();
    Datos = std::make_unique<TRecorder>(m_model, *ADOConnection1);
    m_journal = std::make_unique<EventJournal>(*ADOConnection1);
    m_session = std::make_unique<AcquisitionSession>(m_model, ModComm1);
    m_session->setRecorder(Datos.get());
    m_watcher = std::make_unique<EventWatcher>(*m_session, *m_journal);
    m_watcher->setLevelSource([this] { return int(m_model.Config.Nivel); });
    m_recordingWatcher = std::make_unique<RecordingWatcher>(*ADOConnection1);
    connect(m_recordingWatcher.get(), &RecordingWatcher::recorded, m_session.get(),
            &AcquisitionSession::recorded);
    connect(m_recordingWatcher.get(), &RecordingWatcher::combinedRecorded, m_session.get(),
            &AcquisitionSession::combinedRecorded);
    connect(m_recordingWatcher.get(), &RecordingWatcher::eventAppended, m_journal.get(),
            &EventJournal::appended);
    m_context = std::make_unique<AppContext>(AppContext{
        m_model, ModComm1, *m_session, *ADOConnection1, *Datos, m_windows, *m_journal});
    connectSession();
    // The configuration file of the program folder; COM names map to devices
    // through its "Puertos" section. movira-recorder reads them the same way.
    loadProgramSettings(m_model, m_options.programDir);
    startMqtt();
    // The general error handler is MoviraApplication::notify, in place for as
    // long as the application object lives.

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // Maximised; the normal geometry covers the screen too, for desktops
    // without a window manager to honour the maximised state (Xvfb).
    if (const QScreen* currentScreen = screen()) setGeometry(currentScreen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    startMessageServer();
}

void TMainForm::buildActions() {
    Comenzar = newAction(this, "Comenzar", QStringLiteral("Adquirir datos"));
    Comenzar->setToolTip(QStringLiteral("Adquirir datos"));
    Comenzar->setIcon(drawIcon(ToolIcon::Comenzar));
    Terminar = newAction(this, "Terminar", QStringLiteral("Terminar adquisición"));
    Terminar->setToolTip(QStringLiteral("Terminar adquisición"));
    Terminar->setIcon(drawIcon(ToolIcon::Terminar));
    Terminar->setEnabled(false);
    Configurar = newAction(this, "Configurar", QStringLiteral("Configurar adquisición"));
    Configurar->setToolTip(QStringLiteral("Config"));
    Configurar->setIcon(drawIcon(ToolIcon::Configurar));
    // Hidden at start. Qt also disables a hidden action, so ToolButton2 stays
    // inactive until the access level shows the action (and the button) again.
    Configurar->setVisible(false);
    Salir = newAction(this, "Salir", QStringLiteral("Salir"));
    TablaMultiple = newAction(this, "TablaMultiple", QStringLiteral("Tabla combinada"));
    TablaMultiple->setToolTip(QStringLiteral("Tabla combinada"));
    TablaMultiple->setIcon(drawIcon(ToolIcon::TablaMultiple));
    Eventos = newAction(this, "Eventos", QStringLiteral("Eventos"));
    Eventos->setToolTip(QStringLiteral("Eventos: alarmas, comunicación y cambios del operador"));
    CargarBase = newAction(this, "CargarBase", QStringLiteral("Cargar base"));
    Opciones = newAction(this, "Opciones", QStringLiteral("Opciones"));
    Opciones->setVisible(false);
    Nivel1 = newAction(this, "Nivel1", QStringLiteral("Nivel de acceso"));
    SaveSettings = newAction(this, "GuardarConfiguracion", QStringLiteral("Guardar configuración"));
    NewInstrument = newAction(this, "NuevoInstrumento", QStringLiteral("Nuevo Instrumento"));
    NewInstrument->setToolTip(QStringLiteral("Nuevo Instrumento"));
    NewInstrument->setIcon(drawIcon(ToolIcon::NewInstrument));
    RemoveInstrument =
        newAction(this, "EliminarInstrumento", QStringLiteral("Eliminar último instrumento"));
    RemoveInstrument->setToolTip(QStringLiteral("Eliminar último instrumento"));
    RemoveInstrument->setIcon(drawIcon(ToolIcon::RemoveInstrument));
    RemoveInstrument->setEnabled(false);

    connect(Comenzar, &QAction::triggered, this, &TMainForm::ComenzarExecute);
    connect(Terminar, &QAction::triggered, this, &TMainForm::TerminarExecute);
    connect(Configurar, &QAction::triggered, this, &TMainForm::ConfigurarExecute);
    connect(Salir, &QAction::triggered, this, &QWidget::close);
    connect(TablaMultiple, &QAction::triggered, this, &TMainForm::TablaMultipleExecute);
    connect(Eventos, &QAction::triggered, this, &TMainForm::EventosExecute);
    connect(CargarBase, &QAction::triggered, this, &TMainForm::CargarBaseExecute);
    connect(Opciones, &QAction::triggered, this, &TMainForm::OpcionesExecute);
    connect(Nivel1, &QAction::triggered, this, &TMainForm::Nivel1Execute);
    connect(SaveSettings, &QAction::triggered, this, &TMainForm::SaveSettingsExecute);
    connect(NewInstrument, &QAction::triggered, this, &TMainForm::ToolButton6Click);
    connect(RemoveInstrument, &QAction::triggered, this, &TMainForm::ToolButton7Click);
}

void TMainForm::buildMenus() {
    QMenuBar* menus = menuBar();

    QMenu* commandsMenu = menus->addMenu(QStringLiteral("Comandos"));
    commandsMenu->setObjectName(QStringLiteral("Comandos"));
    commandsMenu->addAction(CargarBase);
    commandsMenu->addAction(SaveSettings);
    commandsMenu->addAction(Comenzar);
    commandsMenu->addAction(Terminar);
    commandsMenu->addSeparator();
    commandsMenu->addAction(Salir);

    QMenu* settingsMenu = menus->addMenu(QStringLiteral("Configuración"));
    settingsMenu->setObjectName(QStringLiteral("Configuracion"));
    settingsMenu->addAction(Configurar);
    settingsMenu->addAction(Nivel1);
    settingsMenu->addAction(Opciones);

    m_windowsMenu = menus->addMenu(QStringLiteral("Ventanas"));
    m_windowsMenu->setObjectName(QStringLiteral("Ventanas"));
    QAction* cascade = m_windowsMenu->addAction(QStringLiteral("Cacada"));
    cascade->setObjectName(QStringLiteral("Cacada"));
    connect(cascade, &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
    QAction* vertical = m_windowsMenu->addAction(QStringLiteral("Vertical"));
    vertical->setObjectName(QStringLiteral("Vertical"));
    connect(vertical, &QAction::triggered, this, [this] { tileVertically(mdiArea); });
    QAction* horizontal = m_windowsMenu->addAction(QStringLiteral("Horizontal"));
    horizontal->setObjectName(QStringLiteral("Horizontal"));
    connect(horizontal, &QAction::triggered, this, [this] { tileHorizontally(mdiArea); });
    m_windowsMenu->addSeparator();
    m_windowsMenu->addAction(TablaMultiple);
    m_windowsMenu->addAction(Eventos);
    m_windowsMenu->addSeparator();
    connect(m_windowsMenu, &QMenu::aboutToShow, this, &TMainForm::updateWindowList);

    QMenu* helpMenu = menus->addMenu(QStringLiteral("?"));
    helpMenu->setObjectName(QStringLiteral("MenuAyuda"));
    QAction* contents = helpMenu->addAction(QStringLiteral("Ayuda"));
    contents->setObjectName(QStringLiteral("Ayuda"));
    connect(contents, &QAction::triggered, this, &TMainForm::HelpExecute);
    helpMenu->addSeparator();
    QAction* about = helpMenu->addAction(QStringLiteral("Acerca de..."));
    about->setObjectName(QStringLiteral("AcercaDe"));
    connect(about, &QAction::triggered, this, &TMainForm::AboutExecute);
}

void TMainForm::buildToolbar() {
    Herramientas = addToolBar(QStringLiteral("Herramientas"));
    Herramientas->setObjectName(QStringLiteral("Herramientas"));
    Herramientas->setMovable(false);
    Herramientas->setFloatable(false);
    Herramientas->toggleViewAction()->setVisible(false);

    // The controls sit in one row widget so that each can be shown or hidden
    // on its own (a tool bar hides its direct widgets only through actions).
    auto* row = new QWidget(Herramientas);
    row->setObjectName(QStringLiteral("FilaHerramientas"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto button = [&](const char* name, QAction* action) {
        auto* b = new QToolButton(row);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(ButtonWidth, ButtonHeight);
        b->setIconSize(QSize(28, 28));
        b->setAutoRaise(true);
        layout->addWidget(b);
        return b;
    };
    ToolButton1 = button("ToolButton1", Comenzar);
    ToolButton3 = button("ToolButton3", Terminar);
    ToolButton5 = button("ToolButton5", TablaMultiple);
    ToolButton2 = button("ToolButton2", Configurar);
    ToolButton6 = button("ToolButton6", NewInstrument);
    ToolButton7 = button("ToolButton7", RemoveInstrument);

    ToolButton4 = new QWidget(row);
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setFixedSize(ToolButton4Width, ButtonHeight);
    layout->addWidget(ToolButton4);

    // ModComm1's lamps show or hide themselves with the component's Visible.
    ModComm1Lamps = new TMoviraCommLamps(&ModComm1, row);
    ModComm1Lamps->setObjectName(QStringLiteral("ModComm1"));
    m_lamps = ModComm1Lamps;
    layout->addWidget(m_lamps);

    ToolButton8 = new QWidget(row);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setFixedHeight(ButtonHeight);
    // Its width is capped by the resize rule rather than fixed, so that the
    // bar never holds the window wider than it is; it takes the free space
    // before the stretch that keeps Image1 at the right end.
    ToolButton8->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolButton8->setMinimumWidth(0);
    layout->addWidget(ToolButton8, 1000);
    layout->addStretch(1);

    Image1 = new QLabel(row);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap logo = drawLogo();
    Image1->setPixmap(logo);
    Image1->setFixedSize(logo.size());
    Image1->hide();
    layout->addWidget(Image1);

    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Herramientas->addWidget(row);

    Herramientas->installEventFilter(this);
    m_lamps->installEventFilter(this);
    ToolButton7->installEventFilter(this);
    HerramientasResize();
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const QScreen* currentScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    const PanelWidths widths =
        statusPanelWidthsFor(currentScreen ? currentScreen->geometry().width() : 0);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        m_statusPanels[i] = panel;
    }
    m_statusPanels[0]->setFixedWidth(widths.panel0);
    m_statusPanels[1]->setFixedWidth(widths.panel1);
    // The last panel runs to the right edge of the bar, at least 50 pixels.
    m_statusPanels[2]->setMinimumWidth(ClockPanelWidth);
    bar->addWidget(m_statusPanels[0]);
    bar->addWidget(m_statusPanels[1]);
    bar->addWidget(m_statusPanels[2], 1);
}

// Publishing on the plant's broker when the [MQTT] section asks for it; a
// problem of the publisher shows at the right of the status bar.
void TMainForm::startMqtt() {
    if (m_mqtt) return;
    const MqttSettings settings = loadMqttSettings(m_options.programDir);
    if (!settings.Habilitado) return;
    m_mqtt = std::make_unique<MqttPublisher>(
        settings, MqttPublisher::spoolFileFor(m_options.programDir, settings.station()));
    m_mqtt->follow(*m_session, m_model);
    m_mqtt->follow(*m_journal);
    if (!m_mqttStatus) {
        m_mqttStatus = new QLabel(statusBar());
        m_mqttStatus->setObjectName(QStringLiteral("MqttStatus"));
        m_mqttStatus->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(m_mqttStatus);
    }
    m_mqttStatus->setVisible(false);
    connect(m_mqtt.get(), &MqttPublisher::problemChanged, this, [this](const QString& problem) {
        m_mqttStatus->setText(problem);
        m_mqttStatus->setVisible(!problem.isEmpty());
    });
}

void TMainForm::setStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3) m_statusPanels[panel]->setText(text);
}

QString TMainForm::statusText(int panel) const {
    return panel >= 0 && panel < 3 ? m_statusPanels[panel]->text() : QString();
}

// ---------------------------------------------------------------- start-up

bool TMainForm::StartUp() {
    // The splash window (the other long-lived dialogs come with their windows).
    if (!SplashWindow) SplashWindow = new TFormaInicio(this);
    if (!m_options.noSplash) {
        SplashWindow->Timer1->start();
        SplashWindow->exec();
    }
    // The system asked the program to end while the splash showed.
    if (m_closingAtSystemRequest) return false;
    // Choose and open the database, or end.
    if (!openDatabaseAtStartUp() || m_closingAtSystemRequest) return false;
    // No room for another instrument.
    if (m_model.CantidadAparatos == MaxInstruments + 1) NewInstrument->setEnabled(false);
    // The instruments window builds the panels and starts the clock.
    createInstrumentsWindow();
    if (!Timer1->isActive()) Timer1->start();
    // The level and options dialogs, then the level over every window.
    createAccessDialogs();
    NivelNuevo();
    Timer1Timer(); // the clock shows at once rather than after a second
    return true;
}

// ---------------------------------------------------------------- clock

void TMainForm::Timer1Timer() {
    setStatusText(2, formatClock(QDateTime::currentDateTime()));
    m_session->tick(); // the recording schedule, after the clock
}

// ---------------------------------------------------------------- toolbar

void TMainForm::HerramientasResize() {
    if (!Herramientas || !ToolButton8) return;
    ToolButton8->setMaximumWidth(toolButton8Width(Herramientas->width(), ToolButton4->width(),
                                                  Image1->width(), !m_lamps->isHidden(),
                                                  !ToolButton7->isHidden()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const bool toolbarResized = watched == Herramientas && event->type() == QEvent::Resize;
    const bool visibilityChanged =
        (watched == m_lamps || watched == ToolButton7) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent);
    if (toolbarResized || visibilityChanged) HerramientasResize();
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void TMainForm::SaveSettingsExecute() {
    try {
        SalvarIni(m_model);
        journal(EventKind::ConfigurationSaved, QStringLiteral("Configuración guardada"));
    } catch (const std::exception& e) {
        MoviraApplication::showError(QString::fromUtf8(e.what()));
    }
}

void TMainForm::ConfigurarExecute() {
    if (!FormaCom) {
        FormaCom = new TFormaCom(m_model, programDir(), this);
        applyLevelToComDialog(); // the level may have been set before the dialog existed
    }
    FormaCom->exec(); // loads the settings on showing; they apply at the next start
}

void TMainForm::AboutExecute() {
    if (!SplashWindow) SplashWindow = new TFormaInicio(this);
    SplashWindow->Timer1->stop(); // stays until "OK"
    SplashWindow->exec();
}

void TMainForm::HelpExecute() {
    const QString path = QDir(programDir()).filePath(HelpFile);
    if (!QFileInfo::exists(path)) {
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se encuentra el archivo de ayuda: ") +
                        QDir::toNativeSeparators(path));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        showMessage(this, QMessageBox::Critical, ErrorTitle,
                    QStringLiteral("No se pudo abrir el archivo de ayuda: ") +
                        QDir::toNativeSeparators(path));
    }
}

void TMainForm::updateWindowList() {
    for (QAction* a : std::as_const(m_windowActions)) {
        m_windowsMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowActions.clear();
    const auto windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a =
            m_windowsMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] {
            if (window) mdiArea->setActiveSubWindow(window);
        });
        m_windowActions.append(a);
    }
}

// ---------------------------------------------------------------- message 1400

QString TMainForm::messageServerName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("movira-") + user;
}

void TMainForm::startMessageServer() {
    m_messageServer = new QLocalServer(this);
    m_messageServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = messageServerName();
    if (!m_messageServer->listen(name)) {
        // A socket left by a program that ended abruptly answers nobody and
        // may be replaced; a live one belongs to another running instance.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) return;
        QLocalServer::removeServer(name);
        if (!m_messageServer->listen(name)) return;
    }
    connect(m_messageServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_messageServer->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("1400")) message1400();
            });
        }
    });
}

void TMainForm::message1400() {
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    } else {
        raise();
    }
    activateWindow();
}

// ---------------------------------------------------------------- exit

void TMainForm::closeEvent(QCloseEvent* event) {
    // closeAtSystemRequest has already run the exit sequence.
    if (m_closingAtSystemRequest) {
        event->accept();
        return;
    }
    if (m_model.Adquiriendo) {
        const auto reply = showMessage(
            this, QMessageBox::Question, QuestionTitle,
            QStringLiteral("El sistema está en línea y adquiriendo datos en este momento. "
                           "Desea salir y terminar la adquisición?"),
            QMessageBox::Yes | QMessageBox::No);
        // A system request that came while the question was up ran the sequence.
        if (m_closingAtSystemRequest) {
            event->accept();
            return;
        }
        if (reply != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        stopAcquisitionForExit();
    }
    try {
        SalvarIni(m_model);
    } catch (const std::exception& e) {
        MoviraApplication::showError(QString::fromUtf8(e.what()));
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

QString TMainForm::closeAtSystemRequest() {
    // The sequence runs here rather than in closeEvent: a close already under
    // way (the user's exit question on screen) makes close() send no event.
    m_closingAtSystemRequest = true;
    if (m_model.Adquiriendo) stopAcquisitionForExit();
    QString failure;
    try {
        SalvarIni(m_model);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    Timer1->stop();
    close();
    return failure;
}

void TMainForm::stopAcquisitionForExit() {
    TerminarExecute();
    // TerminarExecute closes the port; this only catches a port it left open.
    // A stop still under way (a request that came during it) closes it itself.
    if (!m_session->stopping() && m_model.EstadoPuerto.Handle != InvalidPortHandle)
        m_session->closeLine();
}
