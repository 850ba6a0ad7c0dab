# A Monte Carlo set made by ngspice here and now (an RC whose R and C spread 10 %, a fixed
# seed, 20 runs appended to one raw file): every vector's runs overlaid on its panel, then
# View|Envelope over runs, then Tools|Runs with the runs' dock, the measurement table run by run
# with its statistics, and the histogram of the rise time over the runs.

RUNSDIR="$OUT/runs"
mkdir -p "$RUNSDIR"
if command -v ngspice >/dev/null; then
    run_ngspice "$RUNSDIR" mc <<'NET'
* Monte Carlo of an RC low-pass: R and C spread 10 % (one sigma), a fixed seed
V1 in 0 PULSE(0 1 0 1u 1u 50u 100u)
R1 in out 1k
C1 out 0 1n
.control
setseed 7
set appendwrite
let run = 0
while run < 20
  let rv = 1k * (1 + 0.1 * sgauss(0))
  let cv = 1n * (1 + 0.1 * sgauss(0))
  alter R1 = rv
  alter C1 = cv
  tran 0.05u 8u
  write mc.raw v(out) v(in)
  destroy all
  let run = run + 1
end
.endc
.end
NET
    check "ngspice appended 20 runs" '[ "$(grep -ac "^Plotname:" "$RUNSDIR/mc.raw")" = 20 ]'
    start_app runs "$RUNSDIR/mc.raw"
    W=$(wait_window '^Zintra')
    check "window with mc.raw is mapped" '[ -n "$W" ] && geom chart0'
    park_pointer
    sleep 0.6
    import -window root "$OUT/98-runs-overlaid.png"
    geom chart0
    AREA="${GW}x${GH}+${GX}+${GY}"
    import -window root -crop "$AREA" "$RUNSDIR/overlaid.png"
    check "View|Envelope over runs" 'menu_item View "Envelope over runs"'
    park_pointer
    sleep 0.6
    import -window root "$OUT/98-runs-envelope.png"
    import -window root -crop "$AREA" "$RUNSDIR/envelope.png"
    CHANGED=$(compare -metric AE "$RUNSDIR/overlaid.png" "$RUNSDIR/envelope.png" null: 2>&1 | cut -d' ' -f1)
    check "the envelope fills the panel between the runs ($CHANGED pixels changed)" '[ "${CHANGED%.*}" -gt 500 ]'
    check "Tools|Runs opens the runs' dock" 'menu_item Tools "Runs"'
    park_pointer
    sleep 0.6
    import -window root "$OUT/99-runs-dock.png"
    xdotool windowsize "$W" 1270 790  # room for the table's rows and the histogram's panel
    sleep 0.4
    check "Tools|Cursors shows the table run by run" 'menu_item Tools "Cursors"'
    park_pointer
    sleep 0.6
    import -window root "$OUT/99-runs-table.png"
    # The statistics block under the runs' rows: a click into the rows, then their end.
    eval "$(xdotool getwindowgeometry --shell "$W")"
    xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT * 83 / 100)) click 1
    sleep 0.2
    xdotool key ctrl+End Home
    park_pointer
    sleep 0.4
    import -window root "$OUT/99-runs-statistics.png"
    if command -v xclip >/dev/null; then
        clip=$(copy_measure_table "$W")
        check "the copied table has 20 runs and the statistics block" \
            '[ "$(grep -c "^run [0-9]*	" <<<"$clip")" = 20 ] && grep -q "^P95	" <<<"$clip" && grep -q "^Yield %	" <<<"$clip"'
    fi
    check "Tools|Histogram over the runs" 'menu_item Tools "Histogram over the runs"'
    park_pointer
    sleep 0.8
    import -window root "$OUT/99-runs-histogram.png"
    check "the rise's histogram over the 20 runs is a panel of the grid" \
        'grep "^panels " "$LOG" | tail -1 | grep -q "| Histogram of Rise of v(out) (20 runs, [0-9]* bins)"'
    menu_item Tools "Cursors"  # the table closed again
    menu_item View "Envelope over runs"  # off again: options are remembered
    stop_app
fi
