#include "chart/chartpainter.h"

#include "chart/axisformat.h"
#include "chart/chartmarkers.h"
#include "chart/chartimpl.h"
#include "columns/columnsummaries.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"
#include "chart/parallel.h"
#include "columns/pyramid.h"
#include "chart/ticks.h"

#include <QDataStream>
#include <QIODevice>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <atomic>
#include <functional>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double TickLength = 4.0;
constexpr double Gap = 3.0;
constexpr double LegendSample = 22.0;
constexpr double LegendPad = 5.0;
// How far beyond the plot a segment is kept before clipping: enough that clipping never
// shows, small enough that the rasteriser gets modest coordinates.
constexpr double ClipSlack = 8.0;
using ColumnSummaries::PyramidFrom;
// Below these a series is reduced in one piece: starting a piece costs more than it saves.
constexpr double PyramidColumnsPerPiece = 128.0;
// Qt draws about 8 vertices of a dense line a microsecond; drawing in layers on several threads
// costs about half a millisecond of clearing and laying them over one another, so it pays from
// this many vertices on.
constexpr double LayersFromVertices = 16000.0;
constexpr int MaxLayers = 3;
std::atomic<bool> LayersAllowed{true};
constexpr double PointsPerPiece = 200000.0;

TReductionKey KeyOf(const TFastLineSeries& s, const TScaleMap& x, const TScaleMap& y, const QRectF& plot)
{
    return TReductionKey{s.DataVersion(), s.Count(), x.S1(), x.S2(), x.P1(), x.P2(),
                         y.S1(), y.S2(), y.P1(), y.P2(), plot.left(), plot.right(), x.Logarithmic(), y.Logarithmic()};
}

void EnsureTwoLabels(double minimum, double maximum, double lengthPixels, bool horizontal, const QFontMetricsF& metrics,
                     const TAxisFormat& format, double& step, std::vector<double>& values)
{
    // The spacing rule above asks for room to spare; a small panel then often gets a single tick
    // ("0"), from which no amplitude can be read. Two labels only need to keep clear of each
    // other: finer nice steps first, then the axis' two ends, when even those fit.
    const int maxCount = static_cast<int>(std::max(0.0, lengthPixels) / 8.0) + 4;
    auto clearance = [&](const std::vector<double>& ticks) {
        if (!horizontal)
            return metrics.height() + 2.0;
        double widest = 0.0;
        for (double v : ticks)
            widest = std::max(widest, metrics.horizontalAdvance(format.Format(v)));
        return widest + metrics.averageCharWidth();
    };
    if (!(maximum > minimum) || !std::isfinite(step))
        return;
    std::vector<double> finer;
    double s = step;
    for (int attempt = 0; attempt < 12; ++attempt) {
        s = TTicks::PreviousNiceStep(s);
        const double pixels = TTicks::StepPixels(s, minimum, maximum, lengthPixels);
        if (pixels < std::min(metrics.height(), 8.0))
            break;  // finer steps only come closer
        TTicks::Generate(minimum, maximum, s, maxCount, finer);
        if (finer.size() >= 2 && pixels >= clearance(finer)) {
            values.swap(finer);
            step = s;
            return;
        }
    }
    const std::vector<double> ends{minimum, maximum};
    if (lengthPixels >= clearance(ends)) {
        values = ends;
        step = maximum - minimum;
    }
}

}  // namespace

TChartPainter::TChartPainter(TChart& chart, QPainter& painter, const QRect& rect, TChartFrame& out,
                             const TChartFrame* reuse)
    : m_chart(chart), m_impl(*chart.m_impl), m_target(painter), m_painter(&painter), m_rect(rect), m_baseFont(chart.font()), m_frame(out),
      m_reuse(reuse)
{
}

void TChartPainter::RecordAxis(const TChartAxis& axis, const TAxisLabels& labels, TFrameAxis& out) const
{
    out.Map = axis.Map();
    out.TickPixels = labels.Pixels;
    out.TickValues = labels.Values;
    out.Labels = labels.Texts;
}

QFont TChartPainter::FontFor(const TChartFont& font) const
{
    QFont f = m_baseFont;
    f.setBold(font.Bold);
    return f;
}

void TChartPainter::DrawText(const QRectF& box, int flags, const QString& text, const TChartFont& font,
                             const TTextShape& shape)
{
    if (!shape.Transparent)
        m_painter->fillRect(box, shape.Color);
    m_painter->setFont(FontFor(font));
    m_painter->setPen(font.Color);
    m_painter->drawText(box, flags, text);
}

