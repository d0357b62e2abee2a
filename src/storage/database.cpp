#include "storage/database.h"

#include "storage/sqlite_dialect.h"

#include <QDate>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <atomic>

Q_LOGGING_CATEGORY(lcDatabase, "movira.database", QtWarningMsg)

namespace {

QString errorText(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Error de la base de datos") : text;
}

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("movira-db-%1").arg(++counter);
}

const QString IsoFormat = QStringLiteral("yyyy-MM-dd");
const QString VisibleFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

TDatabaseError::TDatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}

TDatabase::TDatabase() : m_connectionName(newConnectionName()) {}

TDatabase::~TDatabase() {
    close();
}

bool TDatabase::isOpen() const {
    return !m_path.isEmpty() && QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TDatabase::database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

void TDatabase::open(const QString& path) {
    close();
    if (path.isEmpty()) throw TDatabaseError(QStringLiteral("No se indicó ninguna base de datos"));
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw TDatabaseError(QStringLiteral("El archivo no existe: %1").arg(path));
    try {
        openChecked(info.absoluteFilePath());
    } catch (...) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    m_path = path;
    qCDebug(lcDatabase) << "opened" << path;
}

void TDatabase::openChecked(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(SqliteDialect::driverName(), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(SqliteDialect::connectOptions());
    if (!db.open()) throw TDatabaseError(errorText(db.lastError()));
    for (const SqliteDialect::SetupStep& step : SqliteDialect::setupSteps()) {
        QSqlQuery query(db);
        if (!query.exec(step.sql)) throw TDatabaseError(errorText(query.lastError()));
        if (step.answer.isEmpty()) continue;
        const QString answer = query.next() ? query.value(0).toString() : QString();
        if (answer.compare(step.answer, Qt::CaseInsensitive) != 0)
            throw TDatabaseError(
                QStringLiteral("La base de datos no admite \"%1\" (responde \"%2\")")
                    .arg(step.sql, answer));
    }
}

void TDatabase::close() {
    if (!QSqlDatabase::contains(m_connectionName)) return;
    // Copy first: a listener may remove itself.
    const auto listeners = m_closeListeners;
    for (const auto& [key, listener] : listeners) {
        if (listener) listener();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    if (!m_path.isEmpty()) qCDebug(lcDatabase) << "closed" << m_path;
    m_path.clear();
}

QSqlQuery TDatabase::prepare(const QString& sql) const {
    if (!isOpen()) throw TDatabaseError(QStringLiteral("No hay cargada ninguna base de datos"));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw TDatabaseError(errorText(query.lastError()));
    return query;
}

void TDatabase::run(QSqlQuery& query, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        const QString text = errorText(query.lastError());
        query.finish();
        throw TDatabaseError(text);
    }
}

QSqlQuery TDatabase::exec(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = prepare(sql);
    run(query, values);
    return query;
}

void TDatabase::deleteInstrumentRows(int m) {
    QSqlQuery query = exec(QStringLiteral("DELETE FROM ") + instrumentTable(m));
    query.finish();
}

int TDatabase::addCloseListener(std::function<void()> listener) {
    const int key = m_nextListener++;
    m_closeListeners.emplace(key, std::move(listener));
    return key;
}

void TDatabase::removeCloseListener(int key) {
    m_closeListeners.erase(key);
}

QString TDatabase::quotedIdentifier(const QString& name) {
    return SqliteDialect::quoteIdentifier(name);
}

QString TDatabase::instrumentTable(int n) {
    return QStringLiteral("Instrumento%1").arg(n);
}

QStringList TDatabase::combinedColumns(int n) {
    QStringList columns;
    for (const char* prefix : {"V_medido", "SP", "Pot", "AL1", "AL2", "AL3", "AL4"})
        columns << QStringLiteral("%1(Ins%2)").arg(QLatin1String(prefix)).arg(n);
    return columns;
}

QString TDatabase::dateToIso(const QString& shown) {
    const QDate date = QDate::fromString(shown, VisibleFormat);
    return date.isValid() ? date.toString(IsoFormat) : shown;
}

QString TDatabase::dateFromIso(const QString& iso) {
    const QDate date = QDate::fromString(iso, IsoFormat);
    return date.isValid() ? date.toString(VisibleFormat) : iso;
}

QString TDatabase::visibleDateSql(const QString& column) {
    return SqliteDialect::visibleDateSql(column);
}
