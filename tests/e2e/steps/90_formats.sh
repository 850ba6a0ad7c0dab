# Files of other simulators in the real window: an ngspice AC raw file opens as dB and phase
# panels, a transient raw file as its vectors, each in palette colours.

c90_count() { import -window root -crop "${GW}x${GH}+${GX}+${GY}" -depth 8 txt:- 2>/dev/null | grep -c "$1"; }

start_app formats_ac "$SRC/examples/rc_lowpass_ac.raw"
W=$(wait_window '^Zintra$')
check "window mapped with an AC raw file" '[ -n "$W" ]'
check "six panels: dB and phase of three vectors" 'geom chart5'
sleep 0.5
check "no seventh panel" '! grep -q "^geom chart6 " "$LOG"'
import -window root "$OUT/90-formats-ac.png"
geom chart2
n=$(c90_count '#32CD32')
check "db(v(out)) draws in lime green ($n pixels)" '[ "$n" -gt 50 ]'
check "nothing on standard output but the probe's lines" '! grep -v -e "^geom " -e "^loading " -e "^panels " -e "^range chart" "$LOG" | grep -q .'
stop_app

start_app formats_tran "$SRC/examples/rc_lowpass_tran.raw"
W=$(wait_window '^Zintra$')
check "window mapped with a transient raw file" '[ -n "$W" ]'
check "three panels: v(in), v(out), i(v1)" 'geom chart2'
sleep 0.5
check "no fourth panel" '! grep -q "^geom chart3 " "$LOG"'
import -window root "$OUT/91-formats-tran.png"
geom chart0
n=$(c90_count '#8A2BE2')
check "v(in) draws in blue violet ($n pixels)" '[ "$n" -gt 50 ]'
stop_app
