# Tools|Spectrum… on a sine through a soft clipper simulated by ngspice here and now: the
# block, then the spectrum as a panel with its harmonics marked; Tools|AC margins… on the op
# amp example, its numbers and their marks on the Bode panels.

SPECDIR="$OUT/spectra"
mkdir -p "$SPECDIR"
ORANGE='#E[D-F]6[A-E]0[0-2]'   # the harmonics' marks
PURPLE='#6[89AB]1[9AB]9[9AB]'  # the margins' marks
if command -v ngspice >/dev/null; then
    run_ngspice "$SPECDIR" clipper <<'NET'
* a 1 kHz sine of 2 V through 1 kOhm into two anti-parallel diodes
V1 in 0 SIN(0 2 1k)
R1 in out 1k
D1 out 0 dmod
D2 0 out dmod
.model dmod D(IS=1e-14 N=1)
.control
tran 2u 20m
write clipper.raw v(in) v(out)
.endc
.end
NET
    check "ngspice wrote the clipper's raw file" '[ -s "$SPECDIR/clipper.raw" ]'
    start_app spectra "$SPECDIR/clipper.raw"
    W=$(wait_window '^Zintra')
    check "window with clipper.raw is mapped" '[ -n "$W" ] && geom chart1'
    check "Tools|Spectrum… opens its dialog" 'menu_item Tools "Spectrum…" && D=$(other_window "$W" "^Spectrum$")'
    if [ -n "${D:-}" ]; then
        xdotool windowmove "$D" 680 0  # beside the window: no window manager places it
        xdotool windowfocus --sync "$D"
        xdotool key Down  # the vector box has the focus: v(in) -> v(out)
        sleep 0.5
        import -window root "$OUT/95-spectrum-dialog.png"
        xdotool key alt+p  # Open as panel
        check "the spectrum opens as a third panel" 'geom chart2'
        sleep 0.6
        import -window root "$OUT/96-spectrum-panel.png"
        geom chart2
        check "the panel marks the harmonics ($(count_pixels "${GW}x${GH}+${GX}+${GY}" "$ORANGE") orange pixels)" \
            '[ "$(count_pixels "${GW}x${GH}+${GX}+${GY}" "$ORANGE")" -gt 50 ]'
    fi
    stop_app
fi

start_app margins "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra')
check "window with opamp_ac.csv is mapped" '[ -n "$W" ] && geom chart3'
check "Tools|AC margins… opens its dialog" 'menu_item Tools "AC margins…" && D=$(other_window "$W" "^AC margins$")'
[ -n "${D:-}" ] && xdotool windowmove "$D" 680 0
sleep 0.6
import -window root "$OUT/97-margins.png"
geom chart2  # ph(V(out))
check "the phase panel is marked ($(count_pixels "${GW}x${GH}+${GX}+${GY}" "$PURPLE") purple pixels)" \
    '[ "$(count_pixels "${GW}x${GH}+${GX}+${GY}" "$PURPLE")" -gt 20 ]'
geom chart0  # mag(V(out)): no gain of its own in dB, so not marked
check "the magnitude panel is not marked" '[ "$(count_pixels "${GW}x${GH}+${GX}+${GY}" "$PURPLE")" -eq 0 ]'
stop_app
