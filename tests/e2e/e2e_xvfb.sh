#!/usr/bin/env bash
# The real viewer in a real X server, driven with a real pointer and keyboard.
# Usage (under xvfb-run): e2e_xvfb.sh ZINTRA OUTDIR SOURCEDIR
set -u
APP=$1
OUT=$2
SRC=$3
rm -rf "$OUT"
mkdir -p "$OUT"
export QT_QPA_PLATFORM=xcb ZINTRA_E2E_LOG=1
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

pass=0
fail=0
ok() { pass=$((pass + 1)); echo "ok: $*"; }
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

APP_PID=
LOG=
start_app() {  # start_app LOGNAME ARGS...
    LOG=$OUT/$1.log
    shift
    "$APP" "$@" >"$LOG" 2>"$LOG.err" &
    APP_PID=$!
}
stop_app() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
    APP_PID=
}
trap 'stop_app' EXIT

# Waits for a window whose title matches the pattern; prints its id.
wait_window() { timeout 8 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Polls the log until a geometry line for NAME appears; sets GX GY GW GH.
geom() {
    local line=
    for _ in $(seq 1 80); do
        line=$(grep "^geom $1 " "$LOG" | tail -1)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || return 1
    read -r _ _ GX GY GW GH <<<"$line"
}
# Waits for a visible window other than $1 whose title matches $2; prints its id.
other_window() {
    for _ in $(seq 1 50); do
        for w in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
            [ "$w" != "$1" ] && echo "$w" && return 0
        done
        sleep 0.1
    done
    return 1
}
click_at_centre() { xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2)) click 1; }
# Opens a menu by its title and clicks one of its items.
menu_item() {
    geom "menu:${1// /_}" || return 1
    click_at_centre
    geom "item:${2// /_}" || return 1
    click_at_centre
}
# Colour of one screen pixel as #RRGGBB.
pixel() { import -window root -crop 1x1+"$1"+"$2" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}' | head -1; }

xdotool mousemove 1270 790
sleep 0.2

# 1. The window on start, without a file.
start_app start
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped" '[ -n "$W" ]'
geom client
check "client area is 672 x 512" '[ "${GW:-}" = 672 ] && [ "${GH:-}" = 512 ]'
sleep 0.3
import -window root "$OUT/01-start.png"
top=$(pixel $((GX + 336)) $((GY + 2)))
bottom=$(pixel $((GX + 336)) $((GY + 509)))
check "gradient: white at the top ($top)" '[[ "$top" =~ ^#F[C-F]F[C-F]F[C-F]$ ]]'
check "gradient: lavender at the bottom ($bottom)" '[[ "$bottom" =~ ^#D[6-8]D[3-5]F[6-8]$ ]]'
for m in File Graph Help Output; do
    check "menu $m is in the bar" 'geom "menu:$m"'
done

# 2. Help|About and Help|Help on Zintra show their boxes.
menu_item Help About
B=$(other_window "$W" '^Zintra$')
check "About box appears" '[ -n "$B" ]'
sleep 0.3
import -window root "$OUT/02-about.png"
[ -n "$B" ] && xdotool windowfocus --sync "$B" && xdotool key Return
sleep 0.3
menu_item Help "Help on Zintra"
B=$(other_window "$W" '^Zintra$')
check "Help box appears" '[ -n "$B" ]'
sleep 0.3
import -window root "$OUT/03-help.png"
[ -n "$B" ] && xdotool windowfocus --sync "$B" && xdotool key Return
sleep 0.3
check "the program still runs after the boxes" 'kill -0 $APP_PID 2>/dev/null'
stop_app

# 3. A start-up file that cannot be opened: one line on standard output, empty window.
start_app badfile -c "$OUT/no such file.csv"
W=$(wait_window '^Zintra$')
check "window opens after a missing file" '[ -n "$W" ]'
check "missing file reported on standard output" 'grep -qx "Cannot open file $OUT/no such file.csv" "$LOG"'
stop_app

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
