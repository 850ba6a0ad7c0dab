/*
 * Turns a chart's state into pixels on any paint device. Paint first runs LayOut, which settles
 * sizes in order of dependence: title and legend, the plot's height, the tick labels of the
 * vertical axes, then the plot's left and right edges and last the bottom axis. Then the
 * furniture, series and markers are drawn from that result, with the furniture copied from its
 * cached image when possible. Layout also writes back to the chart: the axes' pixel ranges and
 * ticks, the plot rectangle and the frame, which other code reads afterwards. Text is measured on
 * the target device throughout.
 */
#include "chart/chartpainter.h"

#include "chart/axisformat.h"
#include "chart/chartmarkers.h"
#include "chart/chartimpl.h"
#include "chart/fastlineseries.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

// The chart, the painter and both frames are held by reference or pointer, so they must outlive
// this object. Drawing starts on the target itself.
TChartPainter::TChartPainter(TChart& chart, QPainter& painter, const QRect& rect, TChartFrame& out,
                             const TChartFrame* reuse)
    : m_chart(chart), m_impl(*chart.m_impl), m_target(painter), m_painter(&painter), m_rect(rect), m_baseFont(chart.font()), m_frame(out),
      m_reuse(reuse)
{
}

// Call this only once the axis has its final pixel range, because the map is taken as it stands
// now. Minor ticks are not recorded.
void TChartPainter::RecordAxis(const TChartAxis& axis, const TAxisLabels& labels, TFrameAxis& out) const
{
    out.Map = axis.Map();
    out.TickPixels = labels.Pixels;
    out.TickValues = labels.Values;
    out.Labels = labels.Texts;
}

// The sum must stay equal to what the spine loop in LayOut steps back for each axis, or the extra
// axes would overlap or leave holes.
double TChartPainter::ExtraAxisWidth(double labelWidth)
{
    return ChartLayout::Gap + ChartLayout::TickLength + ChartLayout::Gap + labelWidth + 2.0;
}

// Only the weight is taken from the chart font; DrawText applies the colour.
QFont TChartPainter::FontFor(const TChartFont& font) const
{
    QFont f = m_baseFont;
    f.setBold(font.Bold);
    return f;
}

void TChartPainter::DrawText(const QRectF& box, int flags, const QString& text, const TChartFont& font,
                             const TTextShape& shape)
{
    // The background goes first, or it would cover the text.
    if (!shape.Transparent)
        m_painter->fillRect(box, shape.Color);
    m_painter->setFont(FontFor(font));
    m_painter->setPen(font.Color);
    m_painter->drawText(box, flags, text);
}

// The axis needs its pixel range before this call, since the request carries its map. Whatever out
// held is discarded.
void TChartPainter::PickTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out)
{
    out = TAxisLabels{};
    if (axis.LogarithmicShown()) {
        PickLogTicks(axis, lengthPixels, horizontal, out);
        return;
    }
    const QFont font = FontFor(axis.LabelsFont);
    const QFontMetricsF metrics(font, m_target.device());
    TTickRequest request;
    request.Minimum = axis.Minimum();
    request.Maximum = axis.Maximum();
    request.LengthPixels = lengthPixels;
    request.Horizontal = horizontal;
    request.Engineering = axis.LabelStyle == TLabelStyle::Engineering;
    request.Format = axis.AxisValuesFormat;
    request.Map = axis.Map();
    request.LineHeight = metrics.height();
    request.AverageCharWidth = metrics.averageCharWidth();
    // The callback refers to the local metrics and font, so the request must not be kept beyond
    // this call.
    request.Width = [&](const QString& text) { return Width(metrics, font, text); };
    PickLinearTicks(request, m_impl.TickValues, out);
}

// Label handlers may rewrite the texts in place, so callers measure label widths only after this
// has run. Pixels and Values must hold an entry for every text.
void TChartPainter::EmitLabels(TChartAxis& axis, TAxisLabels& labels)
{
    axis.Tick.clear();
    axis.Tick.reserve(static_cast<qsizetype>(labels.Pixels.size()));
    axis.TickValue.clear();
    axis.TickText.clear();
    const bool engineering = axis.LabelStyle == TLabelStyle::Engineering;
    for (size_t i = 0; i < labels.Texts.size(); ++i) {
        // The unit is added before the signal, so a handler sees the complete label and has the
        // last word on it.
        if (!axis.Unit.isEmpty())
            labels.Texts[i] = AxisLabelWithUnit(labels.Texts[i], axis.Unit, engineering);
        emit m_chart.OnGetAxisLabel(&axis, nullptr, -1, labels.Texts[i]);
        axis.Tick.push_back(labels.Pixels[i]);
        axis.TickValue.push_back(labels.Values[i]);
        axis.TickText.push_back(labels.Texts[i]);
    }
    axis.MinorTickValue = QVector<double>(labels.Minor.begin(), labels.Minor.end());
}

