#pragma once
// Reading a simulation output file into one table, with no window involved: line 2 gives the
// vector count n, the header line the names, every later line of n + 1 numbers a row. Whatever
// stops the read (a read error, a header name or a value that is no number) is kept with what
// was read before it, so the window can show exactly the state a load reaches before its error.
//
// Cost: one pass over the file, one conversion per field; the columns grow by the rows measured
// so far against the bytes left, and end with no more room than they use.

#include "data/table.h"

#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <memory>

class TTextFile;

struct TTableRead {
    // The step the read reached: Done when it ran to the end, otherwise the step Error stopped.
    enum class TStage { VectorCount, Names, Data, Done };
    TStage Stage{TStage::VectorCount};
    std::exception_ptr Error;  // null when Stage is Done
    int VectorCount{0};        // n, known from the Names step on
    // Size n from the Names step on, filled as far as the header was read: a name that fails
    // leaves itself and every later one empty (vector 0's own name is read before the first
    // column's).
    QStringList YNames;
    QStringList XNames;
    int NamedVectors{0};  // the vectors whose names were all read
    // From the Data step on, when n > 0: the rows read, the partial line included.
    std::shared_ptr<const TDataTable> Table;
};

// How the data lines are parsed: the lines are gathered in chunks of about ChunkBytes at most
// (less with many threads, so that the text held at once stays bounded), cut at line ends, and up
// to Threads chunks are parsed at once (0: one per core). The result and the error are those of
// one line after the other, whatever the two numbers.
// Cancel, when set, is looked at between chunks (a few milliseconds apart): once it is true the
// read stops with ECancelled and keeps nothing. Progress, when set, is called on the reading
// thread after each group of chunks with the bytes read so far and the file's size.
struct TReadOptions {
    int Threads{0};
    qsizetype ChunkBytes{qsizetype{4} << 20};
    const std::atomic<bool>* Cancel{nullptr};
    std::function<void(qint64 done, qint64 total)> Progress;
    // Names from a header without commas and quotes, split like its data lines.
    bool SplitHeaderNames{false};
    // Lines after the header from which line 2 gives no vector (a semicolon table, say) are an
    // error that says why. The window shows such a file as no panels; the batch command asks for
    // the error, so that a read of nothing is never reported as a success.
    bool NoVectorIsError{false};
    // Whether the data lines are parsed by byte ranges of the file, each straight into its rows'
    // final slots (the fast read); otherwise, as where the file can be neither read at an offset
    // nor mapped, they go through the block reader. The result is the same.
    bool ByRanges{true};
};

// A read stopped by its caller.
class ECancelled : public std::runtime_error {
public:
    ECancelled() : std::runtime_error("cancelled") {}
};

// The table is named tableName, or the file's name when that is empty.
TTableRead ReadDataTable(TTextFile& file, const QString& tableName = {}, const TReadOptions& options = {});
