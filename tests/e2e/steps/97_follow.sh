# zintra --follow on a table a writer is still appending to (rows in bursts, often cut in the
# middle): the panel follows the data's end while the caption says "following", and once the
# writer has stopped the caption goes back and the last row written is the last one drawn.

FOLLOWDIR="$OUT/follow"
mkdir -p "$FOLLOWDIR"
cat >"$FOLLOWDIR/writer.py" <<'PY'
import math, sys, time
path, first, last, pause = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
def row(r):
    t = r * 1e-6
    return "%.9g,%.9g,%.9g\n" % (t, math.exp(-t / 2e-4) * math.sin(2 * math.pi * t / 5e-5), 1 - math.exp(-t / 1e-4))
with open(path, "a") as f:
    if first == 0:
        f.write("time,v(osc),v(charge)\n")
    pending = ""
    for r in range(first, last):
        pending += row(r)
        if r % 40 == 39 or r == last - 1:
            cut = len(pending) // 2 if r != last - 1 else len(pending)
            f.write(pending[:cut]); f.flush()   # a burst that ends in the middle of a row
            time.sleep(pause)
            f.write(pending[cut:]); f.flush()
            pending = ""
PY
if command -v python3 >/dev/null; then
    DATA="$FOLLOWDIR/growing.csv"
    rm -f "$DATA"
    python3 "$FOLLOWDIR/writer.py" "$DATA" 0 100 0
    start_app follow --follow "$DATA"
    W=$(wait_window '^Zintra')
    check "window following growing.csv is mapped" '[ -n "$W" ] && geom chart0'
    park_pointer
    python3 "$FOLLOWDIR/writer.py" "$DATA" 100 1000 0.1 &
    WRITER=$!
    sleep 1.2
    check "the caption says following while the file grows" \
        'xdotool search --onlyvisible --name "^Zintra — following$" >/dev/null'
    import -window root "$OUT/97-follow-partway.png"
    PARTWAY=$(grep "^range chart0 " "$LOG" | tail -1 | cut -d' ' -f4)
    wait "$WRITER"
    for _ in $(seq 1 60); do
        xdotool search --onlyvisible --name "^Zintra$" >/dev/null && break
        sleep 0.1
    done
    check "following ends quietly once the writer stopped" 'xdotool search --onlyvisible --name "^Zintra$" >/dev/null'
    import -window root "$OUT/97-follow-end.png"
    FINAL=$(grep "^range chart0 " "$LOG" | tail -1 | cut -d' ' -f4)
    LASTX=$(tail -1 "$DATA" | cut -d, -f1)
    check "part-way the view ended before the end ($PARTWAY < $FINAL)" \
        'python3 -c "import sys; sys.exit(not (0 < float(\"$PARTWAY\") < float(\"$FINAL\")))"'
    check "the full view follows to the last row written ($FINAL = $LASTX)" \
        'python3 -c "import sys; sys.exit(float(\"$FINAL\") != float(\"$LASTX\"))"'
    stop_app
fi

# ngspice writing a binary raw file in batch mode ("No. Points: 0" until the run ends, the file
# mostly ending inside a point), followed from the moment its header is there.
if command -v ngspice >/dev/null; then
    {
        echo "ladder followed while it runs"
        echo "V1 n0 0 PULSE(0 1 0 10n 10n 5u 10u)"
        for i in 0 1 2 3 4 5 6 7; do
            echo "R$i n$i n$((i + 1)) 100"
            echo "C$i n$((i + 1)) 0 1n"
        done
        echo ".tran 0.1n 60u"
        echo ".end"
    } >"$FOLLOWDIR/ladder.cir"
    at_end() { python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - 6e-5) > 1e-15)" "${1:-0}"; }
    RAW="$FOLLOWDIR/ladder.raw"
    rm -f "$RAW"
    (cd "$FOLLOWDIR" && exec ngspice -b -r ladder.raw ladder.cir >ladder.log 2>&1) &
    SIM=$!
    for _ in $(seq 1 100); do
        grep -aq "^Binary:" "$RAW" 2>/dev/null && break
        sleep 0.05
    done
    start_app follow-raw --follow "$RAW"
    W=$(wait_window '^Zintra')
    check "window following ladder.raw is mapped" '[ -n "$W" ] && geom chart0'
    park_pointer
    sleep 0.5
    import -window root "$OUT/97-follow-raw-partway.png"
    PARTWAY=$(grep "^range chart0 " "$LOG" | tail -1 | cut -d' ' -f4)
    RUNNING=$(kill -0 "$SIM" 2>/dev/null && echo yes)
    wait "$SIM"
    for _ in $(seq 1 60); do
        at_end "$(grep "^range chart0 " "$LOG" | tail -1 | cut -d' ' -f4)" && break
        sleep 0.1
    done
    import -window root "$OUT/97-follow-raw-end.png"
    FINAL=$(grep "^range chart0 " "$LOG" | tail -1 | cut -d' ' -f4)
    check "part-way, while ngspice ran, the view ended before the end ($RUNNING: $PARTWAY < $FINAL)" \
        '[ "$RUNNING" = yes ] && python3 -c "import sys; sys.exit(not (0 <= float(\"$PARTWAY\") < float(\"$FINAL\")))"'
    check "the full view follows to the end of the run ($FINAL)" 'at_end "$FINAL"'
    stop_app
fi
