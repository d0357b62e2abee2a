#!/bin/sh
# Installs every Debian package needed to build, run and test Movira.
# Idempotent: packages already present are skipped by apt itself.
set -eu
PKGS="build-essential cmake ninja-build pkg-config
qt6-base-dev qt6-qpa-plugins qt6-serialport-dev qt6-svg-dev libqt6svg6 libqt6sql6-sqlite libsqlite3-dev libgl-dev qt6-translations-l10n
libqt6sql6-psql postgresql
libmosquitto-dev mosquitto mosquitto-clients
libqcustomplot-dev libqcustomplot2.1-qt6 fonts-liberation2
xvfb xauth xdotool imagemagick x11-utils sqlite3 python3 poppler-utils
dpkg-dev desktop-file-utils
prometheus curl
clang libclang-rt-14-dev
gnuplot-nox"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
