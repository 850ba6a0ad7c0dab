#pragma once
// A loaded file that a running simulation is still writing, read on as it grows: each poll
// reads only the bytes appended since the last one and appends their whole rows to the table's
// columns, their stats and their min/max pyramids. A row the writer has not finished (the last
// line without its line end, a point of a binary raw file short of its bytes) is kept back
// until it is whole, so nothing is ever shown that was not written whole.
//
// Columns grow in place into room reserved ahead (doubling), so an append costs the rows it
// adds; only when the room runs out is a column copied into a larger buffer, and the old buffer
// lives on for whoever still views it. A reader on another thread reads the first `count`
// values of a column, which no append moves or changes.
//
// Text tables (CSV, blank- and tab-separated) and SPICE raw files, binary point by point and
// text. Anything else of a file changing (it shrank, was replaced, its header or the bytes read
// before changed) asks for a load anew.

#include "data/table.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// Whether a file is written whole as far as it can tell: false for a raw plot (rawPlot as the
// loader picks it, -1 the last) whose "No. Points:" says 0 (still running) or more points than
// its binary data holds; true otherwise, and for text tables, which carry no count.
bool WrittenWhole(const QString& fileName, int rawPlot = -1);

class TGrowingTable {
public:
    enum class TPoll { Unchanged, Grew, Reload };
    // table: the loader's read of fileName (a raw file: plot rawPlot as the loader picks it,
    // -1 the last). Remembers the file's identity (inode/size), the header bytes and the end of
    // the last whole row.
    TGrowingTable(const QString& fileName, std::shared_ptr<const TDataTable> table, int rawPlot = -1);
    ~TGrowingTable();
    TGrowingTable(const TGrowingTable&) = delete;
    TGrowingTable& operator=(const TGrowingTable&) = delete;

    // Reads only the bytes appended since the last poll and appends the whole rows; a partial last
    // row is kept back. Grew: Table() is a new table holding the old rows and the new ones, while
    // the previous table and every TColumnView of it stay valid and unchanged (they read the first
    // `count` values; growth must never move or change those under a reader on another thread;
    // their buffers may hold further values after them).
    // Reload: the file shrank, was replaced (new inode), or its header / earlier bytes changed;
    // Why() says which. Never throws.
    TPoll Poll();
    std::shared_ptr<const TDataTable> Table() const;
    qsizetype RowsBefore() const;  // the rows Table() held before the last Grew
    // A raw file whose header's "No. Points:" count is reached; false while it says 0 or fewer
    // than the data (still running) and for text tables, which carry no count.
    bool Complete() const;
    QString Why() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
