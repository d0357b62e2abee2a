// The recorder's status answer as movira-cli status reads it from the local
// socket: any bytes are either a JSON object, printed indented, or refused
// with a reason; what is printed reads back as the same object.

#include "fuzz_support.h"
#include "status_socket.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer = fuzz::bytes(data, size);
    QString why;
    const std::optional<QByteArray> shown = statusAnswerText(answer, why);
    if (!shown) {
        fuzz::check(!why.isEmpty(), "an answer refused without a reason");
        return 0;
    }
    const QJsonObject first = QJsonDocument::fromJson(answer).object();
    QString again;
    const std::optional<QByteArray> reread = statusAnswerText(*shown, again);
    fuzz::check(reread.has_value(), "a printed status does not read back", again);
    fuzz::check(QJsonDocument::fromJson(*shown).object() == first, "a printed status changed");
    fuzz::check(*reread == *shown, "a printed status prints otherwise");
    return 0;
}
