#include "chart/tickstrategy.h"

#include "chart/axisformat.h"
#include "chart/ticks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

void EnsureTwoLabels(const TTickRequest& r, const TAxisFormat& format, double& step, std::vector<double>& values)
{
    const double minimum = r.Minimum;
    const double maximum = r.Maximum;
    const double lengthPixels = r.LengthPixels;
    // The spacing rule above asks for room to spare; a small panel then often gets a single tick
    // ("0"), from which no amplitude can be read. Two labels only need to keep clear of each
    // other: finer nice steps first, then the axis' two ends, when even those fit.
    const int maxCount = static_cast<int>(std::max(0.0, lengthPixels) / 8.0) + 4;
    auto clearance = [&](const std::vector<double>& ticks) {
        if (!r.Horizontal)
            return r.LineHeight + 2.0;
        double widest = 0.0;
        for (double v : ticks)
            widest = std::max(widest, r.Width(format.Format(v)));
        return widest + r.AverageCharWidth;
    };
    if (!(maximum > minimum) || !std::isfinite(step))
        return;
    std::vector<double> finer;
    double s = step;
    for (int attempt = 0; attempt < 12; ++attempt) {
        s = TTicks::PreviousNiceStep(s);
        const double pixels = TTicks::StepPixels(s, minimum, maximum, lengthPixels);
        if (pixels < std::min(r.LineHeight, 8.0))
            break;  // finer steps only come closer
        TTicks::Generate(minimum, maximum, s, maxCount, finer);
        if (finer.size() >= 2 && pixels >= clearance(finer)) {
            values.swap(finer);
            step = s;
            return;
        }
    }
    const std::vector<double> ends{minimum, maximum};
    if (lengthPixels >= clearance(ends)) {
        values = ends;
        step = maximum - minimum;
    }
}

}  // namespace

void PickLinearTicks(const TTickRequest& r, std::vector<double>& values, TAxisLabels& out)
{
    out = TAxisLabels{};
    const bool horizontal = r.Horizontal;
    const double minimum = r.Minimum;
    const double maximum = r.Maximum;
    const double lengthPixels = r.LengthPixels;
    const TAxisFormat format(r.Format);
    // Labels never overlap by construction: the step is the smallest nice one whose spacing
    // holds the widest label (horizontal) or two text lines (vertical).
    const double minSpacing = horizontal ? 40.0 : r.LineHeight * 2.0;
    const int maxCount = static_cast<int>(std::max(0.0, lengthPixels) / 8.0) + 4;
    double step = TTicks::StepForSpacing(minimum, maximum, lengthPixels, minSpacing);
    for (int attempt = 0; attempt < 40; ++attempt) {
        TTicks::Generate(minimum, maximum, step, maxCount, values);
        if (!horizontal || values.empty() || step >= DBL_MAX)
            break;
        double widest = 0.0;
        if (r.Engineering) {
            for (const QString& text : TEngineeringFormat::Labels(values))
                widest = std::max(widest, r.Width(text));
        } else {
            for (double v : values)
                widest = std::max(widest, r.Width(format.Format(v)));
        }
        if (TTicks::StepPixels(step, minimum, maximum, lengthPixels) >= widest + 2.0 * r.AverageCharWidth)
            break;
        step = TTicks::NextNiceStep(step);
    }
    // A plot lower than two text lines: ticks of the spacing rule may still be closer than one.
    for (int attempt = 0; !horizontal && values.size() >= 2 && step < DBL_MAX && attempt < 8; ++attempt) {
        if (TTicks::StepPixels(step, minimum, maximum, lengthPixels) >= r.LineHeight + 2.0)
            break;
        step = TTicks::NextNiceStep(step);
        TTicks::Generate(minimum, maximum, step, maxCount, values);
    }
    if (values.size() < 2)
        EnsureTwoLabels(r, format, step, values);
    out.Step = step;
    for (double v : values) {
        // Zero is exact by construction; rounding noise of a tick next to it is not shown.
        if (std::fabs(v) < step * 1e-9)
            v = 0.0;
        out.Values.push_back(v);
        out.Pixels.push_back(RoundPixel(r.Map.Transform(v)));
        out.Texts.push_back(format.Format(v));
    }
    if (r.Engineering)
        out.Texts = TEngineeringFormat::Labels(out.Values);
}
