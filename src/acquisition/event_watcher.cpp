/*
 * Listens to the session's signals and appends an event to the journal when something changes. The
 * constructor makes the connections; a reading then goes through takeReading, which handles the
 * latch first and passes other readings on to alarmEdges. Both compare it with what m_states
 * remembers of that instrument, and that memory outlives a run. The events built here go out
 * through add, which stamps them with the access level of that moment.
 */
#include "acquisition/event_watcher.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "instruments/stored_reading.h"
#include "storage/event_journal.h"

namespace {

// The lamp's state from its stored text; nothing for a failed or absent read.
std::optional<bool> alarmState(const QString& text) {
    // Three outcomes: "100" is on, "99" is off, and a text that is no whole number, such as "Err",
    // gives nothing, so callers can keep the last known state.
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    if (!number) return std::nullopt;
    return value >= 100;
}

std::optional<bool> outOfRangeState(const QString& measured) {
    const QString t = measured.trimmed();
    if (t == QLatin1String("oF") || t == QLatin1String("uF")) return true;
    bool number = false;
    t.toDouble(&number);
    if (number) return false;
    return std::nullopt; // "Err", "N.I.", nothing read
}

QString instrumentName(int n) {
    return QStringLiteral("Instrumento %1").arg(n);
}

} // namespace

EventWatcher::EventWatcher(AcquisitionSession& session, EventJournal& journal, QObject* parent)
    : QObject(parent), m_journal(journal) {
    connect(&session, &AcquisitionSession::reading, this, &EventWatcher::takeReading);
    // Taken by value so the level can be filled in here; a level set by the sender is overwritten.
    connect(&session, &AcquisitionSession::eventNoted, this, [this](JournalEvent e) {
        e.level = level();
        m_journal.append(e);
    });
    connect(&session, &AcquisitionSession::started, this, [this] {
        // Only the known flag is dropped. Lamps, range and latch keep their last values, so an
        // instrument latched in the last run is still reported when it answers in this one.
        for (auto& [n, s] : m_states)
            s.known = false;
        add(EventKind::AcquisitionStarted, 0, QStringLiteral("Adquisición iniciada"));
    });
    connect(&session, &AcquisitionSession::stopped, this, [this] {
        add(EventKind::AcquisitionStopped, 0, QStringLiteral("Adquisición detenida"));
    });
    connect(&session, &AcquisitionSession::lineLost, this, [this] {
        add(EventKind::PortLost, 0, QStringLiteral("Puerto desconectado"));
    });
    connect(&session, &AcquisitionSession::latchCleared, this, &EventWatcher::takeLatchCleared);
    connect(&session, &AcquisitionSession::lineRestored, this, [this] {
        add(EventKind::PortFound, 0, QStringLiteral("Puerto conectado de nuevo"));
    });
}

void EventWatcher::add(EventKind kind, int instrument, const QString& text) {
    JournalEvent e;
    e.kind = kind;
    e.instrument = instrument;
    e.level = level();
    e.text = text;
    m_journal.append(e);
}

void EventWatcher::takeReading(const PanelReading& panel, const StoredReading& texts) {
    const int n = panel.Instrument;
    if (n < 1) return;
    InstrumentState& s = m_states[n];
    // A latching poll ends here: its texts do not reach alarmEdges, so the lamps keep their state
    // and known is not set by it.
    if (panel.FaultLatched) {
        s.latched = true;
        add(EventKind::InstrumentLatched, n,
            QStringLiteral("%1 no responde: %2 fallas en una consulta")
                .arg(instrumentName(n))
                .arg(panel.ErroresConsulta));
        return;
    }
    // Answering again takes a poll with no failed read at all. One with a single failure leaves
    // the latch remembered, yet its lamps are still compared below.
    if (s.latched && !panel.EnFalla && panel.ErroresConsulta == 0) {
        s.latched = false;
        add(EventKind::InstrumentAnswers, n,
            QStringLiteral("%1 responde de nuevo").arg(instrumentName(n)));
    }
    alarmEdges(n, s, texts);
}

// A try that answered is the instrument answering again; a reset asked from
// outside the window is a reset, as the panel's is, and the next good poll
// then says it answers.
void EventWatcher::takeLatchCleared(int n, AcquisitionSession::LatchClear cause) {
    // The flag is cleared here so that the next good poll does not report the same return twice.
    // After a remote reset it stays set, and that poll adds the InstrumentAnswers event.
    if (cause == AcquisitionSession::LatchClear::Reprobe) {
        m_states[n].latched = false;
        add(EventKind::InstrumentAnswers, n,
            QStringLiteral("%1 responde de nuevo al reintento").arg(instrumentName(n)));
        return;
    }
    add(EventKind::InstrumentReset, n,
        QStringLiteral("Falla de comunicación repuesta a pedido (movira-cli reset)"));
}

void EventWatcher::alarmEdges(int n, InstrumentState& s, const StoredReading& texts) {
    const std::array<const QString*, 4> lamps{&texts.AL1, &texts.AL2, &texts.AL3, &texts.AL4};
    const bool first = !s.known;
    s.known = true;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        const std::optional<bool> on = alarmState(*lamps[i]);
        // An unreadable lamp changes nothing, so the sequence 100, Err, 100 makes one event, not
        // two.
        if (!on || *on == s.alarms[i]) continue;
        s.alarms[i] = *on;
        // The state was already updated above, so a lamp found off by a run's first reading is
        // corrected silently, and only its next switch on is journaled.
        if (first && !*on) continue;
        add(*on ? EventKind::AlarmOn : EventKind::AlarmOff, n,
            QStringLiteral("Alarma %1 %2 (valor medido %3)")
                .arg(i + 1)
                .arg(*on ? QStringLiteral("activada") : QStringLiteral("desactivada"))
                .arg(texts.VM.trimmed()));
    }
    const std::optional<bool> out = outOfRangeState(texts.VM);
    // Same rule as the lamps: "oF" in a first reading is journaled if the state was in range, a
    // return to range in a first reading is not, and "Err" leaves the state alone.
    if (out && *out != s.outOfRange) {
        s.outOfRange = *out;
        if (!first || *out)
            add(*out ? EventKind::OutOfRangeOn : EventKind::OutOfRangeOff, n,
                *out ? QStringLiteral("Fuera de rango (%1)").arg(texts.VM.trimmed())
                     : QStringLiteral("En rango de nuevo (valor medido %1)").arg(texts.VM));
    }
}
