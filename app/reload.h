#pragma once
// The pieces of reload, live reload and drops that need no window: the check a live reload
// makes before it discards anything, and the choice of a dropped file.

#include "data/readtable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMimeData;

// Reads fileName once with the loader's own reader (data/readtable.h) and gives that read when
// it ran to the end without an error and with at least one vector, or nothing for a file that
// cannot be read, a header field the loader would refuse, a data field that is not a number, or
// a file without vectors (an emptied or header-only file is what a writer leaves for a moment
// while it rewrites). A raw file is read as the loader reads it: plot rawPlot (0 the first, -1
// or one past the last: the last). The table is named tableName; options as the loader's
// (threads, names from blank-separated headers). The window shows the read as it is, so the
// file is parsed once per reload. Never throws; cost one pass over the file. With runs, a raw
// file of several runs gives its first run as the read and its runs there, as the loader does
// (runs/rawruns.h); null otherwise.
std::optional<TTableRead> ReadLoadable(const QString& fileName, const QString& tableName,
                                       const TReadOptions& options = {}, int rawPlot = -1,
                                       std::shared_ptr<const struct TRunSet>* runs = nullptr);

// The first local file among the dropped URLs whose extension is .csv, .dat or .raw in any case; empty
// when there is none (other files, folders, web addresses, text).
QString FirstDroppableFile(const QMimeData& data);
// Every such file among them, in order (a drop of several with Shift+Ctrl opens them as runs).
QStringList DroppableFiles(const QMimeData& data);
