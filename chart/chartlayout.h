#pragma once
// Where the parts of a panel go in one paint, from the panel's rectangle, its margins and the
// heights and widths of its texts: the title on top, the bottom labels and title under the
// plot, the left labels and title beside it, the legend on the right. Worked out in the order
// the texts become known: the rows first (LayOut), then the legend's width (SetLegend), then
// the plot's left from the left labels (PlotLeftFor). No painting, no chart: only numbers.

#include <QRect>
#include <QRectF>

#include <cstddef>
#include <vector>

namespace ChartLayout {
constexpr double TickLength = 4.0;
constexpr double Gap = 3.0;
constexpr double LegendSample = 22.0;
constexpr double LegendPad = 5.0;
}  // namespace ChartLayout

// What the layout is made from.
struct TChartLayoutInput {
    QRect Rect;  // the panel's picture
    int MarginLeft{}, MarginTop{}, MarginRight{}, MarginBottom{};  // percent of its size
    bool Axes{true};
    double Line{};  // the panel font's line height
    int TitleLines{};  // shown title lines
    double TitleLineHeight{};
    double LabelHeight{};  // of the bottom axis' labels
    bool BottomTitle{};
    double BottomTitleHeight{};  // 0 without a bottom title
    bool LeftTitle{};
    double LeftTitleWidth{};  // the left title's line height, 0 without one
    double LegendRow{};  // the legend font's line height
};

struct TChartLayout {
    QRectF Outer;     // the rectangle within the margins
    double TitleHeight{};
    QRectF TitleBox;  // the title lines
    double PlotTop{};
    double PlotBottom{};
    // After SetLegend.
    double LegendWidth{};
    double PlotRightLimit{};  // the plot's right without its gap
    QRectF LegendBox;

    // The rows: title, plot, bottom labels and title.
    static TChartLayout LayOut(const TChartLayoutInput& input);
    // How many legend rows fit beside the plot.
    int LegendRowsThatFit(double legendRow) const;
    // A legend of entries rows whose widest title is widestTitle wide (none: no legend), beside
    // the plot; inside, the plot keeps the whole width and PlaceLegend puts the box later.
    void SetLegend(std::size_t entries, double widestTitle, double legendRow, bool inside = false);
    // The legend box moved into a corner of plot (TLegendPlace other than Right), a gap inside.
    void PlaceLegend(const QRectF& plot, int corner);
    // The plot's left with left labels leftLabelWidth wide.
    double PlotLeftFor(const TChartLayoutInput& input, double leftLabelWidth) const;
    // The plot's right for a plot starting at plotLeft.
    double PlotRightFor(const TChartLayoutInput& input, double plotLeft) const;
};

// The boxes of the bottom axis' labels, centred under their ticks (pixels, text widths). The
// last labels never reach past right: one that would is moved inward, and dropped (a null box)
// when it then comes closer than clearance to the label before it.
std::vector<QRectF> BottomLabelBoxes(const std::vector<int>& pixels, const std::vector<double>& widths, double top,
                                     double height, double right, double clearance);
