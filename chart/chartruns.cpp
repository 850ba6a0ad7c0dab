// A chart's run groups: kept per series with the ranges of their values, and drawn under the
// series as one image of fills and traces (chart/runbands.h) and a dashed median line each.
#include "chart/chart.h"
#include "chart/chartimpl.h"
#include "chart/chartpainter.h"
#include "chart/fastlineseries.h"
#include "chart/parallel.h"
#include "chart/runbands.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Opacities of the fills over the plot: light enough that the grid and the traces show through.
constexpr int EnvelopeAlpha = 64;
constexpr int BandAlpha = 56;

}  // namespace

void TChart::SetRunGroup(TFastLineSeries* series, std::shared_ptr<const TChartRunGroup> group)
{
    if (!series || series->ParentChart() != this)
        return;
    std::vector<Impl::TRunGroupEntry>& groups = m_impl->RunGroups;
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&](const Impl::TRunGroupEntry& g) { return g.Series == series; }),
                 groups.end());
    m_impl->RunPicture.Key.clear();  // a later group may be made where a freed one was
    if (group) {
        // One pass over every run's values, on the pool: the automatic ranges take them in.
        std::vector<TValueStats> xs(group->Runs.size());
        std::vector<TValueStats> ys(group->Runs.size());
        ParallelFor(static_cast<int>(group->Runs.size()), [&](int r) {
            const RunBands::TRun& run = group->Runs[static_cast<size_t>(r)];
            const size_t n = std::min(run.X.size(), run.Y.size());
            xs[static_cast<size_t>(r)] = TValueStats::Of(run.X.data(), n);
            ys[static_cast<size_t>(r)] = TValueStats::Of(run.Y.data(), n);
        });
        Impl::TRunGroupEntry entry{series, std::move(group), {}, {}};
        for (size_t r = 0; r < xs.size(); ++r) {
            if (xs[r].HasFinite())
                entry.X.Include(xs[r].Min, xs[r].Max);
            if (ys[r].HasFinite())
                entry.Y.Include(ys[r].Min, ys[r].Max);
        }
        groups.push_back(std::move(entry));
    }
    m_impl->DataChanged();
}

std::shared_ptr<const TChartRunGroup> TChart::RunGroup(const TFastLineSeries* series) const
{
    for (const Impl::TRunGroupEntry& g : m_impl->RunGroups)
        if (g.Series == series)
            return g.Group;
    return nullptr;
}

QString TChart::LegendText(const TFastLineSeries* series) const
{
    const std::shared_ptr<const TChartRunGroup> group = RunGroup(series);
    return group ? series->LegendTitle() + group->LegendNote : series->LegendTitle();
}

namespace {

// map with its pixels moved by -origin and then scaled.
TScaleMap Rescaled(const TScaleMap& map, double origin, double scale)
{
    const double p1 = (map.P1() - origin) * scale;
    const double p2 = (map.P2() - origin) * scale;
    return map.Logarithmic() ? TScaleMap::Log(map.S1(), map.S2(), p1, p2) : TScaleMap(map.S1(), map.S2(), p1, p2);
}

}  // namespace

