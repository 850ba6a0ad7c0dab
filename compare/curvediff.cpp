#include "compare/curvediff.h"

#include "tasks/taskpool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CURVEDIFF_SSE2 1
#else
#define CURVEDIFF_SSE2 0
#endif

// The merge's step is inlined into its loop; its rare general form stays out of line, so the
// loop stays small.
#if defined(__GNUC__)
#define CURVEDIFF_INLINE [[gnu::always_inline]] inline
#define CURVEDIFF_COLD [[gnu::noinline]]
#elif defined(_MSC_VER)
#define CURVEDIFF_INLINE __forceinline
#define CURVEDIFF_COLD __declspec(noinline)
#else
#define CURVEDIFF_INLINE inline
#define CURVEDIFF_COLD
#endif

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

inline std::size_t Pick(bool condition, std::size_t ifTrue, std::size_t ifFalse)
{
    const std::size_t mask = std::size_t{0} - std::size_t{condition};
    return (ifTrue & mask) | (ifFalse & ~mask);
}

inline const double* Pick(bool condition, const double* ifTrue, const double* ifFalse)
{
    const std::uintptr_t mask = std::uintptr_t{0} - std::uintptr_t{condition};
    return reinterpret_cast<const double*>((reinterpret_cast<std::uintptr_t>(ifTrue) & mask) |
                                           (reinterpret_cast<std::uintptr_t>(ifFalse) & ~mask));
}

// The merge of the union grid over [I.., End], with every check: the single merge whose points
// the stretches reproduce, used for the few points where a stretch needs the checks (the
// overlap's first x and its last). One step waits on the compare of the step before (the next
// index depends on it); speed comes from the lean merge below and from stretches on every core.
template <class Visit>
struct TMerge {
    const TCurve* A;
    const TCurve* B;
    std::size_t I;
    std::size_t J;
    double End;
    bool First;  // the first point may be sample 0 of a curve: the general form
    Visit* V;

    // One grid x; false when the stretch is done (and from then on, without changing anything).
    CURVEDIFF_INLINE bool Step()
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
            General(gx);
            return true;
        }
        // gx is a sample of A, of B or of both; at most one curve needs its line, so one division
        // serves: the segment of B when gx is on A, else the segment of A. Picked by masks, as
        // the compiler would otherwise branch on onA.
        const double* sx = Pick(onA, b.X, a.X);
        const double* sy = Pick(onA, b.Y, a.Y);
        const std::size_t k = Pick(onA, J, I);
        const double x0 = sx[k - 1];
        const double y0 = sy[k - 1];
        const double line = y0 + (sy[k] - y0) * ((gx - x0) / (sx[k] - x0));
        (*V)(gx, Select(onA, a.Y[I], line), Select(onB, b.Y[J], line));
        I += onA;
        J += onB;
        return true;
    }

    // A grid x where either curve steps, or the first of the overlap.
    CURVEDIFF_COLD void General(double gx)
    {
        const TSides va = Take(*A, I, gx);
        const TSides vb = Take(*B, J, gx);
        (*V)(gx, va.Left, vb.Left);
        if (va.Right != va.Left || vb.Right != vb.Left)
            (*V)(gx, va.Right, vb.Right);
        First = false;
    }
};

// The merge inside a stretch, where no index can run off its curve (the stretch ends before the
// last sample of both) and the first point is behind: no bounds checks and no look-ahead for
// steps. A step shows as a grid x equal to the one before: its left side was compared as an
// ordinary point, the rare Continue compares the right side. Same points and values as TMerge.
template <class Visit>
struct TLeanMerge {
    std::size_t I;
    std::size_t J;
    double End;
    Visit V;
    double Prev = std::numeric_limits<double>::quiet_NaN();  // no grid x yet: equal to none
    double LeftA = 0.0;
    double LeftB = 0.0;

