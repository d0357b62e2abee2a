#pragma once
// The options every movira-cli command that talks to instruments shares, and
// opening the line with them:
//   --port P        COM name (mapped through <home>/MVdatos/Movira.ini) or device path
//   --home DIR      program folder (default: $MOVIRA_HOME, else the executable's folder)
//   --baud B        4800, 9600 (default) or 19200
//   --timeout MS    base time-out of the link (default 500)
//   --retries N     repeated attempts after a failed one (default 0, as the program runs)
//   --no-crc        accept replies whatever their CRC
//   --dtr 0|1, --rts 0|1   set the modem lines after opening (default: leave them)
//   --verbose       diagnostics of the link on stderr
// and what every command shares: its usage on --help, its mistakes in Spanish.

#include "acquisition/serial_link.h"

#include <QCommandLineParser>
#include <QDate>
#include <QString>

struct LinkOptions {
    QString port;
    QString home;
    TBaud baud = br9600;
    qint32 timeoutMs = 500;
    qint32 retries = 0;
    bool checkCrc = true;
    int dtr = -1; // -1: leave as the driver left it
    int rts = -1;
};

// Adds the shared options to p.
void addLinkOptions(QCommandLineParser& p);
// Reads them back; false with a message on a bad or missing value.
bool readLinkOptions(const QCommandLineParser& p, LinkOptions& out, QString* error);

// Integer option within [low, high]; false with a message otherwise.
// Date option dd/mm/yyyy; an option not given leaves date invalid (an open
// end); a text that is no date gives false with a message.
bool dateOption(const QCommandLineParser& p, const QString& name, QDate& date, QString& error);

bool intOption(const QCommandLineParser& p, const QString& name, qint64 low, qint64 high,
               qint64& out, QString* error);

// The program folder: --home, else $MOVIRA_HOME, else the executable's folder.
QString homeOption(const QCommandLineParser& p);

// Why p could not read the command line, in Spanish (the parser's own text is
// English).
QString parseError(const QCommandLineParser& p);

// "unexpected argument 'X'" for the first positional argument.
QString unexpectedArgument(const QCommandLineParser& p);

// True when args ask for the command's usage (--help or -h).
bool helpRequested(const QStringList& args);
// Prints "uso: <usage>" on stdout; returns 0, the status of --help.
int printUsage(const QString& usage);

// Prints "movira-cli: <text>" on stderr.
void printError(const QString& text);
// Prints "uso: <usage>" (and the error, if any) on stderr; returns 2.
int usageError(const QString& usage, const QString& error);

// Configures comm and opens the port. On failure prints the reason and
// returns false (the port is closed again).
bool openLink(TMoviraComm& comm, const LinkOptions& o, TPortState& state);
