#pragma once
// The pieces of reload, live reload and drops that need no window: the check a live reload
// makes before it discards anything, and the choice of a dropped file.

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

// The names a file would give YNames and XNames.
struct TLoadableNames {
    QStringList YNames;
    QStringList XNames;
};

// Reads fileName once, with the loader's own line routines, and answers whether LoadCSVFile
// would load it to the end without an error and with at least one vector: the names it would
// store, or nothing for a file that cannot be read, a header field the loader would refuse, a
// data field that is not a number, or a file without vectors (an emptied or header-only file is
// what a writer leaves for a moment while it rewrites). Never throws; cost one pass over the file.
// splitHeaderNames: the File option that reads names from blank- and tab-separated headers.
std::optional<TLoadableNames> CheckLoadable(const QString& fileName, bool splitHeaderNames = false);

// The first local file among the dropped URLs whose extension is .csv, .dat or .raw in any case; empty
// when there is none (other files, folders, web addresses, text).
QString FirstDroppableFile(const QMimeData& data);
