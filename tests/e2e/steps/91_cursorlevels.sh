# The cursors' values on the traces and a level cursor on the RC example, with the real keyboard
# and pointer: Tools|Cursor values on the traces, A and B, Shift+A on the V(out) panel (a
# horizontal line in A's colour across it), and B snapped to the crossing of that level.
start_app cursorlevels "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped for the level cursors" '[ -n "$W" ]'
sleep 0.4
xdotool windowfocus --sync "$W"
menu_item Tools "Cursor values on the traces"
sleep 0.3
geom chart1
xdotool mousemove $((GX + GW / 6)) $((GY + GH / 2))
sleep 0.2
xdotool key a
sleep 0.5
geom chart1  # the table took its room
xdotool mousemove $((GX + GW * 4 / 5)) $((GY + GH / 2))
sleep 0.2
xdotool key b
sleep 0.3
# The level at 40 % of the plot's height from the top of the V(out) panel.
LEVEL_Y=$((GY + GH * 2 / 5))
xdotool mousemove $((GX + GW / 2)) $LEVEL_Y
sleep 0.2
xdotool key shift+a
sleep 0.5
park_pointer
import -window root "$OUT/96-cursor-values-and-level.png"
# Pixels of A's colour (#008BFF) on the level's row of the panel: the line spans the plot.
ROW=$(import -window root -crop "${GW}x1+${GX}+${LEVEL_Y}" -depth 8 txt:- | grep -ci '#008BFF')
check "Shift+A draws a level line across the V(out) panel ($ROW pixels of $GW)" '[ "$ROW" -gt $((GW / 2)) ]'
# B (moved last) to the previous crossing of the level: its line moves left.
b_column() {
    import -window root -crop "${GW}x1+${GX}+$((GY + GH * 4 / 5))" -depth 8 txt:- | grep -i '#FF6A00' | cut -d, -f1 | head -1
}
B_BEFORE=$(b_column)
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
sleep 0.2
xdotool key ctrl+shift+Left
sleep 0.5
park_pointer
import -window root "$OUT/97-cursor-snapped-to-level.png"
B_AFTER=$(b_column)
check "Ctrl+Shift+Left snaps B back to a crossing of the level (${B_BEFORE:-none} -> ${B_AFTER:-none})" \
    '[ -n "$B_BEFORE" ] && [ -n "$B_AFTER" ] && [ "$B_AFTER" -lt "$B_BEFORE" ]'
stop_app
