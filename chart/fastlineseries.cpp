#include "chart/fastlineseries.h"

#include "chart/chart.h"
#include "chart/chartimpl.h"
#include "chart/decimate.h"

#include <algorithm>
#include <cmath>
#include <utility>

void TChartValueList::MakeOwn(qsizetype room)
{
    auto own = std::make_shared<std::vector<double>>();
    own->reserve(static_cast<std::size_t>(std::max(room, m_count)));
    own->assign(m_data, m_data + m_count);
    m_own = own.get();
    m_buffer = std::move(own);
    m_data = m_own->data();
}

void TChartValueList::AppendRange(const double* values, std::size_t n)
{
    if (n == 0)
        return;
    const std::size_t needed = static_cast<std::size_t>(m_count) + n;
    if (!m_own || m_own->size() != static_cast<std::size_t>(m_count) || m_buffer.use_count() != 1)
        MakeOwn(static_cast<qsizetype>(needed));
    else if (m_own->capacity() < needed)
        m_own->reserve(std::max(needed, m_own->capacity() + m_own->capacity() / 2));
    m_stats.Extend(values, n, m_count > 0 ? m_data + m_count - 1 : nullptr);
    m_own->insert(m_own->end(), values, values + n);
    m_data = m_own->data();
    m_count = static_cast<qsizetype>(needed);
}

void TChartValueList::View(TValueBuffer buffer, qsizetype count, const TValueStats& stats)
{
    m_buffer = std::move(buffer);
    m_own = nullptr;
    m_count = m_buffer ? std::clamp<qsizetype>(count, 0, static_cast<qsizetype>(m_buffer->size())) : 0;
    m_data = m_buffer ? m_buffer->data() : nullptr;
    m_stats = stats;
}

void TChartValueList::Reserve(qsizetype n)
{
    if (!m_own || m_own->size() != static_cast<std::size_t>(m_count) || m_buffer.use_count() != 1)
        MakeOwn(n);
    else
        m_own->reserve(static_cast<std::size_t>(std::max<qsizetype>(n, 0)));
    m_data = m_own->data();
}

void TChartValueList::Reset()
{
    m_buffer.reset();
    m_own = nullptr;
    m_data = nullptr;
    m_count = 0;
    m_stats = TValueStats{};
}

void TChartValueList::SwapValues(TChartValueList& other) noexcept
{
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_own, other.m_own);
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_stats, other.m_stats);
}

TFastLineSeries::TFastLineSeries(QObject* owner) : QObject(owner) {}

TFastLineSeries::~TFastLineSeries()
{
    SetParentChart(nullptr);
}

const TChartValueList& TFastLineSeries::XValues() const { return m_x; }
const TChartValueList& TFastLineSeries::YValues() const { return m_y; }
TChartValueList& TFastLineSeries::XValues() { return m_x; }
TChartValueList& TFastLineSeries::YValues() { return m_y; }

int TFastLineSeries::Count() const
{
    return m_x.Count();
}

void TFastLineSeries::AddXY(double x, double y, const QString&, QRgb)
{
    m_x.Append(x);
    m_y.Append(y);
    if (m_chart)
        m_chart->m_impl->PointAdded(x, y);
}

void TFastLineSeries::AddXYs(const double* xs, const double* ys, qsizetype n)
{
    if (n <= 0)
        return;
    m_x.AppendRange(xs, static_cast<size_t>(n));
    m_y.AppendRange(ys, static_cast<size_t>(n));
    if (!m_chart)
        return;
    if (m_x.HasFinite() && m_y.HasFinite() && m_x.AllFinite() && m_y.AllFinite()) {
        // The series' own extremes now include the new points: one O(1) widening.
        m_chart->m_impl->PointAdded(m_x.MinValue(), m_y.MinValue());
        m_chart->m_impl->PointAdded(m_x.MaxValue(), m_y.MaxValue());
    } else {
        m_chart->m_impl->DataChanged();
    }
}

void TFastLineSeries::Reserve(qsizetype n)
{
    m_x.Reserve(n);
    m_y.Reserve(n);
}

void TFastLineSeries::SetColumns(TValueBuffer xs, TValueBuffer ys, qsizetype count)
{
    count = std::min({count, xs ? static_cast<qsizetype>(xs->size()) : 0, ys ? static_cast<qsizetype>(ys->size()) : 0});
    count = std::max<qsizetype>(count, 0);
    const TValueStats xStats = TValueStats::Of(xs ? xs->data() : nullptr, static_cast<std::size_t>(count));
    const TValueStats yStats = TValueStats::Of(ys ? ys->data() : nullptr, static_cast<std::size_t>(count));
    SetColumns(std::move(xs), std::move(ys), count, xStats, yStats);
}

