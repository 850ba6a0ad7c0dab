#!/bin/bash
# The wheel-notch latency in the real window: for a file of 1,000 rows x 10 vectors and one of
# 10,000,000 rows x 10 vectors (1 GB), each opened on the combined panel (-c), one wheel notch
# at a time is sent with XTest at the plot's middle, and the time from the event to the changed
# screen (a 4-pixel strip across the plot) is printed, median of NOTCHES (40) notches.
# Usage: xvfb-run -a -s "-screen 0 1280x1024x24" bench/wheel/run.sh path/to/zintra [work folder]
# Needs g++, libx11-dev and the XTest runtime (libxtst6), xdotool and ImageMagick's import.
set -euo pipefail
ZINTRA=$(realpath "$1")
WORK=${2:-$(mktemp -d)}
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$WORK"
cd "$WORK"
[ -x probe ] || g++ -O2 -o probe "$HERE/probe.cpp" -lX11 -l:libXtst.so.6
[ -x gen ] || g++ -O2 -std=c++17 -o gen "$HERE/gen.cpp"
[ -f small.csv ] || ./gen 1000 small.csv
[ -f big.csv ] || ./gen 10000000 big.csv
export XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_CONFIG_HOME=$(mktemp -d)
for file in small.csv big.csv; do
    "$ZINTRA" -c "$file" > /dev/null 2>&1 &
    pid=$!
    win=""
    for i in $(seq 1 600); do
        win=$(xdotool search --onlyvisible --name "Zintra" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.2
    done
    sleep 12  # the load and the first paint
    eval "$(xdotool getwindowgeometry --shell "$win")"
    cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
    echo -n "$file: "
    ./probe $cx $cy $((X + WIDTH / 4)) $((Y + HEIGHT / 2 - 2)) $((WIDTH / 2)) 4 "${NOTCHES:-40}"
    import -window root "$file.png"
    kill $pid; wait $pid 2>/dev/null || true
done
