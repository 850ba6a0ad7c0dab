#!/usr/bin/env bash
# Builds Zintra from scratch and runs every test: once plainly (build/), then the fuzz targets
# for a fixed budget (build-fuzz/), then once under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

# Each test binary once more as one whole process, in a shuffled order (CTest runs every test in
# a process of its own, which hides a test that depends on another's leftovers or on global
# pointer and button state). The binaries run side by side with a new seed each run, printed
# here, so a failing order can be run again with --gtest_random_seed.
run_whole_binaries() {
    local dir=$1 rc=0 pids=() logs=()
    local seed=$(($(date +%s) % 99999 + 1))
    for binary in "$dir"/tests/*_tests; do
        local log="$dir/$(basename "$binary")-shuffled.log"
        "$binary" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1 &
        pids+=($!)
        logs+=("$log")
    done
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then
            echo "whole process, shuffled (seed $seed): $(basename "${logs[$i]}" -shuffled.log) passed"
        else
            echo "whole process, shuffled (seed $seed): FAILED, see ${logs[$i]}:"
            tail -n 60 "${logs[$i]}"
            rc=1
        fi
    done
    return $rc
}

# No folder may include one on a higher floor: cheap, so it fails first.
bash scripts/check_floors.sh

rm -rf build build-asan build-fuzz
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
run_whole_binaries build

# The fuzz targets (clang, libFuzzer) for a short fixed budget each, so a regression fails here.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh

# The sanitizer build runs its test binaries at build time too (test discovery), so the
# options hold for the build as well.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTRA_SANITIZE=ON -DZINTRA_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"
run_whole_binaries build-asan
