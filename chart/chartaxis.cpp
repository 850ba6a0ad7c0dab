/*
 * Answers what range an axis shows and converts between values and pixels. The range is the stored
 * manual one or, while the axis is automatic, is asked afresh from the chart's shared state; Map
 * joins it to the span last given to SetPixelRange, which is 0 to 0 until the first call. Both
 * conversions go through Map, so they follow a range change at once but a new size only after the
 * next SetPixelRange.
 */
#include "chart/chartaxis.h"

#include "chart/chart.h"
#include "chart/chartimpl.h"

#include <cmath>

TChartAxis::TChartAxis(TChart& chart, TAxisKind kind, int extra) : m_chart(chart), m_kind(kind), m_extra(extra)
{
    Grid.Color = QColor(0xC0, 0xC0, 0xC0);
    MinorGrid.Visible = false;
    MinorGrid.Color = QColor(0xE0, 0xE0, 0xE0);
}

double TChartAxis::Minimum() const
{
    if (!m_automatic)
        return m_minimum;
    // Extra axes have the kind Left too, so the index is tested before the kind; otherwise they
    // would show the left axis' range.
    if (m_extra >= 0)
        return m_chart.m_impl->ExtraRange(m_extra).first;
    return m_chart.m_impl->AutomaticRange(m_kind).first;
}

void TChartAxis::SetLogarithmic(bool logarithmic)
{
    if (logarithmic == m_logarithmic)
        return;
    m_logarithmic = logarithmic;
    if (!m_automatic && logarithmic && !(m_minimum > 0.0))
        m_automatic = true;
    // The cached scan depends on which mappings are asked for, so it must go stale before the next
    // range query.
    m_chart.m_impl->LogChanged();
    m_chart.update();
}

bool TChartAxis::LogarithmicShown() const
{
    const TChart::Impl& impl = *m_chart.m_impl;
    if (m_extra >= 0)
        return false;  // extra axes are linear, as the right one with series of its own
    switch (m_kind) {
    case TAxisKind::Top:
        return impl.Bottom.LogarithmicShown();
    case TAxisKind::Right:
        // With series of its own the right axis is linear; without, it mirrors the left one.
        return impl.RightSeries == 0 && impl.Left.LogarithmicShown();
    default:
        break;
    }
    if (!m_logarithmic)
        return false;
    const bool positive = m_kind == TAxisKind::Bottom ? m_chart.m_impl->LogState().AnyXPositive
                                                      : m_chart.m_impl->LogState().AnyYPositive;
    // A manual minimum <= 0 can be stored while no point is positive; this keeps the axis linear
    // when positive data arrive later.
    return positive && (m_automatic || m_minimum > 0.0);
}

double TChartAxis::Maximum() const
{
    if (!m_automatic)
        return m_maximum;
    if (m_extra >= 0)
        return m_chart.m_impl->ExtraRange(m_extra).second;
    return m_chart.m_impl->AutomaticRange(m_kind).second;
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    // A reversed, empty or non-finite range would break every conversion; keep the old one.
    if (!(std::isfinite(minimum) && std::isfinite(maximum) && minimum < maximum))
        return;
    // Tests the mapping in effect, not the one asked for: a minimum of -5 is refused only while
    // the axis really shows logarithms.
    if (LogarithmicShown() && !(minimum > 0.0))
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    m_automatic = false;
    m_chart.update();
}

bool TChartAxis::Automatic() const
{
    return m_automatic;
}

void TChartAxis::SetAutomatic(bool automatic)
{
    // Freezes the range now shown. Both reads must come before m_automatic changes, or they would
    // return the old stored limits.
    if (!automatic && m_automatic) {
        m_minimum = Minimum();
        m_maximum = Maximum();
    }
    m_automatic = automatic;
    m_chart.update();
}

int TChartAxis::IStartPos() const
{
    return m_startPos;
}

int TChartAxis::IEndPos() const
{
    return m_endPos;
}

void TChartAxis::SetPixelRange(int startPos, int endPos)
{
    m_startPos = startPos;
    m_endPos = endPos;
}

TScaleMap TChartAxis::Map() const
{
    const double minimum = Minimum();
    const double maximum = Maximum();
    if (LogarithmicShown()) {
        if (Horizontal())
            return TScaleMap::Log(minimum, maximum, m_startPos, m_endPos);
        return TScaleMap::Log(minimum, maximum, m_endPos, m_startPos);
    }
    // Pixels grow downwards, so a vertical axis swaps its ends: 0 to 100 on pixels 10 to 210 puts
    // 0 at 210, 50 at 110 and 100 at 10.
    if (Horizontal())
        return TScaleMap(minimum, maximum, m_startPos, m_endPos);
    return TScaleMap(minimum, maximum, m_endPos, m_startPos);
}

double TChartAxis::CalcPosValue(double value) const
{
    return Map().Transform(value);
}

double TChartAxis::InternalCalcPosPoint(int pixel) const
{
    return Map().Invert(pixel);
}
