#!/bin/sh
# The real program ends on SIGTERM (a shutdown, a service stop) whatever
# happens: with a configuration that cannot be saved it still ends, with the
# reason on standard error and status 1; while acquiring it stops without
# asking anything and saves the configuration (status 0).
# Usage: movira_system_end.sh BIN_DIR WORK_DIR
set -eu
BIN=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
export QT_QPA_PLATFORM=offscreen
# A private message-1400 channel, away from any Movira the user is running.
export USER="movira-system-end-$$"
# Seconds a requested end may take (sanitizer builds included).
END_LIMIT=10
UNSAVED='movira: no se pudo guardar la configuración: '

MOVIRA_PID=""
SIM_PID=""
cleanup() {
    [ -z "$MOVIRA_PID" ] || kill -KILL "$MOVIRA_PID" 2>/dev/null || true
    [ -z "$SIM_PID" ] || kill -TERM "$SIM_PID" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*/stderr.txt; do
        [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
    done
    exit 1
}

# A program folder with MVdatos and a database copied from the template.
new_home() {
    mkdir -p "$WORK/$1/home/MVdatos"
    cp "$BIN/Modelo.mod" "$WORK/$1/home/prueba.mdb"
    chmod u+w "$WORK/$1/home/prueba.mdb"
}

# Starts movira on case $1's folder with any further options, and waits for
# its screenshot: the window is up and the end requests are handled by then.
start_movira() {
    case_dir=$WORK/$1
    shift
    "$BIN/movira" --home "$case_dir/home" --database "$case_dir/home/prueba.mdb" --no-splash \
        --screenshot "$case_dir/shot.png" "$@" >"$case_dir/stdout.txt" 2>"$case_dir/stderr.txt" &
    MOVIRA_PID=$!
    i=0
    while [ ! -s "$case_dir/shot.png" ]; do
        i=$((i + 1))
        [ "$i" -le 600 ] && kill -0 "$MOVIRA_PID" 2>/dev/null || fail "$1: movira did not come up"
        sleep 0.1
    done
}

# Sends SIGTERM and waits at most END_LIMIT seconds; sets END_STATUS.
terminate_movira() {
    kill -TERM "$MOVIRA_PID"
    i=0
    while kill -0 "$MOVIRA_PID" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -le $((END_LIMIT * 10)) ] || fail "$1: still running $END_LIMIT s after SIGTERM"
        sleep 0.1
    done
    END_STATUS=0
    wait "$MOVIRA_PID" || END_STATUS=$?
    MOVIRA_PID=""
}

# Case $1 must have ended with status 1 and one line on stderr naming the file.
expect_unsaved_end() {
    [ "$END_STATUS" -eq 1 ] || fail "$1: status $END_STATUS, expected 1 (configuration not saved)"
    lines=$(grep -c "^$UNSAVED" "$WORK/$1/stderr.txt" || true)
    [ "$lines" -eq 1 ] || fail "$1: $lines lines saying why the save failed, expected one"
    grep "^$UNSAVED" "$WORK/$1/stderr.txt" | grep -q 'Movira.ini' ||
        fail "$1: the reason does not name the configuration file"
}

# ---- the configuration file cannot be read back to be updated: a folder
# stands in its place (unreadable even for root).
new_home ini_is_a_folder
mkdir "$WORK/ini_is_a_folder/home/MVdatos/Movira.ini"
start_movira ini_is_a_folder
terminate_movira ini_is_a_folder
expect_unsaved_end ini_is_a_folder
[ -d "$WORK/ini_is_a_folder/home/MVdatos/Movira.ini" ] || fail "ini_is_a_folder: folder replaced"

# ---- the data folder goes while the program runs, and a file takes its
# name: nothing can be written under it, not even by root.
new_home folder_gone
start_movira folder_gone
rm -rf "$WORK/folder_gone/home/MVdatos"
: >"$WORK/folder_gone/home/MVdatos"
terminate_movira folder_gone
expect_unsaved_end folder_gone

# ---- while acquiring from movira-sim: SIGTERM stops acquisition without the
# exit question (offscreen, a question would never be answered and the end
# limit would pass) and saves the configuration.
new_home acquiring
link=$WORK/acquiring/ttyMOVIRA
sim_log=$WORK/acquiring/sim.log
"$BIN/movira-sim" --address 1 --link "$link" --log "$sim_log" >/dev/null &
SIM_PID=$!
i=0
while [ ! -e "$link" ]; do
    i=$((i + 1))
    [ "$i" -le 100 ] || fail "acquiring: movira-sim did not start"
    sleep 0.1
done
# One instrument, enabled, no batch name asked; its title is left out so that
# only a save can write it.
ini=$WORK/acquiring/home/MVdatos/Movira.ini
printf '[Puertos]\nPuerto=COM1\nCOM1=%s\nBaudRate=9600\n' "$link" >"$ini"
printf '[General]\nTiempoScan=1\ncantidad de aparatos=2\nPedir_Partida=0\n' >>"$ini"
printf '[Instrumento1]\nTipo de instrumento=0\nHabilitado=1\nID=1\nSalvarTabla=1\nBarrido=1\n' \
    >>"$ini"
start_movira acquiring --acquire
i=0
until [ -f "$sim_log" ] && [ "$(grep -c '^rx ' "$sim_log")" -ge 3 ]; do
    i=$((i + 1))
    [ "$i" -le 300 ] || fail "acquiring: movira-sim received no polls"
    sleep 0.1
done
terminate_movira acquiring
[ "$END_STATUS" -eq 0 ] || fail "acquiring: status $END_STATUS, expected 0"
grep -q "$UNSAVED" "$WORK/acquiring/stderr.txt" && fail "acquiring: save reported as failed"
grep -q '^Titulo=Instrumento1' "$ini" || fail "acquiring: configuration not saved"
grep -q "^COM1=$link" "$ini" || fail "acquiring: the saved configuration lost the port map"
# Acquisition ended with the program: the simulator hears nothing more.
polls=$(grep -c '^rx ' "$sim_log")
sleep 1.5
[ "$(grep -c '^rx ' "$sim_log")" -eq "$polls" ] || fail "acquiring: polls after the end"

# ---- before the main window: the splash, then the database chooser, are on
# screen (no --database). The request ends the program as at any other time:
# status 0 and the configuration read at start saved.
for when in splash chooser; do
    mkdir -p "$WORK/$when/home/MVdatos"
    printf '[General]\nTiempoScan=7\n' >"$WORK/$when/home/MVdatos/Movira.ini"
    extra=""
    [ "$when" = chooser ] && extra="--no-splash"
    # shellcheck disable=SC2086
    "$BIN/movira" --home "$WORK/$when/home" $extra >"$WORK/$when/stdout.txt" \
        2>"$WORK/$when/stderr.txt" &
    MOVIRA_PID=$!
    # The splash shows for 3 s; the chooser stays until answered.
    if [ "$when" = splash ]; then sleep 1.5; else sleep 4; fi
    kill -0 "$MOVIRA_PID" 2>/dev/null || fail "$when: movira ended by itself"
    terminate_movira "$when"
    [ "$END_STATUS" -eq 0 ] || fail "$when: status $END_STATUS, expected 0"
    grep -q '^TiempoScan=7' "$WORK/$when/home/MVdatos/Movira.ini" ||
        fail "$when: the configuration read at start was lost"
    grep -q '^\[Puertos\]' "$WORK/$when/home/MVdatos/Movira.ini" ||
        fail "$when: configuration not saved"
done

echo "PASS"
