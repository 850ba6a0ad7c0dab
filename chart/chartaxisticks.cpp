// The logarithmic axes' part of a paint: their ticks and labels, their minor ticks, the series'
// coordinates on them, and the note about the points they leave out.
#include "chart/axisformat.h"
#include "chart/chartimpl.h"
#include "chart/chartpainter.h"
#include "chart/fastlineseries.h"
#include "chart/ticks.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double MinorTickLength = 2.0;
constexpr double NotePad = 3.0;
// Turns log2 into log10: log2(8) = 3, times this gives 0.903, which is log10(8).
constexpr double kLog10Of2 = 0.301029995663981195213738894724493027;

}  // namespace

// Has TLogTicks choose the values, then derives pixels and texts from the chosen set, so the three
// lists run in parallel. Needs the axis' pixel span to be set already, because the positions come
// from its Map.
void TChartPainter::PickLogTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out)
{
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    const QFontMetricsF metrics(FontFor(axis.LabelsFont), m_target.device());
    const TAxisFormat format(axis.AxisValuesFormat);
    const bool engineering = axis.LabelStyle == TLabelStyle::Engineering;
    // Takes a whole set of values because the engineering labels are made for the list together,
    // while the format writes each value by itself.
    auto texts = [&](const std::vector<double>& values) {
        if (engineering)
            return TEngineeringFormat::Labels(values);
        std::vector<QString> written;
        written.reserve(values.size());
        for (double v : values)
            written.push_back(format.Format(v));
        return written;
    };
    // As on a linear axis: the widest label plus two characters apart, or two text lines.
    const double minSpacing = horizontal ? 40.0 : metrics.height() * 2.0;
    // The spacing depends on the candidate values, as their texts differ in width. On a horizontal
    // axis a widest label of 50 pixels with characters averaging 6 needs 62; one of 20 would need
    // 32 and gets the minimum of 40.
    auto needed = [&](const std::vector<double>& values) {
        if (!horizontal)
            return minSpacing;
        double widest = 0.0;
        for (const QString& t : texts(values))
            widest = std::max(widest, Width(metrics, FontFor(axis.LabelsFont), t));
        return std::max(minSpacing, widest + 2.0 * metrics.averageCharWidth());
    };
    // One tick per 8 pixels plus 4: 800 pixels allow 104, and a zero or negative length still
    // allows 4.
    const int maxCount = static_cast<int>(std::max(0.0, lengthPixels) / 8.0) + 4;
    TLogTickSet set;
    TLogTicks::Pick(minimum, maximum, lengthPixels, maxCount, needed, set);
    const TScaleMap map = axis.Map();
    out.Values = set.Labelled;
    // Pixels is appended to while Values and Texts are replaced, so out must come in with no
    // pixels, or positions and values would no longer match by index.
    for (double v : out.Values)
        out.Pixels.push_back(RoundPixel(map.Transform(v)));
    out.Texts = texts(out.Values);
    out.Minor = std::move(set.Minor);
    out.Step = 0.0;  // no linear step: the linear minor grid stays off
}

void TChartPainter::DrawMinorTicks(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal)
{
    if (labels.Minor.empty())
        return;
    const TScaleMap map = axis.Map();
    QColor faint = axis.Grid.Color;
    faint.setAlpha(110);
    for (double v : labels.Minor) {
        const double pixel = RoundPixel(map.Transform(v));
        // The faint line across the plot takes its colour, width and visibility from Grid, not
        // from MinorGrid; the short tick below is drawn even when the grid is hidden.
        if (axis.Grid.Visible) {
            m_painter->setPen(QPen(faint, axis.Grid.Width, Qt::DotLine));
            if (horizontal)
                m_painter->drawLine(QLineF(pixel, m_plot.top(), pixel, m_plot.bottom()));
            else
                m_painter->drawLine(QLineF(m_plot.left(), pixel, m_plot.right(), pixel));
        }
        // These ticks lie outside the plot, below it or to its left, so a clip to the plot would
        // hide them.
        m_painter->setPen(QPen(axis.Axis.Color, 1));
        if (horizontal)
            m_painter->drawLine(QLineF(pixel, m_plot.bottom(), pixel, m_plot.bottom() + MinorTickLength));
        else
            m_painter->drawLine(QLineF(m_plot.left() - MinorTickLength, pixel, m_plot.left(), pixel));
    }
}

