#pragma once
// Which vectors of two runs belong together. Vectors match by name; where either file has no
// names (a blank-separated header gives none), by position. Two vectors with the same name in
// one file pair with the same-numbered occurrence in the other. Runs of different quantities
// (their first columns named differently, compared without regard to case) are not compared.

#include "columns/columnview.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <span>
#include <vector>

class TFastLineSeries;
struct TDataTable;

// A vector's columns, held: a run's columns stay readable whatever becomes of the file or the
// window they were taken from.
struct TRunVector {
    QString Name;
    TColumnView X;
    TColumnView Y;
};

struct TRunColumns {
    QString FirstColumn;  // the first column's name, trimmed; empty when the header has none
    bool Named = false;   // some vector has a name
    std::vector<TRunVector> Vectors;
};

// The columns a loaded window holds: one entry per series, X the first column as loaded.
// header: the first column's header field (XNames[0]); for a file without names this is the
// whole blank-separated header line, whose first word is taken.
TRunColumns RunColumnsOf(const QVector<TFastLineSeries*>& series, const QStringList& names, const QString& header);

// The columns of a table read from a file: yNames and header as the read gave them (YNames, XNames[0]).
TRunColumns RunColumnsOf(const TDataTable& table, const QStringList& yNames, const QString& header);

struct TRunPair {
    int First = 0;  // index into the first run's Vectors
    int Other = 0;
    QString Name;   // the first run's name, or "#k" (1-based) when matched by position
};

struct TRunMatch {
    std::vector<TRunPair> Pairs;  // in the first run's order
    QStringList Missing;          // vectors in only one run: the first run's, then the other's
};

TRunMatch MatchRuns(const TRunColumns& first, const TRunColumns& other);

// Empty when the runs may be compared; otherwise why not, in a sentence for the user.
QString FirstColumnMismatch(const TRunColumns& first, const TRunColumns& other);
