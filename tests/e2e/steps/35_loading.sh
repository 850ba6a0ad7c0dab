# Loading off the window's thread, with the read made slow on purpose (ZINTRA_E2E_SLOW_READ):
# the progress overlay over the panels shown, Esc leaving them exactly as they were, and a second
# open that completes.

RC35=$(realpath "$SRC/examples/rc_lowpass.csv")
AC35=$(realpath "$SRC/examples/opamp_ac.csv")
c35_regex() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g'; }
c35_grab() { import -window root -crop "${GW}x${GH}+${GX}+${GY}" +repage "$1"; }
# Opens a file through Ctrl+O and the real dialog.
c35_open() {
    xdotool windowfocus --sync "$W"
    xdotool key ctrl+o
    local d
    d=$(other_window "$W" '^Open$') || return 1
    xdotool windowfocus --sync "$d"
    xdotool type --delay 15 "$1"
    sleep 0.3
    accept_dialog "$d"
}
# Waits until the probe's last "loading" line reads "loading $1".
c35_loading() {
    for _ in $(seq 1 100); do
        [ "$(grep '^loading ' "$LOG" | tail -1)" = "loading $1" ] && return 0
        sleep 0.1
    done
    return 1
}

export ZINTRA_E2E_SLOW_READ=100
start_app loading "$RC35"
unset ZINTRA_E2E_SLOW_READ
W=$(wait_window '^Zintra$')
check "window mapped on rc_lowpass.csv" '[ -n "$W" ]'
check "its two panels are shown" 'geom chart1'
geom client
CLIENT35="$GX $GY $GW $GH"
sleep 0.5
park_pointer
c35_grab "$OUT/35-client-before.png"

# 1. A slow File|Load shows its progress over the panels, which stay as they are.
c35_open "$AC35"
check "a load runs" 'c35_loading 1'
check "the progress overlay appears" 'geom overlay'
read -r OX OY OW OH <<<"$GX $GY $GW $GH"
read -r GX GY GW GH <<<"$CLIENT35"
check "the overlay lies inside the client area" \
    '[ "$OX" -ge "$GX" ] && [ "$OY" -ge "$GY" ] && [ $((OX + OW)) -le $((GX + GW)) ] && [ $((OY + OH)) -le $((GY + GH)) ]'
check "its Cancel button is shown" 'geom overlay-cancel'
import -window root "$OUT/35-overlay.png"
check "the caption stays Zintra while it reads" '[ "$(xdotool getwindowname "$W")" = "Zintra" ]'

# 2. Esc cancels it: the same panels, pixel for pixel, and the same caption.
xdotool windowfocus --sync "$W"
xdotool key Escape
check "Esc ends the load" 'c35_loading 0'
sleep 0.3
park_pointer
read -r GX GY GW GH <<<"$CLIENT35"
c35_grab "$OUT/35-client-after-esc.png"
import -window root "$OUT/36-after-esc.png"
d=$(compare -metric AE "$OUT/35-client-before.png" "$OUT/35-client-after-esc.png" null: 2>&1 | awk '{ printf "%.0f\n", $1 }')
check "the client area is as before the load ($d pixels differ)" '[ "$d" -le 20 ]'
check "the caption is still Zintra" '[ "$(xdotool getwindowname "$W")" = "Zintra" ]'
check "no panel of the cancelled file appeared" '! grep -q "^geom chart2 " "$LOG"'
check "no error box" '[ -z "$(xdotool search --onlyvisible --name "^Error$" 2>/dev/null)" ]'

# 3. Opened again and left to finish: the new file is shown under its caption.
c35_open "$AC35"
T=$(timeout 10 xdotool search --sync --name "^Zintra \\($(c35_regex "$AC35")\\)\$" 2>/dev/null | head -1)
check "the second open completes: caption reads Zintra ($AC35)" '[ "$T" = "$W" ]'
check "its four panels are shown" 'geom chart3'
sleep 0.3
import -window root "$OUT/37-loaded.png"
stop_app
