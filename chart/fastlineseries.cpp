#include "chart/fastlineseries.h"

#include "chart/chart.h"
#include "chart/chartimpl.h"
#include "chart/hittest.h"
#include "chart/pyramid.h"

#include <atomic>

namespace {

quint64 NewDataVersion()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

double TChartValueList::MinValue() const
{
    return HasFinite() ? m_min : 0.0;
}

double TChartValueList::MaxValue() const
{
    return HasFinite() ? m_max : 0.0;
}

void TChartValueList::AppendRange(const double* values, size_t n)
{
    if (n == 0)
        return;
    double previous = m_values.empty() ? values[0] : m_values.back();
    double lo = m_min;
    double hi = m_max;
    bool ascending = m_ascending;
    bool allFinite = m_allFinite;
    for (size_t i = 0; i < n; ++i) {
        const double value = values[i];
        // NaN fails the comparison, so it ends "ascending" as Append does.
        ascending &= value >= previous;
        previous = value;
        if (std::isfinite(value)) {
            lo = value < lo ? value : lo;
            hi = value > hi ? value : hi;
        } else {
            allFinite = false;
        }
    }
    m_min = lo;
    m_max = hi;
    m_ascending = ascending;
    m_allFinite = allFinite;
    m_values.insert(m_values.end(), values, values + n);
}

void TChartValueList::Reset()
{
    m_values.clear();
    m_values.shrink_to_fit();
    m_min = std::numeric_limits<double>::infinity();
    m_max = -std::numeric_limits<double>::infinity();
    m_ascending = true;
    m_allFinite = true;
}

TFastLineSeries::TFastLineSeries(QObject* owner) : QObject(owner), m_dataVersion(NewDataVersion()) {}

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
    m_x.m_values.reserve(static_cast<size_t>(n));
    m_y.m_values.reserve(static_cast<size_t>(n));
}

void TFastLineSeries::Clear()
{
    m_x.Reset();
    m_y.Reset();
    m_dataVersion = NewDataVersion();
    m_pyramid.reset();
    m_hitIndex = -1;
    m_pointerOn = false;
    DataChanged();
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
    const TChartFrame& frame = m_chart->m_impl->Screen;
    if (m_slot < 0 || static_cast<size_t>(m_slot) >= frame.Series.size())
        return -1;
    const TDrawnSeries& drawn = frame.Series[static_cast<size_t>(m_slot)];
    if (drawn.Series != this)
        return -1;  // attached since the last screen paint
    if (drawn.Key.DataVersion != m_dataVersion)
        return -1;  // cleared since: what was drawn is gone
    const TChartHitTest::TSource source{m_x.Data(), m_y.Data(), Count(), m_dataVersion};
    return TChartHitTest::ValueIndexAt(frame, drawn, source, chartPos, TChart::HitTolerance);
}
