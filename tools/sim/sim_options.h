#pragma once
// The command line of movira-sim.

#include "sim_instrument.h"

#include <QString>
#include <QStringList>

#include <map>

struct SimOptions {
    std::map<quint8, SimInstrument> instruments;
    QStringList commands; // --set and --fault, as control commands run before start
    QString linkPath;
    QString logPath;
    double tau = 20.0;
    bool frozen = false;
};

// Parses the arguments; exits with the help text on --help and with a message
// (status 2) on a bad argument.
SimOptions parseSimOptions(const QStringList& arguments);
