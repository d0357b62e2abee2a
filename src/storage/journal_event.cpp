#include "storage/journal_event.h"

#include <array>
#include <utility>

namespace {

struct KindInfo {
    EventKind kind;
    const char* code;
    EventFamily family;
};

constexpr std::array Kinds{
    KindInfo{EventKind::AlarmOn, "alarma_activa", EventFamily::Alarm},
    KindInfo{EventKind::AlarmOff, "alarma_inactiva", EventFamily::Alarm},
    KindInfo{EventKind::OutOfRangeOn, "fuera_de_rango", EventFamily::Alarm},
    KindInfo{EventKind::OutOfRangeOff, "en_rango", EventFamily::Alarm},
    KindInfo{EventKind::InstrumentLatched, "falla_comunicacion", EventFamily::Communication},
    KindInfo{EventKind::InstrumentReset, "reposicion", EventFamily::Communication},
    KindInfo{EventKind::InstrumentAnswers, "responde", EventFamily::Communication},
    KindInfo{EventKind::PortLost, "puerto_perdido", EventFamily::Communication},
    KindInfo{EventKind::PortFound, "puerto_recuperado", EventFamily::Communication},
    KindInfo{EventKind::AcquisitionStarted, "adquisicion_inicio", EventFamily::System},
    KindInfo{EventKind::AcquisitionStopped, "adquisicion_fin", EventFamily::System},
    KindInfo{EventKind::RecordingOn, "grabacion_activa", EventFamily::OperatorChange},
    KindInfo{EventKind::RecordingOff, "grabacion_inactiva", EventFamily::OperatorChange},
    KindInfo{EventKind::BatchNamed, "partida", EventFamily::OperatorChange},
    KindInfo{EventKind::SetPointWritten, "set_point", EventFamily::OperatorChange},
    KindInfo{EventKind::PowerWritten, "potencia", EventFamily::OperatorChange},
    KindInfo{EventKind::ProgramWritten, "programa", EventFamily::OperatorChange},
    KindInfo{EventKind::ParameterWritten, "parametro", EventFamily::OperatorChange},
    KindInfo{EventKind::TableCleared, "tabla_borrada", EventFamily::OperatorChange},
    KindInfo{EventKind::RowEdited, "fila_editada", EventFamily::OperatorChange},
    KindInfo{EventKind::RowDeleted, "fila_borrada", EventFamily::OperatorChange},
    KindInfo{EventKind::AccessLevelChanged, "nivel_acceso", EventFamily::System},
    KindInfo{EventKind::PasswordChanged, "clave_cambiada", EventFamily::System},
    KindInfo{EventKind::WrongPassword, "clave_erronea", EventFamily::System},
    KindInfo{EventKind::ConfigurationSaved, "configuracion", EventFamily::OperatorChange},
    KindInfo{EventKind::DatabaseOpened, "base_abierta", EventFamily::System},
    KindInfo{EventKind::DatabaseClosed, "base_cerrada", EventFamily::System},
    KindInfo{EventKind::DatabaseCreated, "base_creada", EventFamily::System},
};

const KindInfo& infoOf(EventKind kind) {
    for (const KindInfo& info : Kinds) {
        if (info.kind == kind) return info;
    }
    return Kinds.front();
}

} // namespace

QString eventKindCode(EventKind kind) {
    return QString::fromLatin1(infoOf(kind).code);
}

std::optional<EventKind> eventKindFromCode(const QString& code) {
    for (const KindInfo& info : Kinds) {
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
