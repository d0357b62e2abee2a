// Database commands of the main window: opening the database at start-up,
// switching it ("Cargar base") and the recording schedule of the clock.
#include "app/widgets/main_form.h"

#include "acquisition/recorder.h"
#include "app/config_file.h"
#include "storage/database.h"
#include "app/widgets/forma_eleccion_base.h"
#include "app/widgets/movira_application.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainDatabase, "movira.database.window", QtWarningMsg)

namespace {

// The connection and the recorder exist for the whole run, database or not.
void prepararConexion(TMainForm& f) {
    if (!f.ADOConnection1) f.ADOConnection1 = std::make_unique<TDatabase>();
    if (!f.Datos) f.Datos = std::make_unique<TRecorder>(f.model(), *f.ADOConnection1);
}

// Opens model.RutaBase; false (and the driver's reason in the log) when it
// fails. Deleting an instrument's rows is offered only with a database open.
bool abrirRutaBase(TMainForm& f) {
    try {
        f.ADOConnection1->open(f.model().RutaBase);
    } catch (const TDatabaseError& e) {
        qCInfo(lcMainDatabase) << "cannot open" << f.model().RutaBase << e.what();
        f.BorrarValoresInstrumento = {};
        return false;
    }
    f.BorrarValoresInstrumento = [&f](int m) { f.ADOConnection1->borrarInstrumento(m); };
    return true;
}

} // namespace

// Start-up steps 5 to 7: choose the database (unless the command line named
// one), open it, show its path. False: the program must end.
bool TMainForm::openDatabaseAtStartUp() {
    prepararConexion(*this);
    InstrumentModel& m = m_model;
    if (!m_options.databasePath.isEmpty()) {
        m.RutaBase = m_options.databasePath;
    } else if (!elegirBaseDeDatos(m_options.programDir, m.RutaBase, this)) {
        return false; // "&Cancelar" ends the program
    }
    if (!abrirRutaBase(*this)) {
        // An empty path (the file dialog was cancelled) ends without a word.
        if (!m.RutaBase.isEmpty()) {
            MoviraApplication::mostrarError(
                QStringLiteral("Não se pôde abrir a base de  dados: ") + m.RutaBase +
                QStringLiteral(". ") +
                QStringLiteral("Possivelmente já está em  uso por  outra aplicação"));
        }
        m.RutaBase = QStringLiteral("Não há carregada nenhuma base de  dados");
        setStatusText(1, m.RutaBase);
        return false;
    }
    setStatusText(1, m.RutaBase);
    return true;
}

// "Cargar base": switches the whole program over to another database.
void TMainForm::CargarBaseExecute() {
    prepararConexion(*this);
    InstrumentModel& m = m_model;
    // 1. The configuration of the database being left is kept.
    SalvarIni(m);
    // 2. Acquisition goes on while the chooser is open.
    if (!elegirBaseDeDatos(m_options.programDir, m.RutaBase, this)) {
        // "&Cancelar" ends the program, as at start-up.
        TerminarExecute();
        QCoreApplication::exit(0);
        return;
    }
    // 3, 4.
    TerminarExecute();
    ADOConnection1->close();
    // 5, 6. Without a database the program goes on; recording reports its errors.
    if (!abrirRutaBase(*this)) {
        MoviraApplication::mostrarError(QStringLiteral("No se pudo abrir la base de datos: ") +
                                        m.RutaBase + QStringLiteral(". ") +
                                        QStringLiteral("Posiblemente ya está en uso por otra "
                                                       "aplicacion"));
        m.RutaBase = QStringLiteral("No hay cargada niguna base de datos");
    }
    // 7, 8.
    CargarIni(m);
    setStatusText(1, m.RutaBase);
    // 9. createInstForm destroys the instruments window with its panels, puts
    //    the placement cursors back to 0 and builds the panels again from the
    //    configuration just read.
    createInstForm();
}

// Run by Timer1Timer after the clock.
void TMainForm::recordingSchedule() {
    prepararConexion(*this);
    Datos->recordingSchedule();
}
