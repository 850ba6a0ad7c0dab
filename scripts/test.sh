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

rm -rf build build-asan build-fuzz
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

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
