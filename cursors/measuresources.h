#pragma once
// Which vectors the measurements see and their columns: one entry per vector shown on a panel,
// its time column (the file's first column) and its values, whichever way round its panel
// shows them. A panel whose bottom axis is not the first column (a reversed panel) still gives
// its vectors a row, read the right way round, but shows no cursor.

#include "columns/valuebuffer.h"
#include "measure/measurecache.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <vector>

class TChart;
class TFastLineSeries;

struct TMeasureVector : TMeasureSource {
    int Index{};  // in the window's vector list
    QString Name;
    QColor Colour;
    TChart* Panel{};
    bool RightAxis{};  // the series is on its panel's right Y axis
    int ExtraAxis{-1};  // or on that extra Y axis of its panel
    bool PanelOnFirstColumn{};  // the panel's bottom axis shows the first column
};

// The shown vectors of series (the window's vector list, in its order). firstColumn is the
// buffer of the file's first column: a series whose X list views it is on the first column, one
// whose Y list views it is reversed (and read the other way round); a series that views neither
// (it owns its points, or there is no file) is read as it stands and is on no first column,
// whatever its values. O(series).
std::vector<TMeasureVector> ShownVectors(const QVector<TFastLineSeries*>& series, const TValueBuffer& firstColumn);

// The panels among charts whose bottom axis is the first column, in order.
QVector<TChart*> PanelsOnFirstColumn(const QVector<TChart*>& charts, const std::vector<TMeasureVector>& vectors);
