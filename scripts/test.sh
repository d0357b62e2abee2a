#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors, benchmarks built too), and
# runs every test through ctest.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOVIRA_SANITIZE=ON \
    -DMOVIRA_WERROR=ON -DMOVIRA_BENCH=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j2
