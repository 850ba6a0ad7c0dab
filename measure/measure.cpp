#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Interpolate(double x1, double y1, double x2, double y2, double t)
{
    if (!(x2 > x1))
        return y2;
    if (t <= x1)
        return y1;
    if (t >= x2)
        return y2;
    return y1 + (y2 - y1) * ((t - x1) / (x2 - x1));
}

// The points of the curve over [a, b]: an interpolated point at a unless a sample sits there,
// every sample with a <= x <= b, and an interpolated point at b unless a sample sits there.
struct TWindowPoints {
    std::size_t Lo{};  // samples [Lo, Hi)
    std::size_t Hi{};
    bool Head{};
    bool Tail{};
    double A{}, HeadY{};
    double B{}, TailY{};

    TWindowPoints(const double* x, const double* y, std::size_t n, double a, double b) : A(a), B(b)
    {
        Lo = static_cast<std::size_t>(std::lower_bound(x, x + n, a) - x);
        Hi = static_cast<std::size_t>(std::upper_bound(x, x + n, b) - x);
        Head = Lo >= n || x[Lo] != a;
        if (Head)
            HeadY = Lo == 0 ? y[0] : Lo >= n ? y[n - 1] : Interpolate(x[Lo - 1], y[Lo - 1], x[Lo], y[Lo], a);
        Tail = Hi == 0 || x[Hi - 1] != b;
        if (Tail)
            TailY = Hi >= n ? y[n - 1] : Hi == 0 ? y[0] : Interpolate(x[Hi - 1], y[Hi - 1], x[Hi], y[Hi], b);
    }

    // Visits every point as visit(x, y, previousX, previousY); the first comes with itself as
    // the previous one.
    template <class Visit>
    void ForEach(const double* x, const double* y, Visit&& visit) const
    {
        double px = Head ? A : Lo < Hi ? x[Lo] : B;
        double py = Head ? HeadY : Lo < Hi ? y[Lo] : TailY;
        if (Head && !visit(A, HeadY, px, py))
            return;
        for (std::size_t i = Lo; i < Hi; ++i) {
            if (!visit(x[i], y[i], px, py))
                return;
            px = x[i];
            py = y[i];
        }
        if (Tail)
            visit(B, TailY, px, py);
    }

    // The same walk, but a block whose samples all lie on one side of every level the walk
    // watches (skippable(min, max) is true) is passed as its first and last samples alone: the
    // walk's state after it is the same, and a crossing into it is found at its first sample. A
    // block holding a NaN is always walked: its min and max leave the NaN out, and a crossing
    // next to a NaN lies at the first number after it, which may be any sample of the block.
    template <class Skippable, class Visit>
    void ForEachSkipping(const double* x, const double* y, const TMeasureBlockSums& sums, Skippable&& skippable,
                         Visit&& visit) const
    {
        double px = Head ? A : Lo < Hi ? x[Lo] : B;
        double py = Head ? HeadY : Lo < Hi ? y[Lo] : TailY;
        if (Head && !visit(A, HeadY, px, py))
            return;
        constexpr std::size_t k = TMeasureBlockSums::kBlock;
        for (std::size_t i = Lo; i < Hi;) {
            const std::size_t block = i / k;
            const std::size_t end = std::min(Hi, (block + 1) * k);
            if (!sums.BlockHasNaN(block) && skippable(sums.BlockMin(block), sums.BlockMax(block))) {
                // The first sample, so a crossing into the block is found where it is, then the
                // last, on the same side.
                if (!visit(x[i], y[i], px, py) || !visit(x[end - 1], y[end - 1], x[i], y[i]))
                    return;
            } else {
                if (!visit(x[i], y[i], px, py))
                    return;
                for (std::size_t j = i + 1; j < end; ++j)
                    if (!visit(x[j], y[j], x[j - 1], y[j - 1]))
                        return;
            }
            px = x[end - 1];
            py = y[end - 1];
            i = end;
        }
        if (Tail)
            visit(B, TailY, px, py);
    }
};

// A block lies on one side of level: it holds no crossing of it.
bool OneSided(double min, double max, double level)
{
    return min > level || max < level;
}

