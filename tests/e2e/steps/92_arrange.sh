# A panel's right-click items, the zoom history and dragging a panel by its title, with the real
# pointer and keys: a typed axis range, Back and Forward, a dashed trace with markers on its
# samples, a trace moved to another panel, and a panel moved in the grid.

start_app arrange "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra')
check "window with opamp_ac.csv is mapped" '[ -n "$W" ]'
check "four panels are shown" 'geom chart3'
first_range=$(grep '^range chart0 ' "$LOG" | tail -1)

# Right click (no move) in panel 0, then one of its menu's items.
context_item() {
    geom "chart$1" || return 1
    xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2 + 20)) click 3
    geom "item:${2// /_}" || return 1
    click_at_centre
}
# Polls the log until its last line starting with $1 is exactly $2.
wait_said() {
    for _ in $(seq 1 80); do
        [ "$(grep "^$1" "$LOG" | tail -1)" = "$1$2" ] && return 0
        sleep 0.1
    done
    return 1
}

check "Axis ranges… is offered on the right click" 'context_item 0 "Axis ranges…"'
D=$(other_window "$W" '^Axis ranges$')
check "the axis ranges dialog opens" '[ -n "$D" ]'
if [ -n "$D" ]; then
    xdotool windowfocus --sync "$D"
    for value in 1k 100k 5 10.5; do
        xdotool key ctrl+a
        xdotool type --delay 15 "$value"
        xdotool key Tab
    done
    sleep 0.3
    import -window root "$OUT/92-arrange-typed-dialog.png"
    xdotool key Return
fi
check "the typed range is the panel's, prefixes read" 'wait_said "range chart0 " "1000 100000 5 10.5"'
sleep 0.3
import -window root "$OUT/92-arrange-typed-range.png"

geom chart0
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
xdotool windowfocus --sync "$W"
xdotool key alt+Left
check "Alt+Left returns the panel to its full view" 'wait_said "range chart0 " "${first_range#range chart0 }"'
sleep 0.3
import -window root "$OUT/92-arrange-back.png"
xdotool key alt+Right
check "Alt+Right brings the typed range back" 'wait_said "range chart0 " "1000 100000 5 10.5"'
sleep 0.3
import -window root "$OUT/92-arrange-forward.png"

check "Trace style… is offered on the right click" 'context_item 0 "Trace style…"'
D=$(other_window "$W" '^Trace style$')
check "the trace style dialog opens" '[ -n "$D" ]'
if [ -n "$D" ]; then
    xdotool windowfocus --sync "$D"
    # Trace, colour, Choose…, width, dash, markers.
    xdotool key Tab ctrl+a
    xdotool type --delay 15 '#d00000'
    xdotool key Tab Tab ctrl+a
    xdotool type --delay 15 2
    xdotool key Tab Down Tab space
    sleep 0.3
    import -window root "$OUT/92-arrange-style-dialog.png"
    xdotool key Return
fi
sleep 0.5
geom chart0
check "the styled trace is drawn in its new colour" \
    '[ "$(count_pixels "${GW}x${GH}+${GX}+${GY}" "#D00000")" -gt 100 ]'
import -window root "$OUT/92-arrange-dashed-markers.png"

check "Move trace to panel opens its list" 'context_item 1 "Move trace to panel"'
check "panel 1 is a target" 'geom "item:1:_mag(V(out))_vs_frequency" && click_at_centre'
check "the trace moved onto panel 1, its empty panel closed" \
    'wait_said "panels " "mag(V(out)) and db(V(out)) vs frequency | ph(V(out)) vs frequency | mag(I(Vin)) vs frequency"'
sleep 0.5
import -window root "$OUT/92-arrange-moved.png"

# Panel 0 dragged by its title onto panel 2.
geom chart0
TX=$((GX + GW / 2)) TY=$((GY + 8))
geom chart2
xdotool mousemove "$TX" "$TY" mousedown 1
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 3))
sleep 0.1
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2)) mouseup 1
check "the panel dragged by its title took the dropped-on panel's place" \
    'wait_said "panels " "ph(V(out)) vs frequency | mag(I(Vin)) vs frequency | mag(V(out)) and db(V(out)) vs frequency"'
sleep 0.3
import -window root "$OUT/92-arrange-reordered.png"
