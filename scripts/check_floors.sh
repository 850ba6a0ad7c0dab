#!/usr/bin/env bash
# Fails when a folder includes a header of a folder on a higher floor, or when the ground floor
# includes Qt. The floors, lowest first:
#   0 column storage and the task runtime: the standard library only
#   1 engines: the chart layer, readers, expressions, measurements, run comparison
#   2 features: the widgets and commands that meet the window through the panel model
#   3 the window itself
# A test file named after an engine's folder (chart_*.cpp, data_*.cpp ...) keeps to that folder's
# floor, so an engine's tests never need a window; a feature's tests may drive the whole window.
# Same-floor includes are allowed.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
    [columns]=0 [tasks]=0
    [chart]=1 [data]=1 [compute]=1 [measure]=1 [meas]=1 [compare]=1 [spectrum]=1 [runs]=1 [follow]=1
    [cursors]=2 [comparison]=2 [export]=2 [formats]=2 [loading]=2 [panels]=2 [readout]=2 [view]=2 [spectra]=2
    [signals]=2 [views]=2 [runsview]=2 [following]=2
    [app]=3
)

faults=0
report() {
    echo "$1"
    faults=$((faults + 1))
}

# check FILE FLOOR: every quoted include of a project folder must be on FLOOR or below.
check() {
    local file=$1 own=$2 line target
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%/*}
        if [[ -z ${floor[$target]+set} ]]; then
            continue
        fi
        if ((floor[$target] > own)); then
            report "$file (floor $own) includes $target/ (floor ${floor[$target]}): ${line}"
        fi
    done < <(grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$file" || true)
    if ((own == 0)) && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
        report "$file (floor 0) includes Qt"
    fi
}

for folder in "${!floor[@]}"; do
    [[ -d $folder ]] || continue
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [[ -e $file ]] && check "$file" "${floor[$folder]}"
    done
done

for file in tests/*_test.cpp tests/*.h; do
    [[ -e $file ]] || continue
    prefix=$(basename "$file")
    prefix=${prefix%%_*}
    if [[ -n ${floor[$prefix]+set} ]] && ((floor[$prefix] <= 1)); then
        check "$file" "${floor[$prefix]}"
    fi
done

# Every folder of sources must have a floor, so a new folder cannot slip past this check.
for dir in */; do
    dir=${dir%/}
    case $dir in tests | bench | fuzz | scripts | examples | build | build-* | out) continue ;; esac
    if compgen -G "$dir/*.cpp" >/dev/null || compgen -G "$dir/*.h" >/dev/null; then
        [[ -n ${floor[$dir]+set} ]] || report "$dir/ has sources but no floor in scripts/check_floors.sh"
    fi
done

if ((faults > 0)); then
    echo "check_floors: $faults include(s) against the floors"
    exit 1
fi
echo "check_floors: every include keeps to its floor"
