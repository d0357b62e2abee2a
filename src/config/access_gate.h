#pragma once
// The access levels' rules, without windows: which level each choice of the
// level dialog grants, whether a typed password opens it, the change of a
// level's password, and the pause after repeated wrong passwords, so that a
// password cannot be found by trying one after another at the screen.

#include "instruments/instrument_model.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// The choices of the level dialog, in its list's order.
enum class LevelChoice { Operador = 0, Avanzado = 1, Ingenieria = 2 };

// The level a choice grants: 0, 1 or 3 (2 is never a level). An index out
// of the list gives Operador.
quint8 levelForChoice(int choice);

// A level read back from the configuration file: 0, 1 and 3 are kept, any
// other value (a hand-edited file) starts the program as Operador.
quint8 sanitizedLevel(int stored);

// The stored verifier of a choice's password; Operador has none (empty).
QString storedPasswordFor(const Tconfig& config, int choice);

class AccessGate {
public:
    // Monotonic milliseconds; tests pass a clock they move by hand.
    using Clock = std::function<qint64()>;

    static constexpr int MaxFailures = 5;
    static constexpr qint64 LockoutMs = 30000;

    enum class Outcome {
        Granted,  // the password is right (or no password is needed)
        Wrong,    // a wrong password
        LockedOut // the wrong password that used up the tries, or any try while locked
    };

    explicit AccessGate(Clock clock = {});

    // Checks typed against the password of choice. A right password resets
    // the count of wrong ones; while the gate is locked nothing is checked
    // and the count stays. Operador needs no password and is always granted.
    Outcome check(const Tconfig& config, int choice, const QString& typed);

    // The OK of the level dialog: on Granted, config.Nivel becomes the
    // choice's level; otherwise it is left as it was.
    Outcome selectLevel(Tconfig& config, int choice, const QString& typed);

    // Whole seconds left until tries are taken again, 0 when they are.
    int secondsLocked() const;
    bool locked() const { return secondsLocked() > 0; }
    int failures() const { return m_failures; }

    // Work factor of the verifiers this gate makes (tests lower it).
    void setIterations(int iterations) { m_iterations = iterations; }
    // The new password of a choice, kept only as a salted verifier; an empty
    // entry clears it. Operador has no password: nothing changes.
    void setPassword(Tconfig& config, int choice, const QString& newPassword) const;

private:
    qint64 now() const;
    void endExpiredLockout();

    Clock m_clock;
    int m_failures = 0;
    qint64 m_lockedUntil = 0; // valid while m_locked
    bool m_locked = false;
    int m_iterations;
};

// The message of a try refused while the gate is locked.
QString lockoutMessage(int seconds);
