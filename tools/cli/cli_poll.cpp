// movira-cli poll: placeholder until the poll command is built.

#include "commands.h"

#include <cstdio>

int runPoll(const QStringList& /*args*/) {
    std::fprintf(stderr, "poll: not available yet\n");
    return 2;
}
