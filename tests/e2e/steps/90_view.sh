# The View menu's axis options with the real pointer and keys: Logarithmic X from the menu,
# Logarithmic Y on the panel under the pointer from its key, and the SVG of that panel drawn
# on log10 coordinates.

VIEWDIR="$OUT/view"
mkdir -p "$VIEWDIR"
start_app view "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra')
check "window with opamp_ac.csv is mapped" '[ -n "$W" ]'
check "four panels are shown" 'geom chart3'
check "View|Logarithmic X axis is clicked" 'menu_item View "Logarithmic X axis"'
geom chart0
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
sleep 0.2
xdotool windowfocus --sync "$W"
xdotool key ctrl+shift+l
sleep 0.5
import -window root "$OUT/90-view-log.png"
check "Output|Write graphs to SVG opens the save dialog" 'menu_item Output "Write graphs to SVG"'
D=$(other_window "$W" '^Save As$')
if [ -n "$D" ]; then
    xdotool windowfocus --sync "$D"
    xdotool key ctrl+a
    xdotool type --delay 15 "$VIEWDIR/bode.svg"
    accept_dialog "$D"
fi
SVG0="$VIEWDIR/bode-0-mag(V(out))vsfrequency.svg"
for _ in $(seq 1 80); do [ -f "$SVG0" ] && grep -q '</svg>' "$SVG0" && break; sleep 0.1; done
# 1 Hz ... 10 MHz over 1000 units: the decade 1E04 sits at 4/7 of the width.
check "the X axis is logarithmic in the SVG" \
    'grep -q "<text x=\"571\" y=\"1.02E03\" text-anchor=\"middle\" class=\"small\">1E04</text>" "$SVG0"'
# 0.1 ... 10 on Y: 1 sits in the middle.
check "the Y axis of the panel under the pointer is logarithmic" \
    'grep -q "<text x=\"-10\" y=\"500\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"small\">1</text>" "$SVG0"'
check "the other panels keep a linear Y" \
    '! grep -q "y=\"500\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"small\">1</text>" "$VIEWDIR/bode-2-ph(V(out))vsfrequency.svg"'
