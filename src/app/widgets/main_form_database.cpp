// Database commands of the main window: opening the database at start-up and
// switching it ("Cargar base").
#include "app/widgets/main_form.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/recording_watcher.h"
#include "config/config_file.h"
#include "app/widgets/forma_eleccion_base.h"
#include "app/widgets/movira_application.h"
#include "network/mqtt_publisher.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMainDatabase, "movira.database.window", QtWarningMsg)

namespace {

// Opens model.RutaBase; false when it fails, with the reason (in use, not a
// database, missing, no permission, tables missing) in *reason for the
// operator's message. Deleting an instrument's rows is offered only with a
// database open.
bool openDatabasePath(TMainForm& f, QString* reason) {
    try {
        // A station on a server keeps its spool under this program's MVdatos.
        f.ADOConnection1->setProgramDir(f.programDir());
        f.ADOConnection1->open(f.model().RutaBase);
    } catch (const TDatabaseError& e) {
        qCWarning(lcMainDatabase) << "cannot open" << f.model().RutaBase << e.what();
        *reason = e.text();
        f.DeleteInstrumentValues = {};
        return false;
    }
    f.DeleteInstrumentValues = [&f](int m) { f.ADOConnection1->deleteInstrumentRows(m); };
    return true;
}

} // namespace

// At start-up: choose the database (unless the command line named one), open
// it, show its path. False: the program must end.
bool TMainForm::openDatabaseAtStartUp() {
    InstrumentModel& m = m_model;
    bool created = false;
    if (!m_options.databasePath.isEmpty()) {
        m.RutaBase = m_options.databasePath;
    } else if (!chooseDatabase(m_options.programDir, m.RutaBase, this, &created)) {
        return false; // "&Cancelar" ends the program
    }
    QString reason;
    if (!openDatabasePath(*this, &reason)) {
        // An empty path (the file dialog was cancelled) ends without a word.
        if (!m.RutaBase.isEmpty()) {
            // The established text first, then what actually went wrong.
            MoviraApplication::showError(
                QStringLiteral("Não se pôde abrir a base de  dados: ") + m.RutaBase +
                QStringLiteral(". ") +
                QStringLiteral("Possivelmente já está em  uso por  outra aplicação") +
                QLatin1Char('\n') + reason);
        }
        m.RutaBase = QStringLiteral("Não há carregada nenhuma base de  dados");
        setStatusText(1, m.RutaBase);
        return false;
    }
    showDatabaseAccess();
    journalOpened(created);
    return true;
}

// A database that can only be looked at: the title and the status line say so,
// and nothing that would write to it (acquisition, editing rows) is offered.
// One that another program records into is followed as it grows.
void TMainForm::showDatabaseAccess() {
    const bool readOnly = ADOConnection1->isReadOnly();
    const bool watching = ADOConnection1->isWatching();
    const QString mark = watching ? QStringLiteral("Solo lectura: grabando otro programa")
                                  : QStringLiteral("Solo lectura: el archivo no se puede escribir");
    setWindowTitle(readOnly ? MainTitle + QStringLiteral(" — ") + mark : MainTitle);
    setStatusText(1, readOnly ? m_model.RutaBase + QStringLiteral("  (") + mark + QLatin1Char(')')
                              : m_model.RutaBase);
    if (readOnly) {
        DeleteInstrumentValues = {};
        TerminarExecute();
    }
    Comenzar->setEnabled(!readOnly && !m_session->running());
    followRecording();
}

// While another program records into the database, its new rows and events
// reach the open windows a moment after each commit. The recording program
// publishes its own rows: a window that only watches publishes nothing, and
// publishes again once it holds a database of its own.
void TMainForm::followRecording() {
    m_recordingWatcher->stop();
    if (!ADOConnection1->isWatching()) {
        startMqtt();
        return;
    }
    if (m_mqtt) {
        m_mqtt.reset();
        if (m_mqttStatus) m_mqttStatus->setVisible(false);
    }
    try {
        m_recordingWatcher->start();
    } catch (const TDatabaseError& e) {
        // The recorder's commit at that moment: tried again in a moment.
        qCWarning(lcMainDatabase) << "cannot follow yet" << m_model.RutaBase << e.what();
        QTimer::singleShot(RecordingWatcher::IntervalMs, this, [this] {
            if (!m_recordingWatcher->active()) followRecording();
        });
    }
}

// The first events of a database: made from the template (when it was), opened.
void TMainForm::journalOpened(bool created) {
    const QString& path = m_model.RutaBase;
    if (created)
        journal(EventKind::DatabaseCreated, QStringLiteral("Base de datos creada: %1").arg(path));
    journal(EventKind::DatabaseOpened, QStringLiteral("Base de datos abierta: %1").arg(path));
}

// "Cargar base": switches the whole program over to another database.
void TMainForm::CargarBaseExecute() {
    InstrumentModel& m = m_model;
    // The configuration of the database being left is kept.
    SalvarIni(m);
    // Acquisition goes on while the chooser is open.
    bool created = false;
    if (!chooseDatabase(m_options.programDir, m.RutaBase, this, &created)) {
        // "&Cancelar" ends the program, as at start-up.
        TerminarExecute();
        QCoreApplication::exit(0);
        return;
    }
    // Stop acquiring and close the old database.
    TerminarExecute();
    if (ADOConnection1->isOpen())
        journal(EventKind::DatabaseClosed,
                QStringLiteral("Base de datos cerrada: %1").arg(ADOConnection1->path()));
    ADOConnection1->close();
    // Open the new one. Without a database the program goes on; recording
    // reports its errors.
    QString reason;
    if (openDatabasePath(*this, &reason)) {
        journalOpened(created);
    } else {
        MoviraApplication::showError(QStringLiteral("No se pudo abrir la base de datos: ") +
                                     m.RutaBase + QStringLiteral(". ") +
                                     QStringLiteral("Posiblemente ya está en uso por otra "
                                                    "aplicacion") +
                                     QLatin1Char('\n') + reason);
        m.RutaBase = QStringLiteral("No hay cargada niguna base de datos");
    }
    // Read the settings again and show the database's path.
    CargarIni(m);
    showDatabaseAccess();
    // createInstrumentsWindow destroys the instruments window with its panels, puts the
    // placement cursors back to 0 and builds the panels again from the
    // configuration just read.
    createInstrumentsWindow();
}