void TChartPainter::LayOut()
{
    TChart& c = m_chart;
    const TChartTitle& title = m_impl.Title;
    m_titleLines.clear();
    if (title.Visible) {
        for (const QString& l : title.Text)
            m_titleLines.push_back(l);
        // Only trailing blank lines go: "A", "", "B", "" keeps three lines, with the gap in the
        // middle.
        while (!m_titleLines.isEmpty() && m_titleLines.back().isEmpty())
            m_titleLines.pop_back();
    }
    const bool axes = c.AxisVisible;
    TChartAxis& left = m_impl.Left;
    TChartAxis& bottom = m_impl.Bottom;
    TChartLayoutInput& in = m_input;
    in.Rect = m_rect;
    in.MarginLeft = c.MarginLeft;
    in.MarginTop = c.MarginTop;
    in.MarginRight = c.MarginRight;
    in.MarginBottom = c.MarginBottom;
    in.Axes = axes;
    in.Line = QFontMetricsF(m_baseFont, m_target.device()).height();
    in.TitleLines = static_cast<int>(m_titleLines.size());
    in.TitleLineHeight = QFontMetricsF(FontFor(title.Font), m_target.device()).height();
    in.BottomTitle = axes && bottom.Title.Visible && !bottom.Title.Caption.isEmpty();
    in.LeftTitle = axes && left.Title.Visible && !left.Title.Caption.isEmpty();
    in.BottomTitleHeight = in.BottomTitle ? QFontMetricsF(FontFor(bottom.Title.Font), m_target.device()).height() : 0.0;
    // The width comes from the font's height, the thickness of one line of text running along the
    // axis.
    in.LeftTitleWidth = in.LeftTitle ? QFontMetricsF(FontFor(left.Title.Font), m_target.device()).height() : 0.0;
    in.LabelHeight = QFontMetricsF(FontFor(bottom.LabelsFont), m_target.device()).height();
    const QFontMetricsF legendMetrics(FontFor(m_impl.Legend.Font), m_target.device());
    in.LegendRow = legendMetrics.height();
    m_layout = TChartLayout::LayOut(in);

    // Legend entries: only as many as fit, so a panel with 100,000 series measures a few.
    m_entries.clear();
    if (m_impl.Legend.Visible) {
        const int fit = m_layout.LegendRowsThatFit(in.LegendRow);
        for (TFastLineSeries* s : m_impl.Series.Slots()) {
            if (static_cast<int>(m_entries.size()) >= fit)
                break;
            if (s && s->ShowInLegend())
                m_entries.push_back(s);
        }
        double widest = 0.0;
        for (TFastLineSeries* s : m_entries)
            widest = std::max(widest, legendMetrics.horizontalAdvance(m_chart.LegendText(s)));
        m_layout.SetLegend(m_entries.size(), widest, in.LegendRow, m_impl.Legend.Place != TLegendPlace::Right);
    }

    // Left axis: its ticks depend on the plot height only, so its labels fix the plot's left.
    const int top = RoundPixel(m_layout.PlotTop);
    const int bottomPixel = RoundPixel(m_layout.PlotBottom);
    left.SetPixelRange(top, bottomPixel);
    m_leftLabels = TAxisLabels{};
    m_bottomLabels = TAxisLabels{};
    m_leftLabelWidth = 0.0;
    if (axes) {
        PickTicks(left, bottomPixel - top, false, m_leftLabels);
        EmitLabels(left, m_leftLabels);
        const QFontMetricsF metrics(FontFor(left.LabelsFont), m_target.device());
        for (const QString& t : m_leftLabels.Texts)
            m_leftLabelWidth = std::max(m_leftLabelWidth, Width(metrics, FontFor(left.LabelsFont), t));
        // Whatever a label handler returns, the plot keeps most of the panel.
        m_leftLabelWidth = std::min(m_leftLabelWidth, m_layout.Outer.width() / 3.0);
    } else {
        left.Tick.clear();
    }
    m_plotLeft = m_layout.PlotLeftFor(in, m_leftLabelWidth);
    m_extra.clear();
    m_impl.Fresh();
    for (int k = 0; k < static_cast<int>(m_impl.Extra.size()); ++k) {
        TChartAxis& axis = *m_impl.Extra[static_cast<size_t>(k)].Axis;
        // Unused axes get the pixel range too, so the maps recorded for them in the frame follow
        // this layout.
        axis.SetPixelRange(top, bottomPixel);
        axis.Tick.clear();
        if (!axes || !m_chart.ExtraAxisUsed(k))
            continue;
        TExtraLabels e;
        e.Index = k;
        PickTicks(axis, bottomPixel - top, false, e.Labels);
        EmitLabels(axis, e.Labels);
        const QFontMetricsF metrics(FontFor(axis.LabelsFont), m_target.device());
        for (const QString& t : e.Labels.Texts)
            e.Width = std::max(e.Width, Width(metrics, FontFor(axis.LabelsFont), t));
        // With an outer width of 600, an extra axis' labels get at most 100 of it, against 200 for
        // the left axis.
        e.Width = std::min(e.Width, m_layout.Outer.width() / 6.0);
        m_plotLeft += ExtraAxisWidth(e.Width);
        m_extra.push_back(std::move(e));
    }
    {
        // Panels that line their plots up ask for a common left edge; the labels keep theirs.
        const int natural = RoundPixel(m_plotLeft) - m_rect.left();
        // The comparison uses the edge before the common one is applied. Raising PlotLeftAtLeast
        // therefore does not count as a move, and panels aligning to each other do not keep
        // setting off the signal.
        const bool moved = natural != m_impl.NaturalPlotLeft;
        m_impl.NaturalPlotLeft = natural;
        if (m_impl.PlotLeftAtLeast > natural)
            m_plotLeft += m_impl.PlotLeftAtLeast - natural;
        // This paint has already read PlotLeftAtLeast, so a value set by a handler counts from the
        // next layout on.
        if (moved)
            emit m_chart.OnLayoutChanged(&m_chart);
    }
    // Walks left from the outer edge of the left axis' labels. Were Gap and TickLength both 4, a
    // plot at 200 with labels 30 wide starts the walk at 160; the first spine stands at 156, and
    // labels 20 wide end its share at 126. That is the 34 ExtraAxisWidth added.
    double spine = m_plotLeft - ChartLayout::TickLength - ChartLayout::Gap - m_leftLabelWidth - 2.0;
    for (TExtraLabels& e : m_extra) {
        spine -= ChartLayout::Gap;
        e.Spine = spine;
        spine -= ChartLayout::TickLength + ChartLayout::Gap + e.Width + 2.0;
    }
    double plotRight = m_layout.PlotRightFor(in, m_plotLeft);
    TChartAxis& right = m_impl.Right;
    right.SetPixelRange(top, bottomPixel);
    right.Tick.clear();
    m_rightLabels = TAxisLabels{};
    m_rightLabelWidth = 0.0;
    if (axes && m_impl.RightSeries > 0) {
        // Its ticks depend on the plot height only too; its labels narrow the plot from the right.
        PickTicks(right, bottomPixel - top, false, m_rightLabels);
        EmitLabels(right, m_rightLabels);
        const QFontMetricsF metrics(FontFor(right.LabelsFont), m_target.device());
        for (const QString& t : m_rightLabels.Texts)
            m_rightLabelWidth = std::max(m_rightLabelWidth, Width(metrics, FontFor(right.LabelsFont), t));
        m_rightLabelWidth = std::min(m_rightLabelWidth, m_layout.Outer.width() / 3.0);
        // However wide the labels, the plot keeps one pixel: with its left at 100 and a computed
        // right of 70, the right becomes 101.
        plotRight = std::max(plotRight - ChartLayout::TickLength - ChartLayout::Gap - m_rightLabelWidth - 2.0,
                             m_plotLeft + 1.0);
    }
    const int leftPixel = RoundPixel(m_plotLeft);
    // Rounding can bring both edges onto one pixel, so the minimum width is enforced again on the
    // whole numbers.
    const int rightPixel = std::max(RoundPixel(plotRight), leftPixel + 1);
    bottom.SetPixelRange(leftPixel, rightPixel);
    m_impl.Top.SetPixelRange(leftPixel, rightPixel);
    m_impl.Top.Tick.clear();
    if (axes) {
        // The bottom axis comes last because its length depends on the label widths at both sides.
        PickTicks(bottom, rightPixel - leftPixel, true, m_bottomLabels);
        EmitLabels(bottom, m_bottomLabels);
    } else {
        bottom.Tick.clear();
    }
    m_plot = QRectF(QPointF(leftPixel, top), QPointF(rightPixel, bottomPixel));
    // QRect includes its last pixel: edges 50 and 250 give it a width of 201, while m_plot is 200
    // wide. Both name the same edge pixels.
    m_impl.PlotRect = QRect(QPoint(leftPixel, top), QPoint(rightPixel, bottomPixel));
    // A legend inside the plot can be placed only now that the plot is known.
    if (!m_entries.empty() && m_impl.Legend.Place != TLegendPlace::Right)
        m_layout.PlaceLegend(m_plot, static_cast<int>(m_impl.Legend.Place));
    m_frame.Valid = true;
    m_frame.PlotRect = m_impl.PlotRect;
    RecordAxis(bottom, m_bottomLabels, m_frame.Bottom);
    RecordAxis(left, m_leftLabels, m_frame.Left);
    RecordAxis(right, m_rightLabels, m_frame.Right);
    // The frame keeps one entry per extra axis, in the chart's order. All are filled without
    // labels first, then the used ones are overwritten through their Index, since m_extra skips
    // the unused.
    m_frame.Extra.resize(m_impl.Extra.size());
    for (size_t k = 0; k < m_impl.Extra.size(); ++k)
        RecordAxis(*m_impl.Extra[k].Axis, TAxisLabels{}, m_frame.Extra[k]);
    for (const TExtraLabels& e : m_extra)
        RecordAxis(*m_impl.Extra[static_cast<size_t>(e.Index)].Axis, e.Labels, m_frame.Extra[static_cast<size_t>(e.Index)]);
}

