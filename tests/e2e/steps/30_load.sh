# Loading: a file named on the command line, -c, and File|Load through the real open dialog.

# Counts the pixels of one colour (#RRGGBB) inside the rectangle GX GY GW GH of the last geom.
count_colour() {
    import -window root -crop "${GW}x${GH}+${GX}+${GY}" -depth 8 txt:- 2>/dev/null | grep -c "$1"
}
# A text as an extended regular expression that matches only itself (for xdotool search --name).
regex_of() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g'; }

RC=$(realpath "$SRC/examples/rc_lowpass.csv")
AC=$(realpath "$SRC/examples/opamp_ac.csv")

# 1. zintra examples/rc_lowpass.csv: one panel per vector, titled, in palette colours.
start_app load_rc "$RC"
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped with a file" '[ -n "$W" ]'
check "panel 0 is shown" 'geom chart0'
C0="$GX $GY $GW $GH"
check "panel 1 is shown" 'geom chart1'
C1="$GX $GY $GW $GH"
check "the two panels do not overlap" '[ "$C0" != "$C1" ]'
sleep 0.5
check "no third panel" '! grep -q "^geom chart2 " "$LOG"'
import -window root "$OUT/30-load-rc.png"
read -r GX GY GW GH <<<"$C0"
n=$(count_colour '#8A2BE2')
check "panel 0 draws its series in blue violet ($n pixels)" '[ "$n" -gt 50 ]'
read -r GX GY GW GH <<<"$C1"
n=$(count_colour '#DC143C')
check "panel 1 draws its series in crimson ($n pixels)" '[ "$n" -gt 50 ]'
check "nothing on standard output but the probe's lines" '! grep -v -e "^geom " -e "^loading " -e "^panels " -e "^range chart" "$LOG" | grep -q .'
check "the caption stays Zintra" '[ -n "$(xdotool search --name "^Zintra\$" 2>/dev/null)" ]'

# 2. File|Load through the real dialog replaces the panels and names the file in the caption.
menu_item File Load
D=$(other_window "$W" '^Open$')
check "the open dialog appears" '[ -n "$D" ]'
if [ -n "$D" ]; then
    xdotool windowfocus --sync "$D"
    xdotool type --delay 15 "$AC"
    sleep 0.3
    import -window root "$OUT/31-load-dialog.png"
    accept_dialog "$D"
fi
T=$(timeout 8 xdotool search --sync --name "^Zintra \\($(regex_of "$AC")\\)\$" 2>/dev/null | head -1)
check "caption reads Zintra ($AC)" '[ "$T" = "$W" ]'
check "four panels after File|Load" 'geom chart3'
sleep 0.5
import -window root "$OUT/32-load-ac.png"
check "no fifth panel" '! grep -q "^geom chart4 " "$LOG"'
geom chart0
n=$(count_colour '#8A2BE2')
check "the new panel 0 draws in blue violet ($n pixels)" '[ "$n" -gt 50 ]'
stop_app

# 3. -c: every vector on one panel.
start_app load_rc_combined -c "$SRC/examples/rc_lowpass.dat"
W=$(wait_window '^Zintra$')
check "window mapped with -c" '[ -n "$W" ]'
check "one panel with -c" 'geom chart0'
sleep 0.5
check "no second panel with -c" '! grep -q "^geom chart1 " "$LOG"'
import -window root "$OUT/33-load-combined.png"
n0=$(count_colour '#8A2BE2')
n1=$(count_colour '#DC143C')
check "the combined panel shows two series colours ($n0, $n1 pixels)" '[ "$n0" -gt 50 ] && [ "$n1" -gt 50 ]'
stop_app

# 4. -b: the load ends in the black scheme.
start_app load_rc_black -b "$RC"
W=$(wait_window '^Zintra$')
check "window mapped with -b" '[ -n "$W" ]'
check "panel 0 shown with -b" 'geom chart0'
sleep 0.5
import -window root "$OUT/34-load-black.png"
bg=$(pixel $((GX + GW / 2)) $((GY + 2)))
check "black background with -b ($bg)" '[ "$bg" = "#000000" ]'
n=$(count_colour '#FFD700')
check "series 0 in gold with -b ($n pixels)" '[ "$n" -gt 50 ]'
stop_app
