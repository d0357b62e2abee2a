#include "storage/event_chain.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace {

// Each field with its length in front, so no text can pass for two fields.
// The fields go into one buffer and the hash takes it at once: checking a
// million events spends its time hashing, not in a dozen small updates each.
void addField(QByteArray& message, const QString& field) {
    const QByteArray bytes = field.toUtf8();
    message.append(QByteArray::number(bytes.size()));
    message.append(':');
    message.append(bytes);
}

} // namespace

QString chainStart() {
    return QString(64, QLatin1Char('0'));
}

QString chainHash(const QString& previous, const StoredEvent& e) {
    QByteArray message;
    message.reserve(256);
    addField(message, previous);
    addField(message, QString::number(e.sequence));
    addField(message, e.moment);
    addField(message, e.station);
    addField(message, e.instrument > 0 ? QString::number(e.instrument) : QString());
    addField(message, e.kind);
    addField(message, QString::number(e.level));
    addField(message, e.text);
    addField(message, e.before);
    addField(message, e.after);
    return QString::fromLatin1(
        QCryptographicHash::hash(message, QCryptographicHash::Sha256).toHex());
}

bool ChainVerifier::add(const StoredEvent& e) {
    if (!m_check.whole()) return false;
    ++m_check.rows;
    const auto fail = [&](const QString& why) {
        m_check.badId = e.id;
        m_check.badSequence = e.sequence;
        m_check.reason = why;
        return false;
    };
    if (e.sequence < m_expected)
        return fail(QStringLiteral("el evento %1 (Id %2) repite o adelanta un número de "
                                   "secuencia: fila añadida a mano")
                        .arg(e.sequence)
                        .arg(e.id));
    if (e.sequence > m_expected)
        return fail(QStringLiteral("faltan los eventos %1 a %2 antes del Id %3: filas borradas")
                        .arg(m_expected)
                        .arg(e.sequence - 1)
                        .arg(e.id));
    if (chainHash(m_previous, e) != e.hash)
        return fail(QStringLiteral("el evento %1 (Id %2) no coincide con su huella: fila "
                                   "modificada o añadida a mano")
                        .arg(e.sequence)
                        .arg(e.id));
    m_previous = e.hash;
    ++m_expected;
    return true;
}
