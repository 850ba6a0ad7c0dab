# Tools|Add computed vector…: a fault shown in the dialog with its position and nothing added,
# then V(in)-V(out) as a third panel, drawn, exported and measured between cursors A and B;
# db(mag(V(out))) on the AC sweep, drawn and exported.

# The number of points of the polyline of the SVG file $1, once it is complete.
svg_points() {
    wait_svg "$1" && grep "<polyline" "$1" | grep -o "[-0-9.E]*,[-0-9.E]* " | wc -l
}

add_computed() {  # add_computed EXPRESSION SHOTNAME [fresh]: types it into the open dialog and presses Return
    xdotool windowfocus --sync "$D"
    # A dialog just opened has the focus in Name, above the expression; Tab goes down to it.
    [ "${3:-}" = fresh ] && xdotool key Tab
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    sleep 0.3
    import -window root "$OUT/$2.png"
}

start_app computed "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window with rc_lowpass.csv is mapped" '[ -n "$W" ]'
check "Tools|Add computed vector… opens its dialog" \
    'menu_item Tools "Add computed vector…" && D=$(other_window "$W" "^Add computed vector$")'
add_computed 'V(in)-' 90-computed-error fresh
check "the fault keeps the dialog open" 'xdotool search --onlyvisible --name "^Add computed vector$" >/dev/null'
check "nothing was added" '! grep -q "^geom chart2 " "$LOG"'
add_computed 'V(in)-V(out)' 91-computed-added
check "the dialog closes once the expression is right" \
    'for _ in $(seq 1 30); do xdotool search --onlyvisible --name "^Add computed vector$" >/dev/null || break; sleep 0.1; done; ! xdotool search --onlyvisible --name "^Add computed vector$" >/dev/null'
check "the computed vector has a third panel" 'geom chart2'
CDIR="$OUT/computed svg"
mkdir -p "$CDIR"
save_as "Write graphs to SVG" "$CDIR/run.svg"
check "its panel is exported with its 501 points" '[ "$(svg_points "$CDIR/run-2-V(in)-V(out)vstime.svg")" = 501 ]'
# Measured: the cursors set with their keys over the computed panel, and its row in the table.
geom chart2
WIDE=${GW:-0}
xdotool windowfocus --sync "$W"
xdotool mousemove $((GX + GW / 5)) $((GY + GH / 2))
sleep 0.2
xdotool key a
for _ in $(seq 1 40); do geom chart2 && [ "$GW" -lt "$WIDE" ] && break; sleep 0.1; done
check "A over the computed panel opens the measurement table ($WIDE -> ${GW:-?})" '[ "${GW:-0}" -lt "$WIDE" ]'
xdotool mousemove $((GX + GW * 3 / 5)) $((GY + GH / 2))
sleep 0.2
xdotool key b
sleep 0.5
import -window root "$OUT/94-computed-measured.png"
if command -v xclip >/dev/null; then
    clip=$(copy_measure_table "$W")
    echo "$clip" >"$OUT/94-computed-table.tsv"
    check "the table has a measured row for the computed vector" \
        'echo "$clip" | grep "^V(in)-V(out)	" | grep -q "	-\?[0-9]"'
fi
stop_app

start_app computed-ac "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra$')
check "Tools|Add computed vector… on the AC sweep" \
    'menu_item Tools "Add computed vector…" && D=$(other_window "$W" "^Add computed vector$")'
add_computed 'db(mag(V(out)))' 92-computed-ac-added fresh
check "db(mag(V(out))) gets a fifth panel" 'geom chart4'
sleep 0.3
import -window root "$OUT/93-computed-ac.png"
save_as "Write graphs to SVG" "$CDIR/ac.svg"
check "the db panel is exported with the sweep's 281 points" \
    '[ "$(svg_points "$CDIR/ac-4-db(mag(V(out)))vsfrequency.svg")" = 281 ]'
stop_app