// Crossings of one level: the state of a walk along the curve. A point on the level keeps the
// side of the last point off it, so the curve touching the level crosses nothing. The walker
// gets each point with the point visited before it, so the hot path (same side again) stores
// nothing but a flag.
struct TCrossingWalk {
    double Level;
    int Side{0};  // -1 below, +1 above, 0 none seen yet
    bool HaveReach{false};  // the curve has reached the level since the last point off it
    double ReachX{};

    // Feeds (x, y) after (px, py); returns +1 / -1 for an upward / downward crossing, whose x
    // is in at.
    int Feed(double x, double y, double px, double py, double& at)
    {
        int side;
        if (y < Level) {
            if (Side < 0) {
                HaveReach = false;
                return 0;
            }
            side = -1;
        } else if (y > Level) {
            if (Side > 0) {
                HaveReach = false;
                return 0;
            }
            side = 1;
        } else {
            if (y == Level && Side != 0 && !HaveReach) {  // NaN is neither side nor level
                HaveReach = true;
                ReachX = x;
            }
            return 0;
        }
        int crossed = 0;
        if (Side != 0) {
            // Without a reach the point before was off the level on the other side.
            at = HaveReach ? ReachX : px + (x - px) * ((Level - py) / (y - py));
            if (std::isnan(at))
                at = x;
            crossed = side;
        }
        Side = side;
        HaveReach = false;
        return crossed;
    }
};

// The extremes of a window are gathered in x order, a, the samples, b, and a value replaces
// the one held only when strictly beyond it, so ties keep the first x. A NaN end value starts
// from nothing (and is never taken).
void TakeExtreme(TMeasureWindowStats& s, double y, double at)
{
    if (y < s.Min) {
        s.Min = y;
        s.MinAt = at;
    }
    if (y > s.Max) {
        s.Max = y;
        s.MaxAt = at;
    }
}

void StartExtremes(TMeasureWindowStats& s, double a)
{
    s.Min = std::numeric_limits<double>::infinity();
    s.Max = -s.Min;
    s.MinAt = s.MaxAt = a;
    TakeExtreme(s, s.AtFrom, a);
}

// The length of [px, x] where the segment lies strictly above level; NaN with a NaN end.
double AboveLength(double px, double py, double x, double y, double level)
{
    const double dx = x - px;
    if (std::isnan(py) || std::isnan(y))
        return kNaN;
    if (py > level && y > level)
        return dx;
    if (py <= level && y <= level)
        return 0.0;
    return py > level ? dx * ((py - level) / (py - y)) : dx * ((y - level) / (y - py));
}

// The entry into the band [low, high] on the segment from (px, py), outside it, to (x, y),
// inside: interpolated, or at x after a NaN or on a vertical step.
double BandEntry(double px, double py, double x, double y, double low, double high)
{
    if (std::isnan(py) || !(x > px))
        return x;
    const double bound = py > high ? high : low;
    return px + (x - px) * ((bound - py) / (y - py));
}

bool InBand(double y, double low, double high)
{
    return y >= low && y <= high;  // NaN is outside
}

// Where the curve over the window enters the band [low, high] for the last time. Its last point,
// at b, is atTo and so inside; walking back from it, the first point outside and the one after
// it give the entry; none outside gives a. A block inside the band is passed whole (its min and
// max cover the window's part of it).
double SettlingEntry(const TWindowPoints& p, const double* x, const double* y, const TMeasureBlockSums& sums,
                     double low, double high)
{
    constexpr std::size_t k = TMeasureBlockSums::kBlock;
    // The point after sample i (or after the head when i == Lo - 1 is asked as npos).
    const auto after = [&](std::size_t next, double& ax, double& ay) {
        if (next < p.Hi) {
            ax = x[next];
            ay = y[next];
        } else {
            ax = p.B;
            ay = p.TailY;
        }
    };
    double ax = 0.0, ay = 0.0;
    for (std::size_t i = p.Hi; i > p.Lo;) {
        const std::size_t block = (i - 1) / k;
        const std::size_t start = std::max(p.Lo, block * k);
        if (!sums.BlockHasNaN(block) && sums.BlockMin(block) >= low && sums.BlockMax(block) <= high) {
            i = start;
            continue;
        }
        for (; i > start; --i) {
            if (!InBand(y[i - 1], low, high)) {
                after(i, ax, ay);
                return BandEntry(x[i - 1], y[i - 1], ax, ay, low, high);
            }
        }
    }
    if (p.Head && !InBand(p.HeadY, low, high)) {
        after(p.Lo, ax, ay);
        return BandEntry(p.A, p.HeadY, ax, ay, low, high);
    }
    return p.A;
}

