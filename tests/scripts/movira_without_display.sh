#!/bin/sh
# The real program reads its command line before any window system: with no
# DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM, --help, --help-all and
# --version print their text on standard output and end with status 0, and a
# mistake is told in Spanish on standard error with status 2.
# Usage: movira_without_display.sh BIN_DIR WORK_DIR VERSION
set -eu
BIN=$1
WORK=$2
VERSION=$3
rm -rf "$WORK"
mkdir -p "$WORK"

fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.out "$WORK"/*.err; do
        [ -s "$f" ] && { echo "--- $f"; cat "$f"; }
    done
    exit 1
}

# Runs movira with no display at all; output in $WORK/$1.out and .err.
run_without_display() {
    name=$1
    shift
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$BIN/movira" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" </dev/null || status=$?
    return "$status"
}

for option in --help -h --help-all; do
    run_without_display help "$option" || fail "movira $option ended with status $?"
    out=$WORK/help.out
    [ -s "$WORK/help.err" ] && fail "$option wrote on standard error"
    grep -q '^Uso: .*movira \[opciones\]' "$out" || fail "$option: no usage line"
    grep -q 'Sistema de adquisición de datos para instrumentos MOVIRA' "$out" ||
        fail "$option: no description"
    for listed in --home --database --acquire --no-splash --screenshot --version --help-all; do
        grep -q -- "$listed" "$out" || fail "$option: $listed missing from the help"
    done
    # Qt's own options only in the full help.
    if [ "$option" = --help-all ]; then
        grep -q -- "-platform" "$out" || fail "--help-all: Qt's options missing"
    else
        grep -q -- "-platform" "$out" && fail "$option: Qt's options listed"
    fi
done

for option in --version -v; do
    run_without_display version "$option" || fail "movira $option ended with status $?"
    [ "$(cat "$WORK/version.out")" = "Movira $VERSION" ] ||
        fail "$option printed '$(cat "$WORK/version.out")', expected 'Movira $VERSION'"
done

# Qt's own options go on to the window system, which reads them: the first
# pass must not take them for mistakes nor answer in their place.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$BIN/movira" -platform offscreen --version >"$WORK/platform.out" 2>"$WORK/platform.err" ||
    status=$?
[ "$status" -eq 0 ] || fail "-platform offscreen --version ended with status $status"
[ "$(cat "$WORK/platform.out")" = "Movira $VERSION" ] || fail "-platform offscreen --version"

# Mistakes: told in Spanish, status 2, no window system reached.
check_mistake() {
    expected=$1
    shift
    status=0
    run_without_display mistake "$@" || status=$?
    [ "$status" -eq 2 ] || fail "movira $* ended with status $status, expected 2"
    grep -qF "$expected" "$WORK/mistake.err" || fail "movira $*: '$expected' not said"
    [ -s "$WORK/mistake.out" ] && fail "movira $* wrote on standard output"
    return 0
}
check_mistake "movira: opción desconocida «--bogus»" --bogus
check_mistake "movira: opción desconocida «--no-such-option»" --home /tmp --no-such-option
check_mistake "movira: falta el valor de «--database»" --database
# Qt's options are no mistake: they reach the first pass and are left alone,
# so the mistake after them is the one told.
check_mistake "«--bogus»" -platform offscreen -style Fusion --bogus

echo "PASS"
