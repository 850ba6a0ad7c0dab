#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one for a fixed budget,
# seeded from tests/data and fuzz/corpus/<target>/. Any crash, hang, leak or sanitizer report
# fails the run; the input that caused it is left in build-fuzz/artifacts/<target>/.
#   FUZZ_SECONDS  budget per target (default 60)
#   FUZZ_JOBS     parallel fuzzing processes per target (default 1)
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
build=build-fuzz
targets=(fuzz_fields fuzz_textfile fuzz_loader fuzz_expression fuzz_readtable)

mkdir -p "$build"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
        -DZINTRA_FUZZ=ON -DZINTRA_BENCH=OFF >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "fuzz: 0 passed, ${#targets[@]} failed (configure)"
    exit 1
fi
if ! cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]}"; then
    echo "fuzz: 0 passed, ${#targets[@]} failed (build)"
    exit 1
fi

export QT_QPA_PLATFORM=offscreen
# The targets write every input to a temporary file: on a memory file system when there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

passed=0
failed=0
root=$PWD
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    work=$root/$build/corpus/$name
    artifacts=$root/$build/artifacts/$name/
    mkdir -p "$work" "$artifacts"
    seeds=("$root/fuzz/corpus/$name")
    if [ "$name" != fields ] && [ -d tests/data ]; then
        seeds+=("$root/tests/data")
    fi
    log=$root/$build/$target.log
    echo "fuzz: $target for ${seconds}s"
    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
          -print_final_stats=1 -artifact_prefix="$artifacts")
    if [ "$jobs" -gt 1 ]; then
        args+=(-jobs="$jobs" -workers="$jobs")
    fi
    # From inside the build folder: with -jobs each worker writes its fuzz-N.log there.
    rm -f "$build"/fuzz-*.log
    if (cd "$build" && "./fuzz/$target" "${args[@]}" "$work" "${seeds[@]}") >"$log" 2>&1 \
            && ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed" "$build"/fuzz-*.log "$log" 2>/dev/null; then
        passed=$((passed + 1))
        grep -hE "stat::number_of_executed_units" "$log" "$build"/fuzz-*.log 2>/dev/null | tail -1
    else
        failed=$((failed + 1))
        echo "fuzz: $target FAILED, log: $log"
        grep -hE -A30 "ERROR: |runtime error:|invariant failed|SUMMARY" "$log" "$build"/fuzz-*.log 2>/dev/null | head -60
        ls "$artifacts"
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
