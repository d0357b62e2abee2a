#pragma once
// CombinedColumns: the columns of the combined table a grid shows, from each
// instrument's seven flags: all chosen measured values first (instrument 1
// upwards), then all set points, then the power, then alarms 1 to 4. Each is
// titled with the instrument's name of the value and its title:
// "Valor Actual(Horno 1)".

#include <QString>
#include <QStringList>

#include <array>

class InstrumentModel;

class CombinedColumns {
public:
    struct Column {
        QString field; // "V_medido(Ins3)"
        QString title; // "Valor Actual(Horno 3)"
    };

    static constexpr int ValueKinds = 7;
    // The seven flags of instrument n, in value-kind order.
    static std::array<bool, ValueKinds> flags(const InstrumentModel& model, int n);
    static void setFlags(InstrumentModel& model, int n, const std::array<bool, ValueKinds>& flags);
    // Whether instrument n reads value kind k at all (a value not in use
    // never becomes a column).
    static bool inUse(const InstrumentModel& model, int n, int kind);
    // The instrument's own name of value kind k.
    static QString valueName(const InstrumentModel& model, int n, int kind);

    // The chosen columns after Id, Fecha and Hora.
    static QList<Column> chosen(const InstrumentModel& model);
};
