#!/usr/bin/env bash
# Builds the viewer when needed and opens the given file (default: the RC low-pass example).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --target zintra -j"$(nproc)"
if [ $# -eq 0 ]; then
    set -- examples/rc_lowpass.csv
fi
exec build/zintra "$@"
