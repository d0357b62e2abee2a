#pragma once
// JournalEvent: one thing that happened at the station, as the journal keeps
// it: an alarm lamp coming on, an instrument that stopped answering, a set
// point an operator changed. Events travel by value from where they happen
// to the EventJournal, which stamps the station and chains them.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

enum class EventKind {
    AlarmOn,
    AlarmOff,
    OutOfRangeOn,
    OutOfRangeOff,
    InstrumentLatched,
    InstrumentReset,
    InstrumentAnswers,
    PortLost,
    PortFound,
    AcquisitionStarted,
    AcquisitionStopped,
    RecordingOn,
    RecordingOff,
    InstrumentEnabled,
    InstrumentDisabled,
    BatchNamed,
    SetPointWritten,
    PowerWritten,
    ProgramWritten,
    ParameterWritten,
    TableCleared,
    RowEdited,
    RowDeleted,
    AccessLevelChanged,
    PasswordChanged,
    WrongPassword,
    ConfigurationSaved,
    DatabaseOpened,
    DatabaseClosed,
    DatabaseCreated,
};

// What the "Eventos" window colours a kind by.
enum class EventFamily { Alarm, Communication, OperatorChange, System };

struct JournalEvent {
    QDateTime when = QDateTime::currentDateTime();
    EventKind kind = EventKind::AcquisitionStarted;
    int instrument = 0; // 0: the event is the station's, not an instrument's
    int level = 0;      // access level in force (0 none, 1..3)
    QString text;       // what happened, for a person
    QString before;     // a change's old value, else empty
    QString after;      // a change's new value, else empty
};

// The code stored in the Tipo column: stable, lower case, no spaces.
QString eventKindCode(EventKind kind);
std::optional<EventKind> eventKindFromCode(const QString& code);
// Every code, in the order of EventKind (for choosers and help texts).
QStringList eventKindCodes();
EventFamily eventFamily(EventKind kind);
// The kind as the "Eventos" window and the report name it ("Alarma activada").
QString eventKindLabel(EventKind kind);
// The same from a stored code; an unknown code is shown as it is.
QString eventKindLabel(const QString& code);
// The name of an access level as the level dialog shows it ("Operador",
// "Avanzado", "Ingeniería"); an unknown number as itself.
QString accessLevelLabel(int level);
