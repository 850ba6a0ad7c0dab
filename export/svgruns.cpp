/*
 * Draws a chart's run groups into the SVG document as filled bands and lines, one element a line.
 * The work is done per pixel column: a view of the bottom axis is chosen, RunBands reduces the
 * runs to values per column, and each unbroken stretch of columns becomes a polygon or polyline.
 * Column centres are turned back into axis values and then mapped by the caller's axis maps, so
 * the shapes share the document's coordinates. Elements go out in painting order: envelope,
 * percentile bands from the outside in, middle percentile, single runs.
 */
#include "export/svgruns.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "data/numbertext.h"
#include "export/svgdocument.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace svg {

namespace {

constexpr double S = kDrawingSize;
constexpr int kColumnsWithoutLayout = 1000;

// One stretch of columns as document points: x at each column's centre, y of the value.
class TPointList {
public:
    // Keeps references only, so the buffer and both maps must outlive the list.
    TPointList(std::string& out, const TAxisMap& x, const TAxisMap& y) : m_out(out), m_x(x), m_y(y) {}
    void Add(double xValue, double yValue)
    {
        const double px = m_x(xValue);
        // SVG's y grows downwards, so the mapped value is flipped: 250 above the bottom is written
        // as 750.
        const double py = S - m_y(yValue);
        // A logarithmic map gives NaN for a value of 0 or less; such a point is dropped, and its
        // neighbours in the stretch are joined directly.
        if (!std::isfinite(px) || !std::isfinite(py))
            return;
        char point[2 * kNumberTextMax + 2];
        std::size_t n = NumberTextTo(point, px, 5, 2);
        point[n++] = ',';
        n += NumberTextTo(point + n, py, 5, 2);
        point[n++] = ' ';
        m_out.append(point, n);
    }

private:
    std::string& m_out;
    const TAxisMap& m_x;
    const TAxisMap& m_y;
};

// The stretches [first, last) of columns where has(c), in order.
template <class Has, class Use>
void Stretches(int columns, Has has, Use use)
{
    // With has true for columns 1, 2 and 4 of 6, use gets (1, 3) and then (4, 5).
    for (int c = 0; c < columns;) {
        if (!has(c)) {
            ++c;
            continue;
        }
        const int first = c;
        while (c < columns && has(c))
            ++c;
        use(first, c);
    }
}

}  // namespace

void WriteRunGroups(const TChart& chart, const TAxisMap& x, const TAxisMap& y, TLineOut& out)
{
    bool any = false;
    for (int i = 0; i < chart.SeriesCount() && !any; ++i)
        any = chart.RunGroup(chart.Series(i)) != nullptr;
    if (!any)
        return;
    const TChartAxis& bottom = chart.BottomAxis();
    RunBands::TView view;
    const QRect plot = chart.ChartRect();
    if (plot.width() > 0) {
        view = RunBands::TView{bottom.Map(), plot.left(), plot.width()};  // as the panel draws them
    } else {
        // Without a plot width there are no pixel columns to follow, so the axis range is divided
        // into a fixed number of them.
        const double low = bottom.Minimum();
        const double high = bottom.Maximum();
        view.XMap = bottom.LogarithmicShown() ? TScaleMap::Log(low, high, 0, kColumnsWithoutLayout)
                                              : TScaleMap(low, high, 0, kColumnsWithoutLayout);
        view.Columns = kColumnsWithoutLayout;
    }
    std::vector<double> centres(static_cast<std::size_t>(view.Columns));
    // The half pixel moves from a column's left edge to its centre.
    for (int c = 0; c < view.Columns; ++c)
        centres[static_cast<std::size_t>(c)] = view.XMap.Invert(view.Left + c + 0.5);
    auto polygon = [&](const char* opacity, const std::function<double(int)>& upper,
                       const std::function<double(int)>& lower) {
        // A NaN in either bound ends the polygon, so a gap in the data stays a gap in the band.
        Stretches(view.Columns, [&](int c) { return !std::isnan(upper(c)) && !std::isnan(lower(c)); },
                  [&](int first, int last) {
                      std::string& s = out.Buffer();
                      s += "<polygon opacity=\"";
                      s += opacity;
                      s += "\" fill=\"blue\" stroke=\"none\" points=\"";
                      TPointList points(s, x, y);
                      for (int c = first; c < last; ++c)
                          points.Add(centres[static_cast<std::size_t>(c)], upper(c));
                      // The lower edge runs backwards, so the outline goes round the band without
                      // crossing itself.
                      for (int c = last - 1; c >= first; --c)
                          points.Add(centres[static_cast<std::size_t>(c)], lower(c));
                      s += "\"/>";
                      out.EndLine();
                  });
    };
    auto polyline = [&](const char* look, const std::function<double(int)>& value) {
        Stretches(view.Columns, [&](int c) { return !std::isnan(value(c)); }, [&](int first, int last) {
            std::string& s = out.Buffer();
            s += "<polyline ";
            s += look;
            s += " points=\"";
            TPointList points(s, x, y);
            for (int c = first; c < last; ++c)
                points.Add(centres[static_cast<std::size_t>(c)], value(c));
            s += "\"/>";
            out.EndLine();
        });
    };
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const std::shared_ptr<const TChartRunGroup> group = chart.RunGroup(chart.Series(i));
        if (!group || group->Runs.empty())
            continue;
        const RunBands::TBands bands = RunBands::Compute(group->Runs, view, group->Percentiles);
        if (group->Envelope)
            polygon("0.25", [&](int c) { return bands.Max[static_cast<std::size_t>(c)]; },
                    [&](int c) { return bands.Min[static_cast<std::size_t>(c)]; });
        // Indices are sorted rather than the percentiles, because bands.Value takes a position in
        // the group's own order.
        std::vector<int> order(group->Percentiles.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<int>(k);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return group->Percentiles[a] < group->Percentiles[b]; });
        // Percentiles 95, 5, 50 give the order 1, 2, 0: the band lies between indices 1 and 0, and
        // index 2 is left as the middle line. Nested bands overlap and darken inwards: two layers
        // of 0.2 cover 1 - 0.8 * 0.8 = 0.36.
        for (std::size_t k = 0; k < order.size() / 2; ++k) {
            const int low = order[k];
            const int high = order[order.size() - 1 - k];
            polygon("0.2", [&](int c) { return bands.Value(high, c); }, [&](int c) { return bands.Value(low, c); });
        }
        if (order.size() % 2 == 1) {
            const int middle = order[order.size() / 2];
            polyline("opacity=\"1\" fill=\"none\" stroke=\"blue\" stroke-width=\"1\" stroke-dasharray=\"6 3\"",
                     [&](int c) { return bands.Value(middle, c); });
        }
        if (!group->Overlay)
            continue;
        // One buffer serves every run in turn; polyline has read it completely before the next run
        // overwrites it.
        std::vector<RunBands::TRunColumn> values(static_cast<std::size_t>(view.Columns));
        for (std::size_t r = 0; r < group->Runs.size(); ++r) {
            if (static_cast<int>(r) == group->Nominal)
                continue;
            RunBands::ColumnValuesOf(group->Runs[r], view, 0, view.Columns, values.data());
            polyline("opacity=\"0.4\" fill=\"none\" stroke=\"blue\" stroke-width=\"1\"",
                     [&](int c) { return values[static_cast<std::size_t>(c)].Centre; });
        }
    }
}

}  // namespace svg
