# Output|Write graphs to SVG through the real save dialog: a path typed into it, Return, and the
# files named after that path, the panels' indices and their titles; the next use offers the
# same path again.

SVGDIR="$OUT/svg export"
mkdir -p "$SVGDIR"
SVG0="$SVGDIR/run-0-V(in)vstime.svg"
SVG1="$SVGDIR/run-1-V(out)vstime.svg"

start_app export "$SRC/examples/rc_lowpass.csv"
W=$(wait_window '^Zintra$')
check "window with rc_lowpass.csv is mapped" '[ -n "$W" ]'
check "two panels are shown" 'geom chart0 && geom chart1'
sleep 0.5  # both panels painted, so their ticks are known

check "Output|Write graphs to SVG opens the save dialog" 'save_as "Write graphs to SVG" "$SVGDIR/run.svg" "$OUT/60-export-dialog.png"'
check "panel 0 written as run-0-V(in)vstime.svg" 'wait_svg "$SVG0"'
check "panel 1 written as run-1-V(out)vstime.svg" 'wait_svg "$SVG1"'
check "the chosen path itself is not written" '[ ! -e "$SVGDIR/run.svg" ]'
check "exactly two files in the folder" '[ "$(find "$SVGDIR" -type f | wc -l)" = 2 ]'
check "no byte-order mark, XML declaration first" '[ "$(head -c 5 "$SVG1")" = "<?xml" ]'
check "one polyline with the file's 501 points" \
    '[ "$(grep -c "<polyline" "$SVG1")" = 1 ] && [ "$(grep "<polyline" "$SVG1" | grep -o "[-0-9.E]*,[-0-9.E]* " | wc -l)" = 501 ]'
check "grid lines from the drawn ticks" '[ "$(grep -c "stroke=\"red\"" "$SVG1")" -ge 4 ]'
check "title line in the document" 'grep -q ">V(out) vs time</text>" "$SVG1"'
if command -v python3 >/dev/null; then
    check "both files are well-formed XML" 'python3 -c "import sys, xml.dom.minidom as m; [m.parse(f) for f in sys.argv[1:]]" "$SVG0" "$SVG1"'
fi
# Rendered to PNG where the converter reads SVG (ImageMagick without an SVG delegate does not).
if convert -list format 2>/dev/null | grep -qiE '^ *(M?SVG|RSVG)\*? '; then
    check "a document renders to PNG" 'convert "$SVG1" "$OUT/61-export-rendered.png"'
fi

# The next use offers the path chosen last: Return alone writes the same files again.
rm -f "$SVG0" "$SVG1"
check "second use: the dialog opens again" 'save_as "Write graphs to SVG"'
check "second use writes to the remembered path" 'wait_svg "$SVG0" && wait_svg "$SVG1"'
check "no chart.svg files anywhere near" '[ -z "$(find "$OUT" "$SRC" -maxdepth 2 -name "chart-*.svg" 2>/dev/null)" ]'
check "the program still runs after the export" 'kill -0 $APP_PID 2>/dev/null'
stop_app
