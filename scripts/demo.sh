#!/bin/sh
# Installs what is missing, builds Movira (Release) and runs the main job:
# movira-sim serves two controllers (addresses 1, 2) and a programmer (3) on a
# pseudo-terminal; a fresh program folder maps COM1 to it, enables the three
# instruments with recording on, and holds a database made from the template;
# movira opens that database and starts acquiring by itself.
#
# With no display it runs under Xvfb for DEMO_WAIT seconds, takes a
# screenshot, closes the program the polite way (SIGTERM: acquisition stops
# and the configuration is saved), then prints how many
# rows each table received, checks them against what the simulator served,
# and says where the screenshot is.
#
# Environment: BUILD_DIR (default build), DEMO_DIR (default out/demo),
# DEMO_WAIT seconds of acquisition (default 60), DEMO_BARRIDO seconds between
# records of an instrument (default 5), DEMO_SYNC=1 for synchronised steps of
# DEMO_BARRIDO seconds (fills the combined table too).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
DEMO_DIR=${DEMO_DIR:-$ROOT/out/demo}
DEMO_WAIT=${DEMO_WAIT:-60}
DEMO_BARRIDO=${DEMO_BARRIDO:-5}
DEMO_SYNC=${DEMO_SYNC:-0}
PROGRAM_HOME=$DEMO_DIR/home
DATABASE=$PROGRAM_HOME/MVdatos/demo.mdb
SERIAL_LINK=$DEMO_DIR/ttyMOVIRA
SIM_LOG=$DEMO_DIR/sim.log
SCREENSHOT=$DEMO_DIR/movira.png
MIDRUN_COPY=$DEMO_DIR/copia.mdb
INSTRUMENTS=3
MOVIRA_PID=""
SIM_PID=""

say() { printf 'demo: %s\n' "$*"; }

install_deps() {
    scripts/install-deps.sh
}

build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOVIRA_SANITIZE=OFF \
        -DMOVIRA_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" --target movira movira-sim modelo
}

# ---------------------------------------------------------------- the instruments

start_simulator() {
    rm -f "$SERIAL_LINK" "$SIM_LOG"
    "$BUILD_DIR/bin/movira-sim" --address 1 --address 2 --address 3:programmer \
        --link "$SERIAL_LINK" --log "$SIM_LOG" >/dev/null &
    SIM_PID=$!
    i=0
    while [ ! -e "$SERIAL_LINK" ]; do
        i=$((i + 1))
        [ "$i" -lt 100 ] || { say "movira-sim did not start"; return 1; }
        sleep 0.1
    done
    say "movira-sim serves addresses 1, 2 (controllers) and 3 (programmer) on $SERIAL_LINK"
}

stop_simulator() {
    [ -n "$SIM_PID" ] || return 0
    kill -TERM "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=""
}

# ---------------------------------------------------------------- the program folder

# MVdatos/Movira.ini: COM1 is the simulator's line; three instruments enabled
# and recording from the start (no batch name asked).
write_configuration() {
    sync_flag=0
    [ "$DEMO_SYNC" = 1 ] && sync_flag=1
    {
        printf '[Puertos]\nPuerto=COM1\nCOM1=%s\nBaudRate=9600\n' "$SERIAL_LINK"
        printf '[General]\nTiempoScan=1\ncantidad de aparatos=%d\n' $((INSTRUMENTS + 1))
        printf 'Sincronismo=%d\nTiempoSinc=%d\nPedir_Partida=0\n' "$sync_flag" "$DEMO_BARRIDO"
        for n in 1 2 3; do
            tipo=0
            [ "$n" = 3 ] && tipo=1
            printf '[Instrumento%d]\nTipo de instrumento=%d\nHabilitado=1\nID=%d\n' \
                "$n" "$tipo" "$n"
            printf 'SalvarTabla=1\nBarrido=%d\n' "$DEMO_BARRIDO"
            # Pages of two minutes and a left axis fitting the simulated process.
            printf 'dias=00\nTiempo=00:02:00\nMaximoTemp=40\nMinimoTemp=0\n'
        done
    } >"$PROGRAM_HOME/MVdatos/Movira.ini"
}

# A fresh folder with its configuration and a database copied from the template.
fresh_program_folder() {
    rm -rf "$PROGRAM_HOME"
    mkdir -p "$PROGRAM_HOME/MVdatos"
    write_configuration
    cp "$BUILD_DIR/bin/Modelo.mod" "$DATABASE"
    chmod u+w "$DATABASE"
}

# ---------------------------------------------------------------- the program

# Arguments: the windows to open at start (--table N, --chart N).
start_movira() {
    "$BUILD_DIR/bin/movira" --home "$PROGRAM_HOME" --database "$DATABASE" --acquire \
        --no-splash "$@" &
    MOVIRA_PID=$!
}

