#include "comparison/runshade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// A shade closer than this to the background reads as faint.
constexpr double kReadableOnBackground = 40.0;
// Lightness steps (HSL, 0 to 1): the first added file's from its vector's colour, then the
// spacing of the later files' levels; the band keeps the hue seen.
constexpr double kFirstStep = 0.25;
constexpr double kLaterStep = 0.05;
constexpr double kLowest = 0.1;
constexpr double kHighest = 0.9;

std::array<double, 3> Lab(const QColor& colour)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double r = linear(colour.redF());
    const double g = linear(colour.greenF());
    const double b = linear(colour.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : t * 24389.0 / 27.0 / 116.0 + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

}  // namespace

double ColourDistance(const QColor& a, const QColor& b)
{
    const std::array<double, 3> p = Lab(a);
    const std::array<double, 3> q = Lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

QColor AddedRunShade(const QColor& colour, const QColor& background, int run)
{
    const QColor hsl = colour.toHsl();
    const double lightness = hsl.lightnessF();
    auto shadeAt = [&](double l) { return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb(); };
    auto readable = [&](const QColor& c) { return ColourDistance(c, background) >= kReadableOnBackground; };
    // The first file's side: the one whose step reads on the background and differs more.
    double side = 1.0;
    {
        const QColor up = shadeAt(std::min(lightness + kFirstStep, kHighest));
        const QColor down = shadeAt(std::max(lightness - kFirstStep, kLowest));
        const bool upReads = readable(up);
        if (upReads != readable(down))
            side = upReads ? 1.0 : -1.0;
        else
            side = ColourDistance(up, colour) >= ColourDistance(down, colour) ? 1.0 : -1.0;
    }
    // Lightness levels a step and more away from the colour, the first side first at each
    // distance, readable ones before the rest: each file its own level.
    std::vector<double> levels;
    std::vector<double> faint;
    for (int i = 0; i <= 12; ++i) {
        const double distance = kFirstStep + kLaterStep * i;
        for (const double sign : {side, -side}) {
            double l = lightness + sign * distance;
            if (i == 0 && sign == side)
                l = std::clamp(l, kLowest, kHighest);  // the first file always on its side
            if (l < kLowest - 1e-9 || l > kHighest + 1e-9)
                continue;
            (readable(shadeAt(l)) ? levels : faint).push_back(l);
        }
    }
    levels.insert(levels.end(), faint.begin(), faint.end());
    const auto index = static_cast<std::size_t>(std::max(run, 0));
    return shadeAt(levels.empty() ? lightness : levels[std::min(index, levels.size() - 1)]);
}
