#pragma once
// SPICE raw files (ngspice `write`, Xyce -r, LTspice): a header of "Key: value" lines
// (Title, Date, Plotname, Flags, No. Variables, No. Points, Variables and its table), then
// "Values:" and the points as text, or "Binary:" and the points as little-endian numbers. One
// file may hold several plots back to back. The header is 8-bit text or UTF-16LE (LTspice).
//
// Binary values are 8-byte doubles, complex ones two doubles (real, imaginary). LTspice's layout
// (a UTF-16LE header, or an LTspice "Command:" line) stores the scale as a double and the other
// variables of real data as 4-byte floats unless the "double" flag is set; its "fastaccess" flag
// stores the data variable by variable instead of point by point.
//
// A plot becomes one table: the first variable is the first column (for complex data its real
// part), every other variable a vector under its own name; a complex variable NAME gives two
// vectors, db(NAME) = 20 log10 |v| and ph(NAME) = atan2(Im, Re) in degrees, in that order.
//
// Cost: binary data goes straight from the file into the columns on all cores (each thread reads
// its own range of points), one pass over the bytes and one store per value; text data is one
// pass with one number conversion per value. Memory: the columns plus one read buffer per thread.

#include "data/readtable.h"
#include "data/table.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A plot as its header describes it.
struct TRawPlotSummary {
    QString Title;
    QString Plotname;
    qint64 Points = 0;  // as "No. Points:" says
    int Variables = 0;
    bool Complex = false;
    bool Binary = false;
    bool LogScale = false;  // the "log" flag: the scale is best shown logarithmic (AC sweeps by decade)
    bool Stepped = false;   // the "stepped" flag: every step of a sweep in this one plot, one after the other
    QStringList Names;      // the variables' names as listed
};

// Whether two plots are runs of one analysis: the same variables, real or complex alike, and
// the same plot name once a step part ("Step 2 of 6 params: ...") is taken out of it.
bool SamePlotKind(const TRawPlotSummary& a, const TRawPlotSummary& b);

struct TSpiceRawResult {
    TDataTable Table;
    // Empty when the plot was read whole. Otherwise the cause, naming the file and the line or
    // byte offset; what was read before it is in Table.
    QString Error;
    qint64 ErrorLine = 0;  // the line Error names, 0 for none (a byte offset, or no error)
    std::vector<TRawPlotSummary> Plots;  // every plot whose header was read, in file order
    int Plot = -1;                       // the plot in Table, -1 for none
    bool Cancelled = false;              // options.Cancel stopped the read: nothing is kept
};

// True when the bytes a file begins with are a raw file's start: "Title:" as 8-bit text or as
// UTF-16LE, after an optional byte-order mark. Looks at the first 64 bytes at most.
bool LooksLikeSpiceRaw(QByteArrayView head);
// The same for a file; false for one that cannot be read.
bool IsSpiceRawFile(const QString& fileName);

// The plots of a file as their headers describe them, in file order (their data is skipped).
std::vector<TRawPlotSummary> ListSpiceRawPlots(const QString& fileName);

// Reads plot number plot (0 is the first) of fileName, or its last plot for -1 or a number past
// the last. Never throws for bad content: the cause is in Error.
TSpiceRawResult ReadSpiceRaw(const QString& fileName, int plot = -1);
// The same with the table reader's cancel and progress: options.Cancel is looked at every block
// read (a few milliseconds apart), and once it is true the read stops with Cancelled set and
// nothing kept; options.Progress is called with the bytes of the file read so far and its size.
TSpiceRawResult ReadSpiceRaw(const QString& fileName, int plot, const TReadOptions& options);

// Every plot of the kind of plot number plot (-1: the last), read whole, in file order: the runs
// of a file a simulator appended one plot per run to. Where a plot's data stops short, its table
// holds what was read, Error says why, and no later plot is read.
struct TSpiceRawRuns {
    std::vector<TDataTable> Tables;
    std::vector<int> PlotIndices;        // each table's plot in Plots
    std::vector<TRawPlotSummary> Plots;  // every plot whose header was read, in file order
    QString Error;
    qint64 ErrorLine = 0;
    bool Cancelled = false;
};
TSpiceRawRuns ReadSpiceRawRuns(const QString& fileName, int plot = -1, const TReadOptions& options = {});

// Where a plot lies in its file and how its binary points decode, for a reader that takes the
// points a running simulator appends. Decodable is false for LTspice's variable-by-variable data
// and UTF-16 headers, which no simulator writes as it runs.
struct TRawPlotPlace {
    TRawPlotSummary Summary;
    int Plot = -1;            // its number in the file
    qint64 HeaderOffset = 0;  // the plot's first byte
    qint64 DataOffset = 0;    // its first data byte
    qint64 PointBytes = 0;    // the bytes of one binary point
    int Columns = 0;          // of its table
    bool Decodable = false;
    std::vector<int> Widths;   // each variable's bytes in a point
    std::vector<int> Offsets;  // and its offset there
    bool AbsScale = false;     // the scale is stored signed (LTspice's layout): its size is the value
};
// Plot number plot of fileName (-1: the last) as ReadSpiceRaw picks it; none when no header
// can be read whole. Never throws.
std::optional<TRawPlotPlace> LocateSpiceRawPlot(const QString& fileName, int plot);
// Decodes `points` whole points at bytes into columns[c][at + i] (columns sized for them), as
// the reader decodes them.
void DecodeSpiceRawPoints(const TRawPlotPlace& place, const char* bytes, qint64 points, std::vector<std::vector<double>>& columns,
                          qint64 at);

// Parses the text points of the plot at bytes[0, size) (text from a point's index on, for point
// number firstPoint), appending to columns as the reader does, and takes whole points only.
// Returns the bytes of the points taken (just past the last value of the last whole one), or -1
// where the text is no points of the plot (the reader then says why). nextPlot is set when a
// plot's header line starts in the text.
qint64 ParseSpiceRawTextPoints(const TRawPlotPlace& place, const char* bytes, qint64 size, qint64 firstPoint,
                               std::vector<std::vector<double>>& columns, bool& nextPlot);

// A raw file's plot as the window shows a read of a text table: the same names, table and
// error, so its panels, series and colours are those of a text file. The table is named
// tableName, or keeps the file's name when that is empty.
struct TTableRead;
TTableRead SpiceRawAsRead(TSpiceRawResult raw, const QString& tableName = {});
