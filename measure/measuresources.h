#pragma once
// Which vectors the measurements see and their columns: one entry per vector shown on a panel,
// its time column (the file's first column) and its values, whichever way round its panel
// shows them. A panel whose bottom axis is not the first column (a reversed panel) still gives
// its vectors a row, read the right way round, but shows no cursor.

#include "measure/measure.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <vector>

class TChart;
class TFastLineSeries;

struct TMeasureVector {
    int Index{};  // in the window's vector list
    QString Name;
    QColor Colour;
    const double* X{};  // the first column
    const double* Y{};  // the vector's values
    std::size_t Count{};
    bool XAscending{};  // as the value list keeps it, in O(1)
    TChart* Panel{};
    bool PanelOnFirstColumn{};  // the panel's bottom axis shows the first column
};

// The shown vectors of series (the window's vector list, in its order). Which series hold the
// first column on X is told by their X values: every series not reversed holds the same first
// column, a reversed one its own values there. The column most series share is taken for the
// first column (counts and a fixed sample of values compared, so the check costs O(series)).
std::vector<TMeasureVector> ShownVectors(const QVector<TFastLineSeries*>& series);

// The panels among charts whose bottom axis is the first column, in order.
QVector<TChart*> PanelsOnFirstColumn(const QVector<TChart*>& charts, const std::vector<TMeasureVector>& vectors);

// The per-block sums of each vector, built on first use and kept while the vector's columns
// stay the same (told by their addresses, count and a sample of values). Clear it when series
// go: their addresses may come back holding other values.
class TMeasureCache {
public:
    const TMeasureColumn& Column(const TMeasureVector& vector);
    // Builds the sums of every vector not yet held, on several threads at once: one pass over
    // each new vector, so ten vectors of 10 M points cost about one vector's time.
    void Prepare(const std::vector<TMeasureVector>& vectors);
    // Forgets every vector not asked for since the last call.
    void Sweep();
    void Clear() { m_entries.clear(); }

private:
    struct TKey {
        const double* X;
        const double* Y;
        std::size_t Count;
        double Sample[6];
        bool operator<(const TKey& other) const;
    };
    struct TEntry {
        std::unique_ptr<TMeasureColumn> Column;
        bool Used{};
    };
    static TKey KeyOf(const TMeasureVector& vector);
    std::map<TKey, TEntry> m_entries;
};
