#include "chart/chart.h"

#include "chart/chartimpl.h"
#include "chart/fastlineseries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

std::pair<double, double> TDataRange::Shown() const
{
    if (!Any)
        return {-1.0, 1.0};
    if (Low < High)
        return {Low, High};
    // A constant: widen by a hundredth of its magnitude, and by at least the smallest normal
    // double so even subnormal values get a range whose width is not zero.
    const double delta = std::max(std::fabs(Low) * 0.01, DBL_MIN);
    return {std::max(Low - delta, -DBL_MAX), std::min(Low + delta, DBL_MAX)};
}

TChart::Impl::Impl(TChart& chart)
    : Chart(chart),
      Left(chart, TAxisKind::Left),
      Bottom(chart, TAxisKind::Bottom),
      Right(chart, TAxisKind::Right),
      Top(chart, TAxisKind::Top),
      Axes{&Left, &Bottom, &Right, &Top}
{
}

void TChart::Impl::RequestUpdate()
{
    // update() is not free; appending a million points must not call it a million times.
    if (!UpdatePending) {
        UpdatePending = true;
        Chart.update();
    }
}

void TChart::Impl::DataChanged()
{
    RangesDirty = true;
    RequestUpdate();
}

void TChart::Impl::SeriesAttached(const TFastLineSeries& series)
{
    if (!RangesDirty) {
        if (series.XValues().HasFinite() && series.YValues().HasFinite()) {
            XRange.Include(series.XValues().MinValue(), series.XValues().MaxValue());
            YRange.Include(series.YValues().MinValue(), series.YValues().MaxValue());
        } else if (series.Count() > 0) {
            RangesDirty = true;
        }
    }
    RequestUpdate();
}

void TChart::Impl::SeriesDetached(const TFastLineSeries& series)
{
    // Only a series that holds an end of the range can shrink it.
    if (!RangesDirty && series.Count() > 0) {
        const TChartValueList& x = series.XValues();
        const TChartValueList& y = series.YValues();
        if (!x.HasFinite() || !y.HasFinite() || x.MinValue() <= XRange.Low || x.MaxValue() >= XRange.High ||
            y.MinValue() <= YRange.Low || y.MaxValue() >= YRange.High)
            RangesDirty = true;
    }
    RequestUpdate();
}

void TChart::Impl::PointAdded(double x, double y)
{
    if (!RangesDirty) {
        if (std::isfinite(x) && std::isfinite(y)) {
            XRange.Include(x, x);
            YRange.Include(y, y);
        } else {
            // A point with one finite coordinate still counts on that axis.
            RangesDirty = true;
        }
    }
    RequestUpdate();
}

void TChart::Impl::Rescan()
{
    XRange = TDataRange{};
    YRange = TDataRange{};
    for (const TFastLineSeries* s : Series.Slots()) {
        if (!s)
            continue;
        if (s->XValues().HasFinite())
            XRange.Include(s->XValues().MinValue(), s->XValues().MaxValue());
        if (s->YValues().HasFinite())
            YRange.Include(s->YValues().MinValue(), s->YValues().MaxValue());
    }
    RangesDirty = false;
}

std::pair<double, double> TChart::Impl::AutomaticRange(TAxisKind kind)
{
    if (RangesDirty)
        Rescan();
    switch (kind) {
    case TAxisKind::Bottom:
        return XRange.Shown();
    case TAxisKind::Left:
        return YRange.Shown();
    case TAxisKind::Top:
        return {Bottom.Minimum(), Bottom.Maximum()};
    case TAxisKind::Right:
        break;
    }
    return {Left.Minimum(), Left.Maximum()};
}

TChart::TChart(QWidget* parent) : QWidget(parent), m_impl(std::make_unique<Impl>(*this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart()
{
    // Cut the links first so no series tries to detach from a chart being torn down.
    const std::vector<TFastLineSeries*> attached = m_impl->Series.Slots();
    for (TFastLineSeries* s : attached) {
        if (!s)
            continue;
        s->m_chart = nullptr;
        s->m_slot = -1;
    }
    for (TFastLineSeries* s : attached)
        delete s;
}

TChartTitle& TChart::Title() { return m_impl->Title; }
const TChartTitle& TChart::Title() const { return m_impl->Title; }
TChartAxis& TChart::LeftAxis() { return m_impl->Left; }
TChartAxis& TChart::BottomAxis() { return m_impl->Bottom; }
TChartAxis& TChart::RightAxis() { return m_impl->Right; }
TChartAxis& TChart::TopAxis() { return m_impl->Top; }
const TChartAxis& TChart::LeftAxis() const { return m_impl->Left; }
const TChartAxis& TChart::BottomAxis() const { return m_impl->Bottom; }
const TChartAxes& TChart::Axes() const { return m_impl->Axes; }
TChartLegend& TChart::Legend() { return m_impl->Legend; }

QColor TChart::Color() const
{
    return m_impl->Background;
}

void TChart::SetColor(QColor colour)
{
    m_impl->Background = colour;
    update();
}

int TChart::SeriesCount() const
{
    return m_impl->Series.Count();
}

TFastLineSeries* TChart::Series(int index) const
{
    return m_impl->Series.At(index);
}

QRect TChart::ChartRect() const
{
    return m_impl->PlotRect;
}

quint64 TChart::PaintSerial() const
{
    return m_impl->PaintSerial;
}

QPointF TChart::CursorPos() const
{
    return m_impl->Cursor;
}