// Without series, the layout still runs in full: it emits the label signals, moves the axes' pixel
// ranges and fills the frame's axes.
void TChartPainter::Paint(bool withSeries)
{
    m_painter->save();
    m_painter->setClipRect(m_rect);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    LayOut();
    m_overBoxes.clear();
    // The series after the frame, so that a line along an edge (the automatic range ends at the
    // data's extremes: a flat top lies on the frame) is seen rather than hidden under it.
    if (!DrawCachedFurniture()) {
        DrawUnder();
        DrawSeriesAndMarkers(withSeries);
        DrawOver(true);
    } else {
        DrawSeriesAndMarkers(withSeries);
        // The samples follow the series' colours and are drawn afresh over the copied image.
        if (!m_entries.empty())
            DrawLegend(m_layout.LegendBox, m_entries, false, true);
    }
    DrawLogNote();
    m_painter->restore();
}

void TChartPainter::DrawSeriesAndMarkers(bool withSeries)
{
    if (withSeries) {
        DrawSeries();
        DrawChartMarkers(*m_painter, m_chart, m_plot);
    }
    // Restores the full chart area even when no series were drawn, so that labels and titles
    // outside the plot are not cut off.
    m_painter->setClipRect(m_rect);
}

// The metrics must belong to this font and the target device: the cache is keyed by font and
// resolution only and cannot notice a mismatch.
double TChartPainter::Width(const QFontMetricsF& metrics, const QFont& font, const QString& text)
{
    const int dpi = m_target.device()->logicalDpiX();
    std::vector<TChart::Impl::TTextWidths>& caches = m_impl.TextWidths;
    auto cache = std::find_if(caches.begin(), caches.end(),
                              [&](const TChart::Impl::TTextWidths& c) { return c.Dpi == dpi && c.Font == font; });
    if (cache == caches.end()) {
        // A fifth combination of font and resolution drops all four caches, which then refill as
        // texts are measured.
        if (caches.size() >= 4)
            caches.clear();
        caches.push_back({font, dpi, {}});
        // Adding an element may move the vector's storage, so the iterator is taken anew.
        cache = caches.end() - 1;
    }
    if (const auto known = cache->Widths.find(text); known != cache->Widths.end())
        return known->second;
    // Keeps memory bounded when labels change endlessly, as on a scrolling axis; the cost is
    // measuring the current texts again.
    if (cache->Widths.size() >= 4096)
        cache->Widths.clear();
    const double width = metrics.horizontalAdvance(text);
    cache->Widths.emplace(text, width);
    return width;
}

