/*
 * Decides whether a typed password opens an access level, and refuses further tries for a while
 * after a run of wrong ones. check() lets a choice without a password through, then lifts a pause
 * that has run out, and only then compares; selectLevel() adds the change of level. The count of
 * failures and the end of the pause belong to the gate object, so both protected levels share
 * them.
 */
#include "config/access_gate.h"

#include "config/password_hash.h"

#include <QElapsedTimer>

namespace {

qint64 steadyMilliseconds() {
    // The timer starts at the first call and later calls measure from there; only differences
    // between two readings matter.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

quint8 levelForChoice(int choice) {
    switch (static_cast<LevelChoice>(choice)) {
    case LevelChoice::Avanzado:
        return AdvancedLevel;
    case LevelChoice::Ingenieria:
        return EngineeringLevel;
    case LevelChoice::Operador:
        break;
    }
    return OperatorLevel;
}

quint8 sanitizedLevel(int stored) {
    if (stored == AdvancedLevel || stored == EngineeringLevel) return static_cast<quint8>(stored);
    return OperatorLevel;
}

QString storedPasswordFor(const Tconfig& config, int choice) {
    switch (static_cast<LevelChoice>(choice)) {
    case LevelChoice::Avanzado:
        return config.Password_Avanzado;
    case LevelChoice::Ingenieria:
        return config.Password_Ingenieria;
    case LevelChoice::Operador:
        break;
    }
    return {};
}

AccessGate::AccessGate(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds)),
      m_iterations(PasswordIterations) {}

qint64 AccessGate::now() const {
    return m_clock();
}

// Once the pause is over the operator gets a full set of tries again.
void AccessGate::endExpiredLockout() {
    if (m_locked && now() >= m_lockedUntil) {
        m_locked = false;
        m_failures = 0;
    }
}

int AccessGate::secondsLocked() const {
    if (!m_locked) return 0;
    const qint64 left = m_lockedUntil - now();
    // Rounded up, so the last millisecond still reads as 1 second and locked() stays true until
    // the pause is really over: 29001 ms gives 30.
    return left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
}

AccessGate::Outcome AccessGate::check(const Tconfig& config, int choice, const QString& typed) {
    if (levelForChoice(choice) == OperatorLevel) return Outcome::Granted;
    endExpiredLockout();
    if (m_locked) return Outcome::LockedOut;
    if (checkPassword(typed, storedPasswordFor(config, choice))) {
        m_failures = 0;
        return Outcome::Granted;
    }
    // With MaxFailures at 5, four wrong tries return Wrong and the fifth starts the pause.
    if (++m_failures < MaxFailures) return Outcome::Wrong;
    m_locked = true;
    m_lockedUntil = now() + LockoutMs;
    return Outcome::LockedOut;
}

AccessGate::Outcome AccessGate::selectLevel(Tconfig& config, int choice, const QString& typed) {
    const Outcome outcome = check(config, choice, typed);
    if (outcome == Outcome::Granted) config.Nivel = levelForChoice(choice);
    return outcome;
}

void AccessGate::setPassword(Tconfig& config, int choice, const QString& newPassword) const {
    switch (static_cast<LevelChoice>(choice)) {
    case LevelChoice::Avanzado:
        config.Password_Avanzado = makePasswordVerifier(newPassword, m_iterations);
        break;
    case LevelChoice::Ingenieria:
        config.Password_Ingenieria = makePasswordVerifier(newPassword, m_iterations);
        break;
    case LevelChoice::Operador:
        break;
    }
}

QString lockoutMessage(int seconds) {
    return QStringLiteral("Demasiados intentos fallidos. Espere %1 segundos.").arg(seconds);
}