void TChartPainter::PickTicks(TChartAxis& axis, double lengthPixels, bool horizontal, TAxisLabels& out)
{
    out = TAxisLabels{};
    if (axis.LogarithmicShown()) {
        PickLogTicks(axis, lengthPixels, horizontal, out);
        return;
    }
    const bool engineering = axis.LabelStyle == TLabelStyle::Engineering;
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    const QFontMetricsF metrics(FontFor(axis.LabelsFont), m_target.device());
    const TAxisFormat format(axis.AxisValuesFormat);
    // Labels never overlap by construction: the step is the smallest nice one whose spacing
    // holds the widest label (horizontal) or two text lines (vertical).
    const double minSpacing = horizontal ? 40.0 : metrics.height() * 2.0;
    const int maxCount = static_cast<int>(std::max(0.0, lengthPixels) / 8.0) + 4;
    double step = TTicks::StepForSpacing(minimum, maximum, lengthPixels, minSpacing);
    std::vector<double>& values = m_impl.TickValues;
    for (int attempt = 0; attempt < 40; ++attempt) {
        TTicks::Generate(minimum, maximum, step, maxCount, values);
        if (!horizontal || values.empty() || step >= DBL_MAX)
            break;
        double widest = 0.0;
        if (engineering) {
            for (const QString& text : TEngineeringFormat::Labels(values))
                widest = std::max(widest, Width(metrics, FontFor(axis.LabelsFont), text));
        } else {
            for (double v : values)
                widest = std::max(widest, Width(metrics, FontFor(axis.LabelsFont), format.Format(v)));
        }
        if (TTicks::StepPixels(step, minimum, maximum, lengthPixels) >= widest + 2.0 * metrics.averageCharWidth())
            break;
        step = TTicks::NextNiceStep(step);
    }
    // A plot lower than two text lines: ticks of the spacing rule may still be closer than one.
    for (int attempt = 0; !horizontal && values.size() >= 2 && step < DBL_MAX && attempt < 8; ++attempt) {
        if (TTicks::StepPixels(step, minimum, maximum, lengthPixels) >= metrics.height() + 2.0)
            break;
        step = TTicks::NextNiceStep(step);
        TTicks::Generate(minimum, maximum, step, maxCount, values);
    }
    if (values.size() < 2)
        EnsureTwoLabels(minimum, maximum, lengthPixels, horizontal, metrics, format, step, values);
    const TScaleMap map = axis.Map();
    out.Step = step;
    for (double v : values) {
        // Zero is exact by construction; rounding noise of a tick next to it is not shown.
        if (std::fabs(v) < step * 1e-9)
            v = 0.0;
        out.Values.push_back(v);
        out.Pixels.push_back(RoundPixel(map.Transform(v)));
        out.Texts.push_back(format.Format(v));
    }
    if (engineering)
        out.Texts = TEngineeringFormat::Labels(out.Values);
}

void TChartPainter::EmitLabels(TChartAxis& axis, TAxisLabels& labels)
{
    axis.Tick.clear();
    axis.Tick.reserve(static_cast<qsizetype>(labels.Pixels.size()));
    axis.TickValue.clear();
    axis.TickText.clear();
    for (size_t i = 0; i < labels.Texts.size(); ++i) {
        emit m_chart.OnGetAxisLabel(&axis, nullptr, -1, labels.Texts[i]);
        axis.Tick.push_back(labels.Pixels[i]);
        axis.TickValue.push_back(labels.Values[i]);
        axis.TickText.push_back(labels.Texts[i]);
    }
    axis.MinorTickValue = QVector<double>(labels.Minor.begin(), labels.Minor.end());
}

