#pragma once
// Subcommands of movira-cli. Each takes the arguments after its name and
// returns the exit status: 0 success, 1 failure on the line (message on
// stderr), 2 bad arguments (usage line on stderr).

#include <QStringList>

int runRead(const QStringList& args);
int runWrite(const QStringList& args);
int runPoll(const QStringList& args);
// params read|write: the parameters SP1 .. ST2 of one configured instrument.
int runParams(const QStringList& args);
// export: one recorded table as CSV (standard output or a file).
int runExport(const QStringList& args);
// status: what the recorder of a program folder (movira-recorder) reads, as JSON.
int runStatus(const QStringList& args);
// reset: asks the recorder of a program folder to clear an instrument's latched fault.
int runReset(const QStringList& args);
// events: the station's journal listed, as CSV, or checked (--verify).
int runEvents(const QStringList& args);
// movira-cli events from main(): a painting application when --pdf asks for one.
int runEventsMain(int argc, char** argv);
// report: the instrument or combined report of a recorded table as PDF.
int runReport(const QStringList& args);
// movira-cli report from main(): makes the painting application it needs.
int runReportMain(int argc, char** argv);
