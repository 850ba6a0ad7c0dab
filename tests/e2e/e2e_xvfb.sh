#!/usr/bin/env bash
# The real viewer in a real X server, driven with a real pointer and keyboard.
# Usage (under xvfb-run): e2e_xvfb.sh ZINTRA OUTDIR SOURCEDIR
# This file holds the shared helpers; the steps live in tests/e2e/steps/*.sh, run in name order,
# each starting and stopping the viewer itself.
set -u
APP=$1
OUT=$2
SRC=$3
rm -rf "$OUT"
mkdir -p "$OUT"
export QT_QPA_PLATFORM=xcb ZINTRA_E2E_LOG=1
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
# The viewer's remembered options live in a folder of this run only: every run starts with all off.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME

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
wait_window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }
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
# Accepts the file dialog $1 with Return. The name completer's popup, when it has come up over
# the typed path, takes the first Return for itself: press again while the dialog is still shown.
accept_dialog() {
    xdotool key Return
    for _ in 1 2 3; do
        sleep 0.4
        xdotool search --onlyvisible --name '^(Open|Save As)$' 2>/dev/null | grep -qx "$1" || return 0
        xdotool windowfocus --sync "$1" 2>/dev/null
        xdotool key Return
    done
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
# Runs Output|$1 of window $W and accepts its save dialog; with $2, types it as the file name
# first, and with $3 too, keeps a screenshot of the typed dialog there.
save_as() {
    menu_item Output "$1" || return 1
    D=$(other_window "$W" '^Save As$') || return 1
    xdotool windowfocus --sync "$D"
    if [ -n "${2:-}" ]; then
        xdotool key ctrl+a
        xdotool type --delay 15 "$2"
        sleep 0.3
        [ -z "${3:-}" ] || import -window root "$3"
    fi
    accept_dialog "$D"
}
# Polls until the SVG file $1 exists and ends with the document's last line.
wait_svg() {
    for _ in $(seq 1 80); do
        if [ -f "$1" ] && [ "$(tail -c 8 "$1" | od -An -c | tr -d ' \n')" = '</svg>\r\n' ]; then return 0; fi
        sleep 0.1
    done
    return 1
}
# Colour of one screen pixel as #RRGGBB.
pixel() { import -window root -crop 1x1+"$1"+"$2" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}' | head -1; }

# Polls until the last geometry line of NAME reads W x H; sets GX GY GW GH.
wait_geom() {
    for _ in $(seq 1 80); do
        if geom "$1" && [ "$GW" = "$2" ] && [ "$GH" = "$3" ]; then return 0; fi
        sleep 0.1
    done
    return 1
}
# Counts the screen pixels in a WxH+X+Y region whose colour matches an extended regex.
count_pixels() {
    import -window root -crop "$1" -depth 8 txt:- | tail -n +2 | grep -cE "$2"
}
REDDISH='#(F[0-9A-F]|E[0-9A-F]|D[0-9A-F])[0-4][0-9A-F][0-4][0-9A-F]'
# Copies the measurement table of window $1 (the dock on its right) with Ctrl+C after a click
# into it, and prints the clipboard's text; prints nothing without xclip.
copy_measure_table() {
    command -v xclip >/dev/null || return 0
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT / 2)) click 1
    sleep 0.3
    xdotool key ctrl+c
    sleep 0.3
    timeout 5 xclip -o -selection clipboard 2>/dev/null
}
# run_ngspice DIR NAME: the netlist on standard input as DIR/NAME.cir, simulated by ngspice in
# batch mode inside DIR (what it writes lands there), its log in DIR/NAME.log.
run_ngspice() {
    cat >"$1/$2.cir"
    (cd "$1" && timeout 60 ngspice -b "$2.cir" >"$2.log" 2>&1)
}
# Parks the pointer outside every window.
park_pointer() {
    xdotool mousemove 1270 790
    sleep 0.2
}

for steps in "$SRC"/tests/e2e/steps/*.sh; do
    echo "== $(basename "$steps")"
    park_pointer
    # shellcheck source=/dev/null
    source "$steps"
    stop_app
done

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
