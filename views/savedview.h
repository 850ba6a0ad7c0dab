#pragma once
// A saved view: the recipe of a window's look (options, panels with the vectors on each by name,
// zoom, cursors, computed vectors, measurement statements) that is applied again to the same or
// a newer run. Written as JSON with a "version"; a reader of an older version applies what it
// knows of a newer file and lists the keys it passed over.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct TSavedRange {
    double xMinimum{0.0};
    double xMaximum{1.0};
    double yMinimum{0.0};
    double yMaximum{1.0};
    bool operator==(const TSavedRange&) const = default;
};

// A trace's look as Trace style… set it (only traces whose style was chosen are kept).
struct TSavedStyle {
    QString vector;
    QString colour;    // "#rrggbb"
    int width{1};
    int dash{1};       // a Qt::PenStyle, written by its name
    bool markers{false};
    bool operator==(const TSavedStyle&) const = default;
};

struct TSavedPanel {
    QStringList vectors;                // the Y names on the panel, in its order
    bool reversed{false};               // X and Y exchanged
    bool logY{false};
    std::optional<TSavedRange> zoom;    // none: the automatic ranges
    bool legendVisible{true};
    int legendPlace{0};                 // a TLegendPlace (chart/chartstyle.h), written by its name
    QVector<TSavedStyle> styles;
    bool operator==(const TSavedPanel&) const = default;
};

// The settings of the runs of a file of several (and of the compared files' runs): the runs
// hidden and highlighted in Tools|Runs by their labels, View|Envelope over runs and
// View|Percentile bands with their percentiles, and the parameter Tools|Runs colours them by.
struct TSavedRuns {
    QStringList hidden;
    QStringList highlighted;
    bool envelope{false};
    bool bands{false};
    QVector<double> percentiles;        // empty: as the window has them
    QString colourBy;                   // empty: by run
    bool operator==(const TSavedRuns&) const = default;
};

// A spectrum panel (Tools|Spectrum…'s Open as panel): what it is made of, as the dialog sets it.
struct TSavedSpectrum {
    QString vector;
    double from{0.0};
    double to{0.0};
    bool cursors{false};                // the record was A … B, else the panel's view
    QString window{QStringLiteral("hann")};  // "rect", "hann", "blackman-harris", "flattop", "kaiser"
    double beta{0.0};                   // Kaiser only
    int points{0};                      // 0: chosen from the samples in the record
    double fundamental{0.0};            // 0: the largest component
    int harmonics{6};
    bool fold{true};
    bool linear{false};
    int periods{0};                     // as chosen, whole odd or whole prime periods, by name
    bool operator==(const TSavedSpectrum&) const = default;
};

struct TSavedView {
    static constexpr int kVersion = 1;

    bool logX{false};
    bool engineering{false};
    bool linkX{false};
    bool black{false};
    bool combined{false};                // Graph|Combine: every vector on one panel
    QVector<TSavedPanel> panels;         // in grid order; a vector on none was closed
    std::optional<double> cursorA;
    std::optional<double> cursorB;
    QList<QPair<QString, QString>> computed;  // name, expression, in the order added
    QString meas;                        // measurement statements, as text
    std::optional<TSavedRuns> runs;      // none: the view says nothing of runs
    QVector<TSavedSpectrum> spectra;     // the spectrum panels, in the order opened
    bool operator==(const TSavedView&) const = default;
};

// The JSON of a view. missing, when not empty, is written as "missing": the names the view
// named and the file it was applied to lacks.
QByteArray WriteSavedView(const TSavedView& view, const QStringList& missing = {});

struct TSavedViewReading {
    std::optional<TSavedView> view;  // none: error says why
    QString error;
    QStringList unknown;             // keys of a newer version that were passed over ("panels[1].colour")
};
TSavedViewReading ReadSavedView(const QByteArray& json);