void TFastLineSeries::SetColumns(TValueBuffer xs, TValueBuffer ys, qsizetype count, const TValueStats& xStats,
                                 const TValueStats& yStats)
{
    count = std::min({count, xs ? static_cast<qsizetype>(xs->size()) : 0, ys ? static_cast<qsizetype>(ys->size()) : 0});
    m_x.View(std::move(xs), count, xStats);
    m_y.View(std::move(ys), count, yStats);
    ForgetDrawn();
    DataChanged();
}

void TFastLineSeries::ExchangeXY()
{
    m_x.SwapValues(m_y);
    ForgetDrawn();
    DataChanged();
}

void TFastLineSeries::Clear()
{
    m_x.Reset();
    m_y.Reset();
    ForgetDrawn();
    DataChanged();
}

void TFastLineSeries::ForgetDrawn()
{
    m_drawn.Clear();
    m_reduced.Valid = false;
    m_drawnIndices.clear();
    m_hitIndex = -1;
    m_pointerOn = false;
}

void TFastLineSeries::DataChanged()
{
    if (m_chart)
        m_chart->m_impl->DataChanged();
}

QColor TFastLineSeries::SeriesColor() const
{
    return m_color;
}

void TFastLineSeries::SetSeriesColor(QColor colour)
{
    m_color = colour;
    if (m_chart)
        m_chart->update();
}

int TFastLineSeries::LinePenWidth() const
{
    return m_penWidth;
}

void TFastLineSeries::SetLinePenWidth(int width)
{
    m_penWidth = width;
    if (m_chart)
        m_chart->update();
}

QString TFastLineSeries::LegendTitle() const
{
    return m_legendTitle;
}

void TFastLineSeries::SetLegendTitle(const QString& title)
{
    m_legendTitle = title;
    if (m_chart)
        m_chart->update();
}

bool TFastLineSeries::ShowInLegend() const
{
    return m_showInLegend;
}

void TFastLineSeries::SetShowInLegend(bool show)
{
    m_showInLegend = show;
    if (m_chart)
        m_chart->update();
}

TChart* TFastLineSeries::ParentChart() const
{
    return m_chart;
}

void TFastLineSeries::SetParentChart(TChart* chart)
{
    if (chart == m_chart)
        return;
    if (m_chart) {
        TChart::Impl& old = *m_chart->m_impl;
        old.Series.Remove(this);
        old.SeriesDetached(*this);
    }
    m_chart = chart;
    m_drawn.Clear();
    m_reduced.Valid = false;
    m_pointerOn = false;
    m_hitIndex = -1;
    m_hitSerial = 0;
    if (m_chart) {
        m_chart->m_impl->Series.Append(this);
        m_chart->m_impl->SeriesAttached(*this);
    }
}

int TFastLineSeries::GetCursorValueIndex() const
{
    if (!m_chart)
        return -1;
    const QPointF pos = m_chart->CursorPos();
    if (m_hitSerial != m_chart->PaintSerial() || m_hitPos != pos) {
        m_hitIndex = ValueIndexAt(pos);
        m_hitSerial = m_chart->PaintSerial();
        m_hitPos = pos;
    }
    return m_hitIndex < Count() ? m_hitIndex : -1;
}

int TFastLineSeries::ValueIndexAt(QPointF chartPos) const
{
    if (!m_chart)
        return -1;
    const QRectF plot = QRectF(m_chart->ChartRect()).adjusted(0, 0, 1, 1);
    if (!plot.contains(chartPos))
        return -1;
    const int index = m_reduced.Valid ? HitTestReduced(chartPos, plot) : m_drawn.HitTest(chartPos, TChart::HitTolerance, plot);
    return index < Count() ? index : -1;
}

namespace {

// A paint's pixel of a value: the same arithmetic as the reduction's vertices, so a vertex
// mapped again lands exactly where it was drawn.
double VertexPixel(const TScaleMap& map, double value)
{
    if (map.Degenerate())
        return map.P1();
    const double offset = map.Halved() ? value * 0.5 - map.S1() * 0.5 : value - map.S1();
    const double pixel = map.P1() + offset * map.Cnv();
    return std::isnan(pixel) ? map.P1() : pixel;
}

// Up to this many points per pixel column on average, reducing the points near the pointer
// again costs a few dozen points; past it the vertex indices are kept.
constexpr double kReduceAgainDensity = 2.0;

}  // namespace