    // A: first, B: other.
    CURVEDIFF_INLINE bool Step(const TCurve& A, const TCurve& B)
    {
        const double xa = A.X[I];
        const double xb = B.X[J];
        const double gx = std::min(xa, xb);
        if (gx > End)
            return false;
        if (gx == Prev) [[unlikely]] {
            Continue(A, B, gx);
            return true;
        }
        // X holds no NaN here (checked first), so <= is ==.
        const bool onA = xa <= xb;
        const bool onB = xb <= xa;
#if CURVEDIFF_SSE2
        // Both curves' lines at gx side by side, one division for the two; a curve with a
        // sample at gx takes the sample. Lane by lane the same arithmetic as the single merge.
        const __m128d x1 = _mm_set_pd(xb, xa);
        const __m128d x0 = _mm_set_pd(B.X[J - 1], A.X[I - 1]);
        const __m128d y1 = _mm_set_pd(B.Y[J], A.Y[I]);
        const __m128d y0 = _mm_set_pd(B.Y[J - 1], A.Y[I - 1]);
        const __m128d g = _mm_set1_pd(gx);
        const __m128d line =
            _mm_add_pd(y0, _mm_mul_pd(_mm_sub_pd(y1, y0), _mm_div_pd(_mm_sub_pd(g, x0), _mm_sub_pd(x1, x0))));
        const __m128d on = _mm_cmple_pd(x1, g);
        const __m128d v = _mm_or_pd(_mm_and_pd(on, y1), _mm_andnot_pd(on, line));
        LeftA = _mm_cvtsd_f64(v);
        LeftB = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
#else
        // At most one curve needs its line, so one division serves: the segment of the other
        // file when gx is on the first, else the first's. Picked by masks, so every value stays
        // in a register and nothing branches on onA.
        const double* sx = Pick(onA, B.X, A.X);
        const double* sy = Pick(onA, B.Y, A.Y);
        const std::size_t k = Pick(onA, J, I);
        const double x0 = sx[k - 1];
        const double y0 = sy[k - 1];
        const double line = y0 + (sy[k] - y0) * ((gx - x0) / (sx[k] - x0));
        LeftA = Select(onA, A.Y[I], line);
        LeftB = Select(onB, B.Y[J], line);
#endif
        V(gx, LeftA, LeftB);
        Prev = gx;
        I += onA;
        J += onB;
        return true;
    }

    // The right side of a step at gx: each curve still at gx moves to the last of its samples
    // there; the other keeps its left value. Inline all the same: a call would keep the merge's
    // state in memory, in the way of the index chain.
    CURVEDIFF_INLINE void Continue(const TCurve& A, const TCurve& B, double gx)
    {
        double rightA = LeftA;
        double rightB = LeftB;
        if (A.X[I] == gx) {
            while (I + 1 < A.N && A.X[I + 1] == gx)
                ++I;
            rightA = A.Y[I++];
        }
        if (B.X[J] == gx) {
            while (J + 1 < B.N && B.X[J + 1] == gx)
                ++J;
            rightB = B.Y[J++];
        }
        if (rightA != LeftA || rightB != LeftB)
            V(gx, rightA, rightB);
    }
};

// Where one stretch of the overlap starts: the state the single merge over the whole overlap has
// on reaching the stretch's first grid x, so the stretch visits exactly that merge's points.
struct TStart {
    std::size_t I;
    std::size_t J;
    double End;  // the last x of the stretch (inclusive)
    bool First;  // the overlap's first stretch
    bool Last;   // the overlap's last stretch: its End is a curve's last sample
};

// The overlap and its stretches, in ascending x. A stretch after the first starts at a sample's
// x s, at I and J the first samples >= s: the union grid has a point at s, a run of equal x (a
// step) lies wholly in one stretch, and I, J >= 1 there, so the general form is not needed.
struct TPlan {
    bool Overlaps = false;
    double From = 0.0;
    double To = 0.0;
    std::size_t MostPoints = 0;  // compared points at most: one per sample, one more at From
    std::vector<TStart> Stretches;
};

constexpr std::size_t kMinStretch = std::size_t{1} << 15;  // samples; below, a split costs more than it saves
constexpr std::size_t kStretchesPerThread = 8;             // slack for cores that fall behind
constexpr std::size_t kOrderBlock = std::size_t{1} << 18;  // values per task of the ordering check
constexpr std::size_t kSamplesPerThread = std::size_t{1} << 17;

std::size_t LowerBound(const TCurve& c, double x) { return std::size_t(std::lower_bound(c.X, c.X + c.N, x) - c.X); }
std::size_t UpperBound(const TCurve& c, double x) { return std::size_t(std::upper_bound(c.X, c.X + c.N, x) - c.X); }

