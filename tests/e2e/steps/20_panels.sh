# Panels from a loaded file: the grid, the X and R buttons, the two colour schemes and the
# layout following the window's size.

SALMONISH='#F[0-9A-F][89AB][0-9A-F][67][0-9A-F]'

start_app panels "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window with rc_lowpass.csv is mapped" '[ -n "$W" ]'
geom client
CX=$GX CY=$GY
# Two vectors in 672 x 512: one column of two 671 x 255 panels.
check "chart0 is 671 x 255 at (1, 1)" 'wait_geom chart0 671 255 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 1 ]'
P0X=$GX P0Y=$GY P0W=$GW
check "chart1 is 671 x 255 at (1, 256)" 'wait_geom chart1 671 255 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 256 ]'
check "X button 16 x 22 at (2, 2) of chart0" 'geom close0 && [ "$GW $GH" = "16 22" ] && [ $((GX - P0X)) = 2 ] && [ $((GY - P0Y)) = 2 ]'
XB="16x22+$GX+$GY"
check "R button 16 x 22 at (2, 20) of chart0" 'geom reverse0 && [ "$GW $GH" = "16 22" ] && [ $((GX - P0X)) = 2 ] && [ $((GY - P0Y)) = 20 ]'
RB="16x18+$GX+$((GY + 4))"   # below the rows the X button overlaps
sleep 0.3
import -window root "$OUT/20-panels-white.png"
corner=$(pixel $((P0X + P0W - 4)) $((P0Y + 4)))
check "panel background is white ($corner)" '[ "$corner" = "#FFFFFF" ]'
check "X text is red" '[ "$(count_pixels "$XB" "$REDDISH")" -gt 3 ]'
check "R text is red" '[ "$(count_pixels "$RB" "$REDDISH")" -gt 3 ]'

menu_item Graph "Black background"
sleep 0.4
import -window root "$OUT/21-panels-black.png"
corner=$(pixel $((P0X + P0W - 4)) $((P0Y + 4)))
check "Black background: panel background is black ($corner)" '[ "$corner" = "#000000" ]'
check "Black background: X text is light salmon" '[ "$(count_pixels "$XB" "$SALMONISH")" -gt 3 ]'
check "Black background: R text stays red" '[ "$(count_pixels "$RB" "$REDDISH")" -gt 3 ]'
check "Black background: white text or axes on the panel" \
    '[ "$(count_pixels "${P0W}x255+$P0X+$P0Y" "#FFFFFF")" -gt 100 ]'

menu_item Graph "White background"
sleep 0.4
corner=$(pixel $((P0X + P0W - 4)) $((P0Y + 4)))
check "White background: panel background is white again ($corner)" '[ "$corner" = "#FFFFFF" ]'

# A client area of 800 x 381: too low for two rows, so two 399 x 379 panels side by side.
xdotool windowsize "$W" 800 $((CY + 381))
check "after resize chart0 is 399 x 379 at (1, 1)" 'wait_geom chart0 399 379 && [ $((GX - CX)) = 1 ] && [ $((GY - CY)) = 1 ]'
check "after resize chart1 is 399 x 379 at (401, 1)" 'wait_geom chart1 399 379 && [ $((GX - CX)) = 401 ] && [ $((GY - CY)) = 1 ]'
sleep 0.3
import -window root "$OUT/22-panels-resized.png"
stop_app
