#pragma once
// The data lines of a file held in memory (a mapped file), parsed by byte ranges on every core
// straight into their final column slots, with the line rules of the reader that goes line
// after line: the same rows, counts, stats, first bad field and line.
//
// Two passes over the bytes. The first cuts them into pieces and counts the lines that start in
// each (a line belongs to the piece its first byte lies in) and finds the first end-of-file byte;
// the prefix sums of those counts give each piece the column slots its rows go to, so the second
// pass writes every value once, where it stays. Only when lines were skipped are the rows after
// them moved down, one column at a time. The text is either in memory already (a mapped file)
// or read piece by piece into a buffer of each thread.

#include "columns/valuebuffer.h"
#include "data/datalines.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Columns as they fill: [0] the first column, [1 + k] vector k. Rows are appended after those
// already held, and the stats widened over them, so a later read can go on where one ended.
struct TFillColumns {
    std::vector<std::vector<double>> Columns;
    std::vector<TValueStats> Stats;
    std::vector<qsizetype> Counts;  // per vector
    // Of Columns[0] without the point of a line that stopped at a value (Partial).
    TValueStats FirstColumnShortStats;
    bool Partial{false};

    explicit TFillColumns(int vectors);
};

struct TRangeRowsOptions {
    int Threads{1};
    qsizetype PieceBytes{qsizetype{4} << 20};
    const std::atomic<bool>* Cancel{nullptr};
    // Called on the calling thread now and then with the file offset the parse has reached.
    std::function<void(qint64 offset)> Progress;
    // Called with the bytes a piece read once a pass is done with them (the mapping's pages can
    // go; a neighbour still reading one maps it in again).
    std::function<void(const char* first, const char* last)> Done;
    // When set, every byte is read at its offset through it (it returns the bytes read, fewer
    // only when the file ended early) into a buffer of each thread, and `bytes` is not looked
    // at: nothing is mapped, and a file cut short while it is read is no fault (ShortRead).
    std::function<qint64(qint64 offset, char* into, qint64 count)> ReadAt;
};

struct TRangeRowsResult {
    // ShortRead: the file came shorter than it was while it was read; the columns are unusable.
    enum class TEnd { Done, BadValue, Cancelled, ShortRead };
    TEnd End{TEnd::Done};
    qint64 Lines{0};       // the data lines read, the stopping one included
    std::string BadText;   // the field that is no number
    qint64 DataEnd{0};     // the offset where the data ends (the file's end or its end-of-file byte)
};

// Asks for the column's room on huge pages where the system gives them on request: a column of
// a gigabyte then costs a few hundred page faults instead of a quarter of a million. Only
// advice: the values are the same either way.
void AskHugePages(const std::vector<double>& column);
// Gives the pages that hold any of [first, last) of a mapped file back (where the system
// allows): they stay in the page cache, but no longer count against the process. A page read
// again later is simply mapped in again.
void DropPages(const char* first, const char* last);
// Makes the pages wholly inside [first, last) of this process's memory present and writable now
// (where the system allows; only advice), so that their faults are taken on the calling thread.
void PopulatePages(char* first, char* last);
// Reserves room for `rows` values in every column, in column order, for columns of less than
// a megabyte: where the heap grows by a break (glibc's main arena), it grows once for all of
// them and the new pages are faulted in on up to `threads` threads first.
void ReserveShortColumns(std::vector<std::vector<double>>& columns, std::size_t rows, int threads);

// Parses the lines of bytes[from, to) (offsets into bytes; the data begins at a line start) into
// columns, which must hold columns of equal length (no partial line). Progress and Done are called
// as the pieces are parsed; a cancel leaves the columns unusable.
TRangeRowsResult AppendRangeRows(const char* bytes, qint64 from, qint64 to, TFileDelimiters delimiters,
                                 TFillColumns& columns, const TRangeRowsOptions& options);