// The x of the sample at `rank` (0-based) of the merged samples a[i0, i1) and b[j0, j1), by the
// merge path: a binary search for how many of the first `rank` come from a (O(log n) reads).
double XAtRank(const TCurve& a, std::size_t i0, std::size_t i1, const TCurve& b, std::size_t j0, std::size_t j1,
               std::size_t rank)
{
    const std::size_t na = i1 - i0;
    const std::size_t nb = j1 - j0;
    std::size_t lo = rank > nb ? rank - nb : 0;
    std::size_t hi = std::min(rank, na);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;  // from a; rank - i from b
        if (a.X[i0 + i] <= b.X[j0 + rank - i - 1])
            lo = i + 1;
        else
            hi = i;
    }
    const std::size_t j = rank - lo;
    if (lo == na)
        return b.X[j0 + j];
    if (j == nb)
        return a.X[i0 + lo];
    return std::min(a.X[i0 + lo], b.X[j0 + j]);
}

// Splits the overlap into about `wanted` stretches of equal numbers of samples. Memory-safe on
// unordered X as well (only binary searches), so it may run before the ordering check.
TPlan PlanStretches(const TCurve& a, const TCurve& b, std::size_t wanted)
{
    TPlan plan;
    if (a.N == 0 || b.N == 0)
        return plan;
    plan.From = std::max(a.X[0], b.X[0]);
    plan.To = std::min(a.X[a.N - 1], b.X[b.N - 1]);
    if (!(plan.From <= plan.To))
        return plan;
    plan.Overlaps = true;
    const std::size_t i0 = LowerBound(a, plan.From);
    const std::size_t j0 = LowerBound(b, plan.From);
    const std::size_t i1 = std::max(i0, UpperBound(a, plan.To));
    const std::size_t j1 = std::max(j0, UpperBound(b, plan.To));
    const std::size_t samples = (i1 - i0) + (j1 - j0);
    plan.MostPoints = samples + 1;
    plan.Stretches.reserve(wanted);
    plan.Stretches.push_back({i0, j0, plan.To, true, true});
    double last = plan.From;
    for (std::size_t k = 1; k < wanted; ++k) {
        const std::size_t rank = samples / wanted * k + samples % wanted * k / wanted;
        if (rank == 0 || rank >= samples)
            continue;
        const double s = XAtRank(a, i0, i1, b, j0, j1, rank);
        if (!(s > last && s <= plan.To))
            continue;
        last = s;
        plan.Stretches.back().End = std::nextafter(s, -std::numeric_limits<double>::infinity());
        plan.Stretches.back().Last = false;
        plan.Stretches.push_back({LowerBound(a, s), LowerBound(b, s), plan.To, false, true});
    }
    return plan;
}

// The lean merge of one stretch, past its first point when that is the overlap's first (the
// general form, by the checked merge). ok: false when no sample is left for the lean merge.
// Out of line and by value, like FinishStretch: the merge WalkStretch steps must never have its
// address taken, or its indices would live in memory, in the way of the index chain.
template <class Visit>
CURVEDIFF_COLD TLeanMerge<Visit> BeginStretch(TCurve a, TCurve b, TStart st, Visit visit, bool& ok)
{
    // The last stretch leaves the points at the overlap's last x to the checked merge.
    const double end = st.Last ? std::nextafter(st.End, -std::numeric_limits<double>::infinity()) : st.End;
    TLeanMerge<Visit> lean{st.I, st.J, end, visit};
    if (st.First) {
        TMerge<Visit> first{&a, &b, st.I, st.J, st.End, true, &lean.V};
        first.Step();
        lean.I = first.I;
        lean.J = first.J;
    }
    ok = lean.I < a.N && lean.J < b.N;
    return lean;
}

// The points at the overlap's last x, by the checked merge; the visitor with them.
template <class Visit>
CURVEDIFF_COLD Visit FinishStretch(TCurve a, TCurve b, TStart st, TLeanMerge<Visit> lean)
{
    if (st.Last) {
        TMerge<Visit> tail{&a, &b, lean.I, lean.J, st.End, false, &lean.V};
        while (tail.Step()) {
        }
    }
    return lean.V;
}

// Walks one stretch into visit.
template <class Visit>
void WalkStretch(const TCurve& curveA, const TCurve& curveB, const TStart& start, Visit& visit)
{
    const TCurve a = curveA;  // locals, so no store of a visitor can alias them
    const TCurve b = curveB;
    bool ok;
    TLeanMerge<Visit> m = BeginStretch(a, b, start, visit, ok);
    if (ok)
        while (m.Step(a, b)) {
        }
    visit = FinishStretch(a, b, start, m);
}

