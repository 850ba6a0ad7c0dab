# The A/B cursors with the real keyboard and pointer on the RC example: A and B at the pointer
# (the measurement table opens and the panels make room), dragging B, stepping it with the
# arrows, copying the table and copying it again with engineering labels (checked when xclip is
# there).
start_app cursors "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped for the cursors" '[ -n "$W" ]'
geom chart1
WIDE=${GW:-0}
sleep 0.4
xdotool windowfocus --sync "$W"

# Screen columns of one row of the panel in a cursor's colour (A #008BFF, B #FF6A00).
cursor_columns() {  # cursor_columns COLOUR: x offsets in the panel
    import -window root -crop "${GW}x1+${GX}+$((GY + GH / 2))" -depth 8 txt:- | grep -i "$1" | cut -d, -f1
}
xdotool mousemove $((GX + GW / 5)) $((GY + GH / 2))
sleep 0.2
xdotool key a
narrowed=0
for _ in $(seq 1 40); do
    geom chart1 && [ "$GW" -lt "$WIDE" ] && narrowed=1 && break
    sleep 0.1
done
check "A opens the table and the panels make room ($WIDE -> ${GW:-?})" '[ "$narrowed" = 1 ]'
xdotool mousemove $((GX + GW * 3 / 5)) $((GY + GH / 2))
sleep 0.2
xdotool key b
sleep 0.5
import -window root "$OUT/91-cursors-ab.png"
A_AT=$(cursor_columns '#008BFF' | head -1)
B_AT=$(cursor_columns '#FF6A00' | head -1)
check "cursor A is drawn left of cursor B (${A_AT:-none} < ${B_AT:-none})" \
    '[ -n "$A_AT" ] && [ -n "$B_AT" ] && [ "$A_AT" -lt "$B_AT" ]'

# Drag B 40 pixels to the right.
B_AT=${B_AT:-0}
xdotool mousemove $((GX + B_AT)) $((GY + GH / 2))
sleep 0.2
xdotool mousedown 1
for d in 10 20 30 40; do
    xdotool mousemove $((GX + B_AT + d)) $((GY + GH / 2))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.4
import -window root "$OUT/92-cursor-b-dragged.png"
DRAGGED=$(cursor_columns '#FF6A00' | head -1)
check "dragging B moves it by the drag (${B_AT} -> ${DRAGGED:-none})" \
    '[ -n "$DRAGGED" ] && [ $((DRAGGED - B_AT)) -ge 38 ] && [ $((DRAGGED - B_AT)) -le 42 ]'

# Right ten times: the RC example has a sample every 10 us, about 0.66 pixel here.
xdotool key --delay 20 Right Right Right Right Right Right Right Right Right Right
sleep 0.4
import -window root "$OUT/93-cursor-b-stepped.png"
STEPPED=$(cursor_columns '#FF6A00' | head -1)
check "Right steps B through the samples (${DRAGGED:-?} -> ${STEPPED:-none})" \
    '[ -n "$STEPPED" ] && [ "$STEPPED" -gt "${DRAGGED:-0}" ] && [ $((STEPPED - ${DRAGGED:-0})) -le 10 ]'

if command -v xclip >/dev/null; then
    # Ctrl+C over a panel copies the panel; a click into the table (the dock on the right) makes
    # it the table's.
    eval "$(xdotool getwindowgeometry --shell "$W")"
    xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT / 2)) click 1
    sleep 0.3
    xdotool key ctrl+c
    sleep 0.3
    clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
    echo "$clip" >"$OUT/94-table.tsv"
    check "Ctrl+C copies the table with a row per vector" \
        'echo "$clip" | grep -q "^V(in)	" && echo "$clip" | grep -q "^V(out)	"'
    # View|Engineering labels (Ctrl+E): A's time in the copy gets its SI prefix (0.0004 -> 400µ).
    xdotool key ctrl+e
    sleep 0.4
    import -window root "$OUT/95-cursors-engineering.png"
    xdotool key ctrl+c
    sleep 0.3
    clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
    echo "$clip" >"$OUT/95-table-engineering.tsv"
    check "with engineering labels the copied A reads with a prefix ($(echo "$clip" | sed -n 2p | cut -f1))" \
        'echo "$clip" | sed -n 2p | cut -f1 | grep -q "[0-9][µm]$"'
    xdotool key ctrl+e
fi
xdotool key Escape
sleep 0.3
GONE=$(cursor_columns '#FF6A00' | head -1)
check "Esc removes the cursors" '[ -z "$GONE" ]'
stop_app
