#!/bin/sh
# Times data.table's fread on the given table files, the reference the floor on every core and
# the whole `zintra-export --summary` process are held against (bench_process).
#   bench/fread.sh FILE...
# FREAD_THREADS sets fread's threads (default: every core), FREAD_REPEATS the timed reads per
# file (default 5, after one untimed read that also brings the file into the page cache). Prints
# the median and the minimum in seconds. Skips (exit 0) when Rscript or data.table is missing.
# OMP_WAIT_POLICY is PASSIVE unless set: on a machine busy with other work, OpenMP's spinning
# threads make fread on every core several times slower than its passive waits do.
if [ $# -eq 0 ]; then
    echo "usage: $0 FILE..." >&2
    exit 2
fi
if ! command -v Rscript >/dev/null 2>&1; then
    echo "fread: skipped, Rscript is not installed"
    exit 0
fi
if ! Rscript -e 'quit(status = !requireNamespace("data.table", quietly = TRUE))' >/dev/null 2>&1; then
    echo "fread: skipped, the R package data.table is not installed"
    exit 0
fi
threads=${FREAD_THREADS:-$(nproc)}
repeats=${FREAD_REPEATS:-5}
export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-PASSIVE}"
exec Rscript -e '
suppressMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
threads <- as.integer(args[1])
repeats <- as.integer(args[2])
for (file in args[-(1:2)]) {
    table <- fread(file, nThread = threads, showProgress = FALSE)
    shape <- dim(table)
    rm(table); invisible(gc())
    seconds <- numeric(repeats)
    for (i in seq_len(repeats)) {
        seconds[i] <- system.time(fread(file, nThread = threads, showProgress = FALSE), gcFirst = TRUE)[["elapsed"]]
        invisible(gc())
    }
    cat(sprintf("fread %s: %d rows x %d columns, %d threads, median %.3f s, min %.3f s\n", basename(file),
                shape[1], shape[2], threads, median(seconds), min(seconds)))
}
' "$threads" "$repeats" "$@"
