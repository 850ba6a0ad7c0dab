#pragma once
// The batch command zintra-export: the window's own load, layout, drawing and SVG writer,
// offscreen, for scripts.
//
//   zintra-export [-b] [-c] [--size WIDTHxHEIGHT] [--summary] [--log-x] [--log-y] [--engineering]
//                 [--png FILE.png [--scale S]] [--pdf FILE.pdf] INPUT [OUTPUT.svg]
//
// Exit codes: 0 done; 1 the load failed (the summary then says why) or an output file could not
// be written; 2 wrong arguments (usage on the error stream).

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

class TForm1;

struct TBatchOptions {
    bool black = false;
    bool combine = false;
    bool summary = false;
    bool logX = false;         // every panel's X axis logarithmic
    bool logY = false;         // every panel's Y axis logarithmic
    bool engineering = false;  // tick labels with SI prefixes
    int threads = 0;           // data lines parsed on this many threads, 0: one per core
    QSize size{672, 512};
    QString input;
    QString output;  // empty: no SVG
    QString png;     // the whole window as PNG at pngScale x the size; empty: none
    int pngScale = 2;
    bool pngScaleGiven = false;  // --scale is only for --png
    QString pdf;     // the whole window as PDF; empty: none
};

QString BatchUsage();
// False (and a reason) for arguments that do not fit the usage.
bool ParseBatchArguments(const QStringList& arguments, TBatchOptions& options, QString& reason);

// The summary of what the window holds, as one JSON object on one line. error: the load's error
// message, or empty for none (written as null). Every double reads back to the same value.
QByteArray BatchSummary(const TForm1& form, const QString& error);

// Runs the command on arguments (without the program name). What goes to standard output and to
// the error stream is appended to out and err. Needs a QApplication.
int RunBatch(const QStringList& arguments, QByteArray& out, QByteArray& err);