# Waits until the main window is mapped (at most 30 s).
wait_for_main_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "instrumentos MOVIRA" >/dev/null
}

# SIGTERM ends the program: acquisition stops without the exit question and
# the configuration is saved (status 1, the reason on stderr, when it cannot be).
stop_movira() {
    [ -n "$MOVIRA_PID" ] || return 0
    kill -TERM "$MOVIRA_PID" 2>/dev/null || true
    wait "$MOVIRA_PID" || say "movira ended with status $?"
    MOVIRA_PID=""
}

take_screenshot() {
    import -window root "$SCREENSHOT"
}

# ---------------------------------------------------------------- the results

report() {
    say "rows received:"
    for table in INSTRUMENTO1 INSTRUMENTO2 INSTRUMENTO3 COMBINADA; do
        printf '  %-13s %s\n' "$table" "$(sqlite3 "$DATABASE" "SELECT count(*) FROM $table")"
    done
    say "first and last rows of INSTRUMENTO1 (Fecha, Hora, Valor_medido, Set_point, Potencia):"
    sqlite3 -separator '  ' "$DATABASE" \
        "SELECT Fecha, Hora, Valor_medido, Set_point, Potencia FROM Instrumento1
         WHERE Id IN (SELECT min(Id) FROM Instrumento1 UNION SELECT max(Id) FROM Instrumento1)" |
        sed 's/^/  /'
    say "checking the tables against the simulator's log ($SIM_LOG):"
    status=0
    python3 scripts/demo_check.py "$DATABASE" "$SIM_LOG" "$INSTRUMENTS" >"$DEMO_DIR/check.txt" ||
        status=1
    sed 's/^/  /' "$DEMO_DIR/check.txt"
    check_midrun_copy || status=1
    if [ -f "$SCREENSHOT" ]; then say "screenshot: $SCREENSHOT"; fi
    say "database: $DATABASE (open it with: sqlite3 $DATABASE)"
    return "$status"
}

# The .mdb copied half-way through holds, on its own, every row of each table
# up to the last one it has: nothing committed before the copy is missing.
check_midrun_copy() {
    [ -f "$MIDRUN_COPY" ] || return 0
    say "the database copied half-way through the run ($MIDRUN_COPY):"
    ok=0
    if [ "$(sqlite3 "$MIDRUN_COPY" 'PRAGMA integrity_check')" != ok ]; then
        say "  the copy is damaged"
        return 1
    fi
    for n in 1 2 3; do
        copied=$(sqlite3 "$MIDRUN_COPY" "SELECT count(*) FROM Instrumento$n")
        last=$(sqlite3 "$MIDRUN_COPY" "SELECT coalesce(max(Id), 0) FROM Instrumento$n")
        final=$(sqlite3 "$DATABASE" "SELECT count(*) FROM Instrumento$n WHERE Id <= $last")
        printf '  INSTRUMENTO%d: %s rows in the copy, %s in the final file up to the same row\n' \
            "$n" "$copied" "$final"
        [ "$copied" -gt 0 ] && [ "$copied" = "$final" ] || ok=1
    done
    return "$ok"
}

# The unattended run: start, acquire, look, close. Runs with a display (Xvfb).
run_unattended() {
    trap stop_movira EXIT
    # First half: instrument 1's table open, its rows arriving.
    start_movira --table 1
    wait_for_main_window
    say "acquiring for $DEMO_WAIT s (instrument 1's table open)"
    half=$((DEMO_WAIT / 2))
    sleep "$half"
    # What a user does with a stick: copy the recording while the program runs.
    cp "$DATABASE" "$MIDRUN_COPY"
    # Second half: the program starts again on the same recording with the
    # chart open; it loads the first half and appends each new reading.
    stop_movira
    start_movira --chart 1
    wait_for_main_window
    say "started again with instrument 1's chart open"
    sleep $((DEMO_WAIT - half))
    take_screenshot
    stop_movira
    trap - EXIT
}

main() {
    if [ "${1:-}" = "--inside-xvfb" ]; then
        run_unattended
        return
    fi
    install_deps
    build
    mkdir -p "$DEMO_DIR"
    trap stop_simulator EXIT
    start_simulator
    fresh_program_folder
    if [ -n "${DISPLAY:-}" ]; then
        say "running on $DISPLAY; close the window to end"
        "$BUILD_DIR/bin/movira" --home "$PROGRAM_HOME" --database "$DATABASE" --acquire
    else
        say "no display: running under Xvfb"
        BUILD_DIR=$BUILD_DIR DEMO_DIR=$DEMO_DIR DEMO_WAIT=$DEMO_WAIT \
            xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-xvfb
    fi
    stop_simulator
    trap - EXIT
    report
}

main "$@"
