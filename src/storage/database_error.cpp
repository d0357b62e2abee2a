/*
 * Keeps the driver's own words beside the full message, so explanation() can cut them off its end:
 * "No abre (disk full)" with driver text "disk full" becomes "No abre".
 */
#include "storage/database_error.h"

TDatabaseError::TDatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}

TDatabaseError::TDatabaseError(const QString& text, const QString& driverText)
    : std::runtime_error(text.toStdString()), m_driverText(driverText) {}

QString TDatabaseError::explanation() const {
    const QString whole = text();
    // The dialects put the driver's words last, between parentheses.
    const QString suffix = QStringLiteral(" (") + m_driverText + QLatin1Char(')');
    // Without this test, a one-argument error ending in " ()" would lose those characters.
    if (m_driverText.isEmpty() || !whole.endsWith(suffix)) return whole;
    return whole.left(whole.size() - suffix.size());
}
