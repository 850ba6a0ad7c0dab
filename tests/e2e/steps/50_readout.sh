# The pointer read-out with a real pointer: onto a line, the box shows the line's name in its
# colour and the values, and the line thickens; off the panel, the box goes.
start_app readout "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped for the read-out" '[ -n "$W" ]'
geom chart1
check "panel 1 (V(out)) is drawn" '[ -n "${GW:-}" ] && [ "${GW:-0}" -gt 200 ]'
CX=${GX:-0} CY=${GY:-0} CW=${GW:-0} CH=${GH:-0}
sleep 0.5

# Every pixel of one screen column of the panel, one "ROW R G B" line each.
column() {  # column X
    import -window root -crop 1x"$CH"+"$1"+"$CY" -depth 8 txt:- |
        sed -n 's/^0,\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p'
}
# Rows of a column in a strong colour: the line (grid, axes, text and background are grey).
coloured_rows() { column "$1" | awk '{ hi = $2; lo = $2; for (i = 3; i <= 4; i++) { if ($i > hi) hi = $i; if ($i < lo) lo = $i }
                                      if (hi - lo > 60) print $1 }'; }
# R G B of one screen pixel.
rgb() { import -window root -crop 1x1+"$1"+"$2" -depth 8 txt:- | sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }
# The box's purple (0x9370DB at 0.6 over the panel): blue above red above green.
is_purple() { local r g b; read -r r g b <<<"$(rgb "$1" "$2")"; [ -n "$b" ] && [ "$b" -gt "$r" ] && [ "$r" -gt "$g" ] && [ $((b - g)) -ge 40 ]; }
purple_count() {  # purple_count X Y: how many of 4 pixels of the box at pointer (X, Y) are purple
    local n=0
    for p in "60 -25" "95 -6" "30 -6" "95 -40"; do
        read -r dx dy <<<"$p"
        is_purple $(($1 + dx)) $(($2 + dy)) && n=$((n + 1))
    done
    echo $n
}

# A pixel on the line: a quarter of the way along the plot, the middle of its coloured run.
PX=$((CX + CW / 4))
rows=$(coloured_rows "$PX")
PY=
if [ -n "$rows" ]; then
    first=$(echo "$rows" | head -1) last=$(echo "$rows" | tail -1)
    PY=$((CY + (first + last) / 2))
    read -r LR LG LB <<<"$(rgb "$PX" "$PY")"
fi
check "found the line in panel 1 at x=$PX (y=${PY:-none})" '[ -n "$PY" ]'
FAR=$((PX + 200))  # a column right of where the box will sit
before=$(coloured_rows "$FAR" | wc -l)
import -window root "$OUT/50-before.png"
check "no box before the pointer comes" '[ "$(purple_count "$PX" "${PY:-0}")" -eq 0 ]'

xdotool mousemove $((PX - 30)) $((CY + 5))
sleep 0.2
xdotool mousemove "$PX" "${PY:-0}"
shown=0
for _ in $(seq 1 30); do
    [ "$(purple_count "$PX" "${PY:-0}")" -ge 3 ] && shown=1 && break
    sleep 0.1
done
sleep 0.2
import -window root "$OUT/51-on-line.png"
check "the read-out box appears beside the pointer" '[ "$shown" = 1 ]'
after=$(coloured_rows "$FAR" | wc -l)
check "the line thickens ($before -> $after pixels in a column)" '[ "$after" -gt "$before" ]'

# The name row: some pixel in the line's colour as the box's 0.6 opacity shows it over white.
BX=$((PX + 1)) BY=$((${PY:-0} - 50))
name_match=$(import -window root -crop 60x16+$((BX + 2))+$((BY + 3)) -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk -v r="${LR:-0}" -v g="${LG:-0}" -v b="${LB:-0}" '
        function abs(v) { return v < 0 ? -v : v }
        { er = 0.6 * r + 0.4 * 255; eg = 0.6 * g + 0.4 * 255; eb = 0.6 * b + 0.4 * 255
          if (abs($1 - er) < 30 && abs($2 - eg) < 30 && abs($3 - eb) < 30) n++ }
        END { print n + 0 }')
check "the name is written in the line's colour ($name_match pixels)" '[ "$name_match" -ge 5 ]'
white=$(import -window root -crop 60x30+$((BX + 2))+$((BY + 17)) -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 > 240 && $2 > 240 && $3 > 240 { n++ } END { print n + 0 }')
check "the x and y values are written in white ($white pixels)" '[ "$white" -ge 20 ]'

# Off the panel: the box hides at once and the line is thin again.
xdotool mousemove 1270 790
hidden=0
for _ in $(seq 1 30); do
    [ "$(purple_count "$PX" "${PY:-0}")" -eq 0 ] && hidden=1 && break
    sleep 0.1
done
sleep 0.2
import -window root "$OUT/52-left.png"
check "leaving the panel hides the box" '[ "$hidden" = 1 ]'
thin=$(coloured_rows "$FAR" | wc -l)
check "the line is thin again ($thin pixels)" '[ "$thin" -eq "$before" ]'

# Back onto the line: the box returns. Through another point first: Qt drops a move to the very
# place the pointer left from.
xdotool mousemove $((PX - 30)) $((CY + 5))
sleep 0.2
xdotool mousemove "$PX" "${PY:-0}"
back=0
for _ in $(seq 1 30); do
    [ "$(purple_count "$PX" "${PY:-0}")" -ge 3 ] && back=1 && break
    sleep 0.1
done
import -window root "$OUT/53-back.png"
check "the box returns on the next line the pointer comes onto" '[ "$back" = 1 ]'
stop_app