// The band of a window's settling, false when the step gives none.
bool SettlingBand(const TMeasurements& m, double band, double& low, double& high)
{
    const double width = band * std::abs(m.Delta);
    if (!(m.Delta != 0.0) || !std::isfinite(width) || !(band >= 0.0))
        return false;
    low = m.AtTo - width;
    high = m.AtTo + width;
    return true;
}

}  // namespace

double MeasureDelay(const TMeasurements& trace, const TMeasurements& ref)
{
    if (std::isnan(ref.FirstUp) && std::isnan(ref.FirstDown))
        return kNaN;
    const bool upward = std::isnan(ref.FirstDown) || (!std::isnan(ref.FirstUp) && ref.FirstUp <= ref.FirstDown);
    return upward ? trace.FirstUp - ref.FirstUp : trace.FirstDown - ref.FirstDown;
}

bool MeasureXAscending(const double* x, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]))
            return false;
        if (i > 0 && x[i] < x[i - 1])
            return false;
    }
    return true;
}

double MeasureValueAt(const double* x, const double* y, std::size_t n, double t)
{
    if (n == 0)
        return kNaN;
    const std::size_t hi = static_cast<std::size_t>(std::upper_bound(x, x + n, t) - x);
    if (hi == 0)
        return y[0];
    if (hi >= n || x[hi - 1] == t)
        return y[hi - 1];
    return Interpolate(x[hi - 1], y[hi - 1], x[hi], y[hi], t);
}

double MeasureValueBefore(const double* x, const double* y, std::size_t n, double t)
{
    if (n == 0)
        return kNaN;
    const std::size_t lo = static_cast<std::size_t>(std::lower_bound(x, x + n, t) - x);
    if (lo >= n)
        return y[n - 1];
    if (lo == 0 || x[lo] == t)
        return y[lo];
    return Interpolate(x[lo - 1], y[lo - 1], x[lo], y[lo], t);
}

void MeasureCrossings(const double* x, const double* y, std::size_t n, double a, double b, double level,
                      bool upward, std::vector<double>& out)
{
    out.clear();
    if (n == 0)
        return;
    const TWindowPoints points(x, y, n, a, b);
    TCrossingWalk walk{level};
    const int wanted = upward ? 1 : -1;
    points.ForEach(x, y, [&](double cx, double cy, double px, double py) {
        double at = 0.0;
        if (walk.Feed(cx, cy, px, py, at) == wanted)
            out.push_back(at);
        return true;
    });
}

TMeasureWindowStats MeasureStatsDirect(const double* x, const double* y, std::size_t n, double a, double b)
{
    TMeasureWindowStats s;
    s.AtFrom = MeasureValueAt(x, y, n, a);
    s.AtTo = MeasureValueAt(x, y, n, b);
    // The end values first: on a tie the first x wins, and a is the first.
    StartExtremes(s, a);
    const TWindowPoints points(x, y, n, a, b);
    for (std::size_t i = points.Lo; i < points.Hi; ++i)
        TakeExtreme(s, y[i], x[i]);
    TakeExtreme(s, s.AtTo, b);
    bool first = true;
    double px = 0.0, py = 0.0;
    points.ForEach(x, y, [&](double cx, double cy, double, double) {
        if (!first) {
            s.Integral += SegmentIntegral(px, py, cx, cy);
            s.IntegralSquare += SegmentIntegralSquare(px, py, cx, cy);
        }
        first = false;
        px = cx;
        py = cy;
        return true;
    });
    return s;
}

TMeasureColumn::TMeasureColumn(TValueBuffer x, TValueBuffer y, std::size_t n)
    : TMeasureColumn(TColumnView(std::move(x), n), TColumnView(std::move(y), n), false, nullptr)
{
    m_ascending = MeasureXAscending(m_x.data(), m_n);
    if (m_ascending)
        m_sums = BuildSums(m_x, m_y, 1, nullptr);
}

