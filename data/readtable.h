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

#include <exception>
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

TTableRead ReadDataTable(TTextFile& file);