void TChartPainter::Paint(bool withSeries)
{
    TChart& c = m_chart;
    m_painter->save();
    m_painter->setClipRect(m_rect);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);

    const QFontMetricsF plain(m_baseFont, m_target.device());
    const double line = plain.height();
    const double w = m_rect.width();
    const double h = m_rect.height();
    QRectF outer(m_rect.left() + w * c.MarginLeft / 100.0, m_rect.top() + h * c.MarginTop / 100.0,
                 w * (100 - c.MarginLeft - c.MarginRight) / 100.0, h * (100 - c.MarginTop - c.MarginBottom) / 100.0);

    // Title lines on top.
    const TChartTitle& title = m_impl.Title;
    QStringList titleLines;
    if (title.Visible) {
        for (const QString& l : title.Text)
            titleLines.push_back(l);
        while (!titleLines.isEmpty() && titleLines.back().isEmpty())
            titleLines.pop_back();
    }
    const QFontMetricsF titleMetrics(FontFor(title.Font), m_target.device());
    const double titleHeight = titleLines.isEmpty() ? 0.0 : titleLines.size() * titleMetrics.height() + Gap;
    const QRectF titleBox(outer.left(), outer.top(), outer.width(), titleHeight - (titleLines.isEmpty() ? 0 : Gap));

    const bool axes = c.AxisVisible;
    TChartAxis& left = m_impl.Left;
    TChartAxis& bottom = m_impl.Bottom;
    const bool bottomTitle = axes && bottom.Title.Visible && !bottom.Title.Caption.isEmpty();
    const bool leftTitle = axes && left.Title.Visible && !left.Title.Caption.isEmpty();
    const double bottomTitleHeight = bottomTitle ? QFontMetricsF(FontFor(bottom.Title.Font), m_target.device()).height() : 0.0;
    const double leftTitleWidth = leftTitle ? QFontMetricsF(FontFor(left.Title.Font), m_target.device()).height() : 0.0;
    const double labelHeight = QFontMetricsF(FontFor(bottom.LabelsFont), m_target.device()).height();

    double plotTop = outer.top() + titleHeight + (axes ? line / 2.0 : 0.0);
    double plotBottom = outer.bottom() - (axes ? TickLength + labelHeight + bottomTitleHeight + Gap : 0.0);
    plotBottom = std::max(plotBottom, plotTop + 1.0);

    // Legend entries: only as many as fit, so a panel with 100,000 series measures a few.
    std::vector<TFastLineSeries*> entries;
    double legendWidth = 0.0;
    const QFontMetricsF legendMetrics(FontFor(m_impl.Legend.Font), m_target.device());
    if (m_impl.Legend.Visible) {
        const double row = legendMetrics.height();
        const int fit = static_cast<int>(std::max(0.0, (plotBottom - plotTop - 2 * LegendPad) / row));
        for (TFastLineSeries* s : m_impl.Series.Slots()) {
            if (static_cast<int>(entries.size()) >= fit)
                break;
            if (s && s->ShowInLegend())
                entries.push_back(s);
        }
        double widest = 0.0;
        for (TFastLineSeries* s : entries)
            widest = std::max(widest, legendMetrics.horizontalAdvance(s->LegendTitle()));
        if (!entries.empty())
            legendWidth = LegendPad + LegendSample + Gap + widest + LegendPad;
    }
    const double plotRightLimit = outer.right() - (legendWidth > 0 ? legendWidth + 2 * Gap : 0.0);

    // Left axis: its ticks depend on the plot height only, so its labels fix the plot's left.
    const int top = RoundPixel(plotTop);
    const int bottomPixel = RoundPixel(plotBottom);
    left.SetPixelRange(top, bottomPixel);
    TAxisLabels leftLabels;
    TAxisLabels bottomLabels;
    double leftLabelWidth = 0.0;
    if (axes) {
        PickTicks(left, bottomPixel - top, false, leftLabels);
        EmitLabels(left, leftLabels);
        const QFontMetricsF metrics(FontFor(left.LabelsFont), m_target.device());
        for (const QString& t : leftLabels.Texts)
            leftLabelWidth = std::max(leftLabelWidth, Width(metrics, FontFor(left.LabelsFont), t));
        // Whatever a label handler returns, the plot keeps most of the panel.
        leftLabelWidth = std::min(leftLabelWidth, outer.width() / 3.0);
    } else {
        left.Tick.clear();
    }
    double plotLeft = outer.left() + (axes ? leftTitleWidth + (leftTitle ? Gap : 0.0) + leftLabelWidth + Gap + TickLength : 0.0);
    {
        // Panels that line their plots up ask for a common left edge; the labels keep theirs.
        const int natural = RoundPixel(plotLeft) - m_rect.left();
        const bool moved = natural != m_impl.NaturalPlotLeft;
        m_impl.NaturalPlotLeft = natural;
        if (m_impl.PlotLeftAtLeast > natural)
            plotLeft += m_impl.PlotLeftAtLeast - natural;
        if (moved)
            emit m_chart.OnLayoutChanged(&m_chart);
    }
    double plotRight = std::max(plotRightLimit - (axes ? Gap : 0.0), plotLeft + 1.0);
    const int leftPixel = RoundPixel(plotLeft);
    const int rightPixel = std::max(RoundPixel(plotRight), leftPixel + 1);
    bottom.SetPixelRange(leftPixel, rightPixel);
    m_impl.Right.SetPixelRange(top, bottomPixel);
    m_impl.Top.SetPixelRange(leftPixel, rightPixel);
    m_impl.Right.Tick.clear();
    m_impl.Top.Tick.clear();
    if (axes) {
        PickTicks(bottom, rightPixel - leftPixel, true, bottomLabels);
        EmitLabels(bottom, bottomLabels);
    } else {
        bottom.Tick.clear();
    }
    m_plot = QRectF(QPointF(leftPixel, top), QPointF(rightPixel, bottomPixel));
    m_impl.PlotRect = QRect(QPoint(leftPixel, top), QPoint(rightPixel, bottomPixel));
    m_frame.Valid = true;
    m_frame.PlotRect = m_impl.PlotRect;
    RecordAxis(bottom, bottomLabels, m_frame.Bottom);
    RecordAxis(left, leftLabels, m_frame.Left);

    // The furniture: what lies under the series (background, grid, frame, ticks), then what
    // lies over them (labels, titles, the legend); drawn straight or through the cache below.
    auto drawUnder = [&] {
    m_painter->fillRect(m_rect, m_impl.Background);
    if (axes) {
        DrawGrid(bottom, bottomLabels, true);
        DrawGrid(left, leftLabels, false);
        DrawMinorTicks(bottom, bottomLabels, true);
        DrawMinorTicks(left, leftLabels, false);
    }

    // Frame edges: each axis draws its own side.
    if (axes) {
        const struct {
            const TChartAxis* Axis;
            QLineF Edge;
        } edges[] = {{&left, QLineF(leftPixel, top, leftPixel, bottomPixel)},
                     {&bottom, QLineF(leftPixel, bottomPixel, rightPixel, bottomPixel)},
                     {&m_impl.Right, QLineF(rightPixel, top, rightPixel, bottomPixel)},
                     {&m_impl.Top, QLineF(leftPixel, top, rightPixel, top)}};
        for (const auto& e : edges) {
            if (!e.Axis->Axis.Visible)
                continue;
            m_painter->setPen(QPen(e.Axis->Axis.Color, e.Axis->Axis.Width));
            m_painter->drawLine(e.Edge);
        }
        m_painter->setPen(QPen(bottom.Axis.Color, 1));
        for (int x : bottomLabels.Pixels)
            m_painter->drawLine(QLineF(x, bottomPixel, x, bottomPixel + TickLength));
        m_painter->setPen(QPen(left.Axis.Color, 1));
        for (int y : leftLabels.Pixels)
            m_painter->drawLine(QLineF(leftPixel - TickLength, y, leftPixel, y));
    }
    };
    // Where the series may draw (their clip, grown by the widest pen) and the boxes of what is
    // drawn over them: the furniture may be drawn in one go only when the two never meet.
    int widestPen = 1;
    for (const TFastLineSeries* s : m_impl.Series.Slots())
        if (s)
            widestPen = std::max(widestPen, s->LinePenWidth());
    const QRectF seriesArea = m_plot.adjusted(-widestPen - 1, -widestPen - 1, widestPen + 2, widestPen + 2);
    std::vector<QRectF> overBoxes;
    auto over = [&](const QRectF& box) { overBoxes.push_back(box); };
    const double legendHeight = entries.size() * legendMetrics.height() + 2 * LegendPad;
    const QRectF legendBox(plotRightLimit + 2 * Gap, plotTop, legendWidth, legendHeight);

    auto drawOver = [&](bool legendSamples) {
    if (axes) {
        const TTextShape none;
        const QFontMetricsF bottomMetrics(FontFor(bottom.LabelsFont), m_target.device());
        for (size_t i = 0; i < bottomLabels.Texts.size(); ++i) {
            const double width = Width(bottomMetrics, FontFor(bottom.LabelsFont), bottomLabels.Texts[i]) + 2.0;
            const QRectF box(bottomLabels.Pixels[i] - width / 2.0, bottomPixel + TickLength, width, labelHeight);
            over(box);
            DrawText(box, Qt::AlignCenter, bottomLabels.Texts[i], bottom.LabelsFont, none);
        }
        const double leftLabelHeight = QFontMetricsF(FontFor(left.LabelsFont), m_target.device()).height();
        for (size_t i = 0; i < leftLabels.Texts.size(); ++i) {
            const QRectF box(plotLeft - TickLength - Gap - leftLabelWidth - 2.0, leftLabels.Pixels[i] - leftLabelHeight / 2.0,
                             leftLabelWidth + 2.0, leftLabelHeight);
            over(box);
            DrawText(box, Qt::AlignRight | Qt::AlignVCenter, leftLabels.Texts[i], left.LabelsFont, none);
        }
        if (bottomTitle) {
            const QFontMetricsF metrics(FontFor(bottom.Title.Font), m_target.device());
            const double width = metrics.horizontalAdvance(bottom.Title.Caption) + 4.0;
            const QRectF box(m_plot.center().x() - width / 2.0, bottomPixel + TickLength + labelHeight, width,
                             bottomTitleHeight);
            over(box);
            DrawText(box, Qt::AlignCenter, bottom.Title.Caption, bottom.Title.Font, bottom.Title.Shape);
        }
        if (leftTitle) {
            const QFontMetricsF metrics(FontFor(left.Title.Font), m_target.device());
            const double width = metrics.horizontalAdvance(left.Title.Caption) + 4.0;
            over(QRectF(outer.left(), m_plot.center().y() - width / 2.0, leftTitleWidth, width));
            m_painter->save();
            m_painter->translate(outer.left() + leftTitleWidth / 2.0, m_plot.center().y());
            m_painter->rotate(-90.0);
            DrawText(QRectF(-width / 2.0, -leftTitleWidth / 2.0, width, leftTitleWidth), Qt::AlignCenter,
                     left.Title.Caption, left.Title.Font, left.Title.Shape);
            m_painter->restore();
        }
    }

    if (!titleLines.isEmpty()) {
        const double lineHeight = titleMetrics.height();
        for (qsizetype i = 0; i < titleLines.size(); ++i) {
            const double width = titleMetrics.horizontalAdvance(titleLines[i]) + 4.0;
            const QRectF box(titleBox.center().x() - width / 2.0, titleBox.top() + i * lineHeight, width, lineHeight);
            over(box);
            DrawText(box, Qt::AlignCenter, titleLines[i], title.Font, title.Shape);
        }
    }

    if (!entries.empty()) {
        over(legendBox);
        DrawLegend(legendBox, entries, true, legendSamples);
    }
    };

    // The series after the frame, so that a line along an edge (the automatic range ends at the
    // data's extremes: a flat top lies on the frame) is seen rather than hidden under it.
    auto drawSeries = [&] {
        if (withSeries) {
            DrawSeries();
            DrawChartMarkers(*m_painter, m_chart, m_plot);
        }
        m_painter->setClipRect(m_rect);
    };
    bool cached = false;
    if (FurnitureCacheable()) {
        // Everything the furniture's pixels follow from; equal keys draw equal pictures.
        QByteArray key;
        {
            QDataStream out(&key, QIODevice::WriteOnly);
            const QPaintDevice& device = *m_target.device();
            out << m_rect << device.devicePixelRatioF() << device.logicalDpiX() << device.logicalDpiY()
                << m_impl.Background << m_baseFont << axes << m_plot << plotLeft << leftLabelWidth << labelHeight
                << outer << titleBox << bottomTitleHeight << leftTitleWidth << legendBox;
            auto font = [&](const TChartFont& f) { out << f.Color << f.Bold; };
            auto pen = [&](const TChartPen& p) { out << p.Color << p.Width << p.Visible; };
            for (const TChartAxis* axis : {&left, &bottom, &m_impl.Right, &m_impl.Top}) {
                pen(axis->Axis);
                pen(axis->Grid);
                pen(axis->MinorGrid);
                font(axis->LabelsFont);
                font(axis->Title.Font);
                out << axis->Title.Caption << axis->Title.Visible << axis->Title.Shape.Color << axis->Title.Shape.Transparent;
            }
            // Pixels rather than values: a view moved by less than a pixel keeps its furniture.
            for (const TChartAxis* axis : {&left, &bottom}) {
                const TAxisLabels& labels = axis == &left ? leftLabels : bottomLabels;
                const TScaleMap map = axis->Map();
                out << static_cast<quint64>(labels.Texts.size());
                for (size_t i = 0; i < labels.Texts.size(); ++i)
                    out << labels.Texts[i] << labels.Pixels[i];
                if (axis->MinorGrid.Visible && labels.Step > 0.0 && labels.Step < DBL_MAX && !labels.Values.empty())
                    for (size_t i = 0; i <= labels.Values.size(); ++i)
                        out << map.Transform(labels.Values[0] + (static_cast<double>(i) - 0.5) * labels.Step);
                for (double v : labels.Minor)
                    out << RoundPixel(map.Transform(v));
            }
            out << titleLines;
            font(title.Font);
            out << title.Shape.Color << title.Shape.Transparent;
            font(m_impl.Legend.Font);
            for (const TFastLineSeries* s : entries)
                out << s->LegendTitle();
        }
        TChart::Impl::TFurniture& cache = m_impl.Furniture;
        if (cache.Key != key) {
            // New furniture (a zoom, a pan, a resize): drawn straight; only a second paint of
            // the same furniture pays for the image, so moving views cost no extra copy.
            cache.Key = std::move(key);
            cache.Built = false;
        } else if (!cache.Built) {
            const double ratio = m_target.device()->devicePixelRatioF();
            // The format of the image painted into (the backing store's), so drawing the cache
            // is a copy.
            QImage::Format format = QImage::Format_ARGB32_Premultiplied;
            if (const QPaintDevice* device = m_target.paintEngine()->paintDevice();
                device && device->devType() == QInternal::Image) {
                const QImage::Format target = static_cast<const QImage*>(device)->format();
                if (target == QImage::Format_RGB32)
                    format = target;
            }
            cache.Image = QImage((QSizeF(m_rect.size()) * ratio).toSize(), format);
            cache.Image.setDevicePixelRatio(ratio);
            const int dpmX = static_cast<int>(std::lround(m_target.device()->logicalDpiX() / 0.0254));
            const int dpmY = static_cast<int>(std::lround(m_target.device()->logicalDpiY() / 0.0254));
            cache.Image.setDotsPerMeterX(dpmX);
            cache.Image.setDotsPerMeterY(dpmY);
            QPainter image(&cache.Image);
            image.translate(-m_rect.topLeft());
            image.setClipRect(m_rect);
            image.setRenderHint(QPainter::Antialiasing, false);
            image.setRenderHint(QPainter::TextAntialiasing, true);
            m_painter = &image;
            drawUnder();
            drawOver(false);
            m_painter = &m_target;
            image.end();
            cache.Built = true;
            cache.OverBoxes = std::move(overBoxes);
            overBoxes.clear();
        }
        cached = cache.Built && std::none_of(cache.OverBoxes.begin(), cache.OverBoxes.end(),
                                             [&](const QRectF& box) { return seriesArea.intersects(box); });
        if (cached) {
            // Opaque and covering the chart: a copy, not a blend.
            m_target.save();
            m_target.setCompositionMode(QPainter::CompositionMode_Source);
            m_target.drawImage(m_rect.topLeft(), cache.Image);
            m_target.restore();
        }
    }
    if (!cached) {
        drawUnder();
        drawSeries();
        drawOver(true);
    } else {
        drawSeries();
        if (!entries.empty())
            DrawLegend(legendBox, entries, false, true);
    }
    DrawLogNote();
    m_painter->restore();
}

