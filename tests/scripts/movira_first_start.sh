#!/bin/sh
# A first start of the real program on an empty folder: movira comes up,
# writes its screenshot, and SIGTERM closes it through the exit sequence, which
# creates MVdatos/Movira.ini with the defaults and one instrument.
# Usage: movira_first_start.sh BIN_DIR WORK_DIR
set -eu
BIN=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/home"
cp "$BIN/Modelo.mod" "$WORK/home/prueba.mdb"
export QT_QPA_PLATFORM=offscreen
# A private message-1400 channel, away from any Movira the user is running.
export USER="movira-first-start-$$"

"$BIN/movira" --home "$WORK/home" --database "$WORK/home/prueba.mdb" --no-splash \
    --screenshot "$WORK/shot.png" &
pid=$!
i=0
while [ ! -s "$WORK/shot.png" ]; do
    i=$((i + 1))
    if [ "$i" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: no screenshot from movira"
        kill -KILL "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: movira ended with status $status"; exit 1; }

ini="$WORK/home/MVdatos/Movira.ini"
[ -f "$ini" ] || { echo "FAIL: $ini not written"; exit 1; }
grep -q '^cantidad de aparatos=2' "$ini" || { echo "FAIL: instrument count"; exit 1; }
grep -q '^\[Instrumento1\]' "$ini" || { echo "FAIL: no section Instrumento1"; exit 1; }
grep -q '^Titulo=Instrumento1' "$ini" || { echo "FAIL: title of instrument 1"; exit 1; }
head -c 8 "$WORK/shot.png" | od -An -c | grep -q 'P   N   G' || { echo "FAIL: not a PNG"; exit 1; }
echo "PASS"