TMeasureColumn::TMeasureColumn(TColumnView x, TColumnView y, bool xAscending,
                               std::shared_ptr<const TMeasureBlockSums> sums)
    : m_x(std::move(x)),
      m_y(std::move(y)),
      m_n(std::min(m_x.size(), m_y.size())),
      m_ascending(xAscending),
      m_sums(std::move(sums))
{
}

std::shared_ptr<const TMeasureBlockSums> TMeasureColumn::BuildSums(const TColumnView& x, const TColumnView& y,
                                                                   unsigned threads, const std::atomic<bool>* cancel)
{
    auto sums = std::make_shared<TMeasureBlockSums>();
    if (!sums->Build(x.data(), y.data(), std::min(x.size(), y.size()), threads, cancel))
        return nullptr;
    return sums;
}

std::unique_ptr<TMeasureColumn> TMeasureColumn::Build(TColumnView x, TColumnView y, bool xAscending,
                                                      unsigned threads, const std::atomic<bool>* cancel)
{
    std::shared_ptr<const TMeasureBlockSums> sums;
    if (xAscending && !(sums = BuildSums(x, y, threads, cancel)))
        return nullptr;
    return std::make_unique<TMeasureColumn>(std::move(x), std::move(y), xAscending, std::move(sums));
}

void TMeasureColumn::Clamp(double& a, double& b) const
{
    if (b < a)
        std::swap(a, b);
    if (m_n == 0)
        return;
    a = std::clamp(a, First(), Last());
    b = std::clamp(b, First(), Last());
}

TMeasureWindowStats TMeasureColumn::Stats(double a, double b) const
{
    const double* x = m_x.data();
    const double* y = m_y.data();
    const TMeasureBlockSums& sums = *m_sums;
    TMeasureWindowStats s;
    s.AtFrom = MeasureValueAt(x, y, m_n, a);
    s.AtTo = MeasureValueAt(x, y, m_n, b);
    const TWindowPoints points(x, y, m_n, a, b);

    // Extremes: a first, then the samples, then b, so ties go to the first x.
    StartExtremes(s, a);
    if (points.Lo < points.Hi) {
        const TMeasureExtremes e = sums.Extremes(y, points.Lo, points.Hi);
        if (e.MinIndex != TMeasureExtremes::npos && e.Min < s.Min) {
            s.Min = e.Min;
            s.MinAt = x[e.MinIndex];
        }
        if (e.MaxIndex != TMeasureExtremes::npos && e.Max > s.Max) {
            s.Max = e.Max;
            s.MaxAt = x[e.MaxIndex];
        }
    }
    TakeExtreme(s, s.AtTo, b);

    // Integrals in the direct pass' order: the head piece, the samples' segments, the tail.
    if (points.Lo >= points.Hi) {
        s.Integral = SegmentIntegral(a, points.HeadY, b, points.TailY);
        s.IntegralSquare = SegmentIntegralSquare(a, points.HeadY, b, points.TailY);
        return s;
    }
    if (points.Head) {
        s.Integral += SegmentIntegral(a, points.HeadY, x[points.Lo], y[points.Lo]);
        s.IntegralSquare += SegmentIntegralSquare(a, points.HeadY, x[points.Lo], y[points.Lo]);
    }
    double i1 = 0.0, i2 = 0.0;
    sums.SegmentSums(x, y, points.Lo, points.Hi - 1, i1, i2);
    s.Integral += i1;
    s.IntegralSquare += i2;
    if (points.Tail) {
        const std::size_t last = points.Hi - 1;
        s.Integral += SegmentIntegral(x[last], y[last], b, points.TailY);
        s.IntegralSquare += SegmentIntegralSquare(x[last], y[last], b, points.TailY);
    }
    return s;
}

TMeasurements TMeasureColumn::Measure(double a, double b, std::optional<double> level, double band) const
{
    return Measure(a, b, TMeasureOptions{level, band});
}

