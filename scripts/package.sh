#!/bin/sh
# Builds the Debian package movira_<version>_<architecture>.deb and checks it:
# its name and version, the files it holds and leaves out, the packages it
# depends on, the desktop entry, and that the programs it holds start.
# Usage: scripts/package.sh [BUILD_DIR]
#   without BUILD_DIR: a Release build in build-package (no tests), made here;
#   with BUILD_DIR: that build as it is, configured and built (scripts/test.sh
#   passes build-test).
# The package is left in BUILD_DIR/package/; its path is the last line printed.
# Installing it: sudo apt install ./BUILD_DIR/package/movira_*.deb
set -eu
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
    BUILD=$1
else
    BUILD=build-package
    GEN=""
    command -v ninja >/dev/null && GEN="-G Ninja"
    # shellcheck disable=SC2086
    cmake -S . -B "$BUILD" $GEN -DCMAKE_BUILD_TYPE=Release -DMOVIRA_TESTS=OFF
    cmake --build "$BUILD"
fi
BUILD=$(cd "$BUILD" && pwd)

fail() {
    echo "package: FAIL: $*" >&2
    exit 1
}

rm -f "$BUILD"/package/movira_*.deb
(cd "$BUILD" && cpack -G DEB --config CPackConfig.cmake) >"$BUILD/package.log" 2>&1 || {
    cat "$BUILD/package.log"
    fail "cpack failed"
}
VERSION=$(sed -n 's/^project(Movira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ARCH=$(dpkg --print-architecture)
DEB=$BUILD/package/movira_${VERSION}_${ARCH}.deb
[ -f "$DEB" ] || fail "no $DEB (made: $(ls "$BUILD"/package))"

# Control fields.
[ "$(dpkg-deb -f "$DEB" Package)" = movira ] || fail "package name"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "version $(dpkg-deb -f "$DEB" Version)"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for dep in qt6-qpa-plugins libqt6sql6-sqlite libqt6svg6 qt6-translations-l10n fonts-liberation2 \
    libqcustomplot2.1-qt6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6sql6 libc6 \
    libmosquitto1; do
    echo "$DEPENDS" | tr ',' '\n' | grep -q "^ *$dep\( \|$\)" || fail "Depends lacks $dep: $DEPENDS"
done
RECOMMENDS=$(dpkg-deb -f "$DEB" Recommends)
echo "$RECOMMENDS" | tr ',' '\n' | grep -q "^ *mosquitto\( \|$\)" || fail "Recommends lacks mosquitto: $RECOMMENDS"
if echo "$DEPENDS" | tr ',' '\n' | grep -q "^ *mosquitto\( \|$\)"; then
    fail "the broker is a Depends: $DEPENDS"
fi

# The files: each program, the template beside the program, the desktop
# entry, icon, manual pages and the Qualix.ini example.
LIST=$BUILD/package/contents.txt
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$LIST"
expect="/usr/bin/movira /usr/lib/movira/movira /usr/lib/movira/Modelo.mod /usr/bin/cfgcopy
/usr/bin/movira-cli /usr/bin/movira-sim /usr/share/applications/movira.desktop
/usr/share/icons/hicolor/scalable/apps/movira.svg /usr/share/doc/movira/examples/Qualix.ini"
for page in packaging/man/*.1; do
    expect="$expect /usr/share/man/man1/$(basename "$page").gz"
done
[ -x "$BUILD/bin/movira-recorder" ] && expect="$expect /usr/bin/movira-recorder"
[ -f packaging/movira-recorder.service ] &&
    expect="$expect /usr/lib/systemd/system/movira-recorder.service /usr/lib/sysusers.d/movira.conf"
for f in $expect; do
    grep -qx "$f" "$LIST" || fail "$f missing from the package"
done
if grep -E '/include/|/test_|mkmodel|/bench' "$LIST"; then fail "build-only files in the package"; fi

# The programs start from the unpacked tree, without a display.
ROOT=$BUILD/package/root
rm -rf "$ROOT"
dpkg-deb -x "$DEB" "$ROOT"
head -c 15 "$ROOT/usr/lib/movira/Modelo.mod" | grep -q 'SQLite format 3' || fail "Modelo.mod"
check_version() {
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$ROOT/usr/bin/$1" --version) ||
        fail "$1 --version ended with status $?"
    [ "$out" = "$2 $VERSION" ] || fail "$1 --version printed '$out'"
}
check_version movira Movira
for p in cfgcopy movira-cli movira-sim; do check_version "$p" "$p"; done
[ -x "$ROOT/usr/bin/movira-recorder" ] && check_version movira-recorder movira-recorder
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$ROOT/usr/share/applications/movira.desktop" ||
        fail "desktop entry"
fi
rm -rf "$ROOT"
echo "package: ok ($(du -h "$DEB" | cut -f1))"
echo "$DEB"
