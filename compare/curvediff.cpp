#include "compare/curvediff.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// Selects without a jump: a ternary on doubles compiles to a jump around the division, and
// which curve a grid point comes from is data, not a pattern a branch predictor learns on
// interleaved adaptive steps.
inline double Select(bool condition, double ifTrue, double ifFalse)
{
    const std::uint64_t mask = std::uint64_t{0} - std::uint64_t{condition};
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(ifTrue) & mask) |
                                 (std::bit_cast<std::uint64_t>(ifFalse) & ~mask));
}

// The merge of the union grid over [I.., End]. One step waits on the compare of the step before
// (the next index depends on it), so the merge runs at the latency of that chain, not at memory
// speed; splitting the overlap into stretches merged in turn measured no faster here, so the
// simple form stays.
template <class Visit>
struct TMerge {
    const TCurve* A;
    const TCurve* B;
    std::size_t I;
    std::size_t J;
    double End;
    bool First;  // the first point may be sample 0 of a curve: the general form
    Visit* V;

    // One grid x; false when the stretch is done.
    inline bool Step()
    {
        const TCurve& a = *A;
        const TCurve& b = *B;
        if (!(I < a.N && J < b.N))
            return false;
        const double xa = a.X[I];
        const double xb = b.X[J];
        const double gx = std::min(xa, xb);
        if (gx > End)
            return false;
        const bool onA = xa == gx;
        const bool onB = xb == gx;
        // Bitwise, not short-circuit: a branch on onA would mispredict half the time.
        const bool stepA = onA & (I + 1 < a.N) & (a.X[std::min(I + 1, a.N - 1)] == gx);
        const bool stepB = onB & (J + 1 < b.N) & (b.X[std::min(J + 1, b.N - 1)] == gx);
        if (First | stepA | stepB) [[unlikely]] {
            const TSides va = Take(a, I, gx);
            const TSides vb = Take(b, J, gx);
            (*V)(gx, va.Left, vb.Left);
            if (va.Right != va.Left || vb.Right != vb.Left)
                (*V)(gx, va.Right, vb.Right);
            First = false;
            return true;
        }
        // gx is a sample of A, of B or of both; at most one curve needs its line, so one division
        // serves: the segment of B when gx is on A, else the segment of A.
        const double* sx = onA ? b.X : a.X;
        const double* sy = onA ? b.Y : a.Y;
        const std::size_t k = onA ? J : I;
        const double x0 = sx[k - 1];
        const double y0 = sy[k - 1];
        const double line = y0 + (sy[k] - y0) * ((gx - x0) / (sx[k] - x0));
        (*V)(gx, Select(onA, a.Y[I], line), Select(onB, b.Y[J], line));
        I += onA;
        J += onB;
        return true;
    }
};

// Calls visit(x, first, other) for every compared point of the overlap in ascending x, left side
// before right side at a step. False when the ranges do not overlap.
template <class Visit>
bool WalkUnion(const TCurve& a, const TCurve& b, double& from, double& to, Visit& visit)
{
    if (a.N == 0 || b.N == 0)
        return false;
    from = std::max(a.X[0], b.X[0]);
    to = std::min(a.X[a.N - 1], b.X[b.N - 1]);
    if (!(from <= to))
        return false;
    TMerge<Visit> merge{&a, &b, std::size_t(std::lower_bound(a.X, a.X + a.N, from) - a.X),
                        std::size_t(std::lower_bound(b.X, b.X + b.N, from) - b.X), to, true, &visit};
    while (merge.Step()) {
    }
    return true;
}

// Equal values (infinities included) differ by exactly zero.
inline double Difference(double first, double other) { return first == other ? 0.0 : other - first; }

struct TAccumulate {
    TCompareTolerance Tolerance;
    std::size_t Points = 0;
    double MaxAbs = -1.0;
    double At = 0.0;
    double MaxRel = -1.0;
    double RelAt = 0.0;
    std::size_t Failures = 0;
    double FirstFailureAt = 0.0;

    inline void operator()(double x, double first, double other)
    {
        const double d = std::fabs(Difference(first, other));
        const double scale = std::fabs(first);
        ++Points;
        if (d > MaxAbs) {
            MaxAbs = d;
            At = x;
        }
        // The product screens without a division; the quotient decides, so ties keep the first x.
        if (d > MaxRel * scale && scale != 0.0 && d / scale > MaxRel) {
            MaxRel = d / scale;
            RelAt = x;
        }
        if (!(d <= Tolerance.Abs + Tolerance.Rel * scale) && Failures++ == 0)
            FirstFailureAt = x;
    }
};

struct TWrite {
    TDifferenceCurve* Out;
    inline void operator()(double x, double first, double other)
    {
        Out->X.push_back(x);
        Out->D.push_back(Difference(first, other));
    }
};

}  // namespace

bool IsNonDecreasing(std::span<const double> x)
{
    // No early exit: the flag folds into one branch-free pass.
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
    TAccumulate total{tolerance};
    r.Overlaps = WalkUnion(a, b, r.From, r.To, total);
    // Nothing compared (or only NaN): no maximum exists.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    r.Points = total.Points;
    r.MaxAbsDiff = total.MaxAbs < 0.0 ? kNaN : total.MaxAbs;
    r.At = total.MaxAbs < 0.0 ? kNaN : total.At;
    r.MaxRelDiff = total.MaxRel < 0.0 ? kNaN : total.MaxRel;
    r.RelAt = total.MaxRel < 0.0 ? kNaN : total.RelAt;
    r.Failures = total.Failures;
    r.FirstFailureAt = total.FirstFailureAt;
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
    TWrite write{&result};
    double from = 0.0;
    double to = 0.0;
    WalkUnion(a, b, from, to, write);
    return result;
}