TMeasurements TMeasureColumn::Measure(double a, double b, const TMeasureOptions& options) const
{
    TMeasurements m = MeasureWithoutCrossings(a, b);
    AddCrossings(m, options);
    return m;
}

TMeasurements TMeasureColumn::MeasureWithoutCrossings(double a, double b) const
{
    if (!m_ascending || m_n == 0)
        throw std::runtime_error(kNotAscendingMessage);
    Clamp(a, b);
    const TMeasureWindowStats s = Stats(a, b);
    TMeasurements m;
    m.From = a;
    m.To = b;
    m.AtFrom = s.AtFrom;
    m.AtTo = s.AtTo;
    m.Delta = s.AtTo - s.AtFrom;
    m.Min = s.Min;
    m.MinAt = s.MinAt;
    m.Max = s.Max;
    m.MaxAt = s.MaxAt;
    m.PeakToPeak = s.PeakToPeak();
    m.Integral = s.Integral;
    const double width = b - a;
    m.Mean = width > 0.0 ? s.Integral / width : kNaN;
    // NaN in the window makes the integral of y^2 NaN as it does the integral: std::max would
    // turn it into 0.
    const double square = s.IntegralSquare / width;
    m.Rms = width > 0.0 && !std::isnan(square) ? std::sqrt(std::max(0.0, square)) : kNaN;
    m.Rise = m.Fall = m.Period = m.Frequency = kNaN;
    m.Overshoot = m.Undershoot = kNaN;
    const double step = m.Delta;
    if (step > 0.0 && std::isfinite(step)) {
        m.Overshoot = (m.Max - m.AtTo) / step * 100.0;
        m.Undershoot = (m.AtFrom - m.Min) / step * 100.0;
    } else if (step < 0.0 && std::isfinite(step)) {
        m.Overshoot = (m.AtTo - m.Min) / -step * 100.0;
        m.Undershoot = (m.Max - m.AtFrom) / -step * 100.0;
    }
    m.Settling = m.DutyCycle = m.SlewRise = m.SlewFall = m.Crossings = m.FirstUp = m.FirstDown = kNaN;
    return m;
}

std::size_t TMeasureColumn::WalkCost(const TMeasurements& m, std::optional<double> level, double band) const
{
    return WalkCost(m, TMeasureOptions{level, band});
}

std::size_t TMeasureColumn::WalkCost(const TMeasurements& m, const TMeasureOptions& options) const
{
    const std::optional<double> level = options.Level;
    const double band = options.Band;
    constexpr std::size_t k = TMeasureBlockSums::kBlock;
    const double p2p = m.PeakToPeak;
    const bool edges = p2p > 0.0 && std::isfinite(p2p);
    const double low = m.Min + options.Low * p2p, high = m.Min + options.High * p2p;
    const double l = level ? *level : (m.Min + m.Max) * 0.5;
    double bandLow = 0.0, bandHigh = 0.0;
    const bool settling = SettlingBand(m, band, bandLow, bandHigh);
    const double* x = m_x.data();
    const TMeasureBlockSums& sums = *m_sums;
    const std::size_t lo = static_cast<std::size_t>(std::lower_bound(x, x + m_n, m.From) - x);
    const std::size_t hi = static_cast<std::size_t>(std::upper_bound(x, x + m_n, m.To) - x);
    std::size_t cost = 0;
    for (std::size_t block = lo / k; block * k < hi; ++block) {
        const double min = sums.BlockMin(block), max = sums.BlockMax(block);
        const bool nan = sums.BlockHasNaN(block);
        const std::size_t samples = std::min(hi, (block + 1) * k) - std::max(lo, block * k);
        if (edges && (nan || !(OneSided(min, max, low) && OneSided(min, max, high))))
            cost += samples;
        if (std::isfinite(l) && (nan || !OneSided(min, max, l)))
            cost += samples;
    }
    // Settling walks back from b through the blocks inside the band to the first one that is not.
    for (std::size_t block = hi > lo ? (hi - 1) / k + 1 : 0; settling && block-- > lo / k;) {
        if (sums.BlockHasNaN(block) || !(sums.BlockMin(block) >= bandLow && sums.BlockMax(block) <= bandHigh)) {
            cost += std::min(hi, (block + 1) * k) - std::min(hi, std::max(lo, block * k));
            break;
        }
    }
    return cost;
}

