# View|Y axes by unit with the real pointer: ngspice runs an RC low-pass, made here; its raw file
# (v(in), v(out) volts, i(vin) amperes, by their variable types) opens combined on one panel,
# and the option puts the current on a right axis of its own, labelled in mA.
if command -v ngspice >/dev/null; then
    RC=$OUT/units
    mkdir -p "$RC"
    printf '%s\n' "* RC low-pass" "vin in 0 pulse(0 1 0 1u 1u 5u 10u)" "r1 in out 1k" "c1 out 0 1n" \
        ".tran 0.1u 20u" ".end" >"$RC/rc.cir"
    ngspice -b -r "$RC/rc.raw" "$RC/rc.cir" >"$RC/ngspice.log" 2>&1
    check "ngspice wrote the RC raw file" '[ -s "$RC/rc.raw" ]'

    start_app units -c "$RC/rc.raw"
    W=$(wait_window '^Zintra')
    check "window with the combined RC panel is mapped" '[ -n "$W" ]'
    check "one combined panel" 'geom chart0'
    # Dark text pixels in a band left of the legend, below it: inside the plot without a right
    # axis (the traces there are coloured, the grid light), the right axis' labels with one.
    right_labels() {
        geom chart0 || return 1
        count_pixels "50x$((GH - 190))+$((GX + GW - 155))+$((GY + 130))" "#[0-6][0-9A-F][0-6][0-9A-F][0-6][0-9A-F]"
    }
    check "no labels right of the plot before" '[ "$(right_labels)" -le 20 ]'
    check "View|Engineering labels is clicked" 'menu_item View "Engineering labels"'
    check "View|Y axes by unit is clicked" 'menu_item View "Y axes by unit"'
    park_pointer
    sleep 0.5
    import -window root "$OUT/94-units-panel.png"
    check "the current has labels right of the plot" '[ "$(right_labels)" -gt 20 ]'
    check "View|Y axes by unit is clicked off" 'menu_item View "Y axes by unit"'
    park_pointer
    sleep 0.5
    check "off again, nothing right of the plot" '[ "$(right_labels)" -le 20 ]'
    import -window root "$OUT/94-units-off.png"
    stop_app
else
    echo "skip: ngspice is not installed"
fi
