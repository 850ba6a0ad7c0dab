#include "compare/curvediff.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct TCurve {
    const double* X;
    const double* Y;
    std::size_t N;
};

TCurve MakeCurve(std::span<const double> x, std::span<const double> y)
{
    return {x.data(), y.data(), std::min(x.size(), y.size())};
}

struct TSides {
    double Left;
    double Right;
};

// The curve at grid x gx (c.X[i - 1] < gx <= c.X[i]), from the left and to the right; moves i
// past the samples at gx. Interpolation never runs at a sample, so sample values stay exact.
inline TSides Take(const TCurve& c, std::size_t& i, double gx)
{
    if (c.X[i] == gx) {
        const double left = c.Y[i];
        while (i + 1 < c.N && c.X[i + 1] == gx)
            ++i;
        const double right = c.Y[i];
        ++i;
        return {left, right};
    }
    const double x0 = c.X[i - 1];
    const double y0 = c.Y[i - 1];
    const double v = y0 + (c.Y[i] - y0) * ((gx - x0) / (c.X[i] - x0));
    return {v, v};
}

// Calls visit(x, first, other) for every compared point of the overlap in ascending x, left side
// before right side at a step. False when the ranges do not overlap.
template <class Visit>
bool WalkUnion(const TCurve& a, const TCurve& b, double& from, double& to, Visit&& visit)
{
    if (a.N == 0 || b.N == 0)
        return false;
    from = std::max(a.X[0], b.X[0]);
    to = std::min(a.X[a.N - 1], b.X[b.N - 1]);
    if (!(from <= to))
        return false;
    std::size_t i = std::lower_bound(a.X, a.X + a.N, from) - a.X;
    std::size_t j = std::lower_bound(b.X, b.X + b.N, from) - b.X;
    while (i < a.N && j < b.N) {
        const double gx = std::min(a.X[i], b.X[j]);
        if (gx > to)
            break;
        const TSides va = Take(a, i, gx);
        const TSides vb = Take(b, j, gx);
        visit(gx, va.Left, vb.Left);
        if (va.Right != va.Left || vb.Right != vb.Left)
            visit(gx, va.Right, vb.Right);
    }
    return true;
}

// Equal values (infinities included) differ by exactly zero.
inline double Difference(double first, double other) { return first == other ? 0.0 : other - first; }

}  // namespace

bool IsNonDecreasing(std::span<const double> x)
{
    // No early exit: the flag folds into one branch-free pass the compiler can vectorise.
    bool bad = !x.empty() && std::isnan(x[0]);
    for (std::size_t k = 1; k < x.size(); ++k)
        bad |= !(x[k - 1] <= x[k]);
    return !bad;
}

TCurveComparison CompareCurves(std::span<const double> xa, std::span<const double> ya,
                               std::span<const double> xb, std::span<const double> yb,
                               TCompareTolerance tolerance)
{
    TCurveComparison r;
    const TCurve a = MakeCurve(xa, ya);
    const TCurve b = MakeCurve(xb, yb);
    r.Ordered = IsNonDecreasing({a.X, a.N}) && IsNonDecreasing({b.X, b.N});
    if (!r.Ordered)
        return r;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    double maxAbs = -1.0;
    double maxRel = -1.0;
    r.Overlaps = WalkUnion(a, b, r.From, r.To, [&](double x, double first, double other) {
        const double d = std::fabs(Difference(first, other));
        const double scale = std::fabs(first);
        ++r.Points;
        if (d > maxAbs) {
            maxAbs = d;
            r.At = x;
        }
        if (scale != 0.0 && d / scale > maxRel) {
            maxRel = d / scale;
            r.RelAt = x;
        }
        if (!(d <= tolerance.Abs + tolerance.Rel * scale) && r.Failures++ == 0)
            r.FirstFailureAt = x;
    });
    // Nothing compared (or only NaN): no maximum exists.
    if (maxAbs < 0.0) {
        r.MaxAbsDiff = kNaN;
        r.At = kNaN;
    } else {
        r.MaxAbsDiff = maxAbs;
    }
    if (maxRel < 0.0) {
        r.MaxRelDiff = kNaN;
        r.RelAt = kNaN;
    } else {
        r.MaxRelDiff = maxRel;
    }
    return r;
}

TDifferenceCurve DifferenceCurve(std::span<const double> xa, std::span<const double> ya,
                                 std::span<const double> xb, std::span<const double> yb)
{
    TDifferenceCurve result;
    const TCurve a = MakeCurve(xa, ya);
    const TCurve b = MakeCurve(xb, yb);
    if (!IsNonDecreasing({a.X, a.N}) || !IsNonDecreasing({b.X, b.N}))
        return result;
    result.X.reserve(a.N + b.N);
    result.D.reserve(a.N + b.N);
    double from = 0.0;
    double to = 0.0;
    WalkUnion(a, b, from, to, [&](double x, double first, double other) {
        result.X.push_back(x);
        result.D.push_back(Difference(first, other));
    });
    return result;
}
