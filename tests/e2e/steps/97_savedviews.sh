# A saved view carried from one run to the next: a view (two panels, one zoomed, cursor A) applied
# with --view to a first run and saved again from the window with File|Save view…; that file
# applied with --view to a second run of other values gives the same panels in the same places
# and the same zoom, and saves back the same view.

SVDIR="$OUT/savedviews"
mkdir -p "$SVDIR"
# Two runs of one circuit: the second's time constant is 1.5 times the first's.
for run in 1 2; do
    awk -v tau="$run" 'BEGIN {
        print "time,vin,vout,iload"
        for (i = 0; i <= 400; i++) {
            t = i / 100; v = 1 - exp(-t / (tau * 0.5 + 0.5))
            printf "%g,1,%.9g,%.9g\n", t, v, (1 - v) * 1e-3
        }
    }' >"$SVDIR/run$run.csv"
done
cat >"$SVDIR/recipe.json" <<'JSON'
{"version": 1,
 "panels": [{"vectors": ["vout", "vin"], "zoom": {"xMin": 0.5, "xMax": 2.5, "yMin": -0.2, "yMax": 1.2}},
            {"vectors": ["iload"]}],
 "cursors": {"A": 1.0, "B": null}}
JSON

# File|Save view… of window $W into $1; true once the file is there.
save_view() {
    menu_item File "Save view…" || return 1
    D=$(other_window "$W" '^Save view$') || return 1
    xdotool windowfocus --sync "$D"
    xdotool key ctrl+a
    xdotool type --delay 15 "$1"
    sleep 0.3
    accept_dialog "$D"
    for _ in $(seq 1 50); do [ -s "$1" ] && return 0; sleep 0.1; done
    return 1
}
# The panels' geometry lines of the log: "chartN X Y W H", the last of each panel.
panel_geoms() { grep '^geom chart' "$LOG" | awk '{ last[$2] = $0 } END { for (k in last) print last[k] }' | sort; }

start_app savedview1 --view "$SVDIR/recipe.json" "$SVDIR/run1.csv"
W=$(wait_window '^Zintra')
check "the first run with the view is mapped" '[ -n "$W" ] && geom chart1'
park_pointer
sleep 0.6
import -window root "$OUT/97-savedview-run1.png"
FIRST=$(panel_geoms)
check "the view gives the first run two panels" '[ "$(echo "$FIRST" | wc -l)" = 2 ]'
check "File|Save view… saves the view of the first run" 'save_view "$SVDIR/saved.json"'
stop_app

start_app savedview2 --view "$SVDIR/saved.json" "$SVDIR/run2.csv"
W=$(wait_window '^Zintra')
check "the second run with the saved view is mapped" '[ -n "$W" ] && geom chart1'
park_pointer
sleep 0.6
import -window root "$OUT/97-savedview-run2.png"
check "the second run shows the same panels in the same places" '[ "$(panel_geoms)" = "$FIRST" ]'
check "File|Save view… saves the view of the second run" 'save_view "$SVDIR/again.json"'
stop_app
check "the second run's view has the first run's panels and zoom" \
    'python3 -c "import json, sys; a, b = (json.load(open(f)) for f in sys.argv[1:]); \
sys.exit(0 if a[\"panels\"] == b[\"panels\"] and a[\"cursors\"] == b[\"cursors\"] and \
a[\"panels\"][0][\"zoom\"] == {\"xMin\": 0.5, \"xMax\": 2.5, \"yMin\": -0.2, \"yMax\": 1.2} else 1)" \
    "$SVDIR/saved.json" "$SVDIR/again.json"'