double TChartPainter::Width(const QFontMetricsF& metrics, const QFont& font, const QString& text)
{
    const int dpi = m_target.device()->logicalDpiX();
    std::vector<TChart::Impl::TTextWidths>& caches = m_impl.TextWidths;
    auto cache = std::find_if(caches.begin(), caches.end(),
                              [&](const TChart::Impl::TTextWidths& c) { return c.Dpi == dpi && c.Font == font; });
    if (cache == caches.end()) {
        if (caches.size() >= 4)
            caches.clear();
        caches.push_back({font, dpi, {}});
        cache = caches.end() - 1;
    }
    if (const auto known = cache->Widths.find(text); known != cache->Widths.end())
        return known->second;
    if (cache->Widths.size() >= 4096)
        cache->Widths.clear();
    const double width = metrics.horizontalAdvance(text);
    cache->Widths.emplace(text, width);
    return width;
}

bool TChartPainter::FurnitureCacheable() const
{
    // The screen only (other devices get every call: an SVG or PDF keeps its text), drawn
    // unscaled onto a raster device over an opaque background, so the image blends nowhere.
    const QPaintEngine* engine = m_target.paintEngine();
    return &m_frame == &m_impl.Screen && engine && engine->type() == QPaintEngine::Raster &&
           m_target.worldTransform().isIdentity() && m_impl.Background.alpha() == 255;
}

