# Robustness in the real window: a device given as the file is refused at once and the window
# still opens; and the viewer under a comma-decimal locale (LC_ALL=de_DE.UTF-8, built into the
# output folder with localedef when the system has none) writes SVG files byte for byte the same
# as under the plain locale, as zintra-export's summary is.

start_app robust-devzero /dev/zero
W=$(wait_window '^Zintra$')
check "/dev/zero as the file: the window opens" '[ -n "$W" ]'
check "/dev/zero as the file: \"Cannot open file /dev/zero\" at once" \
    'for _ in $(seq 1 30); do grep -qx "Cannot open file /dev/zero" "$LOG" && break; sleep 0.1; done; grep -qx "Cannot open file /dev/zero" "$LOG"'
check "/dev/zero as the file: no panel" '! grep -q "^geom chart0 " "$LOG"'
check "/dev/zero as the file: the memory stays small" \
    '[ "$(awk "/VmRSS/ {print \$2}" /proc/$APP_PID/status)" -lt 400000 ]'
stop_app

# A German locale: installed, or built here without touching the system.
GERMAN=
LOCDIR=
if LC_ALL=de_DE.UTF-8 /usr/bin/printf '%.1f' 1,5 2>/dev/null | grep -qx '1,5'; then
    GERMAN=de_DE.UTF-8
elif command -v localedef >/dev/null; then
    LOCDIR="$OUT/locale"
    mkdir -p "$LOCDIR"
    localedef -i de_DE -f UTF-8 "$LOCDIR/de_DE.UTF-8" >/dev/null 2>&1
    if LOCPATH="$LOCDIR" LC_ALL=de_DE.UTF-8 /usr/bin/printf '%.1f' 1,5 2>/dev/null | grep -qx '1,5'; then
        GERMAN=de_DE.UTF-8
    fi
fi

# Loads the example, writes its panels through Output|Write graphs to SVG into folder $1.
robust_export_run() {
    mkdir -p "$1"
    start_app "robust-$(basename "$1")" "$SRC/examples/rc_lowpass.csv"
    W=$(wait_window '^Zintra$')
    [ -n "$W" ] || return 1
    # The viewer really runs with the locale asked for.
    if [ -n "${LC_ALL:-}" ]; then
        tr '\0' '\n' <"/proc/$APP_PID/environ" | grep -qx "LC_ALL=$LC_ALL" || return 1
    fi
    geom chart0 && geom chart1 || return 1
    sleep 0.5  # both panels painted, so their ticks are known
    save_as "Write graphs to SVG" "$1/run.svg" || return 1
    wait_svg "$1/run-0-V(in)vstime.svg" && wait_svg "$1/run-1-V(out)vstime.svg" || return 1
    stop_app
}

if [ -z "$GERMAN" ]; then
    bad "no German locale could be made (localedef from the locales package)"
else
    check "plain locale: the example written through the save dialog" 'robust_export_run "$OUT/robust-plain"'
    check "LC_ALL=$GERMAN: the example written through the save dialog" \
        'LOCPATH=${LOCDIR:-} LC_ALL=$GERMAN LANG=$GERMAN robust_export_run "$OUT/robust-german"'
    for f in "run-0-V(in)vstime.svg" "run-1-V(out)vstime.svg"; do
        check "LC_ALL=$GERMAN: $f byte for byte the same" 'cmp -s "$OUT/robust-plain/$f" "$OUT/robust-german/$f"'
    done
    check "LC_ALL=$GERMAN: no decimal comma in coordinates or labels" \
        '! grep -qE " (x1|y1|x2|y2|x|y)=\"[^\"]*,|>-?[0-9]+,[0-9]+(E-?[0-9]+)?</text>" "$OUT/robust-german/run-1-V(out)vstime.svg"'
    EXPORT="$(dirname "$APP")/zintra-export"
    if [ -x "$EXPORT" ]; then
        QT_QPA_PLATFORM=offscreen "$EXPORT" --summary "$SRC/examples/rc_lowpass.csv" >"$OUT/robust-summary-plain.txt" 2>&1
        LOCPATH=${LOCDIR:-} QT_QPA_PLATFORM=offscreen LC_ALL=$GERMAN LANG=$GERMAN \
            "$EXPORT" --summary "$SRC/examples/rc_lowpass.csv" >"$OUT/robust-summary-german.txt" 2>&1
        check "LC_ALL=$GERMAN: zintra-export --summary the same" \
            '[ -s "$OUT/robust-summary-plain.txt" ] && cmp -s "$OUT/robust-summary-plain.txt" "$OUT/robust-summary-german.txt"'
    fi
fi
