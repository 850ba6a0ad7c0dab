#pragma once
// The pieces of reload, live reload and drops that need no window: the check a live reload
// makes before it discards anything, and the choice of a dropped file.

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

struct TTableRead;

// Reads fileName once with the loader's own reader (data/readtable.h) and gives that read when
// it ran to the end without an error and with at least one vector, or nothing for a file that
// cannot be read, a header field the loader would refuse, a data field that is not a number, or
// a file without vectors (an emptied or header-only file is what a writer leaves for a moment
// while it rewrites). The table is named tableName. The window shows the read as it is, so the
// file is parsed once per reload. Never throws; cost one pass over the file.
std::optional<TTableRead> ReadLoadable(const QString& fileName, const QString& tableName);

// The first local file among the dropped URLs whose extension is .csv or .dat in any case; empty
// when there is none (other files, folders, web addresses, text).
QString FirstDroppableFile(const QMimeData& data);