void TChartPainter::DrawRunGroups(const TScaleMap& xMap, const TScaleMap& yMap)
{
    const int left = RoundPixel(m_plot.left());
    const int right = RoundPixel(m_plot.right());
    const int top = RoundPixel(m_plot.top());
    const int bottom = RoundPixel(m_plot.bottom());
    // On a scaled device (a picture at 2 x, a high-density screen) the fills and traces are
    // drawn at its resolution, up to 4 device pixels a pixel, and laid over the plot at its size.
    double scale = m_painter->device()->devicePixelRatioF();
    const QTransform& transform = m_painter->worldTransform();
    if (transform.type() <= QTransform::TxScale && transform.m11() == transform.m22() && transform.m11() > 0.0)
        scale *= transform.m11();
    scale = std::clamp(scale, 1.0, 4.0);
    const QSizeF logical(right - left + 1, bottom - top + 1);
    const QSize size(static_cast<int>(std::ceil(logical.width() * scale)),
                     static_cast<int>(std::ceil(logical.height() * scale)));
    const RunBands::TView view{Rescaled(xMap, left, scale), 0, size.width()};
    const TScaleMap yDevice = Rescaled(yMap, top, scale);
    QByteArray key;
    auto add = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (const TScaleMap& map : {xMap, yMap}) {
        add(map.S1());
        add(map.S2());
        add(map.P1());
        add(map.P2());
        add(map.Logarithmic());
    }
    add(scale);
    add(size.width());
    add(size.height());
    for (const TFastLineSeries* s : m_impl.Series.Slots()) {
        const std::shared_ptr<const TChartRunGroup> group = s ? m_chart.RunGroup(s) : nullptr;
        if (group) {
            add(group.get());
            add(s->SeriesColor().rgba());
        }
    }
    TChart::Impl::TRunPicture& picture = m_impl.RunPicture;
    if (picture.Key != key) {
        picture.Key = key;
        picture.Medians.clear();
        QImage& image = picture.Image;
        if (image.size() != size)
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // In the series' order, so a later series' runs cover an earlier one's.
        for (const TFastLineSeries* s : m_impl.Series.Slots()) {
            const std::shared_ptr<const TChartRunGroup> found = s ? m_chart.RunGroup(s) : nullptr;
            if (!found)
                continue;
            const TChartRunGroup& group = *found;
            const QColor base = s->SeriesColor();
            RunBands::TPaint paint;
            paint.Overlay = group.Overlay;
            paint.Envelope = group.Envelope;
            paint.Percentiles = group.Percentiles;
            paint.Skip = group.Nominal;
            const int count = static_cast<int>(group.Runs.size());
            if (paint.Overlay) {
                paint.Colours.resize(group.Runs.size());
                for (int r = 0; r < count; ++r)
                    paint.Colours[static_cast<size_t>(r)] = RunBands::RampColour(base, r, count);
                for (const int r : group.Highlighted)
                    if (r >= 0 && r < count)
                        paint.Colours[static_cast<size_t>(r)] = base.darker(170).rgb();
            }
            paint.EnvelopeFill = qRgba(base.red(), base.green(), base.blue(), EnvelopeAlpha);
            paint.BandFill = qRgba(base.red(), base.green(), base.blue(), BandAlpha);
            RunBands::TBands bands = RunBands::Paint(image, 0, 0, group.Runs, view, yDevice, paint);
            if (group.Percentiles.size() % 2 == 1) {
                // The middle one of the sorted list: the median of 5/50/95.
                std::vector<double> sorted = group.Percentiles;
                std::sort(sorted.begin(), sorted.end());
                const double middle = sorted[sorted.size() / 2];
                const auto k = std::find(group.Percentiles.begin(), group.Percentiles.end(), middle) -
                               group.Percentiles.begin();
                picture.Medians.push_back({base, std::move(bands), static_cast<int>(k)});
            }
        }
    }
    const QImage& image = picture.Image;
    const std::vector<TChart::Impl::TRunMedian>& medians = picture.Medians;
    m_painter->setClipRect(m_plot.adjusted(0, 0, 1, 1));
    m_painter->drawImage(QRectF(QPointF(left, top), logical), image);
    std::vector<QPointF> line;
    for (const TChart::Impl::TRunMedian& median : medians) {
        QPen pen(median.Colour, 1, Qt::DashLine);
        m_painter->setPen(pen);
        auto flush = [&] {
            if (line.size() >= 2)
                m_painter->drawPolyline(line.data(), static_cast<int>(line.size()));
            line.clear();
        };
        for (int c = 0; c < view.Columns; ++c) {
            const double v = median.Bands.Value(median.Percentile, c);
            const double pixel = v == v ? yMap.Transform(v) : v;
            if (pixel == pixel)
                line.emplace_back(left + (c + 0.5) / scale, std::clamp(pixel, top - 8.0, bottom + 8.0));
            else
                flush();
        }
        flush();
    }
}
