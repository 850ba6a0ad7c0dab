#include "chart/ticks.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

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

double TLogTicks::Decimal(int mantissa, int exponent)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%de%d", mantissa, exponent);
    double value = 0.0;
    const auto result = std::from_chars(text, text + n, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

namespace {

// Decade steps of the coarse levels.
int DecadeStep(int coarseLevel)
{
    static const int base[] = {2, 3, 5};
    int step = base[coarseLevel % 3];
    for (int i = 0; i < coarseLevel / 3; ++i)
        step *= 10;
    return step;
}

struct TLogLevel {
    std::vector<int> Mantissas;  // labelled mantissas of a decade (level < 3)
    int Every{1};                // labelled decades are the multiples of this
    double GapDecades{1.0};      // the smallest distance of two labelled ticks, in decades
};

TLogLevel LevelAt(int level)
{
    switch (level) {
    case 0: return {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, std::log10(10.0 / 9.0)};
    case 1: return {{1, 2, 5}, 1, std::log10(2.0)};
    case 2: return {{1}, 1, 1.0};
    default: {
        const int every = DecadeStep(level - 3);
        return {{1}, every, static_cast<double>(every)};
    }
    }
}

// Floor division that rounds towards minus infinity.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void TLogTicks::Pick(double minimum, double maximum, double lengthPixels, int maxCount,
                     const std::function<double(const std::vector<double>&)>& neededGap, TLogTickSet& out)
{
    out.Labelled.clear();
    out.Minor.clear();
    if (!(minimum > 0.0 && maximum > minimum && std::isfinite(maximum)))
        return;
    const double lowLog = std::log10(minimum);
    const double highLog = std::log10(maximum);
    const double decades = highLog - lowLog;
    if (!(decades > 0.0))
        return;
    const double perDecade = std::max(0.0, lengthPixels) / decades;
    const int firstDecade = static_cast<int>(std::floor(lowLog)) - 1;
    const int lastDecade = static_cast<int>(std::ceil(highLog)) + 1;
    const double slack = minimum * 1e-12;
    auto inside = [&](double v) { return v >= minimum - slack && v <= maximum + maximum * 1e-12; };

    std::vector<double> labelled;
    bool found = false;
    int chosen = 0;
    for (int level = 0; level < 40 && !found; ++level) {
        const TLogLevel l = LevelAt(level);
        const double estimate = (decades + 2.0) / l.Every * static_cast<double>(l.Mantissas.size());
        if (estimate > 4.0 * maxCount + 8.0)
            continue;
        labelled.clear();
        for (int k = FloorDiv(firstDecade, l.Every) * l.Every; k <= lastDecade; k += l.Every) {
            for (int m : l.Mantissas) {
                const double v = Decimal(m, k);
                if (v > 0.0 && inside(v))
                    labelled.push_back(v);
            }
        }
        if (static_cast<int>(labelled.size()) > maxCount)
            continue;
        if (l.GapDecades * perDecade >= neededGap(labelled)) {
            found = true;
            chosen = level;
        }
    }
    if (!found)
        return;

    if (labelled.size() < 2 || decades < 1.0) {
        // Less than a decade on screen: nice linear steps read better, where they give more labels.
        // The tightest spacing is at the top, where a value step covers the fewest pixels.
        const double pixelsPerValueAtTop = perDecade / (maximum * std::log(10.0));
        std::vector<double> linear;
        double step = TTicks::NiceStepAtLeast(
            std::max(1.0 / std::max(pixelsPerValueAtTop, 1e-300), maximum * (8.0 * DBL_EPSILON)));
        for (int attempt = 0; attempt < 40; ++attempt) {
            TTicks::Generate(minimum, maximum, step, maxCount, linear);
            if (!linear.empty() && step * pixelsPerValueAtTop >= neededGap(linear))
                break;
            linear.clear();
            step = TTicks::NextNiceStep(step);
        }
        if (linear.size() > labelled.size()) {
            out.Labelled = std::move(linear);
            return;
        }
    }
    out.Labelled = labelled;

    // Minor ticks: the other mantissas while 9 -> 10 keeps 3 pixels, else the skipped decades.
    const TLogLevel l = LevelAt(chosen);
    const bool mantissaMinors = l.Every == 1 && std::log10(10.0 / 9.0) * perDecade >= 3.0;
    const bool decadeMinors = l.Every > 1 && perDecade >= 3.0;
    if (!mantissaMinors && !decadeMinors)
        return;
    for (int k = firstDecade; k <= lastDecade && static_cast<int>(out.Minor.size()) <= 4 * maxCount; ++k) {
        if (mantissaMinors) {
            for (int m = 1; m <= 9; ++m) {
                if (std::find(l.Mantissas.begin(), l.Mantissas.end(), m) != l.Mantissas.end())
                    continue;
                const double v = Decimal(m, k);
                if (v > 0.0 && inside(v))
                    out.Minor.push_back(v);
            }
        } else if (FloorDiv(k, l.Every) * l.Every != k) {
            const double v = Decimal(1, k);
            if (v > 0.0 && inside(v))
                out.Minor.push_back(v);
        }
    }
}
