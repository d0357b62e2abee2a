#pragma once
// Reading and writing the sixteen instrument parameters of the catalogue
// (SP1 .. ST2) on the line: which take part, their registers, the decimals of
// their group read from the instrument each time, the texts shown and the
// words written. The properties dialog and `movira-cli params` both use it.
//
// The settings are copied first (on the model's thread, or from the dialog's
// check boxes), so that the transactions can run on whichever thread owns
// the line. Transactions never throw; every typed value is checked before the
// first write, so a bad value writes nothing.
//
// A group whose decimals read failed never scales by a multiplier that was
// not read: its parameters that need it are skipped (and named), the others
// are written, and the transfer ends as failed. Two failed exchanges in a row
// end a transfer at once: the instrument does not answer, and the parameters
// not yet read fail with it (those not yet written are named as not sent).

#include "acquisition/decimales.h"
#include "instruments/link_types.h"
#include "instruments/parameter_catalog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TMoviraComm;

class ParameterTransfer {
public:
    // What each parameter is, is described in ParameterCatalog.
    static constexpr int Count = ParameterCatalog::Count;             // SP1 .. ST2
    static constexpr int ScaledCount = ParameterCatalog::ScaledCount; // those with an "S" flag
    // Catalogue order.
    using Index = ParameterCatalog::Index;
    using enum ParameterCatalog::Index;
    // The order of the writes.
    static const std::array<int, Count>& writeOrder() { return ParameterCatalog::writeOrder(); }
    // "SP1" .. "ST2".
    static QString parameterName(int i) { return ParameterCatalog::keyOf(i); }
    // The index of a parameter name (case-insensitive), or -1.
    static int indexOf(const QString& name) { return ParameterCatalog::indexOf(name); }
    // The decimals group: 1 (register Sensor), 2 (Sensor2), 0 for the lists.
    static int group(int i);
    // IN1 .. DR2: integers between 0 and 3000.
    static bool isRangeChecked(int i);
    static bool isList(int i);
    // The items of the lists ST1, ST2, standing for 0, 1, 2.
    static const QStringList& listItems() { return ParameterCatalog::listItems(); }
    static constexpr int RangeMax = ParameterCatalog::Parameters[ParameterCatalog::IN1].max;
    // Shown when IN1 .. DR2 lie outside 0..3000.
    static QString rangeMessage();

    struct Parameter {
        QString caption; // the name shown ("SP1NAME" ..); the list's "ST1", "ST2"
        quint16 reg = 0; // register on the instrument
        bool enabled = false;
        bool scaled = false; // "S": the value follows its group's decimals
    };
    // Everything a transfer takes, copied from the records (or the dialog).
    struct Settings {
        quint8 address = 0;
        bool crc = true;
        qint32 sensor1 = 0, sensor2 = 0; // registers of the groups' decimals
        std::array<Parameter, Count> parameters;
    };
    // The settings as stored for one instrument (Avanzadas1[N], Avanzadas2[N]).
    static Settings settingsFrom(const TAvanzadas1& a1, const Tavanzadas2& a2, quint8 address);

    // Transactions a read or a write will make (for a progress bar).
    static int readSteps(const Settings& s);
    static int writeSteps(const Settings& s);

    // What a transfer tells while it runs, on the thread that runs it, and
    // whether it is to stop. Every member may be empty.
    struct Watch {
        // Before an exchange: the parameter tried ("SP1" .. , "Sensor", "Sensor2").
        std::function<void(const QString& name)> trying;
        // After it: whether the instrument answered.
        std::function<void(const QString& name, bool answered)> tried;
        // Asked before every exchange: true ends the transfer there, with
        // nothing more read or written.
        std::function<bool()> cancelled;
    };

    // ---- read ----
    struct ReadResult {
        bool ok = false;    // every read succeeded
        QStringList failed; // what failed: parameter names, "Sensor", "Sensor2"
        std::array<std::optional<qint32>, Count> raw{}; // the values read (enabled ones)
        std::optional<DecimalScale> decimals1, decimals2;
        // What the fields show (only meaningful when ok): a number with its group's
        // decimals, an integer, "0" for a parameter not enabled, a list item, or
        // empty for a list value outside 0..2.
        std::array<QString, Count> texts;
        bool cancelled = false; // stopped by the watch: not ok, texts empty
    };
    // Reads every enabled parameter in catalogue order, then the decimals of
    // each group with a checked "S" box. step() runs after every transaction.
    static ReadResult read(TMoviraComm& link, TPortHandle handle, const Settings& s,
                           const std::function<void()>& step = {});
    static ReadResult read(TMoviraComm& link, TPortHandle handle, const Settings& s,
                           const Watch& watch);

    // ---- write ----
    // The typed values (for the lists: an item "OFF", "ON", "AUT" or its index);
    // only enabled parameters are looked at.
    using Values = std::array<QString, Count>;

    // A value refused before anything is written: the parameter and why (Spanish).
    struct Refusal {
        int index = -1;
        QString message;
    };
    // Checks the form of every enabled value (number, integer, range, list
    // item); needs no line. Empty when all are fine.
    static QList<Refusal> check(const Settings& s, const Values& v);

    struct WriteResult {
        enum class Status {
            Sent,    // decimals read and every write answered
            Failed,  // a decimals read or a write failed (the others went out)
            Refused, // a value was refused: nothing written
        };
        Status status = Status::Refused;
        QList<Refusal> refused; // Refused: every value refused
        QStringList failed;     // Failed: "Sensor", "Sensor2" and the parameters not answered
        QStringList skipped;    // parameters not written: their group's decimals failed,
                                // or the instrument stopped answering before them
        QList<int> written;     // indexes written (answered or not), in order
        std::array<std::optional<quint16>, Count> words{}; // the words sent
        bool cancelled = false; // stopped by the watch (Failed): only `written` went out
    };
    // Reads the decimals each group needs, scales every value, checks that all
    // fit and none loses digits, then writes the enabled parameters in the
    // write order. step() runs after every transaction.
    static WriteResult write(TMoviraComm& link, TPortHandle handle, const Settings& s,
                             const Values& v, const std::function<void()>& step = {});
    static WriteResult write(TMoviraComm& link, TPortHandle handle, const Settings& s,
                             const Values& v, const Watch& watch);

    // Whether the group needs decimals for a write (an enabled, scaled parameter)
    // or for a read (any scaled parameter).
    static bool groupNeededForWrite(const Settings& s, int group);
    static bool groupNeededForRead(const Settings& s, int group);
    // The word a typed value becomes with multiplier m (1 when not scaled), or a
    // refusal. IN1 .. DR2 take integers only; lists take an item or its index.
    static std::optional<quint16> wordFor(int i, const QString& text, qint32 m, QString* why);
};
