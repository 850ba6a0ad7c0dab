#pragma once
// A run loaded for comparison: the file read by the window's own loader into a hidden window,
// so an added run is read exactly as File|Load reads it, and its columns as TRunColumns.

#include "compare/runmatch.h"

#include <QString>

#include <memory>

class TForm1;

class TCompareRun {
public:
    TCompareRun();
    ~TCompareRun();
    TCompareRun(const TCompareRun&) = delete;
    TCompareRun& operator=(const TCompareRun&) = delete;

    // Reads fileName; false (and the loader's message in error) when it cannot be read whole.
    bool Load(const QString& fileName, QString& error);
    const TRunColumns& Columns() const { return m_columns; }
    const QString& FileName() const { return m_fileName; }

private:
    std::unique_ptr<TForm1> m_form;  // owns the series the columns point into
    TRunColumns m_columns;
    QString m_fileName;
};

// The columns of a window's current file.
TRunColumns RunColumnsOf(const TForm1& form);
