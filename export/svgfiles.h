#pragma once
// Writing the documents of several panels at once, with the same files and the same failures
// as writing them one after the other.
//
// Each panel's document is formatted and streamed in blocks by a task of its own (as many tasks
// at a time as the machine has cores) into a spool file beside its target. The calling thread
// then settles the panels strictly in order: a complete spool becomes the target by one rename,
// so a file is whole or absent (or, replaced, as it was), never cut short. A link is followed to
// its file, which keeps its permissions. A character device (a link to /dev/null) cannot be
// renamed over and is written directly; any other target that is no regular file (a named pipe,
// which would hold the export until a reader came, or a folder) is refused as a file that cannot
// be created. A panel whose spool could not be written is written at its turn on the calling
// thread. So a file that cannot be created is reported for its panel and the others are still
// written; an I/O error ends the export at its panel, every panel before it whole, nothing left
// of the failing file's new document and the panels after it untouched (their spools are
// removed).
//
// Cost: the formatting of all panels spread over the threads; memory one block (about 1 MB) per
// running task beside the snapshots, which point into the charts' columns without copying them.

#include "export/svgdocument.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace svg {

struct TPanelFile {
    QString fileName;
    TChartSnapshot document;
};

enum class TPanelOutcome {
    Written,     // the whole document is in the file
    NotCreated,  // the file could not be created; nothing was written for it (error: why)
    Failed,      // writing or closing failed; error holds the message
    NotStarted,  // an earlier panel failed, so this one was left alone
};

struct TPanelResult {
    TPanelOutcome outcome{TPanelOutcome::NotStarted};
    std::string error;
};

// One document to fileName as every panel file is written: complete or not at all, as above.
// write writes the document; a NotCreated or Failed result says why in error.
TPanelResult WritePanelFile(const QString& fileName, const std::function<void(TLineOut&)>& write);

// One result per file, in the same order; after the first Failed every result is NotStarted.
// threads 0: one per core.
std::vector<TPanelResult> WritePanelFiles(const std::vector<TPanelFile>& files, int threads = 0);

}  // namespace svg