void TChartPainter::DrawGrid(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal)
{
    const TScaleMap map = axis.Map();
    auto lineAt = [&](double pixel) {
        if (horizontal)
            m_painter->drawLine(QLineF(pixel, m_plot.top(), pixel, m_plot.bottom()));
        else
            m_painter->drawLine(QLineF(m_plot.left(), pixel, m_plot.right(), pixel));
    };
    if (axis.MinorGrid.Visible && labels.Step > 0.0 && labels.Step < DBL_MAX) {
        m_painter->setPen(QPen(axis.MinorGrid.Color, axis.MinorGrid.Width, Qt::DotLine));
        // Minor lines halve each interval, one before the first tick and after the last.
        const double lowEdge = horizontal ? m_plot.left() : m_plot.top();
        const double highEdge = horizontal ? m_plot.right() : m_plot.bottom();
        for (size_t i = 0; i <= labels.Values.size() && !labels.Values.empty(); ++i) {
            const double pixel = map.Transform(labels.Values[0] + (static_cast<double>(i) - 0.5) * labels.Step);
            if (pixel > lowEdge && pixel < highEdge)
                lineAt(pixel);
        }
    }
    if (axis.Grid.Visible) {
        m_painter->setPen(QPen(axis.Grid.Color, axis.Grid.Width, Qt::DotLine));
        for (int pixel : labels.Pixels)
            lineAt(pixel);
    }
}

