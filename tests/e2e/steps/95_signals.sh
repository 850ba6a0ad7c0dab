# The signal browser on a wide file: ngspice runs a 500-stage RC ladder in 50 subcircuits of 10
# stages, made here, with .save all (1,002 hierarchical names, one combined panel).
# Ctrl+F docks the tree; a filter narrows it; a scope dragged from the tree onto the grid's
# right edge becomes a new panel.
if command -v ngspice >/dev/null; then
    LADDER=$OUT/ladder
    mkdir -p "$LADDER"
    {
        echo "* RC ladder of 500 stages"
        echo ".subckt stage in out"
        echo "r1 in mid 100"
        echo "c1 mid 0 1p"
        echo "r2 mid out 100"
        echo ".ends"
        echo ".subckt block in out"
        for i in $(seq 1 10); do
            a=n$((i - 1)); b=n$i
            [ "$i" = 1 ] && a=in
            [ "$i" = 10 ] && b=out
            echo "x$i $a $b stage"
        done
        echo ".ends"
        echo "vin b0 0 pulse(0 1 0 1n 1n 5n 10n)"
        for j in $(seq 1 50); do echo "x$j b$((j - 1)) b$j block"; done
        echo "rload b50 0 1k"
        echo ".save all"
        echo ".tran 0.1n 20n"
        echo ".end"
    } >"$LADDER/ladder.cir"
    ngspice -b -r "$LADDER/ladder.raw" "$LADDER/ladder.cir" >"$LADDER/ngspice.log" 2>&1
    check "ngspice wrote the ladder's raw file" '[ -s "$LADDER/ladder.raw" ]'

    start_app signals "$LADDER/ladder.raw"
    W=$(wait_window '^Zintra$')
    check "window mapped with the ladder" '[ -n "$W" ]'
    check "one combined panel" 'geom chart0'
    sleep 0.5
    xdotool windowfocus --sync "$W"
    xdotool key ctrl+f
    check "Ctrl+F docks the signal browser" 'geom signals-filter'
    check "the tree lists the scope x7" 'geom signal:x7'
    sleep 0.3
    import -window root "$OUT/95-signals-tree.png"

    geom signals-filter
    click_at_centre
    xdotool type --delay 20 'x7.x1'
    counted=
    for _ in $(seq 1 40); do
        counted=$(grep '^signals-count ' "$LOG" | tail -1)
        [ "$counted" = "signals-count 2 of 1002 match" ] && break
        sleep 0.1
    done
    # x7.x1.mid and x7.x10.mid (x7.n1 is no match: the text is x7.x1).
    check "the filter counts its matches ($counted)" '[ "$counted" = "signals-count 2 of 1002 match" ]'
    sleep 0.3
    import -window root "$OUT/96-signals-filtered.png"

    check "the filtered tree shows the scope x7" 'geom signal:x7'
    SX=$((GX + GW / 3)); SY=$((GY + GH / 2))
    geom client
    EX=$((GX + GW - 4)); EY=$((GY + GH / 2))
    xdotool mousemove "$SX" "$SY" mousedown 1
    for d in 10 20 40 80; do
        xdotool mousemove $((SX + d)) "$SY"
        sleep 0.05
    done
    xdotool mousemove $((EX - 20)) "$EY"
    sleep 0.1
    xdotool mousemove "$EX" "$EY"
    sleep 0.3
    xdotool mouseup 1
    check "the scope dropped on the grid's edge is a new panel" 'geom chart1'
    sleep 0.5
    import -window root "$OUT/97-signals-dragged.png"

    # Letters the window's own keys use (A and B set the cursors) reach the field while it has
    # the focus: b4 is v(b4) and v(b40) ... v(b49).
    geom signals-filter
    click_at_centre
    xdotool key ctrl+a
    xdotool type --delay 20 'b4'
    for _ in $(seq 1 40); do
        counted=$(grep '^signals-count ' "$LOG" | tail -1)
        [ "$counted" = "signals-count 11 of 1002 match" ] && break
        sleep 0.1
    done
    check "typed b reaches the filter, not the cursor key ($counted)" '[ "$counted" = "signals-count 11 of 1002 match" ]'
    stop_app
fi
