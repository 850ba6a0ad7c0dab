#include "chart/scalemap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TScaleMap::TScaleMap(double s1, double s2, double p1, double p2)
    : m_s1(s1), m_s2(s2), m_p1(p1), m_p2(p2)
{
    const double span = s2 - s1;
    m_halved = !std::isfinite(span);
    const double denominator = m_halved ? s2 * 0.5 - s1 * 0.5 : span;
    m_cnv = (denominator != 0.0 && std::isfinite(denominator)) ? (p2 - p1) / denominator : 0.0;
    if (!std::isfinite(m_cnv))
        m_cnv = 0.0;
}

double TScaleMap::Transform(double value) const
{
    if (m_cnv == 0.0)
        return std::isnan(value) ? value : m_p1;
    const double offset = m_halved ? value * 0.5 - m_s1 * 0.5 : value - m_s1;
    const double pixel = m_p1 + offset * m_cnv;
    if (std::isnan(pixel))
        return pixel;
    return std::clamp(pixel, -PixelLimit, PixelLimit);
}

double TScaleMap::Invert(double pixel) const
{
    if (m_cnv == 0.0)
        return m_s1;
    const double offset = (pixel - m_p1) / m_cnv;
    const double value = m_halved ? (m_s1 * 0.5 + offset) * 2.0 : m_s1 + offset;
    if (std::isnan(value))
        return value;
    return std::clamp(value, -DBL_MAX, DBL_MAX);
}

int RoundPixel(double pixel)
{
    if (std::isnan(pixel))
        return 0;
    return static_cast<int>(std::lround(std::clamp(pixel, -TScaleMap::PixelLimit, TScaleMap::PixelLimit)));
}
