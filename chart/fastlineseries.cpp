#include "chart/fastlineseries.h"

#include "chart/chart.h"
#include "chart/chartimpl.h"

double TChartValueList::MinValue() const
{
    return HasFinite() ? m_min : 0.0;
}

double TChartValueList::MaxValue() const
{
    return HasFinite() ? m_max : 0.0;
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
    Reserve(Count() + n);
    for (qsizetype i = 0; i < n; ++i) {
        m_x.Append(xs[i]);
        m_y.Append(ys[i]);
    }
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
    m_drawn.Clear();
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
    m_drawn.Clear();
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
    const int index = m_drawn.HitTest(chartPos, TChart::HitTolerance, plot);
    return index < Count() ? index : -1;
}
