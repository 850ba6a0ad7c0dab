/*
 * Converts between values and pixels through one factor, m_cnv, computed when a map is built and
 * shared by both directions. A factor of 0 marks a degenerate map, so Transform, Invert and Linear
 * test for it before they use or divide by it. Logarithmic maps do the same arithmetic on
 * log10(value), measured from m_c1.
 */
#include "chart/scalemap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TScaleMap::TScaleMap(double s1, double s2, double p1, double p2)
    : m_s1(s1), m_s2(s2), m_p1(p1), m_p2(p2)
{
    const double span = s2 - s1;
    // From -1e308 to 1e308 the span overflows to infinity, while the halves differ by a finite
    // 2e308 / 2 = 1e308; m_cnv then counts pixels per half value.
    m_halved = !std::isfinite(span);
    const double denominator = m_halved ? s2 * 0.5 - s1 * 0.5 : span;
    m_cnv = (denominator != 0.0 && std::isfinite(denominator)) ? (p2 - p1) / denominator : 0.0;
    if (!std::isfinite(m_cnv))
        m_cnv = 0.0;
}

TScaleMap TScaleMap::Log(double s1, double s2, double p1, double p2)
{
    TScaleMap map;
    map.m_s1 = s1;
    map.m_s2 = s2;
    map.m_p1 = p1;
    map.m_p2 = p2;
    map.m_log = true;
    map.m_cnv = 0.0;
    if (s1 > 0.0 && s2 > 0.0 && std::isfinite(s1) && std::isfinite(s2)) {
        map.m_c1 = std::log10(s1);
        const double decades = std::log10(s2) - map.m_c1;
        if (decades != 0.0 && std::isfinite(decades))
            map.m_cnv = (p2 - p1) / decades;
        if (!std::isfinite(map.m_cnv))
            map.m_cnv = 0.0;
    }
    return map;
}

TScaleMap TScaleMap::Linear() const
{
    if (!m_log)
        return *this;
    if (m_cnv == 0.0)
        return TScaleMap(0.0, 0.0, m_p1, m_p2);
    TScaleMap map;
    map.m_s1 = m_c1;
    // The upper end is recovered from the factor: 1 to 1000 over 300 pixels gives m_cnv 100 and
    // m_c1 0, so 0 + 300 / 100 = 3.
    map.m_s2 = m_c1 + (m_p2 - m_p1) / m_cnv;
    map.m_p1 = m_p1;
    map.m_p2 = m_p2;
    map.m_cnv = m_cnv;
    return map;
}

double TScaleMap::Forward(double value) const
{
    if (!m_log)
        return value;
    return value > 0.0 ? std::log10(value) : std::nan("");
}

double TScaleMap::Backward(double coordinate) const
{
    if (!m_log)
        return coordinate;
    // 10^c can underflow to 0 or overflow; the clamp keeps the result positive and finite, so
    // Forward accepts it.
    return std::clamp(std::pow(10.0, coordinate), DBL_MIN, DBL_MAX);
}

double TScaleMap::Transform(double value) const
{
    if (m_log) {
        // The negated test also catches NaN.
        if (!(value > 0.0))
            return std::nan("");
        if (m_cnv == 0.0)
            return m_p1;
        const double pixel = m_p1 + (std::log10(value) - m_c1) * m_cnv;
        return std::isnan(pixel) ? pixel : std::clamp(pixel, -PixelLimit, PixelLimit);
    }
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
    if (m_log) {
        const double value = std::pow(10.0, m_c1 + (pixel - m_p1) / m_cnv);
        return std::isnan(value) ? value : std::clamp(value, DBL_MIN, DBL_MAX);
    }
    const double offset = (pixel - m_p1) / m_cnv;
    // Doubling can overflow for far pixels; the clamp below turns that infinity into DBL_MAX.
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
