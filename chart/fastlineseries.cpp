/*
 * Keeps a line series' points as two parallel columns, tells the attached chart when they change,
 * and answers which point lies under a chart position. A list either views a buffer shared with
 * others or holds one it made itself, and it switches to the latter on the first append.
 * Replacing, exchanging or clearing the points takes a fresh data version, while appending keeps
 * the old one and only raises the count. A hit-test reads the chart's last screen frame and finds
 * nothing if that frame was drawn from another version.
 */
#include "chart/fastlineseries.h"

#include "chart/chart.h"
#include "chart/chartimpl.h"
#include "chart/hittest.h"

#include <atomic>

namespace {

quint64 NewDataVersion()
{
    // Starts at 1, so the 0 of a default TReductionKey matches no series.
    static std::atomic<quint64> next{1};
    // Relaxed order is enough: the numbers only have to differ, and no other data is published
    // through them.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#include <algorithm>
#include <cmath>
#include <utility>

void TChartValueList::MakeOwn(qsizetype room)
{
    auto own = std::make_shared<TColumnValues>();
    own->reserve(static_cast<std::size_t>(std::max(room, m_count)));
    // Copies out of the old buffer, so m_buffer may only be replaced after this line: it can be
    // the last holder of the points m_data refers to.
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
    // Appending in place needs a buffer this list made, that ends exactly at its last point and
    // that nobody else holds. Otherwise the points are copied first.
    if (!m_own || m_own->size() != static_cast<std::size_t>(m_count) || m_buffer.use_count() != 1)
        MakeOwn(static_cast<qsizetype>(needed));
    else if (m_own->capacity() < needed)
        m_own->reserve(std::max(needed, m_own->capacity() + m_own->capacity() / 2));
    m_data = m_own->data();  // the reserve may have moved the points
    // Runs before m_count grows, because the last old point is found through it. An empty list has
    // no previous point and passes null.
    m_stats.Extend(values, n, m_count > 0 ? m_data + m_count - 1 : nullptr);
    m_own->insert(m_own->end(), values, values + n);
    m_data = m_own->data();
    m_count = static_cast<qsizetype>(needed);
}

void TChartValueList::View(TValueBuffer buffer, qsizetype count, const TValueStats& stats)
{
    m_buffer = std::move(buffer);
    // Even as the buffer's only holder, a viewing list does not count it as its own, so the next
    // append copies.
    m_own = nullptr;
    // A buffer of 100 values with a count of 150 gives 100, and a negative count gives 0. The
    // stats are stored as passed and are not adjusted to the cut.
    m_count = m_buffer ? std::clamp<qsizetype>(count, 0, static_cast<qsizetype>(m_buffer->size())) : 0;
    m_data = m_buffer ? m_buffer->data() : nullptr;
    m_stats = stats;
}

void TChartValueList::Reserve(qsizetype n)
{
    // A list that views a shared buffer makes its copy here rather than at the next append. The
    // count and the stats stay as they are.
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

// The raw pointers must travel with their buffer. Swapping the shared pointers moves no values, so
// both stay valid.
void TChartValueList::SwapValues(TChartValueList& other) noexcept
{
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_own, other.m_own);
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_stats, other.m_stats);
}

TFastLineSeries::TFastLineSeries(QObject* owner) : QObject(owner), m_dataVersion(NewDataVersion()) {}

TFastLineSeries::~TFastLineSeries()
{
    // Done in the destructor's body, while the members still exist, so the chart is handed a whole
    // series to detach.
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
    // PointAdded can only be told left or right, so a series on an extra axis reports a general
    // change instead.
    if (m_chart && m_extraAxis >= 0)
        m_chart->m_impl->DataChanged();
    else if (m_chart)
        m_chart->m_impl->PointAdded(x, y, m_rightAxis);
}

void TFastLineSeries::AddXYs(const double* xs, const double* ys, qsizetype n)
{
    if (n <= 0)
        return;
    m_x.AppendRange(xs, static_cast<size_t>(n));
    m_y.AppendRange(ys, static_cast<size_t>(n));
    if (!m_chart)
        return;
    // Two corners stand for all the points: X from 0 to 10 and Y from -3 to 7 report (0, -3) and
    // (10, 7), though neither need be a point. The tests cover the whole columns, so one earlier
    // NaN sends later bulk appends to DataChanged.
    if (m_extraAxis < 0 && m_x.HasFinite() && m_y.HasFinite() && m_x.AllFinite() && m_y.AllFinite()) {
        // The series' own extremes now include the new points: one O(1) widening.
        m_chart->m_impl->PointAdded(m_x.MinValue(), m_y.MinValue(), m_rightAxis);
        m_chart->m_impl->PointAdded(m_x.MaxValue(), m_y.MaxValue(), m_rightAxis);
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
    // A null column counts as length 0 and empties the series. The cut comes before the stats,
    // which must cover just the viewed values: columns of 100 and 80 with a count of 90 give 80.
    count = std::min({count, xs ? static_cast<qsizetype>(xs->size()) : 0, ys ? static_cast<qsizetype>(ys->size()) : 0});
    count = std::max<qsizetype>(count, 0);
    const TValueStats xStats = TValueStats::Of(xs ? xs->data() : nullptr, static_cast<std::size_t>(count));
    const TValueStats yStats = TValueStats::Of(ys ? ys->data() : nullptr, static_cast<std::size_t>(count));
    SetColumns(std::move(xs), std::move(ys), count, xStats, yStats);
}

void TFastLineSeries::SetColumns(TValueBuffer xs, TValueBuffer ys, qsizetype count, const TValueStats& xStats,
                                 const TValueStats& yStats)
{
    // Cut again for callers that come here directly. View clamps against its own buffer only,
    // which could leave X and Y with different counts.
    count = std::min({count, xs ? static_cast<qsizetype>(xs->size()) : 0, ys ? static_cast<qsizetype>(ys->size()) : 0});
    m_x.View(std::move(xs), count, xStats);
    m_y.View(std::move(ys), count, yStats);
    ForgetDrawn();
    DataChanged();
}

void TFastLineSeries::ExchangeXY()
{
    m_x.SwapValues(m_y);
    // The count is the same after the exchange, so only a new version tells the new points from
    // the drawn ones.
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
    m_dataVersion = NewDataVersion();
    // The remembered paint serial and position stay, so an unmoved pointer gets -1 until the next
    // paint instead of an index into the old values.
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

Qt::PenStyle TFastLineSeries::LinePenStyle() const
{
    return m_penStyle;
}

void TFastLineSeries::SetSampleMarkers(bool on)
{
    if (on == m_sampleMarkers)
        return;
    m_sampleMarkers = on;
    if (m_chart)
        m_chart->update();
}

void TFastLineSeries::SetLinePenStyle(Qt::PenStyle style)
{
    if (style == m_penStyle)
        return;
    m_penStyle = style;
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

void TFastLineSeries::SetOnRightAxis(bool right)
{
    if (right)
        SetYAxis(1);
    else if (m_rightAxis)
        SetYAxis(0);
}

void TFastLineSeries::SetYAxis(int axis)
{
    axis = std::max(axis, 0);
    if (axis == YAxis())
        return;
    // The chart must see the old axis when detaching and the new one when attaching, hence the
    // fields change between the two calls. The series keeps its place in the chart's list.
    if (m_chart)
        m_chart->m_impl->SeriesDetached(*this);
    m_rightAxis = axis == 1;
    // Axis 3, for example, gives m_rightAxis false and m_extraAxis 1, from which YAxis() makes 3
    // again.
    m_extraAxis = axis >= 2 ? axis - 2 : -1;
    if (m_chart)
        m_chart->m_impl->SeriesAttached(*this);
}

TChart* TFastLineSeries::ParentChart() const
{
    return m_chart;
}

void TFastLineSeries::SetParentChart(TChart* chart)
{
    // Attaching to the same chart again does not move the series to the end of the list.
    if (chart == m_chart)
        return;
    if (m_chart) {
        TChart::Impl& old = *m_chart->m_impl;
        old.Series.Remove(this);
        old.SeriesDetached(*this);
    }
    m_chart = chart;
    // Answers found on the former chart say nothing about the new one, so the remembered hit is
    // dropped.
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
    // Repeated calls between two paints with the pointer at rest reuse the last answer, including
    // a -1.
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
    const TChartFrame& frame = m_chart->m_impl->Screen;
    // The frame is indexed by the slots at the time of its paint, and the list may have grown or
    // changed since.
    if (m_slot < 0 || static_cast<size_t>(m_slot) >= frame.Series.size())
        return -1;
    const TDrawnSeries& drawn = frame.Series[static_cast<size_t>(m_slot)];
    if (drawn.Series != this)
        return -1;  // attached since the last screen paint
    if (drawn.Key.DataVersion != m_dataVersion)
        return -1;  // cleared since: what was drawn is gone
    // The axes come from the paint, not from the series: after SetYAxis the screen still shows the
    // old mapping until it is repainted.
    const TChartHitTest::TSource source{m_x.Data(), m_y.Data(), Count(), m_dataVersion, drawn.RightAxis, drawn.ExtraAxis};
    return TChartHitTest::ValueIndexAt(frame, drawn, source, chartPos, TChart::HitTolerance);
}
