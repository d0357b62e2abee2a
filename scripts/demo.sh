#!/bin/sh
# Installs what is missing, builds Movira (Release) and runs it on a fresh
# program folder. With no display it runs under Xvfb, leaves a screenshot,
# closes the program the polite way (so the exit save runs) and says where the
# screenshot and the configuration file are.
#
# Environment: BUILD_DIR (default build), DEMO_DIR (default out/demo),
# DEMO_WAIT seconds before the screenshot (default 4).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
DEMO_DIR=${DEMO_DIR:-$ROOT/out/demo}
DEMO_WAIT=${DEMO_WAIT:-4}
PROGRAM_HOME=$DEMO_DIR/home
SCREENSHOT=$DEMO_DIR/movira.png
MOVIRA_PID=""

say() { printf 'demo: %s\n' "$*"; }

install_deps() {
    scripts/install-deps.sh
}

build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOVIRA_SANITIZE=OFF \
        -DMOVIRA_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" --target movira
}

# A program folder as a first start finds it: empty.
fresh_program_folder() {
    rm -rf "$PROGRAM_HOME"
    mkdir -p "$PROGRAM_HOME"
}

start_movira() {
    "$BUILD_DIR/bin/movira" --home "$PROGRAM_HOME" --no-splash "$@" &
    MOVIRA_PID=$!
}

# Waits until the main window is mapped (at most 30 s).
wait_for_main_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "instrumentos MOVIRA" >/dev/null
}

# SIGTERM closes the main window through its exit sequence (configuration saved).
stop_movira() {
    [ -n "$MOVIRA_PID" ] || return 0
    kill -TERM "$MOVIRA_PID" 2>/dev/null || true
    wait "$MOVIRA_PID" || say "movira ended with status $?"
    MOVIRA_PID=""
}

take_screenshot() {
    import -window root "$SCREENSHOT"
}

report() {
    ini=$PROGRAM_HOME/MVdatos/Movira.ini
    if [ -f "$SCREENSHOT" ]; then say "screenshot: $SCREENSHOT"; fi
    if [ -f "$ini" ]; then
        say "configuration written on exit: $ini"
    else
        say "no configuration was written ($ini missing)"
        return 1
    fi
}

# The unattended run: start, look, close, report. Runs with a display (Xvfb).
run_unattended() {
    trap stop_movira EXIT
    start_movira
    wait_for_main_window
    sleep "$DEMO_WAIT" # the clock ticks and the window settles
    take_screenshot
    stop_movira
    trap - EXIT
    report
}

main() {
    if [ "${1:-}" = "--inside-xvfb" ]; then
        run_unattended
        return
    fi
    install_deps
    build
    fresh_program_folder
    if [ -n "${DISPLAY:-}" ]; then
        say "running on $DISPLAY; close the window to end"
        "$BUILD_DIR/bin/movira" --home "$PROGRAM_HOME" --no-splash
        report
    else
        say "no display: running under Xvfb"
        BUILD_DIR=$BUILD_DIR DEMO_DIR=$DEMO_DIR DEMO_WAIT=$DEMO_WAIT \
            xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-xvfb
    fi
}

main "$@"