void TMeasureColumn::AddCrossings(TMeasurements& m, std::optional<double> level, double band) const
{
    AddCrossings(m, TMeasureOptions{level, band});
}

void TMeasureColumn::AddCrossings(TMeasurements& m, const TMeasureOptions& options) const
{
    const std::optional<double> level = options.Level;
    const double band = options.Band;
    const double a = m.From, b = m.To;
    const double p2p = m.PeakToPeak;
    const double* xs = m_x.data();
    const double* ys = m_y.data();
    const TWindowPoints points(xs, ys, m_n, a, b);
    if (p2p > 0.0 && std::isfinite(p2p)) {
        const double low = m.Min + options.Low * p2p;
        const double high = m.Min + options.High * p2p;
        // One walk for both edges: each looks for its first crossing, then the next one of the
        // other level after it; the walk stops once both are found.
        TCrossingWalk lowWalk{low}, highWalk{high};
        double riseStart = kNaN, fallStart = kNaN;
        const auto skippable = [&](double min, double max) { return OneSided(min, max, low) && OneSided(min, max, high); };
        points.ForEachSkipping(xs, ys, *m_sums, skippable, [&](double x, double y, double px, double py) {
            double at = 0.0;
            const int lowCross = lowWalk.Feed(x, y, px, py, at);
            const double lowAt = at;
            const int highCross = highWalk.Feed(x, y, px, py, at);
            const double highAt = at;
            if (std::isnan(riseStart) && lowCross == 1)
                riseStart = lowAt;
            if (!std::isnan(riseStart) && std::isnan(m.Rise) && highCross == 1 && highAt >= riseStart)
                m.Rise = highAt - riseStart;
            if (std::isnan(fallStart) && highCross == -1)
                fallStart = highAt;
            if (!std::isnan(fallStart) && std::isnan(m.Fall) && lowCross == -1 && lowAt >= fallStart)
                m.Fall = lowAt - fallStart;
            return std::isnan(m.Rise) || std::isnan(m.Fall);
        });
        const double swing = high - low;
        if (m.Rise > 0.0)
            m.SlewRise = swing / m.Rise;
        if (m.Fall > 0.0)
            m.SlewFall = swing / m.Fall;
    }
    const double l = level ? *level : (m.Min + m.Max) * 0.5;
    if (std::isfinite(l)) {
        TCrossingWalk walk{l};
        double first = kNaN, last = kNaN, firstDown = kNaN;
        std::size_t count = 0, all = 0;
        double above = 0.0;
        const auto skippable = [&](double min, double max) { return OneSided(min, max, l); };
        // A block passed whole is one segment between its ends, both strictly on one side: its
        // length above the level is the same as its segments'.
        points.ForEachSkipping(xs, ys, *m_sums, skippable, [&](double x, double y, double px, double py) {
            double at = 0.0;
            above += AboveLength(px, py, x, y, l);
            const int crossed = walk.Feed(x, y, px, py, at);
            if (crossed != 0)
                ++all;
            if (crossed == -1 && std::isnan(firstDown))
                firstDown = at;
            if (crossed == 1) {
                if (count++ == 0)
                    first = at;
                last = at;
            }
            return true;
        });
        m.Crossings = static_cast<double>(all);
        m.FirstUp = first;
        m.FirstDown = firstDown;
        if (b > a)
            m.DutyCycle = above / (b - a);
        if (count >= 2) {
            m.Period = (last - first) / static_cast<double>(count - 1);
            if (m.Period > 0.0)
                m.Frequency = 1.0 / m.Period;
        }
    }
    double bandLow = 0.0, bandHigh = 0.0;
    if (SettlingBand(m, band, bandLow, bandHigh))
        m.Settling = SettlingEntry(points, xs, ys, *m_sums, bandLow, bandHigh) - a;
}


