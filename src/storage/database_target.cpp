/*
 * Turns the typed text into either an SQLite path or the checked parts of a PostgreSQL address,
 * and writes it back. parse() first decides by the scheme; a path is stored untouched, while an
 * address goes through a row of checks, each of which leaves by an exception through refuse(). The
 * station comes last and must pass stationProblem().
 */
#include "storage/database_target.h"

#include "storage/database_error.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// PostgreSQL cuts longer names to 63 bytes: two stations that differ only
// past that would share a schema.
constexpr int MaxStationBytes = 63;

[[noreturn]] void refuse(const QString& text, const QString& why) {
    throw TDatabaseError(
        QStringLiteral("La dirección del servidor no sirve: %1 (%2)").arg(text, why));
}

} // namespace

bool DatabaseTarget::isServerText(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           t.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString DatabaseTarget::stationProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("falta el nombre de la estación (?station=NOMBRE)");
    for (const QChar c : name) {
        // The test runs on UTF-16 units, so a letter stored as a surrogate pair is refused as
        // well.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.isSurrogate())
            return QStringLiteral("el nombre de la estación \"%1\" solo puede tener letras, "
                                  "dígitos y _")
                .arg(name);
    }
    // Bytes count here, not characters: 32 times "ñ" is 64 bytes in UTF-8 and is refused.
    if (name.toUtf8().size() > MaxStationBytes)
        return QStringLiteral("el nombre de la estación \"%1\" es demasiado largo (63 bytes "
                              "como máximo)")
            .arg(name);
    return {};
}

DatabaseTarget DatabaseTarget::parse(const QString& text) {
    DatabaseTarget target;
    if (!isServerText(text)) {
        target.path = text;
        return target;
    }
    const QString shown = text.trimmed();
    const QUrl url(shown, QUrl::StrictMode);
    if (!url.isValid()) refuse(shown, url.errorString());
    target.kind = Kind::Postgres;
    // Any "user:..." part, even an empty one, is a password typed in the address.
    const QString authority =
        shown.mid(shown.indexOf(QStringLiteral("//")) + 2).section(QLatin1Char('/'), 0, 0);
    // QUrl reports an empty password for "ana:@srv", so the part before the last "@" is searched
    // for a colon too. The message shows a placeholder address, so that it does not repeat the
    // password.
    if (!url.password().isEmpty() ||
        (authority.contains(QLatin1Char('@')) &&
         authority.section(QLatin1Char('@'), 0, -2).contains(QLatin1Char(':'))))
        refuse(QStringLiteral("postgresql://…"),
               QStringLiteral("la contraseña no se escribe en la dirección: va en ~/.pgpass o en "
                              "PGPASSWORD"));
    if (!url.fragment().isNull()) refuse(shown, QStringLiteral("sobra el texto tras \"#\""));
    target.user = url.userName();
    target.host = url.host();
    if (target.host.isEmpty()) refuse(shown, QStringLiteral("falta el nombre del servidor"));
    // An address without a port gets 5432; an explicit 0 is refused below.
    const int port = url.port(5432);
    if (port <= 0 || port > 65535) refuse(shown, QStringLiteral("el puerto no es válido"));
    target.port = port;
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.isEmpty()) refuse(shown, QStringLiteral("falta el nombre de la base de datos"));
    if (path.contains(QLatin1Char('/')))
        refuse(shown, QStringLiteral("el nombre de la base de datos no puede tener \"/\""));
    target.dbname = path;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != QStringLiteral("station"))
            refuse(shown,
                   QStringLiteral("opción desconocida \"%1\": solo se admite station").arg(key));
        // Null means no station seen yet. An empty value is therefore stored as a non-null empty
        // string, and "?station=&station=A" is refused as a repetition.
        if (!target.station.isNull())
            refuse(shown, QStringLiteral("la estación se indica una sola vez"));
        target.station = value.isNull() ? QStringLiteral("") : value;
    }
    // With no station option the name is still null, which stationProblem() reports as missing.
    if (const QString why = stationProblem(target.station); !why.isEmpty()) refuse(shown, why);
    return target;
}

QString DatabaseTarget::text() const {
    if (!isServer()) return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    // The default port is left out; parse() puts it back when it reads the address again.
    if (port != 5432) url.setPort(port);
    url.setPath(QLatin1Char('/') + dbname);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("station"), station);
    url.setQuery(query);
    return url.toString();
}
