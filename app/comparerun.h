#pragma once
// A run loaded for comparison: the file read by the loader's own reader with File|Load's read
// options (data/readtable.h, or the raw reader for a raw file's last plot), held as its table,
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
    bool Load(const QString& fileName, const TReadOptions& options, QString& error);
    const TRunColumns& Columns() const { return m_columns; }
    const QString& FileName() const { return m_fileName; }
    // Where the last failed load's error stands: the file, and its line when known (else 0).
    const TErrorPlace& ErrorPlace() const { return m_errorPlace; }
    // The table the columns view; null before a load succeeded or for a file without vectors.
    const std::shared_ptr<const TDataTable>& Table() const { return m_table; }

private:
    std::shared_ptr<const TDataTable> m_table;  // owns the values the columns point into
    TRunColumns m_columns;
    QString m_fileName;
    TErrorPlace m_errorPlace;
};

// The columns of a window's current file.
TRunColumns RunColumnsOf(const TForm1& form);