void TChartPainter::DrawLogNote()
{
    if (!m_chart.LogNoteDrawn())
        return;
    const QString note = m_chart.LogNote();
    if (note.isEmpty())
        return;
    QFont font = m_baseFont;
    // A font sized in pixels reports a point size of -1; it keeps its size instead of being given
    // an invalid one.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    const QFontMetricsF metrics(font, m_target.device());
    const double width = metrics.horizontalAdvance(note) + 2 * NotePad;
    const double height = metrics.height() + NotePad;
    // Sits one pixel inside the plot's bottom right corner: with the plot ending at 500, 300 and a
    // box of 100 by 20, it starts at 399, 279.
    const QRectF box(m_plot.right() - width - 1, m_plot.bottom() - height - 1, width, height);
    QColor back = m_impl.Background;
    back.setAlpha(200);
    // Replaces the clip in force with the whole panel, so a note wider than the plot can still run
    // out over its left edge. Clip, font and pen stay set afterwards, as nothing here restores
    // them.
    m_painter->setClipRect(m_rect);
    m_painter->fillRect(box, back);
    m_painter->setFont(font);
    m_painter->setPen(m_impl.Bottom.LabelsFont.Color);
    m_painter->drawText(box, Qt::AlignCenter, note);
}

// On a linear map this hands back the list's own values and leaves anyLeftOut alone. On a
// logarithmic one it returns the cached logarithms, owned by LogColumns: the pointer holds until
// that column is rebuilt or dropped, and adding other columns does not move it.
const double* TChartPainter::AxisCoordinates(const TChartValueList& list, const TScaleMap& map, bool& anyLeftOut)
{
    const int count = list.Count();
    const double* values = list.Data();
    if (!map.Logarithmic() || count <= 0)
        return values;
    TChart::Impl::TLogColumn& column = m_impl.LogColumns[list.Buffer().get()];
    // A buffer seen for the first time gets an empty entry from the lookup above; its Logs then
    // differ in size from count, which is at least 1 here, so it is built whatever the other two
    // tests say.
    if (column.Serial != m_impl.DataSerial || !column.Key.Of(list.Buffer(), static_cast<std::size_t>(count)) ||
        column.Logs.size() != static_cast<size_t>(count)) {
        column.Key = TColumnKey(list.Buffer(), static_cast<std::size_t>(count));
        column.Serial = m_impl.DataSerial;
        column.AnyLeftOut = false;
        column.Logs.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double v = values[i];
            // NaN marks what cannot be drawn; the reduction skips it when told some exist.
            const bool drawable = v > 0.0 && v <= DBL_MAX;
            // log2 is several times faster than log10 here; the product differs from log10 by an
            // ulp or two, far below a pixel even in the deepest zoom the axes allow.
            column.Logs[static_cast<size_t>(i)] = drawable ? std::log2(v) * kLog10Of2 : std::nan("");
            column.AnyLeftOut = column.AnyLeftOut || !drawable;
        }
    }
    // Stamped on a cache hit too, since DropUnusedLogColumns erases each column with another
    // stamp.
    column.UsedBy = m_impl.PaintSerial;
    // The flag is only raised here, never cleared, so one variable can collect the answer for
    // several columns; the caller starts it at false.
    anyLeftOut = anyLeftOut || column.AnyLeftOut;
    return column.Logs.data();
}

// Belongs after the paint's last use of a pointer from AxisCoordinates: run earlier, it would
// erase columns not yet stamped, and they would have to be computed again.
void TChartPainter::DropUnusedLogColumns()
{
    for (auto it = m_impl.LogColumns.begin(); it != m_impl.LogColumns.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
        // steps forward itself only when the column stays.
        if (it->second.UsedBy != m_impl.PaintSerial)
            it = m_impl.LogColumns.erase(it);
        else
            ++it;
    }
}