namespace {

// The index of the nearest number to i in direction step (+1 or -1), not i itself; n when none.
std::size_t NearestNumber(const double* y, std::size_t n, std::size_t i, int step)
{
    for (std::size_t k = i + step; k < n; k += step)  // wraps past zero to a huge value
        if (!std::isnan(y[k]))
            return k;
    return n;
}

// The nearest number before index i (as NearestNumber) that differs from y[i].
std::size_t NearestDifferent(const double* y, std::size_t n, std::size_t i, int step)
{
    std::size_t k = NearestNumber(y, n, i, step);
    while (k < n && y[k] == y[i])
        k = NearestNumber(y, n, k, step);
    return k;
}

// Sample s is the first of a flat run (or a single sample) that is a peak or a trough.
bool IsExtreme(const double* y, std::size_t n, std::size_t s)
{
    const std::size_t before = NearestDifferent(y, n, s, -1);
    const std::size_t after = NearestDifferent(y, n, s, 1);
    if (before >= n || after >= n)
        return false;
    const std::size_t previous = NearestNumber(y, n, s, -1);
    if (previous < n && y[previous] == y[s])
        return false;  // not the run's first sample
    return (y[before] < y[s]) == (y[after] < y[s]);
}

}  // namespace

std::optional<double> MeasureNextExtreme(const double* x, const double* y, std::size_t n, double t, int direction)
{
    if (n < 3 || direction == 0)
        return std::nullopt;
    if (direction > 0) {
        // The first run starting after t: a run that started at or before t is not "next".
        std::size_t s = static_cast<std::size_t>(std::upper_bound(x, x + n, t) - x);
        if (s < n && std::isnan(y[s]))
            s = NearestNumber(y, n, s, 1);
        while (s < n) {
            if (IsExtreme(y, n, s))
                return x[s];
            s = NearestDifferent(y, n, s, 1);
        }
        return std::nullopt;
    }
    const auto below = static_cast<std::size_t>(std::lower_bound(x, x + n, t) - x);
    if (below == 0)
        return std::nullopt;
    std::size_t i = below - 1;
    if (std::isnan(y[i]))
        i = NearestNumber(y, n, i, -1);
    while (i < n) {
        // Back to the first sample of i's run.
        for (std::size_t k = NearestNumber(y, n, i, -1); k < n && y[k] == y[i]; k = NearestNumber(y, n, k, -1))
            i = k;
        if (IsExtreme(y, n, i))
            return x[i];
        i = NearestNumber(y, n, i, -1);
    }
    return std::nullopt;
}

std::optional<double> MeasureNextCrossing(const double* x, const double* y, std::size_t n, double t, double level,
                                          int direction)
{
    if (n == 0 || direction == 0 || std::isnan(level))
        return std::nullopt;
    const auto offLevel = [&](std::size_t k) { return y[k] < level || y[k] > level; };
    const auto side = [&](std::size_t k) { return y[k] < level ? -1 : 1; };
    // The walk starts at a point off the level, so its state there is whole.
    const auto walkFrom = [&](std::size_t start, std::size_t end, auto&& take) {
        TCrossingWalk walk{level};
        double px = x[start], py = y[start];
        for (std::size_t k = start; k < end; ++k) {
            double at = 0.0;
            if (walk.Feed(x[k], y[k], px, py, at) != 0 && !take(at))
                return;
            px = x[k];
            py = y[k];
        }
    };
    if (direction > 0) {
        std::size_t start = static_cast<std::size_t>(std::upper_bound(x, x + n, t) - x);
        // Back to the last point off the level at or before t.
        while (start > 0 && !offLevel(start - 1))
            --start;
        start = start > 0 ? start - 1 : 0;
        std::optional<double> found;
        walkFrom(start, n, [&](double at) {
            if (at > t)
                found = at;
            return !found;
        });
        return found;
    }
    const auto hi = static_cast<std::size_t>(std::lower_bound(x, x + n, t) - x);
    const std::size_t last = std::min(hi, n - 1);
    // Back over two changes of side: the earlier one lies wholly before t.
    std::size_t start = last + 1;
    int changes = 0, seen = 0;
    while (start > 0 && changes < 2) {
        --start;
        if (!offLevel(start))
            continue;
        if (seen != 0 && side(start) != seen)
            ++changes;
        seen = side(start);
    }
    std::optional<double> found;
    walkFrom(start, last + 1, [&](double at) {
        if (at < t)
            found = at;
        return true;
    });
    return found;
}