void TChartPainter::DrawSeries()
{
    const TScaleMap xMap = m_impl.Bottom.Map();
    const TScaleMap yMap = m_impl.Left.Map();
    const QRectF clip = m_plot.adjusted(-ClipSlack, -ClipSlack, ClipSlack, ClipSlack);
    const std::vector<TFastLineSeries*>& seriesSlots = m_impl.Series.Slots();
    m_frame.Series.resize(seriesSlots.size());
    // First what each series draws: kept polylines where nothing changed, and the pieces to
    // reduce, which run in parallel.
    std::vector<const TReducedLine*> lines(seriesSlots.size(), nullptr);
    std::vector<TPiece> pieces;
    std::vector<int> ends(seriesSlots.size());  // each slot's pieces end here
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot) {
        TFastLineSeries* s = seriesSlots[slot];
        TDrawnSeries& drawn = m_frame.Series[slot];
        if (!s) {
            drawn.Series = nullptr;
            drawn.Key = TReductionKey{};
            drawn.Line.Clear();
            drawn.Columns.Reset();
        } else {
            const TReductionKey key = KeyOf(*s, xMap, yMap, m_plot);
            lines[slot] = &drawn.Line;
            if (m_reuse && slot < m_reuse->Series.size() && m_reuse->Series[slot].Series == s &&
                m_reuse->Series[slot].Key == key && m_reuse->Series[slot].Kept) {
                // Drawn into another device with the screen's view: nothing to reduce.
                lines[slot] = &m_reuse->Series[slot].Line;
            } else if (drawn.Series != s || !(drawn.Key == key) || !drawn.Kept) {
                drawn.Series = s;
                drawn.Key = key;
                drawn.Columns.Reset();
                PlanReduction(*s, slot, xMap, yMap, pieces);
            }
        }
        ends[slot] = static_cast<int>(pieces.size());
    }
    std::vector<TReducedLine>& parts = m_impl.PieceLines;
    if (parts.size() < pieces.size())
        parts.resize(pieces.size());
    // Logarithmic axes: the reduction works on log10 of the values, through the linear maps.
    const TScaleMap xLinear = xMap.Linear();
    const TScaleMap yLinear = yMap.Linear();
    const double left = m_plot.left(), right = m_plot.right();
    auto reduce = [&](int i) {
        const TPiece& p = pieces[static_cast<size_t>(i)];
        // A series in one piece reduces straight into its frame entry.
        TReducedLine& out = p.Whole ? m_frame.Series[p.Slot].Line : parts[static_cast<size_t>(i)];
        TColumnReducer::Reduce(p.Xs, p.Ys, p.Begin, p.End, xLinear, yLinear, left, right, p.Skip, p.Ascending, out,
                               p.Pyramid);
    };
    // A series reduced in pieces is put together by whoever draws it first.
    auto assemble = [&](size_t slot) {
        TDrawnSeries& drawn = m_frame.Series[slot];
        const int from = slot == 0 ? 0 : ends[slot - 1];
        if (ends[slot] - from > 1) {
            drawn.Line.Clear();
            for (int i = from; i < ends[slot]; ++i)
                drawn.Line.AppendLine(parts[static_cast<size_t>(i)]);
            drawn.Line.Finish();
        }
    };
    auto drawInto = [&](QPainter& painter, size_t slot, int& clipWidth, std::vector<QPointF>& scratch) {
        const TFastLineSeries* s = seriesSlots[slot];
        // The plot grown by the pen's width: a line on the frame is drawn whole, one beyond it not.
        if (const int grow = s->LinePenWidth(); grow != clipWidth) {
            clipWidth = grow;
            painter.setClipRect(m_plot.adjusted(-grow, -grow, grow + 1, grow + 1));
        }
        QPen pen(s->SeriesColor(), s->LinePenWidth());
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        lines[slot]->Draw(painter, clip, scratch, TReducedLine::StrokesWide(painter));
        TDrawnSeries& drawn = m_frame.Series[slot];
        if (!drawn.Kept && drawn.Line.Size() > 0)
            drawn.Line = TReducedLine{};  // gives its memory back
    };
    if (DrawInLayers(seriesSlots, lines, pieces, ends)) {
        DrawLayers(pieces.size(), reduce, ends, assemble, drawInto);
    } else {
        // Qt draws the series in list order, each as soon as its pieces are reduced, while the
        // pool goes on with the later ones.
        int clipWidth = -1;
        ParallelPipeline(static_cast<int>(pieces.size()), reduce, ends, [&](int index) {
            const auto slot = static_cast<size_t>(index);
            if (!seriesSlots[slot])
                return;
            assemble(slot);
            drawInto(*m_painter, slot, clipWidth, m_impl.Scratch);
        });
    }
    DropUnusedLogColumns();
}

namespace {

// to = from where from is drawn (alpha not 0), pixel by pixel: the layers hold only opaque or
// untouched pixels.
void LayOver(const quint32* __restrict from, quint32* __restrict to, int count)
{
    for (int x = 0; x < count; ++x)
        to[x] = (from[x] & 0xff000000u) != 0 ? from[x] : to[x];
}

}  // namespace

void TChartPainter::SetLayersAllowed(bool allowed)
{
    LayersAllowed.store(allowed);
}

bool TChartPainter::DrawInLayers(const std::vector<TFastLineSeries*>& seriesSlots,
                                 const std::vector<const TReducedLine*>& lines, const std::vector<TPiece>& pieces,
                                 const std::vector<int>& ends) const
{
    // A layer's pixels are the series' own colours or untouched, so laying it over the
    // picture gives what drawing there directly gives: opaque solid pens, no antialiasing,
    // pixels of the device one to one.
    if (!LayersAllowed.load() || m_painter != &m_target || !m_target.paintEngine() || m_target.paintEngine()->type() != QPaintEngine::Raster ||
        !m_target.worldTransform().isIdentity() || m_target.testRenderHint(QPainter::Antialiasing) ||
        m_target.compositionMode() != QPainter::CompositionMode_SourceOver ||
        m_target.device()->devicePixelRatioF() != 1.0)
        return false;
    int drawn = 0;
    double vertices = 0.0;
    const double most = 4.0 * (m_plot.width() + 1.0);  // a reduction's vertices at most
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot) {
        const TFastLineSeries* s = seriesSlots[slot];
        if (!s)
            continue;
        if (s->SeriesColor().alpha() != 255)
            return false;
        ++drawn;
        const int from = slot == 0 ? 0 : ends[slot - 1];
        if (from == ends[slot]) {
            vertices += lines[slot]->Size();
        } else {
            double points = 0.0;
            for (int i = from; i < ends[slot]; ++i)
                points += pieces[static_cast<size_t>(i)].End - pieces[static_cast<size_t>(i)].Begin;
            vertices += std::min(points, most);
        }
    }
    return drawn >= 2 && vertices >= LayersFromVertices && ParallelHelpers() >= 2;
}

