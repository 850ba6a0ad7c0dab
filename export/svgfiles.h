#pragma once
// Writing the documents of several panels at once, with the same files and the same failures
// as writing them one after the other.
//
// Each panel's document is formatted and streamed in blocks by a task of its own (as many tasks
// at a time as the machine has cores) into a spool file beside its target. The calling thread
// then settles the panels strictly in order: a spool becomes the target by a rename when no file
// of that name exists, otherwise the target is opened and truncated as the one-by-one export
// would, and the spool is copied into it (so an existing file keeps its permissions and links,
// and a link to a device is written through). A panel whose spool could not be written is
// written directly at its turn. So a file that cannot be created is reported for its panel and
// the others are still written; an I/O error ends the export at its panel, every panel before it
// whole, the failing file as far as it got and the panels after it untouched (their spools are
// removed).
//
// Cost: the formatting of all panels spread over the threads; memory one block (about 1 MB) per
// running task beside the snapshots, which point into the charts' columns without copying them.

#include "export/svgdocument.h"

#include <QString>

#include <string>
#include <vector>

namespace svg {

struct TPanelFile {
    QString fileName;
    TChartSnapshot document;
};

enum class TPanelOutcome {
    Written,     // the whole document is in the file
    NotCreated,  // the file could not be created; nothing was written for it
    Failed,      // writing or closing failed; error holds the message
    NotStarted,  // an earlier panel failed, so this one was left alone
};

struct TPanelResult {
    TPanelOutcome outcome{TPanelOutcome::NotStarted};
    std::string error;
};

// One result per file, in the same order; after the first Failed every result is NotStarted.
// threads 0: one per core.
std::vector<TPanelResult> WritePanelFiles(const std::vector<TPanelFile>& files, int threads = 0);

}  // namespace svg
