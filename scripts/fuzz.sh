#!/bin/sh
# Builds the libFuzzer targets (build-fuzz, clang, MOVIRA_FUZZ) and runs each
# for SECONDS_PER_TARGET seconds (default 20), starting from its seed corpus
# in tests/fuzz_corpus/<target>/, copied to a temporary folder so that the
# inputs found never land in the repository. Fails on any crash, broken check,
# leak, time-out or memory exhaustion, and prints the input that reproduces
# it: run the target on that file alone to see it again.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
# MOVIRA_FUZZ_BUILD names another build folder; MOVIRA_FUZZ_ONLY runs one
# target (its name without fuzz_).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${MOVIRA_FUZZ_BUILD:-build-fuzz}
only=${MOVIRA_FUZZ_ONLY:-}

launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMOVIRA_FUZZ=ON -DMOVIRA_TESTS=OFF $launcher >/dev/null
nice cmake --build "$build" --target fuzz_all

# The longest input worth trying per target: whole files for the file
# readers, a few frames or cells for the rest.
max_len() {
    case "$1" in
    ini) echo 16384 ;;
    bases_list | csv | status_answer) echo 4096 ;;
    *) echo 512 ;;
    esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/movira-fuzz.XXXXXX")
failed=""
for exe in "$build"/bin/fuzz_*; do
    name=${exe##*/fuzz_}
    [ -n "$only" ] && [ "$only" != "$name" ] && continue
    dir=$work/$name
    mkdir -p "$dir/corpus" "$dir/artifacts"
    if [ -d "tests/fuzz_corpus/$name" ]; then
        cp tests/fuzz_corpus/"$name"/* "$dir/corpus/"
    fi
    printf 'fuzz_%s: %s s ... ' "$name" "$seconds"
    if "$exe" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
        "$dir/corpus" >"$dir/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
        echo "ok ($runs runs)"
    else
        echo "FAILED"
        tail -n 40 "$dir/log"
        for input in "$dir"/artifacts/*; do
            [ -e "$input" ] && echo "reproducer: $input (run: $exe $input)"
        done
        failed="$failed fuzz_$name"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed (logs and inputs kept in $work)"
    exit 1
fi
rm -rf "$work"
