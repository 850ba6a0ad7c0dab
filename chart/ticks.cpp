#include "chart/ticks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

double TTicks::NiceStepAtLeast(double rawStep)
{
    if (!(rawStep > 0.0))
        return DBL_MIN;
    if (!std::isfinite(rawStep))
        return DBL_MAX;
    const double exponent = std::floor(std::log10(rawStep));
    const double power = std::pow(10.0, exponent);
    for (const double mantissa : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        const double step = mantissa * power;
        if (!std::isfinite(step))
            return DBL_MAX;
        // log10 may land one decade low or high; the tolerance keeps exact decades.
        if (step >= rawStep * (1.0 - 1e-12))
            return step;
    }
    return DBL_MAX;
}

double TTicks::NextNiceStep(double step)
{
    return NiceStepAtLeast(step * (1.0 + 1e-9));
}

double TTicks::PreviousNiceStep(double step)
{
    // Each nice step is at most 2.5 times the one before, and 0.4 times it lands on or below it.
    return NiceStepAtLeast(step * 0.4);
}

double TTicks::StepForSpacing(double minimum, double maximum, double lengthPixels, double minPixels)
{
    const double halfSpan = std::fabs(maximum * 0.5 - minimum * 0.5);
    const double slots = std::max(1.0, lengthPixels / std::max(1.0, minPixels));
    double raw = halfSpan / slots * 2.0;
    // Below a few ulps of the range's magnitude neighbouring ticks would be the same double.
    const double magnitude = std::max(std::fabs(minimum), std::fabs(maximum));
    raw = std::max({raw, magnitude * (8.0 * DBL_EPSILON), DBL_MIN});
    return NiceStepAtLeast(raw);
}

double TTicks::StepPixels(double step, double minimum, double maximum, double lengthPixels)
{
    const double halfSpan = std::fabs(maximum * 0.5 - minimum * 0.5);
    if (halfSpan == 0.0)
        return lengthPixels;
    return step * 0.5 / halfSpan * lengthPixels;
}

void TTicks::Generate(double minimum, double maximum, double step, int maxCount, std::vector<double>& out)
{
    out.clear();
    if (!(step > 0.0) || !std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        return;
    const double first = std::ceil(minimum / step);
    const double last = std::floor(maximum / step);
    if (!(last - first < static_cast<double>(maxCount)))
        return;
    // A tolerance of a millionth of a step keeps ticks that rounding put just outside the range.
    const double slack = step * 1e-6;
    // An integer counter: beyond 2^53 adding one to a double index would not move it.
    const int count = static_cast<int>(last - first);
    for (int i = -1; i <= count + 1; ++i) {
        const double value = (first + i) * step;
        if (value >= minimum - slack && value <= maximum + slack && std::isfinite(value))
            out.push_back(value);
    }
}