void TFastLineSeries::KeepDrawn(TReducedLine& drawn, bool reducible, const TScaleMap& xMap, const TScaleMap& yMap,
                                double left, double right, int begin, int end, bool skipNonFinite)
{
    if (!reducible) {
        if (&drawn != &m_drawn)
            std::swap(m_drawn, drawn);
        m_reduced.Valid = false;
        std::vector<int>().swap(m_drawnIndices);
        return;
    }
    m_drawn = TReducedLine{};  // gives its memory back
    m_reduced = TReduction{xMap, yMap, left, right, begin, end, skipNonFinite, true};
    if (end - begin > kReduceAgainDensity * (right - left + 1.0)) {
        m_drawnIndices.resize(static_cast<std::size_t>(drawn.Size()));
        for (int i = 0; i < drawn.Size(); ++i)
            m_drawnIndices[static_cast<std::size_t>(i)] = drawn.Index(i);
        m_drawnIndices.shrink_to_fit();
    } else {
        std::vector<int>().swap(m_drawnIndices);
    }
}

int TFastLineSeries::HitTestReduced(QPointF pos, const QRectF& clip) const
{
    const TReduction& r = m_reduced;
    const double* xs = m_x.Data();
    const double* ys = m_y.Data();
    const int end = std::min(r.End, Count());
    if (r.Begin >= end)
        return -1;
    TReducedLine& part = m_chart->m_impl->HitScratch;
    // Only what lies a few pixels beyond the tolerance can be hit.
    const double margin = TChart::HitTolerance + 3.0;
    double low = r.XMap.Invert(pos.x() - margin);
    double high = r.XMap.Invert(pos.x() + margin);
    if (low > high)
        std::swap(low, high);

    if (!m_drawnIndices.empty()) {
        // The drawn vertices in X order: those within reach and two more on each side, so every
        // segment that crosses the reach is there, mapped as the paint mapped them.
        const auto xOf = [xs](int index) { return xs[index]; };
        const auto first = std::lower_bound(m_drawnIndices.begin(), m_drawnIndices.end(), low,
                                            [&](int index, double value) { return xOf(index) < value; });
        const auto last = std::upper_bound(m_drawnIndices.begin(), m_drawnIndices.end(), high,
                                           [&](double value, int index) { return value < xOf(index); });
        const auto from = first - std::min<std::ptrdiff_t>(2, first - m_drawnIndices.begin());
        const auto to = last + std::min<std::ptrdiff_t>(2, m_drawnIndices.end() - last);
        part.Clear();
        for (auto it = from; it != to; ++it)
            part.Append(VertexPixel(r.XMap, xs[*it]), VertexPixel(r.YMap, ys[*it]), *it);
        part.Finish();
        return part.HitTest(pos, TChart::HitTolerance, clip);
    }

    int from = r.Begin;
    int to = end;
    if (!r.XMap.Degenerate()) {
        // Points are reduced per pixel column, so the columns within reach come out as drawn
        // when their runs are whole: take the points within reach and two more on each side,
        // widened to whole columns and one more column on each side. A run cut short at either
        // end lies beyond reach.
        const double* begin = xs + r.Begin;
        const double* stop = xs + end;
        int a = static_cast<int>(std::lower_bound(begin, stop, low) - xs);
        int b = static_cast<int>(std::upper_bound(begin, stop, high) - xs);
        a = std::max(a - 2, r.Begin);
        b = std::min(b + 2, end);
        auto columnEdge = [&](int i, double pixels) {
            return r.XMap.Invert(std::floor(r.XMap.Transform(xs[i])) + pixels);
        };
        double startValue = columnEdge(a, -1.0);
        double stopValue = columnEdge(b - 1, 2.0);
        if (startValue > stopValue)
            std::swap(startValue, stopValue);
        from = static_cast<int>(std::lower_bound(begin, xs + a, startValue) - xs);
        to = static_cast<int>(std::lower_bound(xs + b, stop, stopValue) - xs);
    }
    TColumnReducer::Reduce(xs, ys, from, to, r.XMap, r.YMap, r.Left, r.Right, r.SkipNonFinite, true, part);
    return part.HitTest(pos, TChart::HitTolerance, clip);
}
