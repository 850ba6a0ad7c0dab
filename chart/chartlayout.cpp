/*
 * Computes the rectangles of a panel's parts from sizes measured beforehand. LayOut fixes the rows
 * and starts without a legend; SetLegend then narrows the plot's right limit, and the left and
 * right edges follow from that state. PlaceLegend only moves the box SetLegend has sized, so it
 * comes after it. Plots are kept at least one pixel wide and high, so a tiny panel never gives a
 * reversed plot.
 */
#include "chart/chartlayout.h"

#include <algorithm>

using namespace ChartLayout;

TChartLayout TChartLayout::LayOut(const TChartLayoutInput& in)
{
    TChartLayout l;
    const double w = in.Rect.width();
    const double h = in.Rect.height();
    // Margins are percentages of the panel: 400 pixels wide with margins of 5 left and 10 right
    // gives an offset of 20 and a width of 340.
    l.Outer = QRectF(in.Rect.left() + w * in.MarginLeft / 100.0, in.Rect.top() + h * in.MarginTop / 100.0,
                     w * (100 - in.MarginLeft - in.MarginRight) / 100.0, h * (100 - in.MarginTop - in.MarginBottom) / 100.0);
    const bool titled = in.TitleLines > 0;
    // The row includes the gap below the title, the box does not: two lines of 15 take 33, with a
    // box of 30.
    l.TitleHeight = titled ? in.TitleLines * in.TitleLineHeight + Gap : 0.0;
    l.TitleBox = QRectF(l.Outer.left(), l.Outer.top(), l.Outer.width(), l.TitleHeight - (titled ? Gap : 0));
    l.PlotTop = l.Outer.top() + l.TitleHeight + (in.Axes ? in.Line / 2.0 : 0.0);
    l.PlotBottom = l.Outer.bottom() - (in.Axes ? TickLength + in.LabelHeight + in.BottomTitleHeight + Gap : 0.0);
    l.PlotBottom = std::max(l.PlotBottom, l.PlotTop + 1.0);
    l.SetLegend(0, 0.0, in.LegendRow);
    return l;
}

int TChartLayout::LegendRowsThatFit(double legendRow) const
{
    // Rounds down to whole rows: a plot 200 high with rows of 15 holds 190 / 15, so 12. legendRow
    // must be above zero.
    return static_cast<int>(std::max(0.0, (PlotBottom - PlotTop - 2 * LegendPad) / legendRow));
}

void TChartLayout::SetLegend(std::size_t entries, double widestTitle, double legendRow, bool inside)
{
    // A title 60 wide gives 5 + 22 + 3 + 60 + 5 = 95. Beside the plot that moves the limit 101
    // left, and the box, 6 further right, ends exactly at Outer's right.
    LegendWidth = entries > 0 ? LegendPad + LegendSample + Gap + widestTitle + LegendPad : 0.0;
    PlotRightLimit = Outer.right() - (LegendWidth > 0 && !inside ? LegendWidth + 2 * Gap : 0.0);
    const double legendHeight = entries * legendRow + 2 * LegendPad;
    LegendBox = QRectF(PlotRightLimit + 2 * Gap, PlotTop, LegendWidth, legendHeight);
}

void TChartLayout::PlaceLegend(const QRectF& plot, int corner)
{
    // corner: 1 top left, 2 top right, 3 bottom left, 4 bottom right (TLegendPlace's order).
    const bool leftSide = corner == 1 || corner == 3;
    const bool topSide = corner == 1 || corner == 2;
    const double x = leftSide ? plot.left() + 2 * Gap : plot.right() - 2 * Gap - LegendBox.width();
    const double y = topSide ? plot.top() + 2 * Gap : plot.bottom() - 2 * Gap - LegendBox.height();
    LegendBox.moveTopLeft(QPointF(x, y));
}

double TChartLayout::PlotLeftFor(const TChartLayoutInput& in, double leftLabelWidth) const
{
    return Outer.left() +
           (in.Axes ? in.LeftTitleWidth + (in.LeftTitle ? Gap : 0.0) + leftLabelWidth + Gap + TickLength : 0.0);
}

double TChartLayout::PlotRightFor(const TChartLayoutInput& in, double plotLeft) const
{
    return std::max(PlotRightLimit - (in.Axes ? Gap : 0.0), plotLeft + 1.0);
}

std::vector<QRectF> BottomLabelBoxes(const std::vector<int>& pixels, const std::vector<double>& widths, double top,
                                     double height, double right, double clearance)
{
    std::vector<QRectF> boxes;
    boxes.reserve(pixels.size());
    double lastRight = -1e300;  // of the last box kept
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        QRectF box(pixels[i] - widths[i] / 2.0, top, widths[i], height);
        // With right at 500, a label 40 wide under pixel 490 moves from 470-510 to 460-500. If the
        // previous one ends at 455 and clearance is 8, it is dropped. Labels that are not moved
        // aren't tested for clearance.
        if (box.right() > right) {
            box.moveRight(right);
            if (box.left() < lastRight + clearance)
                box = QRectF();
        }
        if (!box.isNull())
            lastRight = box.right();
        // Dropped labels are pushed as null boxes too, so the result keeps the same indices as
        // pixels.
        boxes.push_back(box);
    }
    return boxes;
}
