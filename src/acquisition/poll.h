#pragma once
// Consultar: one poll of one instrument, in three steps so that the line can be
// read on another thread than the one that owns the model:
//   pollJobFor     (model's thread) what the reads need, copied from the model,
//                                   and the poll's time stamp
//   readInstrument (line's thread)  the transactions; touches no model
//   applyPoll      (model's thread) fault latch and decimals in the model; the
//                                   reading comes back as a value (PollResult)
// Consultar runs the three in a row. Nothing here touches a widget, and
// nothing is stored: the session hands a due reading to the recorder.

#include "acquisition/decimales.h"
#include "acquisition/poll_reads.h"
#include "instruments/instrument_model.h"
#include "instruments/stored_reading.h"

#include <QString>

#include <optional>

class TMoviraComm;

// A bar gauge of the panel: 0 <= Progress <= Maximo, Maximo >= 1.
struct ReadingBar {
    qint32 Progress = 0;
    qint32 Maximo = 1;
    bool operator==(const ReadingBar&) const = default;
};

// What one poll writes into the panel of its instrument. An empty optional
// means "keep what the element shows now" (its read failed or it is off).
struct PanelReading {
    int Instrument = 0;
    // Captions of the displays and of the bar labels.
    std::optional<QString> valorActual, SetPoint, NProg, NSeg, Temp, StaticText1, Label4;
    // Bars: output power and alarm 1.
    std::optional<ReadingBar> Potencia, Alarma1;
    // Fore colours of the lamps of alarms 2, 3 and 4 (24-bit, red in the low byte).
    std::optional<qint32> Alarma2, Alarma3, Alarma4;
    // Fore colour of the communication lamp; maroon after every poll.
    qint32 ComLed = Colors::Maroon;
    // This poll latched the fault: ComLed starts flashing and BotonReset comes to the front.
    bool FaultLatched = false;
    // Failures counted in this poll (ErroresConsulta before it is reset to 0).
    quint8 ErroresConsulta = 0;
    // The instrument's fault is latched after the poll (Paneles[N].EnFalla).
    bool EnFalla = false;
};

// What the reads of one poll need, copied from the model.
struct PollJob {
    int Instrument = 0;
    quint8 Address = 0;
    TAvanzadas1 Settings;
    // One clock read for both, so that a poll at midnight is not stamped
    // with the old day and the new day's first second.
    QString Date, Time; // dd/MM/yyyy, hh:mm:ss
    // The record was due when the job was stamped. A record that falls due
    // during the reads waits for the next poll, so no row carries a stamp
    // from before the schedule's step that asked for it.
    bool RecordDue = false;
};

// Everything one poll produced, handed on by value.
struct PollResult {
    // What the instrument's panel shows.
    PanelReading Panel;
    // The poll's stamp and its seven texts as they would be stored.
    StoredReading Reading;
    // The instrument's record was due (Grabar): Reading goes to the recorder.
    bool RecordDue = false;
    // How long the poll's reads took on the line.
    double Seconds = 0;
};

// The job for instrument N, stamped now, or nothing when N is not a
// configured instrument.
std::optional<PollJob> pollJobFor(const InstrumentModel& model, int n);
// The reads of one poll (readPoll in acquisition/poll_reads.h), timed.
// Serial failures never throw.
LineResults readInstrument(TMoviraComm& comm, TPortHandle handle, const PollJob& job);
// What the poll's answers mean: the fault latch and the decimals change in
// the model; the panel's reading and the stored texts come back. Never throws.
PollResult applyPoll(InstrumentModel& model, const PollJob& job, const LineResults& results);

// Polls instrument model.AparatoConsultado on this thread: the three steps in
// a row (tools and tests; the program polls through AcquisitionSession).
PollResult Consultar(InstrumentModel& model, TMoviraComm& comm);

// ---- formatting of the readings, shared with the panel and the tools ----

// value / Divisor in fixed point with Decimals decimals, "." as the decimal
// point, no thousands separator: (-1234, {10,1}) -> "-123.4". Integer arithmetic.
QString fixedPointText(qint32 value, DecimalScale d);
// A display value: " oF " for out-of-range 1, " uF " for 2, else fixedPointText.
QString displayText(qint32 value, qint32 outOfRange, DecimalScale d);
// Program and segment numbers: one "0" in front below 10 (7 -> "07").
QString twoDigitText(qint32 value);
// Segment time: "0" + the value padded to three digits (5 -> "0005", 1234 -> "01234").
QString timeText(qint32 value);
// value * 100 / fullScale truncated toward zero; 0 when fullScale is 0.
qint32 percentage(qint32 value, qint32 fullScale);
// A bar of the panel for a raw value and its full scale.
ReadingBar barFor(qint32 value, qint32 fullScale);
