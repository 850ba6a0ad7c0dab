# View|Magnitude and phase together with the real pointer: the dB and the phase of V(out) on one
# panel, dB on the left axis and degrees on the right; off again, the four panels as loaded.

start_app bode "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra')
check "window with opamp_ac.csv is mapped" '[ -n "$W" ]'
check "four panels are shown" 'geom chart3'
# Polls the log until its last line starting with $1 is exactly $2.
said_last() {
    for _ in $(seq 1 80); do
        [ "$(grep "^$1" "$LOG" | tail -1)" = "$1$2" ] && return 0
        sleep 0.1
    done
    return 1
}
loaded="mag(V(out)) vs frequency | db(V(out)) vs frequency | ph(V(out)) vs frequency | mag(I(Vin)) vs frequency"
check "View|Logarithmic X axis is clicked" 'menu_item View "Logarithmic X axis"'
check "View|Magnitude and phase together is clicked" 'menu_item View "Magnitude and phase together"'
check "dB and phase of V(out) share one panel" \
    'said_last "panels " "mag(V(out)) vs frequency | db(V(out)) and ph(V(out)) vs frequency | mag(I(Vin)) vs frequency"'
park_pointer
sleep 0.5
import -window root "$OUT/93-bode-panel.png"
# The right axis' labels are drawn right of the plot: dark text pixels in the band between the
# plot's right edge and the panel's, where a panel without a right axis has none.
if geom chart1; then
    check "the Bode panel has labels on its right" \
        '[ "$(count_pixels "40x$((GH - 60))+$((GX + GW - 48))+$((GY + 30))" "#[0-6][0-9A-F][0-6][0-9A-F][0-6][0-9A-F]")" -gt 20 ]'
fi
check "View|Magnitude and phase together is clicked off" 'menu_item View "Magnitude and phase together"'
check "off again, the panels are those of the load" 'said_last "panels " "$loaded"'
sleep 0.3
import -window root "$OUT/93-bode-off.png"

# The db(V(out)) panel's right click: its polar view, then back.
polar_item() {
    geom chart1 || return 1
    xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2 + 20)) click 3
    geom "item:Polar_view_(real_against_imaginary)" || return 1
    click_at_centre
}
check "Polar view is offered on the dB panel's right click" 'polar_item'
check "the panel shows im against re" \
    'said_last "panels " "mag(V(out)) vs frequency | im vs re of V(out) | ph(V(out)) vs frequency | mag(I(Vin)) vs frequency"'
park_pointer
sleep 0.5
import -window root "$OUT/93-bode-polar.png"
check "Polar view clicked again" 'polar_item'
check "the panel is the dB one again" 'said_last "panels " "$loaded"'
stop_app