// True when x[begin, end) never decreases from x[begin - 1] on (NaN counts as out of order).
bool OrderedRange(const double* x, std::size_t begin, std::size_t end)
{
    // No early exit: the flag folds into one branch-free pass.
    bool bad = begin == 0 && end > 0 && std::isnan(x[0]);
    for (std::size_t k = std::max<std::size_t>(begin, 1); k < end; ++k)
        bad |= !(x[k - 1] <= x[k]);
    return !bad;
}

// Runs task(0) .. task(count - 1), on the task pool unless the job is to use one thread.
template <class Task>
void Phase(std::size_t threads, std::size_t count, Task task)
{
    if (threads <= 1 || count <= 1) {
        for (std::size_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    Tasks::ParallelFor(static_cast<int>(count), [&](int k) { task(static_cast<std::size_t>(k)); });
}

// The ordering check of both X columns, in blocks.
class TOrderCheck {
public:
    TOrderCheck(const TCurve& a, const TCurve& b)
        : m_a(a), m_b(b), m_blocksA((a.N + kOrderBlock - 1) / kOrderBlock),
          m_tasks(m_blocksA + (b.N + kOrderBlock - 1) / kOrderBlock)
    {
    }
    std::size_t Tasks() const { return m_tasks; }
    void Check(std::size_t k)
    {
        const TCurve& c = k < m_blocksA ? m_a : m_b;
        const std::size_t begin = (k < m_blocksA ? k : k - m_blocksA) * kOrderBlock;
        if (!OrderedRange(c.X, begin, std::min(c.N, begin + kOrderBlock)))
            m_bad.store(true, std::memory_order_relaxed);
    }
    // After every Check.
    bool Ordered() const { return !m_bad.load(std::memory_order_relaxed); }

private:
    const TCurve& m_a;
    const TCurve& m_b;
    std::size_t m_blocksA;
    std::size_t m_tasks;
    std::atomic<bool> m_bad{false};
};

// The threads and stretches of a job over `samples` samples (the split's zeros: chosen by size).
std::size_t ThreadsFor(const TCompareSplit& split, std::size_t samples)
{
    if (split.Threads > 0)
        return static_cast<std::size_t>(split.Threads);
    const auto cores = static_cast<std::size_t>(Tasks::Concurrency());
    return std::clamp<std::size_t>(samples / kSamplesPerThread, 1, cores);
}

std::size_t StretchesFor(const TCompareSplit& split, std::size_t samples, std::size_t threads)
{
    if (split.Stretches > 0)
        return split.Stretches;
    return std::clamp<std::size_t>(samples / kMinStretch, 1, threads * kStretchesPerThread);
}

// Sizes v to n values, zeroed. Where the system backs large blocks with 2 MB pages only when
// asked, asks: the first touch of a fresh 4 kB page costs more than writing it.
void SizeFor(std::vector<double>& v, std::size_t n)
{
    v.reserve(n);
#if defined(__linux__)
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(v.data() + n) & ~(kHuge - 1);
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    v.resize(n);
}

// Equal values (infinities included) differ by exactly zero.
inline double Difference(double first, double other) { return Select(first == other, 0.0, other - first); }

struct TAccumulate {
    TCompareTolerance Tolerance;
    std::size_t Points = 0;
    double MaxAbs = -1.0;
    double At = 0.0;
    double MaxRel = -1.0;
    double RelAt = 0.0;
    std::size_t Failures = 0;
    double FirstFailureAt = 0.0;

    CURVEDIFF_INLINE void operator()(double x, double first, double other)
    {
        // |Difference| without its select: other - first is already zero for equal finite
        // values; only equal infinities give NaN there.
        double d = std::fabs(other - first);
        if (d != d) [[unlikely]]
            d = std::fabs(Difference(first, other));
        const double scale = std::fabs(first);
        ++Points;
        if (d > MaxAbs) {
            MaxAbs = d;
            At = x;
        }
        // The product screens without a division and the quotient decides, so ties keep the
        // first x. The screen is >=: a rounded product can equal d while the quotient is still
        // larger, and > would then drop a new maximum.
        if (d >= MaxRel * scale && scale != 0.0 && d / scale > MaxRel) {
            MaxRel = d / scale;
            RelAt = x;
        }
        if (!(d <= Tolerance.Abs + Tolerance.Rel * scale) && Failures++ == 0)
            FirstFailureAt = x;
    }

    // Adds the points of the stretch after this one: strict comparisons keep the first x.
    void Add(const TAccumulate& next)
    {
        Points += next.Points;
        if (next.MaxAbs > MaxAbs) {
            MaxAbs = next.MaxAbs;
            At = next.At;
        }
        if (next.MaxRel > MaxRel) {
            MaxRel = next.MaxRel;
            RelAt = next.RelAt;
        }
        if (Failures == 0)
            FirstFailureAt = next.FirstFailureAt;
        Failures += next.Failures;
    }
};

struct TCount {
    std::size_t Points = 0;
    CURVEDIFF_INLINE void operator()(double, double, double) { ++Points; }
};

struct TWrite {
    double* X;
    double* D;
    CURVEDIFF_INLINE void operator()(double x, double first, double other)
    {
        *X++ = x;
        *D++ = Difference(first, other);
    }
};

}  // namespace

bool IsNonDecreasing(std::span<const double> x)
{
    return OrderedRange(x.data(), 0, x.size());
}

TCurveComparison CompareCurves(std::span<const double> xa, std::span<const double> ya,
                               std::span<const double> xb, std::span<const double> yb,
                               TCompareTolerance tolerance)
{
    return CompareCurves(xa, ya, xb, yb, tolerance, TCompareSplit{});
}

TCurveComparison CompareCurves(std::span<const double> xa, std::span<const double> ya,
                               std::span<const double> xb, std::span<const double> yb,
                               TCompareTolerance tolerance, TCompareSplit split)
{
    TCurveComparison r;
    const TCurve a = MakeCurve(xa, ya);
    const TCurve b = MakeCurve(xb, yb);
    const std::size_t threads = ThreadsFor(split, a.N + b.N);
    const TPlan plan = PlanStretches(a, b, StretchesFor(split, a.N + b.N, threads));
    std::vector<TAccumulate> parts(plan.Stretches.size(), TAccumulate{tolerance});
    TOrderCheck order(a, b);
    Phase(threads, order.Tasks(), [&](std::size_t k) { order.Check(k); });
    if (order.Ordered())
        Phase(threads, plan.Stretches.size(), [&](std::size_t k) { WalkStretch(a, b, plan.Stretches[k], parts[k]); });
    r.Ordered = order.Ordered();
    if (!r.Ordered)
        return r;
    r.Overlaps = plan.Overlaps;
    r.From = plan.From;
    r.To = plan.To;
    TAccumulate total{tolerance};
    for (const TAccumulate& part : parts)
        total.Add(part);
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
    return DifferenceCurve(xa, ya, xb, yb, TCompareSplit{});
}

TDifferenceCurve DifferenceCurve(std::span<const double> xa, std::span<const double> ya,
                                 std::span<const double> xb, std::span<const double> yb, TCompareSplit split)
{
    TDifferenceCurve result;
    const TCurve a = MakeCurve(xa, ya);
    const TCurve b = MakeCurve(xb, yb);
    const std::size_t threads = ThreadsFor(split, a.N + b.N);
    const TPlan plan = PlanStretches(a, b, StretchesFor(split, a.N + b.N, threads));
    // One thread sizes the result for the most points the overlap can give while the others
    // check the order and count each stretch's points; then every stretch is written at its
    // place and the result cut to the count.
    std::vector<TCount> counts(plan.Stretches.size());
    std::vector<TWrite> writes(plan.Stretches.size());
    TOrderCheck order(a, b);
    std::size_t points = 0;
    // Item 0 sizes the result, the others check the order.
    Phase(threads, order.Tasks() + 1, [&](std::size_t k) {
        if (k > 0) {
            order.Check(k - 1);
        } else if (plan.Overlaps) {
            SizeFor(result.X, plan.MostPoints);
            SizeFor(result.D, plan.MostPoints);
        }
    });
    if (order.Ordered()) {
        Phase(threads, plan.Stretches.size(), [&](std::size_t k) { WalkStretch(a, b, plan.Stretches[k], counts[k]); });
        for (std::size_t k = 0; k < counts.size(); ++k) {
            writes[k] = {result.X.data() + points, result.D.data() + points};
            points += counts[k].Points;
        }
        Phase(threads, plan.Stretches.size(), [&](std::size_t k) { WalkStretch(a, b, plan.Stretches[k], writes[k]); });
    }
    if (!order.Ordered())
        return {};
    result.X.resize(points);
    result.D.resize(points);
    return result;
}
