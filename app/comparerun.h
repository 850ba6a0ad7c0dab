#pragma once
// A run loaded for comparison: the file read by the loader's own reader with File|Load's read
// options (data/readtable.h, or the raw reader for a raw file's last plot or a chosen one), held as its table,
// and its columns as TRunColumns. No window is built, so a run costs its read alone and may be
// loaded on any thread.

#include "compare/runmatch.h"
#include "data/errors.h"
#include "data/readtable.h"

#include <QString>

#include <memory>

class TForm1;
struct TDataTable;

class TCompareRun {
public:
    TCompareRun();
    ~TCompareRun();
    TCompareRun(const TCompareRun&) = delete;
    TCompareRun& operator=(const TCompareRun&) = delete;

    // Reads fileName; false (and the loader's message in error) when it cannot be read whole.
    bool Load(const QString& fileName, QString& error);
    // The same with the window's read options (threads, names from blank-separated headers).
    // plot: a raw file's plot, 0 the first, -1 the last; one the file lacks is an error naming
    // the count. A text file has no plots and ignores it.
    bool Load(const QString& fileName, const TReadOptions& options, QString& error, int plot = -1);
    const TRunColumns& Columns() const { return m_columns; }
    const QString& FileName() const { return m_fileName; }
    // Where the last failed load's error stands: the file, and its line when known (else 0).
    const TErrorPlace& ErrorPlace() const { return m_errorPlace; }
    // The table the columns view; null before a load succeeded or for a file without vectors.
    const std::shared_ptr<const TDataTable>& Table() const { return m_table; }

private:
    std::shared_ptr<const TDataTable> m_table;  // the columns hold their values too
    TRunColumns m_columns;
    QString m_fileName;
    TErrorPlace m_errorPlace;
};

// Why plot (0 the first) of a raw file of count plots cannot be shown.
QString MissingPlotMessage(const QString& fileName, int plot, int count);

// The columns of a window's current file.
TRunColumns RunColumnsOf(const TForm1& form);
