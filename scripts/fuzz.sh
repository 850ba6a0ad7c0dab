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

root=$PWD
rm -f "$build"/fuzz-*.log "$build"/*.report
# fuzz_one TARGET: runs one target for its budget; its verdict and figures go to its own report
# (build-fuzz/TARGET.report), so that targets can run side by side.
fuzz_one() {
    local target=$1 name=${1#fuzz_}
    local work=$root/$build/corpus/$name artifacts=$root/$build/artifacts/$name/
    local log=$root/$build/$target.log report=$root/$build/$target.report
    mkdir -p "$work" "$artifacts"
    local seeds=("$root/fuzz/corpus/$name")
    if [ "$name" != fields ] && [ -d tests/data ]; then
        seeds+=("$root/tests/data")
    fi
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
                -print_final_stats=1 -artifact_prefix="$artifacts")
    local runin=$root/$build
    if [ "$jobs" -gt 1 ]; then
        args+=(-jobs="$jobs" -workers="$jobs")
        # With -jobs each worker writes its fuzz-N.log where it runs: a folder per target.
        runin=$root/$build/run-$name
        rm -rf "$runin"
        mkdir -p "$runin"
    fi
    {
        echo "fuzz: $target for ${seconds}s"
        if (cd "$runin" && "$root/$build/fuzz/$target" "${args[@]}" "$work" "${seeds[@]}") >"$log" 2>&1 \
                && ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed" "$runin"/fuzz-*.log "$log" 2>/dev/null; then
            grep -hE "stat::number_of_executed_units" "$log" "$runin"/fuzz-*.log 2>/dev/null | tail -1
            echo "passed"
        else
            echo "fuzz: $target FAILED, log: $log"
            grep -hE -A30 "ERROR: |runtime error:|invariant failed|SUMMARY" "$log" "$runin"/fuzz-*.log 2>/dev/null | head -60
            ls "$artifacts"
            echo "failed"
        fi
    } >"$report"
}

# The targets run side by side, as many at once as there are cores for their workers: the
# budget of each stays the same.
parallel=$(( $(nproc) / jobs ))
[ "$parallel" -ge 1 ] || parallel=1
running=0
for target in "${targets[@]}"; do
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
    report=$root/$build/$target.report
    if [ -f "$report" ]; then
        head -n -1 "$report"
        if [ "$(tail -n 1 "$report")" = passed ]; then
            passed=$((passed + 1))
            continue
        fi
    else
        echo "fuzz: $target left no report"
    fi
    failed=$((failed + 1))
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