void TChartPainter::DrawLayers(size_t pieceCount, const std::function<void(int)>& reduce, const std::vector<int>& ends,
                               const std::function<void(size_t)>& assemble,
                               const std::function<void(QPainter&, size_t, int&, std::vector<QPointF>&)>& drawInto)
{
    const std::vector<TFastLineSeries*>& seriesSlots = m_impl.Series.Slots();
    // Consecutive series make a group each, of about equal numbers of series. The first group
    // is drawn here straight onto the picture as soon as its pieces are reduced; the others
    // are drawn meanwhile into layers of their own on the pool's threads, and the layers are
    // then laid over the picture in order, so a later series still covers an earlier one.
    std::vector<size_t> drawnSlots;
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot)
        if (seriesSlots[slot])
            drawnSlots.push_back(slot);
    const int groups = static_cast<int>(std::min<size_t>(
        {drawnSlots.size(), static_cast<size_t>(MaxLayers) + 1,
         static_cast<size_t>(ParallelHelpers()) + 1}));
    std::vector<size_t> firstOf(static_cast<size_t>(groups) + 1);
    for (int g = 0; g <= groups; ++g)
        firstOf[static_cast<size_t>(g)] = drawnSlots.size() * static_cast<size_t>(g) / static_cast<size_t>(groups);
    auto piecesOf = [&](int g, int& from, int& to) {
        const size_t first = drawnSlots[firstOf[static_cast<size_t>(g)]];
        const size_t last = drawnSlots[firstOf[static_cast<size_t>(g) + 1] - 1];
        from = first == 0 ? 0 : ends[first - 1];
        to = ends[last];
    };
    // Every pixel a series can touch: the plot grown by the widest pen.
    int grow = 0;
    for (size_t slot : drawnSlots)
        grow = std::max(grow, seriesSlots[slot]->LinePenWidth());
    const QRect area = m_plot.toAlignedRect().adjusted(-grow, -grow, grow + 1, grow + 1).intersected(m_rect);
    // The calling thread's layers, kept between its paints (the lambdas below name this
    // reference, not the thread-local itself, which would be the running thread's).
    thread_local std::vector<QImage> kept;
    std::vector<QImage>& images = kept;
    const QSize size(m_rect.right() + 1, m_rect.bottom() + 1);
    if (images.size() < static_cast<size_t>(groups))
        images.resize(static_cast<size_t>(groups));
    for (int g = 1; g < groups; ++g) {
        QImage& image = images[static_cast<size_t>(g)];
        if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied)
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // The work in the order it is taken: the first group's pieces; then each later group's
    // pieces, with the drawing of the group before after them, so that a drawing seldom
    // waits for its pieces (-1 - g: the drawing of layer g).
    std::vector<int> items;
    std::vector<TCountdown> left(static_cast<size_t>(groups));
    std::vector<int> pieceGroup(pieceCount);
    int firstGroupItems = 0;
    for (int g = 0; g < groups; ++g) {
        int from = 0, to = 0;
        piecesOf(g, from, to);
        left[static_cast<size_t>(g)].Reset(to - from);
        for (int i = from; i < to; ++i) {
            items.push_back(i);
            pieceGroup[static_cast<size_t>(i)] = g;
        }
        if (g == 0)
            firstGroupItems = to;
        if (g >= 2)
            items.push_back(-1 - (g - 1));
    }
    if (groups >= 2)
        items.push_back(-1 - (groups - 1));
    auto run = [&](int k) {
        const int item = items[static_cast<size_t>(k)];
        if (item >= 0) {
            reduce(item);
            left[static_cast<size_t>(pieceGroup[static_cast<size_t>(item)])].Arrive();
            return;
        }
        const int g = -1 - item;
        left[static_cast<size_t>(g)].Wait();
        QImage& image = images[static_cast<size_t>(g)];
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + area.left(), area.width(), 0u);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        int clipWidth = -1;
        thread_local std::vector<QPointF> scratch;
        for (size_t k2 = firstOf[static_cast<size_t>(g)]; k2 < firstOf[static_cast<size_t>(g) + 1]; ++k2) {
            assemble(drawnSlots[k2]);
            drawInto(painter, drawnSlots[k2], clipWidth, scratch);
        }
    };
    int clipWidth = -1;
    ParallelPipeline(static_cast<int>(items.size()), run, {firstGroupItems, static_cast<int>(items.size())},
                     [&](int phase) {
                         if (phase != 0)
                             return;
                         for (size_t k = firstOf[0]; k < firstOf[1]; ++k) {
                             assemble(drawnSlots[k]);
                             drawInto(*m_painter, drawnSlots[k], clipWidth, m_impl.Scratch);
                         }
                     });
    if (groups >= 2) {
        // The later layers into the first of them, in bands of rows on the pool's threads.
        QImage& base = images[1];
        uchar* const baseBits = base.bits();  // detached here, once, not on the pool's threads
        const qsizetype stride = base.bytesPerLine();
        constexpr int Bands = 8;
        ParallelFor(Bands, [&](int band) {
            const int top = area.top() + area.height() * band / Bands;
            const int bottom = area.top() + area.height() * (band + 1) / Bands;
            for (int g = 2; g < groups; ++g) {
                const QImage& over = images[static_cast<size_t>(g)];
                for (int y = top; y < bottom; ++y)
                    LayOver(reinterpret_cast<const quint32*>(over.constScanLine(y)) + area.left(),
                            reinterpret_cast<quint32*>(baseBits + y * stride) + area.left(),
                            area.width());
            }
        });
        m_painter->setClipRect(area);
        m_painter->drawImage(area.topLeft(), base, area);
    }
    // As the direct drawing leaves it: clipped to the last series' plot.
    const int last = seriesSlots[drawnSlots.back()]->LinePenWidth();
    m_painter->setClipRect(m_plot.adjusted(-last, -last, last + 1, last + 1));
}

