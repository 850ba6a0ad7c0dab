#pragma once
// Plain settings shared by the chart's parts. They are read at paint time: after changing
// one through a reference, call TChart::Repaint() (the setters of the classes repaint themselves).

#include <QColor>
#include <QStringList>

struct TChartPen {
    QColor Color{Qt::black};
    int Width{1};
    bool Visible{true};
};

// Text font settings; family and size come from the platform's default font.
struct TChartFont {
    QColor Color{Qt::black};
    bool Bold{false};
};

// The box behind a text. Transparent unless asked otherwise, so setting its colour alone
// never paints a box behind the text.
struct TTextShape {
    QColor Color{Qt::white};
    bool Transparent{true};
};

struct TChartTitle {
    QStringList Text;  // lines, drawn centred above the plot
    bool Visible{true};
    TChartFont Font;
    TTextShape Shape;
};

struct TAxisTitle {
    QString Caption;
    bool Visible{true};
    TChartFont Font;
    TTextShape Shape;
};

enum TLegendStyle { lsAuto, lsSeries, lsValues, lsLastValues };

// Where the legend goes: beside the plot on the right (the plot narrows for it), or over one
// corner of the plot (the plot keeps its width).
enum class TLegendPlace { Right, TopLeft, TopRight, BottomLeft, BottomRight };

// Lists the series whose ShowInLegend is set; no legend box when there is none.
struct TChartLegend {
    TLegendStyle LegendStyle{lsAuto};
    bool Visible{true};
    TLegendPlace Place{TLegendPlace::Right};
    TChartFont Font;
};
