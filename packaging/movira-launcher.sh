#!/bin/sh
# Starts the installed Movira. The program keeps its data folder (MVdatos),
# its list of recent databases and the databases themselves in its program
# folder, and the folder it is installed in is not the user's to write: unless
# --home or MOVIRA_HOME names another, the program folder is ~/Movira.
if [ -z "${MOVIRA_HOME:-}" ] && [ -n "${HOME:-}" ]; then
    MOVIRA_HOME=$HOME/Movira
    export MOVIRA_HOME
fi
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
exec "$prefix/lib/movira/movira" "$@"
