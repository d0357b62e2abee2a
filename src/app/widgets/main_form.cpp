// TMainForm: creation, menus, toolbar, status bar, clock, the commands that
// only arrange or open windows, message 1400 and the exit sequence.
#include "app/widgets/main_form.h"

#include "acquisition/widgets/moviracomm_lamps.h"
#include "app/config_file.h"
#include "app/widgets/forma_inicio.h"
#include "app/widgets/main_form_layout.h"
#include "app/widgets/main_form_parts.h"
#include "app/widgets/movira_application.h"
#include "app/widgets/toolbar_icons.h"
#include "gui/message_box.h"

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

const QString ArchivoAyuda = QStringLiteral("QUALIX.HLP");
constexpr int AnchoBoton = 50;
constexpr int AltoBoton = 36;
constexpr int AnchoToolButton4 = 131;

QAction* nuevaAccion(QObject* parent, const char* nombre, const QString& texto) {
    auto* a = new QAction(texto, parent);
    a->setObjectName(QString::fromLatin1(nombre));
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
    m_session.reset();
    QList<QPointer<QWidget>> hijos;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        hijos.append(w);
    for (const QPointer<QWidget>& hijo : std::as_const(hijos))
        delete hijo.data();
    Datos.reset();
    ADOConnection1.reset();
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate() {
    setObjectName(QStringLiteral("MainForm"));
    // Caption, menus and toolbar with their tooltips.
    setWindowTitle(QStringLiteral("Sistema de adquisición de datos para instrumentos MOVIRA"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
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
    MoviraApplication::fijarFormatoNumerico();
    buildStatusBar();
    // The synchronised steps start afresh.
    m_model.InicioRonda = true;
    m_model.ContadorSinc = 0;
    // The connection, the recorder and the session (with its worker) live for
    // the whole run, a database open or not.
    ADOConnection1 = std::make_unique<TDatabase>();
    Datos = std::make_unique<TRecorder>(m_model, *ADOConnection1);
    m_session = std::make_unique<AcquisitionSession>(m_model, ModComm1);
    m_session->setRecorder(Datos.get());
    m_context = std::make_unique<AppContext>(
        AppContext{m_model, ModComm1, *m_session, *ADOConnection1, *Datos});
    connectSession();
    // The configuration file of the program folder.
    m_model.RutaIni = iniPathFor(m_options.programDir);
    CargarIni(m_model);
    // COM names map to devices through the "Puertos" section of this folder's file.
    ModComm1.setPortMap(m_options.programDir);
    // The general error handler is MoviraApplication::notify, in place for as
    // long as the application object lives.

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // Maximised; the normal geometry covers the screen too, for desktops
    // without a window manager to honour the maximised state (Xvfb).
    if (const QScreen* pantalla = screen()) setGeometry(pantalla->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    startMessageServer();
}

void TMainForm::buildActions() {
    Comenzar = nuevaAccion(this, "Comenzar", QStringLiteral("Adquirir datos"));
    Comenzar->setToolTip(QStringLiteral("Adquirir datos"));
    Comenzar->setIcon(dibujarIcono(IconoHerramienta::Comenzar));
    Terminar = nuevaAccion(this, "Terminar", QStringLiteral("Terminar adquisición"));
    Terminar->setToolTip(QStringLiteral("Terminar adquisición"));
    Terminar->setIcon(dibujarIcono(IconoHerramienta::Terminar));
    Terminar->setEnabled(false);
    Configurar = nuevaAccion(this, "Configurar", QStringLiteral("Configurar adquisición"));
    Configurar->setToolTip(QStringLiteral("Config"));
    Configurar->setIcon(dibujarIcono(IconoHerramienta::Configurar));
    // Hidden at start. Qt also disables a hidden action, so ToolButton2 stays
    // inactive until the access level shows the action (and the button) again.
    Configurar->setVisible(false);
    Salir = nuevaAccion(this, "Salir", QStringLiteral("Salir"));
    TablaMultiple = nuevaAccion(this, "TablaMultiple", QStringLiteral("Tabla combinada"));
    TablaMultiple->setToolTip(QStringLiteral("Tabla combinada"));
    TablaMultiple->setIcon(dibujarIcono(IconoHerramienta::TablaMultiple));
    CargarBase = nuevaAccion(this, "CargarBase", QStringLiteral("Cargar base"));
    Opciones = nuevaAccion(this, "Opciones", QStringLiteral("Opciones"));
    Opciones->setVisible(false);
    Nivel1 = nuevaAccion(this, "Nivel1", QStringLiteral("Nivel de acceso"));
    GuardarConfiguracion =
        nuevaAccion(this, "GuardarConfiguracion", QStringLiteral("Guardar configuración"));
    NuevoInstrumento = nuevaAccion(this, "NuevoInstrumento", QStringLiteral("Nuevo Instrumento"));
    NuevoInstrumento->setToolTip(QStringLiteral("Nuevo Instrumento"));
    NuevoInstrumento->setIcon(dibujarIcono(IconoHerramienta::NuevoInstrumento));
    EliminarInstrumento =
        nuevaAccion(this, "EliminarInstrumento", QStringLiteral("Eliminar último instrumento"));
    EliminarInstrumento->setToolTip(QStringLiteral("Eliminar último instrumento"));
    EliminarInstrumento->setIcon(dibujarIcono(IconoHerramienta::EliminarInstrumento));
    EliminarInstrumento->setEnabled(false);

    connect(Comenzar, &QAction::triggered, this, &TMainForm::ComenzarExecute);
    connect(Terminar, &QAction::triggered, this, &TMainForm::TerminarExecute);
    connect(Configurar, &QAction::triggered, this, &TMainForm::ConfigurarExecute);
    connect(Salir, &QAction::triggered, this, &QWidget::close);
    connect(TablaMultiple, &QAction::triggered, this, &TMainForm::TablaMultipleExecute);
    connect(CargarBase, &QAction::triggered, this, &TMainForm::CargarBaseExecute);
    connect(Opciones, &QAction::triggered, this, &TMainForm::OpcionesExecute);
    connect(Nivel1, &QAction::triggered, this, &TMainForm::Nivel1Execute);
    connect(GuardarConfiguracion, &QAction::triggered, this,
            &TMainForm::GuardarConfiguracionExecute);
    connect(NuevoInstrumento, &QAction::triggered, this, &TMainForm::ToolButton6Click);
    connect(EliminarInstrumento, &QAction::triggered, this, &TMainForm::ToolButton7Click);
}

void TMainForm::buildMenus() {
    QMenuBar* menus = menuBar();

    QMenu* comandos = menus->addMenu(QStringLiteral("Comandos"));
    comandos->setObjectName(QStringLiteral("Comandos"));
    comandos->addAction(CargarBase);
    comandos->addAction(GuardarConfiguracion);
    comandos->addAction(Comenzar);
    comandos->addAction(Terminar);
    comandos->addSeparator();
    comandos->addAction(Salir);

    QMenu* configuracion = menus->addMenu(QStringLiteral("Configuración"));
    configuracion->setObjectName(QStringLiteral("Configuracion"));
    configuracion->addAction(Configurar);
    configuracion->addAction(Nivel1);
    configuracion->addAction(Opciones);

    m_menuVentanas = menus->addMenu(QStringLiteral("Ventanas"));
    m_menuVentanas->setObjectName(QStringLiteral("Ventanas"));
    QAction* cascada = m_menuVentanas->addAction(QStringLiteral("Cacada"));
    cascada->setObjectName(QStringLiteral("Cacada"));
    connect(cascada, &QAction::triggered, mdiArea, &QMdiArea::cascadeSubWindows);
    QAction* vertical = m_menuVentanas->addAction(QStringLiteral("Vertical"));
    vertical->setObjectName(QStringLiteral("Vertical"));
    connect(vertical, &QAction::triggered, this, [this] { mosaicoVertical(mdiArea); });
    QAction* horizontal = m_menuVentanas->addAction(QStringLiteral("Horizontal"));
    horizontal->setObjectName(QStringLiteral("Horizontal"));
    connect(horizontal, &QAction::triggered, this, [this] { mosaicoHorizontal(mdiArea); });
    m_menuVentanas->addSeparator();
    m_menuVentanas->addAction(TablaMultiple);
    m_menuVentanas->addSeparator();
    connect(m_menuVentanas, &QMenu::aboutToShow, this, &TMainForm::actualizarListaVentanas);

    QMenu* ayuda = menus->addMenu(QStringLiteral("?"));
    ayuda->setObjectName(QStringLiteral("MenuAyuda"));
    QAction* contenido = ayuda->addAction(QStringLiteral("Ayuda"));
    contenido->setObjectName(QStringLiteral("Ayuda"));
    connect(contenido, &QAction::triggered, this, &TMainForm::AyudaExecute);
    ayuda->addSeparator();
    QAction* acercaDe = ayuda->addAction(QStringLiteral("Acerca de..."));
    acercaDe->setObjectName(QStringLiteral("AcercaDe"));
    connect(acercaDe, &QAction::triggered, this, &TMainForm::AcercaDeExecute);
}

void TMainForm::buildToolbar() {
    Herramientas = addToolBar(QStringLiteral("Herramientas"));
    Herramientas->setObjectName(QStringLiteral("Herramientas"));
    Herramientas->setMovable(false);
    Herramientas->setFloatable(false);
    Herramientas->toggleViewAction()->setVisible(false);

    // The controls sit in one row widget so that each can be shown or hidden
    // on its own (a tool bar hides its direct widgets only through actions).
    auto* fila = new QWidget(Herramientas);
    fila->setObjectName(QStringLiteral("FilaHerramientas"));
    auto* layout = new QHBoxLayout(fila);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto boton = [&](const char* nombre, QAction* accion) {
        auto* b = new QToolButton(fila);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setDefaultAction(accion);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(AnchoBoton, AltoBoton);
        b->setIconSize(QSize(28, 28));
        b->setAutoRaise(true);
        layout->addWidget(b);
        return b;
    };
    ToolButton1 = boton("ToolButton1", Comenzar);
    ToolButton3 = boton("ToolButton3", Terminar);
    ToolButton5 = boton("ToolButton5", TablaMultiple);
    ToolButton2 = boton("ToolButton2", Configurar);
    ToolButton6 = boton("ToolButton6", NuevoInstrumento);
    ToolButton7 = boton("ToolButton7", EliminarInstrumento);

    ToolButton4 = new QWidget(fila);
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setFixedSize(AnchoToolButton4, AltoBoton);
    layout->addWidget(ToolButton4);

    // ModComm1's lamps show or hide themselves with the component's Visible.
    ModComm1Lamps = new TMoviraCommLamps(&ModComm1, fila);
    ModComm1Lamps->setObjectName(QStringLiteral("ModComm1"));
    m_lamparas = ModComm1Lamps;
    layout->addWidget(m_lamparas);

    ToolButton8 = new QWidget(fila);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setFixedHeight(AltoBoton);
    // Its width is capped by the resize rule rather than fixed, so that the
    // bar never holds the window wider than it is; it takes the free space
    // before the stretch that keeps Image1 at the right end.
    ToolButton8->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolButton8->setMinimumWidth(0);
    layout->addWidget(ToolButton8, 1000);
    layout->addStretch(1);

    Image1 = new QLabel(fila);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap logo = dibujarLogo();
    Image1->setPixmap(logo);
    Image1->setFixedSize(logo.size());
    Image1->hide();
    layout->addWidget(Image1);

    fila->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Herramientas->addWidget(fila);

    Herramientas->installEventFilter(this);
    m_lamparas->installEventFilter(this);
    ToolButton7->installEventFilter(this);
    HerramientasResize();
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const AnchosPaneles anchos = anchosPanelesEstado(pantalla ? pantalla->geometry().width() : 0);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        m_statusPanels[i] = panel;
    }
    m_statusPanels[0]->setFixedWidth(anchos.panel0);
    m_statusPanels[1]->setFixedWidth(anchos.panel1);
    // The last panel runs to the right edge of the bar, at least 50 pixels.
    m_statusPanels[2]->setMinimumWidth(AnchoPanelReloj);
    bar->addWidget(m_statusPanels[0]);
    bar->addWidget(m_statusPanels[1]);
    bar->addWidget(m_statusPanels[2], 1);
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
    if (!FormaInicio) FormaInicio = new TFormaInicio(this);
    if (!m_options.noSplash) {
        FormaInicio->Timer1->start();
        FormaInicio->exec();
    }
    // Choose and open the database, or end.
    if (!openDatabaseAtStartUp()) return false;
    // No room for another instrument.
    if (m_model.CantidadAparatos == MaxInstruments + 1) NuevoInstrumento->setEnabled(false);
    // The instruments window builds the panels and starts the clock.
    createInstForm();
    if (!Timer1->isActive()) Timer1->start();
    // The access level is applied by the access-level dialog's code; the help
    // file is ArchivoAyuda in the program folder (AyudaExecute).
    Timer1Timer(); // the clock shows at once rather than after a second
    return true;
}

// ---------------------------------------------------------------- clock

void TMainForm::Timer1Timer() {
    setStatusText(2, textoReloj(QDateTime::currentDateTime()));
    m_session->tick(); // the recording schedule, after the clock
}

// ---------------------------------------------------------------- toolbar

void TMainForm::HerramientasResize() {
    if (!Herramientas || !ToolButton8) return;
    ToolButton8->setMaximumWidth(anchoToolButton8(Herramientas->width(), ToolButton4->width(),
                                                  Image1->width(), !m_lamparas->isHidden(),
                                                  !ToolButton7->isHidden()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const bool toolbarResized = watched == Herramientas && event->type() == QEvent::Resize;
    const bool visibilidad =
        (watched == m_lamparas || watched == ToolButton7) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent);
    if (toolbarResized || visibilidad) HerramientasResize();
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void TMainForm::GuardarConfiguracionExecute() {
    try {
        SalvarIni(m_model);
    } catch (const std::exception& e) {
        MoviraApplication::mostrarError(QString::fromUtf8(e.what()));
    }
}

void TMainForm::ConfigurarExecute() {
    // Opens the communication parameters dialog, built with that dialog.
}

void TMainForm::OpcionesExecute() {
    // Opens the options dialog, built with the access levels.
}

void TMainForm::Nivel1Execute() {
    // Opens the access level dialog and applies the level, built with the access levels.
}

void TMainForm::TablaMultipleExecute() {
    // Opens the instrument chooser of the combined table, built with that window.
}

void TMainForm::AcercaDeExecute() {
    if (!FormaInicio) FormaInicio = new TFormaInicio(this);
    FormaInicio->Timer1->stop(); // stays until "OK"
    FormaInicio->exec();
}

void TMainForm::AyudaExecute() {
    const QString ruta = QDir(programDir()).filePath(ArchivoAyuda);
    if (!QFileInfo::exists(ruta)) {
        mostrarMensaje(this, QMessageBox::Critical, TituloError,
                       QStringLiteral("No se encuentra el archivo de ayuda: ") +
                           QDir::toNativeSeparators(ruta));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ruta))) {
        mostrarMensaje(this, QMessageBox::Critical, TituloError,
                       QStringLiteral("No se pudo abrir el archivo de ayuda: ") +
                           QDir::toNativeSeparators(ruta));
    }
}

void TMainForm::actualizarListaVentanas() {
    for (QAction* a : std::as_const(m_accionesVentanas)) {
        m_menuVentanas->removeAction(a);
        a->deleteLater();
    }
    m_accionesVentanas.clear();
    const auto ventanas = mdiArea->subWindowList(QMdiArea::CreationOrder);
    int numero = 1;
    for (QMdiSubWindow* w : ventanas) {
        QAction* a =
            m_menuVentanas->addAction(QStringLiteral("&%1 %2").arg(numero++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdiArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, ventana = QPointer<QMdiSubWindow>(w)] {
            if (ventana) mdiArea->setActiveSubWindow(ventana);
        });
        m_accionesVentanas.append(a);
    }
}

// ---------------------------------------------------------------- message 1400

QString TMainForm::nombreServidorMensajes() {
    QString usuario = qEnvironmentVariable("USER");
    if (usuario.isEmpty()) usuario = qEnvironmentVariable("USERNAME");
    return QStringLiteral("movira-") + usuario;
}

void TMainForm::startMessageServer() {
    m_messageServer = new QLocalServer(this);
    m_messageServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString nombre = nombreServidorMensajes();
    if (!m_messageServer->listen(nombre)) {
        // A socket left by a program that ended abruptly answers nobody and
        // may be replaced; a live one belongs to another running instance.
        QLocalSocket prueba;
        prueba.connectToServer(nombre);
        if (prueba.waitForConnected(200)) return;
        QLocalServer::removeServer(nombre);
        if (!m_messageServer->listen(nombre)) return;
    }
    connect(m_messageServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_messageServer->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("1400")) mensaje1400();
            });
        }
    });
}

void TMainForm::mensaje1400() {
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
    if (m_model.Adquiriendo) {
        const auto respuesta = mostrarMensaje(
            this, QMessageBox::Question, TituloPregunta,
            QStringLiteral("El sistema está en línea y adquiriendo datos en este momento. "
                           "Desea salir y terminar la adquisición?"),
            QMessageBox::Yes | QMessageBox::No);
        if (respuesta != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        TerminarExecute();
        // TerminarExecute closes the port; this only catches a port it left open.
        if (m_model.EstadoPuerto.Handle != InvalidPortHandle) m_session->closeLine();
    }
    try {
        SalvarIni(m_model);
    } catch (const std::exception& e) {
        MoviraApplication::mostrarError(QString::fromUtf8(e.what()));
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}
