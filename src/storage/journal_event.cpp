/*
 * Translates an event kind to its stored code, its family and its Spanish label, and a stored code
 * back to its kind. All of it is read from the one constant table Kinds: infoOf() searches it by
 * kind, eventKindFromCode() by code, and the public functions pick a field from the entry found.
 * Nothing here changes at run time, so the order of calls does not matter. Access level names are
 * apart from the table, in a switch of their own.
 */
#include "storage/journal_event.h"

#include <array>
#include <utility>

namespace {

struct KindInfo {
    EventKind kind;
    // Read as Latin-1, so it should stay plain ASCII. Changing a code leaves events stored under
    // the old one without a kind: eventKindFromCode() no longer finds them.
    const char* code;
    EventFamily family;
    const char* label; // UTF-8, for people
};

// A new EventKind needs an entry here; the compiler does not ask for it, as the array takes its
// size from the list. Codes must differ, since the first match wins, and the entries follow the
// enum because eventKindCodes() hands them out in this order.
constexpr std::array Kinds{
    KindInfo{EventKind::AlarmOn, "alarma_activa", EventFamily::Alarm, "Alarma activada"},
    KindInfo{EventKind::AlarmOff, "alarma_inactiva", EventFamily::Alarm, "Alarma desactivada"},
    KindInfo{EventKind::OutOfRangeOn, "fuera_de_rango", EventFamily::Alarm, "Fuera de rango"},
    KindInfo{EventKind::OutOfRangeOff, "en_rango", EventFamily::Alarm, "En rango"},
    KindInfo{EventKind::InstrumentLatched, "falla_comunicacion", EventFamily::Communication, "Falla de comunicación"},
    KindInfo{EventKind::InstrumentReset, "reposicion", EventFamily::Communication, "Reposición"},
    KindInfo{EventKind::InstrumentAnswers, "responde", EventFamily::Communication, "Responde de nuevo"},
    KindInfo{EventKind::PortLost, "puerto_perdido", EventFamily::Communication, "Puerto perdido"},
    KindInfo{EventKind::PortFound, "puerto_recuperado", EventFamily::Communication, "Puerto recuperado"},
    KindInfo{EventKind::AcquisitionStarted, "adquisicion_inicio", EventFamily::System, "Adquisición iniciada"},
    KindInfo{EventKind::AcquisitionStopped, "adquisicion_fin", EventFamily::System, "Adquisición detenida"},
    KindInfo{EventKind::RecordingOn, "grabacion_activa", EventFamily::OperatorChange, "Grabación activada"},
    KindInfo{EventKind::RecordingOff, "grabacion_inactiva", EventFamily::OperatorChange, "Grabación desactivada"},
    KindInfo{EventKind::InstrumentEnabled, "instrumento_habilitado", EventFamily::OperatorChange, "Instrumento habilitado"},
    KindInfo{EventKind::InstrumentDisabled, "instrumento_deshabilitado", EventFamily::OperatorChange, "Instrumento deshabilitado"},
    KindInfo{EventKind::BatchNamed, "partida", EventFamily::OperatorChange, "Partida"},
    KindInfo{EventKind::SetPointWritten, "set_point", EventFamily::OperatorChange, "Set point"},
    KindInfo{EventKind::PowerWritten, "potencia", EventFamily::OperatorChange, "Potencia"},
    KindInfo{EventKind::ProgramWritten, "programa", EventFamily::OperatorChange, "Programa"},
    KindInfo{EventKind::ParameterWritten, "parametro", EventFamily::OperatorChange, "Parámetro"},
    KindInfo{EventKind::TableCleared, "tabla_borrada", EventFamily::OperatorChange, "Tabla borrada"},
    KindInfo{EventKind::RowEdited, "fila_editada", EventFamily::OperatorChange, "Fila editada"},
    KindInfo{EventKind::RowDeleted, "fila_borrada", EventFamily::OperatorChange, "Fila borrada"},
    KindInfo{EventKind::AccessLevelChanged, "nivel_acceso", EventFamily::System, "Nivel de acceso"},
    KindInfo{EventKind::PasswordChanged, "clave_cambiada", EventFamily::System, "Contraseña cambiada"},
    KindInfo{EventKind::WrongPassword, "clave_erronea", EventFamily::System, "Contraseña errónea"},
    KindInfo{EventKind::ConfigurationSaved, "configuracion", EventFamily::OperatorChange, "Configuración guardada"},
    KindInfo{EventKind::DatabaseOpened, "base_abierta", EventFamily::System, "Base de datos abierta"},
    KindInfo{EventKind::DatabaseClosed, "base_cerrada", EventFamily::System, "Base de datos cerrada"},
    KindInfo{EventKind::DatabaseCreated, "base_creada", EventFamily::System, "Base de datos creada"},
};

// Compares kinds instead of indexing by the enum's value, so a misplaced entry still gives the
// right data. The reference is to the constant table and stays valid.
const KindInfo& infoOf(EventKind kind) {
    for (const KindInfo& info : Kinds) {
        if (info.kind == kind) return info;
    }
    // Reached only by a kind without an entry, which then passes for the first one: code
    // "alarma_activa", family Alarm.
    return Kinds.front();
}

} // namespace

QString eventKindCode(EventKind kind) {
    return QString::fromLatin1(infoOf(kind).code);
}

std::optional<EventKind> eventKindFromCode(const QString& code) {
    for (const KindInfo& info : Kinds) {
        // The match is exact, case included: "puerto_perdido" gives PortLost, "Puerto_perdido"
        // gives nothing.
        if (code == QLatin1String(info.code)) return info.kind;
    }
    return std::nullopt;
}

QStringList eventKindCodes() {
    QStringList codes;
    for (const KindInfo& info : Kinds)
        codes << QString::fromLatin1(info.code);
    return codes;
}

EventFamily eventFamily(EventKind kind) {
    return infoOf(kind).family;
}

QString eventKindLabel(EventKind kind) {
    // The accents need UTF-8: the ó of "Adquisición" is two bytes, which fromLatin1() would turn
    // into two wrong characters.
    return QString::fromUtf8(infoOf(kind).label);
}

QString eventKindLabel(const QString& code) {
    const std::optional<EventKind> kind = eventKindFromCode(code);
    // "set_point" becomes SetPointWritten and then "Set point"; a code that is not in the table
    // comes back unchanged, so the event can still be shown.
    return kind ? eventKindLabel(*kind) : code;
}

QString accessLevelLabel(int level) {
    switch (level) {
    case 0:
        return QStringLiteral("Operador");
    case 1:
        return QStringLiteral("Avanzado");
    case 3:
        return QStringLiteral("Ingeniería");
    default:
        // Level 2 has no name here and shows as "2".
        return QString::number(level);
    }
}