void TChartPainter::PlanReduction(TFastLineSeries& s, size_t slot, const TScaleMap& xMap, const TScaleMap& yMap,
                                  std::vector<TPiece>& pieces)
{
    const int n = s.Count();
    const double* xs = s.XValues().Data();
    const double* ys = s.YValues().Data();
    int begin = 0;
    int end = n;
    const bool ascending = s.XValues().Ascending();
    if (ascending && n > 2) {
        // Ascending X: the visible points by binary search, one more on each side so the
        // line enters and leaves the frame.
        begin = static_cast<int>(std::lower_bound(xs, xs + n, m_impl.Bottom.Minimum()) - xs) - 1;
        end = static_cast<int>(std::upper_bound(xs, xs + n, m_impl.Bottom.Maximum()) - xs) + 1;
        begin = std::max(begin, 0);
        end = std::min(end, n);
    }
    bool xFinite = s.XValues().AllFinite();
    bool skip = !(xFinite && s.YValues().AllFinite());
    const bool logarithmic = xMap.Logarithmic() || yMap.Logarithmic();
    if (logarithmic) {
        bool xOut = false;
        if (xMap.Logarithmic() && ascending) {
            // Ascending X: its values <= 0 come first; starting after them keeps the fast
            // reduction for ascending X.
            begin = std::max(begin, static_cast<int>(std::upper_bound(xs, xs + n, 0.0) - xs));
            end = std::max(end, begin);
            xs = AxisCoordinates(xs, s.XValues().Count(), xMap, xOut);
            xOut = false;
        } else {
            xs = AxisCoordinates(xs, s.XValues().Count(), xMap, xOut);
        }
        bool yOut = false;
        ys = AxisCoordinates(ys, s.YValues().Count(), yMap, yOut);
        skip = skip || xOut || yOut;
        xFinite = xFinite && !xOut;
    }
    // The pyramid of the Y column summarises its values, not their logarithms.
    // One per Y column, whichever series asks; null while a worker builds it, and then the
    // scan below draws the same vertices.
    const TMinMaxPyramid* pyramid = nullptr;
    if (ascending && n >= PyramidFrom && !yMap.Logarithmic()) {
        m_pyramids.push_back(ColumnSummaries::Pyramid(s.YValues().Buffer(), n, s.YValues().OwnsBuffer()));
        pyramid = m_pyramids.back().get();
    }
    // Pieces split at pixel column edges reduce to the same vertices as the whole. Through a
    // pyramid the cost follows columns, otherwise points.
    const int threads = std::min(16, ParallelHelpers() + 1);
    int split = 1;
    if (xFinite && (ascending || !skip)) {
        const double work = pyramid ? (m_plot.width() / PyramidColumnsPerPiece) : double(end - begin) / PointsPerPiece;
        split = static_cast<int>(std::clamp(work, 1.0, static_cast<double>(threads)));
    }
    const TScaleMap xLinear = xMap.Linear();
    int from = begin;
    for (int k = 1; k <= split; ++k) {
        const int target = k == split ? end : begin + static_cast<int>(static_cast<qint64>(end - begin) * k / split);
        const int to = k == split ? end : TColumnReducer::RunStartFrom(xs, std::max(target, from), end, xLinear,
                                                                        m_plot.left(), m_plot.right(), ascending);
        pieces.push_back(TPiece{xs, ys, slot, from, to, ascending, skip, pyramid, split == 1});
        from = to;
    }
    TDrawnSeries& drawn = m_frame.Series[slot];
    // A short ascending series keeps no polyline: the hit-test reduces near the pointer again,
    // on linear axes.
    drawn.Kept = !ascending || n >= PyramidFrom || logarithmic;
    drawn.Begin = begin;
    drawn.End = end;
    drawn.Skip = skip;
    drawn.Ascending = ascending;
}

void TChartPainter::DrawLegend(const QRectF& box, const std::vector<TFastLineSeries*>& entries, bool boxAndTitles,
                               bool samples)
{
    // The legend keeps its own colours in every scheme: a white box with a dark frame. The
    // samples (the series' colours and pens) never touch the box's frame or the titles, so the
    // two parts may be drawn apart.
    if (boxAndTitles) {
        m_painter->fillRect(box, Qt::white);
        m_painter->setPen(QPen(Qt::black, 1));
        m_painter->drawRect(box);
    }
    const QFontMetricsF metrics(FontFor(m_impl.Legend.Font), m_target.device());
    const double row = metrics.height();
    if (boxAndTitles)
        m_painter->setFont(FontFor(m_impl.Legend.Font));
    for (size_t i = 0; i < entries.size(); ++i) {
        const double y = box.top() + LegendPad + i * row;
        const TFastLineSeries* s = entries[i];
        if (samples) {
            m_painter->setPen(QPen(s->SeriesColor(), std::max(2, s->LinePenWidth())));
            m_painter->drawLine(
                QLineF(box.left() + LegendPad, y + row / 2.0, box.left() + LegendPad + LegendSample, y + row / 2.0));
        }
        if (boxAndTitles) {
            m_painter->setPen(m_impl.Legend.Font.Color);
            m_painter->drawText(QRectF(box.left() + LegendPad + LegendSample + Gap, y, box.width(), row),
                                Qt::AlignLeft | Qt::AlignVCenter, s->LegendTitle());
        }
    }
}
