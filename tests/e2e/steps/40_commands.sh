# The panel commands with a real pointer: X closes a panel and the rest re-lay out, R reverses,
# Graph|Combine and Graph|Separate rebuild the panels.

# Checksum of a screen region WxH+X+Y, to tell whether it was redrawn differently.
region_sum() { import -window root -crop "$1" -depth 8 rgb:- | md5sum | cut -d' ' -f1; }

start_app commands "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window with rc_lowpass.csv is mapped" '[ -n "$W" ]'
geom client
CX=$GX CY=$GY
check "two panels at the start" 'wait_geom chart0 671 255 && wait_geom chart1 671 255'
sleep 0.3
import -window root "$OUT/40-commands-start.png"

# X on panel 0: the other panel moves up and fills the client area.
geom close0 && click_at_centre
check "X: the remaining panel is 671 x 510 at (1, 1)" \
    'wait_geom chart0 671 510 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 1 ]'
P0="671x510+$GX+$GY"
park_pointer
sleep 0.3
import -window root "$OUT/41-commands-closed.png"
check "X: the program still runs" 'kill -0 $APP_PID 2>/dev/null'

# R on the remaining panel: its picture changes (axes exchanged), its place does not.
before=$(region_sum "$P0")
geom reverse0 && click_at_centre
park_pointer
sleep 0.4
import -window root "$OUT/42-commands-reversed.png"
check "R: the panel is redrawn differently" '[ "$(region_sum "$P0")" != "$before" ]'
check "R: the panel keeps its place" 'geom chart0 && [ "$GW $GH" = "671 510" ]'

# R again restores the picture exactly.
geom reverse0 && click_at_centre
park_pointer
sleep 0.4
check "R twice: the panel looks as before" '[ "$(region_sum "$P0")" = "$before" ]'

# Separate brings the closed vector back: two panels again. The probe prints a geometry only
# when it changes, and the lower panel comes back where it was, so its red X is checked too.
LOWER_X="16x22+$((CX + 3))+$((CY + 259))"
check "before Separate: no X button in the lower half" '[ "$(count_pixels "$LOWER_X" "$REDDISH")" -le 3 ]'
menu_item Graph "Separate graphs"
check "Separate: chart0 is 671 x 255 at (1, 1)" \
    'wait_geom chart0 671 255 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 1 ]'
check "Separate: chart1 is 671 x 255 at (1, 256)" \
    'wait_geom chart1 671 255 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 256 ]'
park_pointer
sleep 0.3
import -window root "$OUT/43-commands-separated.png"
check "Separate: the lower panel shows its red X" '[ "$(count_pixels "$LOWER_X" "$REDDISH")" -gt 3 ]'

# Combine: one panel carrying both vectors.
menu_item Graph "Combine graphs"
check "Combine: one panel of 671 x 510" 'wait_geom chart0 671 510'
park_pointer
sleep 0.3
import -window root "$OUT/44-commands-combined.png"

# Close the combined panel, then Separate shows every vector again.
geom close0 && click_at_centre
park_pointer
sleep 0.3
import -window root "$OUT/45-commands-empty.png"
check "closing the last panel keeps the program running" 'kill -0 $APP_PID 2>/dev/null'
# The lower panel's return is checked by its picture: the client area's gradient there, then a
# white panel corner again.
lower=$(pixel $((CX + 668)) $((CY + 260)))
check "no panels: the client area shows ($lower)" '[ "$lower" != "#FFFFFF" ]'
menu_item Graph "Separate graphs"
check "Separate after closing all: chart0 is 671 x 255" 'wait_geom chart0 671 255'
park_pointer
sleep 0.3
lower=$(pixel $((CX + 668)) $((CY + 260)))
check "Separate after closing all: the lower panel is back ($lower)" '[ "$lower" = "#FFFFFF" ]'
import -window root "$OUT/46-commands-separated-again.png"
stop_app
