#!/bin/sh
# --help and --version of the real program need no display: with no DISPLAY,
# no WAYLAND_DISPLAY and no QT_QPA_PLATFORM they print their text on standard
# output and end with status 0. A mistake on the command line is still
# reported by the full pass (status 1).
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

for option in --help -h; do
    run_without_display help "$option" || fail "movira $option ended with status $?"
    out=$WORK/help.out
    grep -q '^Usage: .*movira \[options\]' "$out" || fail "$option: no usage line"
    grep -q 'Sistema de adquisición de datos para instrumentos MOVIRA' "$out" ||
        fail "$option: no description"
    for listed in --home --database --acquire --no-splash --screenshot --version; do
        grep -q -- "$listed" "$out" || fail "$option: $listed missing from the help"
    done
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

# A mistake goes on to the full pass, which reports it as before.
status=0
QT_QPA_PLATFORM=offscreen "$BIN/movira" --no-such-option >"$WORK/mistake.out" \
    2>"$WORK/mistake.err" </dev/null || status=$?
[ "$status" -eq 1 ] || fail "--no-such-option ended with status $status, expected 1"
grep -q "Unknown option 'no-such-option'" "$WORK/mistake.err" || fail "mistake not reported"

echo "PASS"
