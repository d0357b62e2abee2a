#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors, benchmarks built too),
# runs every test through ctest and checks the Debian package of the build.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOVIRA_SANITIZE=ON \
    -DMOVIRA_WERROR=ON -DMOVIRA_BENCH=ON
cmake --build build-test
# A PostgreSQL server and an MQTT broker of the tests' own for the server
# storage and publishing tests, both stopped however ctest ends.
eval "$(scripts/pg-test-server.sh start)"
trap 'scripts/pg-test-server.sh stop "$MOVIRA_PG_DIR"; scripts/mqtt-test-server.sh stop "${MOVIRA_MQTT_DIR:-}"' EXIT INT TERM
eval "$(scripts/mqtt-test-server.sh start)"
ctest --test-dir build-test --output-on-failure -j2
# The Debian package of this build: its files, dependencies and programs.
scripts/package.sh build-test
# The fuzz targets (a build of the core with clang of their own), a short run
# each: about two minutes of fuzzing after the build.
scripts/fuzz.sh 15
# A short soak: the recorder and 20 simulated instruments while faults come
# and go; every stored value must be as served or "Err".
python3 scripts/soak.py --build build-test --minutes 3 --out build-test/soak \
    --fault-gap 5,15 --restart-minutes 1 --sample-seconds 15 --late-factor 2.5
