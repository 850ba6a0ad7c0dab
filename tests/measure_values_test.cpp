// The measurements on analytic signals written on uneven time steps, and the block sums against
// a direct pass over generated signals.
#include "columns/blocksums.h"
#include "measure/measure.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A triangle wave between -1 and 1 with period 1, its corners always sampled: the curve is then
// exactly the wave, so its integrals are exact.
TSignal Triangle(double periods)
{
    std::vector<double> t = UnevenTimes(0.0, periods, 997, 7);
    // Multiples of 0.25 up to the last period: the even ones are the corners, the odd ones the
    // places where the wave passes 0. For 3 periods c runs to 12, which is x = 3.
    for (double c = 0.0; c <= periods * 4; c += 1.0)
        t.push_back(c * 0.25);
    std::sort(t.begin(), t.end());
    // std::unique drops equal neighbours only, so the times must be sorted first. It is needed
    // because an added corner may coincide with a time that is already there.
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return Sampled(t, [](double v) {
        const double phase = v - std::floor(v);  // 0 at -1 ... 0.5 at 1 ... back
        // The rising half gives 0 at phase 0.25 and the falling half gives 0 at 0.75; both halves
        // give 1 at 0.5, so there is no jump between them.
        return phase < 0.5 ? -1.0 + 4.0 * phase : 3.0 - 4.0 * phase;
    });
}

// One signal with the window and level to measure it with. The signal is made by a function, so it
// is built when its row runs. Without a level the column takes the middle between the window's
// minimum and maximum for the period's crossings.
struct TCase {
    std::string name;
    std::function<TSignal()> make;
    double a, b;
    std::optional<double> level;
    TMeasurements want;  // NaN: must be NaN
    double tolerance;    // absolute, on every value
};

constexpr double kAmplitude = 2.0;
constexpr double kFrequency = 50.0;
const double kOmega = 2.0 * std::numbers::pi * kFrequency;
// The swing runs from -A to A, so 10 % and 90 % of it lie at -0.8 A and 0.8 A. The sine takes
// asin(0.8) / omega from 0 to 0.8 A and the same time before 0, about 5.9 ms of the 20 ms period.
const double kSineEdge = 2.0 * std::asin(0.8) / kOmega;  // 10 % to 90 % of a sine's swing

TSignal Sine()
{
    return Sampled(UnevenTimes(0.0, 0.1, 40000, 3), [](double t) { return kAmplitude * std::sin(kOmega * t); });
}

// 0 until 1, a ramp to 5 at 3, 5 until 4.
TSignal Ramp()
{
    // The bends at 1 and 3 are added as samples, since a segment that cut across a bend would
    // change the integrals and the edge's ends by far more than the 1e-12 allowed.
    std::vector<double> t = UnevenTimes(0.0, 4.0, 301, 11);
    t.push_back(1.0);
    t.push_back(3.0);
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return Sampled(t, [](double v) { return v < 1.0 ? 0.0 : v < 3.0 ? 2.5 * (v - 1.0) : 5.0; });
}

// 0 until 1, a vertical edge at 1, 1 until 2.
TSignal Step()
{
    // The x value 1.0 stands twice, first with 0 and then with 1. Equal neighbours still count as
    // ascending, and the order of the two samples gives the edge its direction.
    return {{0.0, 0.3, 1.0, 1.0, 1.7, 2.0}, {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}};
}

// y = x at the integers 0 ... 4.
TSignal Line()
{
    return {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}};
}

// Delta, peak to peak and frequency are computed here from the other arguments, so a row of the
// table can't contradict itself. Rise, fall and period are passed as NaN where the window has no
// such edge or too few crossings.
TMeasurements Want(double from, double to, double atFrom, double atTo, double min, double minAt, double max,
                   double maxAt, double integral, double mean, double rms, double rise, double fall, double period)
{
    TMeasurements m;
    m.From = from;
    m.To = to;
    m.AtFrom = atFrom;
    m.AtTo = atTo;
    m.Delta = atTo - atFrom;
    m.Min = min;
    m.MinAt = minAt;
    m.Max = max;
    m.MaxAt = maxAt;
    m.PeakToPeak = max - min;
    m.Integral = integral;
    m.Mean = mean;
    m.Rms = rms;
    m.Rise = rise;
    m.Fall = fall;
    m.Period = period;
    m.Frequency = std::isnan(period) ? kNaN : 1.0 / period;
    return m;
}

std::vector<TCase> Cases()
{
    const double sineT = 1.0 / kFrequency;
    // On the ramp y = 2.5 u with u from 0 to 2, so y^2 integrates to 6.25 * 8 / 3; the plateau
    // adds 5^2 over one second.
    const double rampSquare = 6.25 * 8.0 / 3.0 + 25.0;  // integral of y^2 over [0, 4]
    // Rise and fall are 10 % to 90 % of the window's own swing, so on a straight edge they are 0.8
    // of its length: 1.6 for the ramp's 2, and 0.8 where the window starts halfway up it. There
    // the integral is (2.5 + 5) / 2 over one second plus 5 over half a second, 6.25. A window of
    // no width has a zero integral but NaN for the mean and rms, which divide by the width. A
    // window given backward and too wide, 9 to -3, is measured as 0 to 4.
    return {
        {"SineFivePeriods", Sine, 0.0, 0.1, std::nullopt,
         Want(0.0, 0.1, 0.0, 0.0, -kAmplitude, 0.015, kAmplitude, 0.005, 0.0, 0.0, kAmplitude / std::sqrt(2.0),
              kSineEdge, kSineEdge, sineT),
         2e-5},
        {"SineLevelGiven", Sine, 0.001, 0.1, 1.0,
         Want(0.001, 0.1, kAmplitude * std::sin(kOmega * 0.001), 0.0, -kAmplitude, 0.015, kAmplitude, 0.005,
              kAmplitude / kOmega * (std::cos(kOmega * 0.001) - 1.0), kAmplitude / kOmega * (std::cos(kOmega * 0.001) - 1.0) / 0.099,
              kNaN /*set below*/, kSineEdge, kSineEdge, sineT),
         2e-5},
        {"TriangleExact", [] { return Triangle(3.0); }, 0.0, 3.0, std::nullopt,
         Want(0.0, 3.0, -1.0, -1.0, -1.0, 0.0, 1.0, 0.5, 0.0, 0.0, 1.0 / std::sqrt(3.0), 0.4, 0.4, 1.0), 1e-12},
        {"RampRise", Ramp, 0.0, 4.0, std::nullopt,
         Want(0.0, 4.0, 0.0, 5.0, 0.0, 0.0, 5.0, 3.0, 10.0, 2.5, std::sqrt(rampSquare / 4.0), 1.6, kNaN, kNaN), 1e-12},
        {"RampWindowInside", Ramp, 2.0, 3.5, std::nullopt,
         Want(2.0, 3.5, 2.5, 5.0, 2.5, 2.0, 5.0, 3.0, 3.75 + 2.5, (3.75 + 2.5) / 1.5,
              std::sqrt((6.25 * (8.0 - 1.0) / 3.0 + 12.5) / 1.5), 0.8, kNaN, kNaN),
         1e-12},
        {"StepVerticalEdge", Step, 0.0, 2.0, std::nullopt,
         Want(0.0, 2.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.5, std::sqrt(0.5), 0.0, kNaN, kNaN), 1e-15},
        // At the edge the curve goes on from the last sample there, but the samples at 1 are
        // inside the window, the 0 among them.
        {"StepFromTheEdge", Step, 1.0, 2.0, std::nullopt,
         Want(1.0, 2.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0, kNaN, kNaN), 1e-15},
        {"StepUpToTheEdge", Step, 0.0, 1.0, std::nullopt,
         Want(0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, kNaN, kNaN), 1e-15},
        {"EndsInsideSegments", Line, 0.5, 2.25, std::nullopt,
         Want(0.5, 2.25, 0.5, 2.25, 0.5, 0.5, 2.25, 2.25, (2.25 * 2.25 - 0.25) / 2.0, (2.25 * 2.25 - 0.25) / 2.0 / 1.75,
              std::sqrt((2.25 * 2.25 * 2.25 - 0.125) / 3.0 / 1.75), 0.8 * 1.75, kNaN, kNaN),
         1e-14},
        {"WindowReversedAndClamped", Line, 9.0, -3.0, std::nullopt,
         Want(0.0, 4.0, 0.0, 4.0, 0.0, 0.0, 4.0, 4.0, 8.0, 2.0, std::sqrt(64.0 / 3.0 / 4.0), 3.2, kNaN, kNaN), 1e-14},
        {"ZeroWidthWindow", Line, 1.5, 1.5, std::nullopt,
         Want(1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 0.0, kNaN, kNaN, kNaN, kNaN, kNaN), 1e-15},
        {"Constant", [] { return TSignal{{0, 0.5, 2}, {3, 3, 3}}; }, 0.0, 2.0, std::nullopt,
         Want(0.0, 2.0, 3, 3, 3, 0, 3, 0, 6, 3, 3, kNaN, kNaN, kNaN), 1e-15},
        {"OneSample", [] { return TSignal{{1.0}, {7.0}}; }, 0.0, 5.0, std::nullopt,
         Want(1.0, 1.0, 7, 7, 7, 1, 7, 1, 0, kNaN, kNaN, kNaN, kNaN, kNaN), 1e-15},
    };
}

void ExpectNear(const char* what, double want, double got, double tolerance)
{
    SCOPED_TRACE(what);
    // NaN needs its own branch, because it compares unequal to everything and EXPECT_NEAR would
    // fail even when NaN is wanted.
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
    else
        EXPECT_NEAR(got, want, tolerance);
}

// The block sums' answer against a direct pass over the samples: the extremes and their places
// exactly, the integrals to a relative 1e-12.
void ExpectSameStats(const TMeasureWindowStats& fast, const TMeasureWindowStats& direct)
{
    // Extremes are picked from the samples, not computed, so both ways must give identical values
    // and, among equal samples, the same place.
    EXPECT_EQ(fast.Min, direct.Min);
    EXPECT_EQ(fast.MinAt, direct.MinAt);
    EXPECT_EQ(fast.Max, direct.Max);
    EXPECT_EQ(fast.MaxAt, direct.MaxAt);
    // The block sums add in another order than the direct pass and so round differently. The
    // tolerance shrinks with the value: where the direct integral is 0 the two must be equal.
    EXPECT_NEAR(fast.Integral, direct.Integral, 1e-12 * std::fabs(direct.Integral));
    EXPECT_NEAR(fast.IntegralSquare, direct.IntegralSquare, 1e-12 * std::fabs(direct.IntegralSquare));
}

}  // namespace

TEST(MeasureValues, AnalyticSignals)
{
    // Taken by value, because the rms of one row is filled in below.
    for (TCase c : Cases()) {
        SCOPED_TRACE(c.name);
        const TSignal s = c.make();
        const TMeasureColumn column(MakeValueBuffer(s.x), MakeValueBuffer(s.y), s.x.size());
        ASSERT_TRUE(column.Ascending());
        const TMeasurements m = column.Measure(c.a, c.b, c.level);
        TMeasurements& w = c.want;
        if (c.name == "SineLevelGiven") {
            // rms over a window that is not whole periods: from the closed form.
            const double a = 0.001, b = 0.1;
            // The integral of sin^2 is half the width minus the difference of sin(2 omega t) / (4
            // omega) at the ends. Over whole periods the second part vanishes, which leaves the A
            // / sqrt(2) of the five-period row; this window starts 1 ms late, so it stays.
            const double square = kAmplitude * kAmplitude *
                                  ((b - a) / 2.0 - (std::sin(2 * kOmega * b) - std::sin(2 * kOmega * a)) / (4.0 * kOmega));
            w.Rms = std::sqrt(square / (b - a));
        }
        ExpectNear("from", w.From, m.From, c.tolerance);
        ExpectNear("to", w.To, m.To, c.tolerance);
        ExpectNear("atFrom", w.AtFrom, m.AtFrom, c.tolerance);
        ExpectNear("atTo", w.AtTo, m.AtTo, c.tolerance);
        ExpectNear("delta", w.Delta, m.Delta, c.tolerance);
        ExpectNear("min", w.Min, m.Min, c.tolerance);
        ExpectNear("max", w.Max, m.Max, c.tolerance);
        if (c.name.starts_with("Sine")) {
            // Which period's sample comes nearest to the extreme depends on the steps: the
            // extremes must sit at a trough and a crest.
            EXPECT_NEAR(std::sin(kOmega * m.MinAt), -1.0, 1e-6);
            EXPECT_NEAR(std::sin(kOmega * m.MaxAt), 1.0, 1e-6);
        } else {
            ExpectNear("minAt", w.MinAt, m.MinAt, c.tolerance);
            ExpectNear("maxAt", w.MaxAt, m.MaxAt, c.tolerance);
        }
        ExpectNear("peakToPeak", w.PeakToPeak, m.PeakToPeak, c.tolerance);
        ExpectNear("integral", w.Integral, m.Integral, c.tolerance);
        ExpectNear("mean", w.Mean, m.Mean, c.tolerance);
        ExpectNear("rms", w.Rms, m.Rms, c.tolerance);
        ExpectNear("rise", w.Rise, m.Rise, c.tolerance);
        ExpectNear("fall", w.Fall, m.Fall, c.tolerance);
        // Seconds here are much smaller than the values: for the sine rows this allows 2e-7 s on a
        // period of 0.02 s.
        ExpectNear("period", w.Period, m.Period, c.tolerance * 1e-2);
        // A period wrong by dT moves the frequency by about f^2 dT, so at 50 Hz an error of 2e-7 s
        // becomes 5e-4 Hz. The wider tolerance, 2e-2 Hz for the sine rows, leaves room for that.
        ExpectNear("frequency", w.Frequency, m.Frequency, c.tolerance * 1e3);
    }
}

TEST(MeasureValues, SineFrequencyFromTheCrossings)
{
    // Over 5 periods of 50 Hz on uneven steps the interpolated crossings give the frequency to
    // far better than a step.
    const TSignal s = Sine();
    const TMeasureColumn column(MakeValueBuffer(s.x), MakeValueBuffer(s.y), s.x.size());
    const TMeasurements m = column.Measure(0.0, 0.1);
    EXPECT_NEAR(m.Frequency, kFrequency, 1e-6 * kFrequency);
    // A time-weighted mean: the plain average of the samples is visibly off on these steps.
    double plain = 0.0;
    for (double v : s.y)
        plain += v;
    plain /= static_cast<double>(s.y.size());
    EXPECT_NEAR(m.Mean, 0.0, 1e-6);
    // Without this check the mean above would prove little: on even steps over whole periods a
    // plain average is near 0 as well.
    EXPECT_GT(std::fabs(plain), 1e-4) << "the signal does not tell a weighted mean from a plain one";
}

TEST(MeasureValues, NotAscendingIsAnError)
{
    // A step back, a NaN among the x values, and no samples at all: the empty column must give the
    // same error as the unordered ones.
    const std::vector<double> cases[] = {{0, 2, 1}, {0, kNaN, 2}, {}};
    for (const std::vector<double>& x : cases) {
        const std::vector<double> y(x.size(), 1.0);
        // Built outside the try block: the constructor must accept such values, and the error must
        // come from measuring.
        const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), x.size());
        try {
            column.Measure(0.0, 1.0);
            ADD_FAILURE() << "no error for " << x.size() << " values";
        } catch (const std::runtime_error& e) {
            // The text is checked along with the type, which EXPECT_THROW alone would not do.
            // Another type of exception is not caught here and fails the test.
            EXPECT_STREQ(e.what(), "X values are not ascending");
        }
    }
}

TEST(MeasureValues, Crossings)
{
    struct TRow {
        const char* name;
        std::vector<double> x, y;
        double level;
        std::vector<double> up, down;
    };
    // A crossing needs the curve on one side before and on the other after. A curve that touches
    // the level and turns back has none, and neither has one that starts on the level, as it comes
    // from no side. A plateau on the level that is left upward crosses once, where the level is
    // first reached: 1.0, not 2.0.
    const TRow rows[] = {
        {"InterpolatedBothWays", {0, 1, 2, 3}, {0, 2, 0, 2}, 1.0, {0.5, 2.5}, {1.5}},
        {"TouchingIsNoCrossing", {0, 1, 2}, {0, 1, 0}, 1.0, {}, {}},
        {"PlateauOnTheLevel", {0, 1, 2, 3}, {0, 1, 1, 2}, 1.0, {1.0}, {}},
        {"VerticalEdge", {0, 1, 1, 2}, {0, 0, 2, 2}, 1.0, {1.0}, {}},
        {"StartOnTheLevel", {0, 1}, {1, 2}, 1.0, {}, {}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<double> got;
        MeasureCrossings(r.x.data(), r.y.data(), r.x.size(), r.x.front(), r.x.back(), r.level, true, got);
        EXPECT_EQ(got, r.up);
        // The same vector is passed again, so the call must replace its contents: after {0.5, 2.5}
        // upward the first row must leave just {1.5}.
        MeasureCrossings(r.x.data(), r.y.data(), r.x.size(), r.x.front(), r.x.back(), r.level, false, got);
        EXPECT_EQ(got, r.down);
    }
}

TEST(MeasureBlockSums, AgreeWithADirectPass)
{
    // More than a few blocks, with windows ending on block edges, on samples, between samples
    // and on repeated x values.
    constexpr std::size_t n = TMeasureBlockSums::kBlock * 9 + 123;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x(n), y(n);
    double t = 0.0, level = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The other steps are at least 0.2e-9, so x values repeat nowhere but here and stay
        // ascending throughout.
        if (i % 1000 != 0)  // every thousandth sample repeats the x before it: a vertical step
            t += 1e-9 * (0.2 + std::fabs(noise(random)));
        x[i] = t;
        level += noise(random) * 0.01;
        // The level drifts as a random walk, so the blocks have different extremes; the offset of
        // 3 keeps the integrals well away from 0, where a relative tolerance would mean nothing.
        y[i] = 3.0 + level + 0.1 * noise(random);
    }
    const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), n);
    ASSERT_TRUE(column.Ascending());
    std::vector<std::pair<double, double>> windows = {{x[0], x[n - 1]}, {x[1], x[n - 2]}};
    const std::size_t k = TMeasureBlockSums::kBlock;
    // Samples just before, on and just after a block edge, one inside a block, and 9 * k, the
    // first sample of the short last block. Each serves as a window's start and as its end.
    for (std::size_t edge : {k - 1, k, k + 1, 2 * k, 5 * k + 7, 9 * k}) {
        windows.push_back({x[edge], x[n - 1]});
        windows.push_back({x[0], x[edge]});
        windows.push_back({x[edge], x[std::min(n - 1, edge + 2 * k)]});
    }
    // The upper bound is n - 2 because p + 1 and q + 1 are read below.
    std::uniform_int_distribution<std::size_t> index(0, n - 2);
    for (int i = 0; i < 200; ++i) {
        std::size_t p = index(random), q = index(random);
        if (p > q)
            std::swap(p, q);
        // The middle of a segment makes the window's ends interpolated ones. Where the two x
        // values are equal the middle is that same x, so the end falls on a vertical step.
        windows.push_back({(x[p] + x[p + 1]) * 0.5, (x[q] + x[q + 1]) * 0.5});
    }
    for (const auto& [a, b] : windows) {
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
        const TMeasureWindowStats fast = column.Stats(a, b);
        const TMeasureWindowStats direct = MeasureStatsDirect(x.data(), y.data(), n, a, b);
        ExpectSameStats(fast, direct);
        EXPECT_EQ(fast.AtFrom, direct.AtFrom);
        EXPECT_EQ(fast.AtTo, direct.AtTo);
        // Confirms that the relative tolerance had something to work with, and that a window was
        // not measured as empty.
        EXPECT_GT(direct.Integral, 0.0);
    }
}

TEST(MeasureBlockSums, SmallColumnsAndShortLastBlocks)
{
    // Lengths around the block size, every window end on a sample.
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, TMeasureBlockSums::kBlock - 1, TMeasureBlockSums::kBlock,
                          TMeasureBlockSums::kBlock + 1, 2 * TMeasureBlockSums::kBlock + 1}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = static_cast<double>(i);
            // Since 101 is prime the pattern takes each value from 1 to 101 and then repeats, so
            // longer windows hold the minimum and maximum many times. The comparison thus also
            // settles which of the equal samples is reported.
            y[i] = 1.0 + static_cast<double>((i * 7919) % 101);
        }
        const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), n);
        for (std::size_t p : {std::size_t{0}, n / 3, n - 1})
            for (std::size_t q : {p, n / 2, n - 1}) {
                // Short lengths make some of these pairs reversed or equal. Reversed ones are
                // skipped; equal ones stay as windows of no width.
                if (q < p)
                    continue;
                ExpectSameStats(column.Stats(x[p], x[q]), MeasureStatsDirect(x.data(), y.data(), n, x[p], x[q]));
            }
    }
}

TEST(MeasureBlockSums, ExtendedSumsAreThoseBuiltOverAllSamples)
{
    // Growth from and to lengths around block edges, a NaN in an extended block.
    const std::size_t k = TMeasureBlockSums::kBlock;
    const std::size_t n = 3 * k + 5;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 1e-9 * static_cast<double>(i);
        // The NaN lies in the third block, a few samples after its start, so a block that was
        // begun without it must take it in when it grows.
        y[i] = i == 2 * k + 3 ? std::numeric_limits<double>::quiet_NaN() : std::sin(0.001 * static_cast<double>(i * 7919 % 4001));
    }
    // Compares the bits, since a NaN is unequal to itself under == and both sides must be able to
    // hold one here. It also tells 0.0 from -0.0.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The pairs grow a partial block, fill one to just below and exactly to its edge, start a new
    // one after a full block, and add several at once. From 2 * k + 1 the last block holds one
    // sample before the NaN reaches it.
    for (const auto& [from, to] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 1}, {1, 2}, {2, k - 1}, {k - 1, k}, {k, k + 1}, {k, 3 * k}, {5, n}, {2 * k + 1, n}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        TMeasureBlockSums grown;
        grown.Build(x.data(), y.data(), from);
        // Extend takes the arrays from their beginning and the new total length, not just the
        // added samples; the old length is what Build was given.
        grown.Extend(x.data(), y.data(), to);
        TMeasureBlockSums built;
        built.Build(x.data(), y.data(), to);
        ASSERT_EQ(grown.Count(), to);
        ASSERT_EQ(grown.BlockCount(), built.BlockCount());
        for (std::size_t b = 0; b < built.BlockCount(); ++b) {
            EXPECT_TRUE(same(grown.BlockMin(b), built.BlockMin(b))) << b;
            EXPECT_TRUE(same(grown.BlockMax(b), built.BlockMax(b))) << b;
            EXPECT_EQ(grown.BlockHasNaN(b), built.BlockHasNaN(b)) << b;
        }
        // From 0 the range starts on a block edge; from the middle it mostly starts inside a
        // block, so samples outside whole blocks are handled too.
        for (std::size_t begin : {std::size_t{0}, to / 2}) {
            const TMeasureExtremes a = grown.Extremes(y.data(), begin, to);
            const TMeasureExtremes b = built.Extremes(y.data(), begin, to);
            EXPECT_EQ(a.MinIndex, b.MinIndex);
            EXPECT_EQ(a.MaxIndex, b.MaxIndex);
            // A single sample has extremes but no segment to integrate.
            if (to < 2)
                continue;
            double i1 = 0, s1 = 0, i2 = 0, s2 = 0;
            // The end here is the index of the last sample, to - 1, whereas Extremes takes the end
            // one past it.
            grown.SegmentSums(x.data(), y.data(), begin, to - 1, i1, s1);
            built.SegmentSums(x.data(), y.data(), begin, to - 1, i2, s2);
            EXPECT_TRUE(same(i1, i2) && same(s1, s2)) << i1 << " " << i2;
        }
    }
}

TEST(MeasureValues, LongPlateausGiveTheSameEdgesAsEveryCrossing)
{
    // A slow square wave with plateaus many blocks long and some noise on them: the edges and
    // the period must be those that the list of every crossing gives.
    constexpr std::size_t n = TMeasureBlockSums::kBlock * 40;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) * 1e-6 * (1.0 + 0.3 * std::sin(static_cast<double>(i)));
        // The wobble of 30 % in the line above grows with i and soon makes x step back. Holding it
        // at the largest value so far keeps it ascending, with runs of equal x.
        if (i > 0)
            x[i] = std::max(x[i], x[i - 1]);
        const double phase = std::fmod(static_cast<double>(i), 30000.0);
        // The first term climbs from 0 to 1 between phases 10000 and 10300, the second takes it
        // back between 25000 and 25500. At 10150 the result is 0.5, at 20000 it is 1, at 25250 it
        // is 0.5 again.
        const double edge = std::clamp((phase - 10000.0) / 300.0, 0.0, 1.0) - std::clamp((phase - 25000.0) / 500.0, 0.0, 1.0);
        y[i] = edge + noise(random);
    }
    const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), n);
    // Ends a few samples inside the data, so the window does not begin on a block edge.
    const double a = x[7], b = x[n - 5];
    const TMeasurements m = column.Measure(a, b);
    const double low = m.Min + 0.1 * m.PeakToPeak, high = m.Min + 0.9 * m.PeakToPeak;
    std::vector<double> lowUp, highUp, lowDown, highDown, levelUp;
    MeasureCrossings(x.data(), y.data(), n, a, b, low, true, lowUp);
    MeasureCrossings(x.data(), y.data(), n, a, b, high, true, highUp);
    MeasureCrossings(x.data(), y.data(), n, a, b, low, false, lowDown);
    MeasureCrossings(x.data(), y.data(), n, a, b, high, false, highDown);
    MeasureCrossings(x.data(), y.data(), n, a, b, (m.Min + m.Max) / 2, true, levelUp);
    // These checks stop the test before front() is called on an empty list or the period is
    // divided by 0.
    ASSERT_FALSE(lowUp.empty());
    ASSERT_FALSE(highDown.empty());
    ASSERT_GE(levelUp.size(), 2u);
    // The noise can carry the curve over a level several times on one edge. The rise runs from the
    // first upward crossing of the low level to the first upward crossing of the high level that
    // is not before it.
    const double riseEnd = *std::lower_bound(highUp.begin(), highUp.end(), lowUp.front());
    // The fall mirrors this: it starts at the first downward crossing of the high level and ends
    // at the next one of the low level.
    const double fallEnd = *std::lower_bound(lowDown.begin(), lowDown.end(), highDown.front());
    EXPECT_EQ(m.Rise, riseEnd - lowUp.front());
    EXPECT_EQ(m.Fall, fallEnd - highDown.front());
    // The average distance between upward crossings of the middle level: n crossings span n - 1
    // periods. Exact equality demands that a walk that skips blocks finds the same crossings and
    // does the same arithmetic.
    EXPECT_EQ(m.Period, (levelUp.back() - levelUp.front()) / static_cast<double>(levelUp.size() - 1));
    EXPECT_GT(m.Rise, 0.0);
}

TEST(MeasureValues, EdgesBetweenBlocksThatLieOnOneSide)
{
    // A square wave whose edges fall exactly between two blocks that each lie on one side of
    // every level: the crossings are on the segments joining the blocks.
    constexpr std::size_t k = TMeasureBlockSums::kBlock;
    constexpr std::size_t n = 8 * k;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) * 0.5;
        y[i] = (i / k) % 2 == 1 ? 1.0 : 0.0;  // blocks 1, 3, 5 and 7 high
    }
    const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), n);
    const TMeasurements m = column.Measure(x.front(), x.back());
    // The edge is one segment, 0.5 wide and from 0 to 1, so 10 % to 90 % takes 0.8 of it. A walk
    // that looked only inside blocks would find no edge at all.
    EXPECT_NEAR(m.Rise, 0.8 * 0.5, 1e-9);
    EXPECT_NEAR(m.Fall, 0.8 * 0.5, 1e-9);
    // One low and one high block make a period: 2 * k samples at a spacing of 0.5.
    EXPECT_DOUBLE_EQ(m.Period, 2.0 * k * 0.5);
    std::vector<double> up;
    MeasureCrossings(x.data(), y.data(), n, x.front(), x.back(), 0.5, true, up);
    ASSERT_EQ(up.size(), 4u);
    // The first edge joins samples k - 1 and k, so the level 0.5 is met at index k - 0.5, and the
    // spacing of 0.5 turns that into x.
    EXPECT_DOUBLE_EQ(up[0], (static_cast<double>(k) - 0.5) * 0.5);
}

TEST(MeasureValues, CrossingsAddedLaterAndTheirWalksCost)
{
    // A sine of a period every ~100 samples crosses its levels in every block; a ramp in one or two.
    const TSignal sine = Sampled(UnevenTimes(0.0, 0.1, 200000, 5), [](double t) { return std::sin(400.0 * kOmega * t); });
    const TSignal ramp = Sampled(UnevenTimes(0.0, 1.0, 200000, 6), [](double t) { return t; });
    struct TRow {
        const char* name;
        const TSignal& signal;
        double a, b;
        double costPerSample;  // at least (sine) or at most (ramp), of the window's samples
    };
    const TRow rows[] = {{"Sine", sine, 0.0, 0.1, 1.9}, {"Ramp", ramp, 0.1, 0.9, 0.1}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        const TMeasureColumn column(MakeValueBuffer(r.signal.x), MakeValueBuffer(r.signal.y), r.signal.x.size());
        // Leaves rise, fall, period and frequency as NaN. WalkCost can then tell from the result
        // what the missing part would cost before AddCrossings does it.
        TMeasurements m = column.MeasureWithoutCrossings(r.a, r.b);
        const TMeasurements whole = column.Measure(r.a, r.b);
        EXPECT_EQ(m.Rms, whole.Rms);
        EXPECT_TRUE(std::isnan(m.Rise));
        // Counts the samples inside the window with both ends included, the base for the cost.
        const double samples = static_cast<double>(
            std::upper_bound(r.signal.x.begin(), r.signal.x.end(), r.b) - std::lower_bound(r.signal.x.begin(), r.signal.x.end(), r.a));
        // The cost may exceed the number of samples, as the sine's at least 1.9 per sample shows.
        // The ramp meets each level once, so nearly all of its blocks are passed over.
        const double cost = static_cast<double>(column.WalkCost(m)) / samples;
        // The name is a plain character pointer, so it is made a string to compare the text and
        // not the address.
        if (r.name == std::string("Sine"))
            EXPECT_GE(cost, r.costPerSample);
        else
            EXPECT_LE(cost, r.costPerSample);
        column.AddCrossings(m);
        for (const auto& [got, want] : {std::pair{m.Rise, whole.Rise}, std::pair{m.Fall, whole.Fall},
                                        std::pair{m.Period, whole.Period}, std::pair{m.Frequency, whole.Frequency}})
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << got << " " << want;
    }
}

TEST(MeasureBlockSums, BuiltOnSeveralThreadsTheSameAsOnOneAndCancelled)
{
    // 245 blocks: three threads of four take a share each.
    const std::size_t n = 1'000'003;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The added 2e-7 on two of three samples gives steps of 1.2, 1.0 and 0.8 microseconds:
        // uneven, yet ascending.
        x[i] = static_cast<double>(i) * 1e-6 + (i % 3 == 0 ? 0.0 : 2e-7);
        y[i] = std::sin(static_cast<double>(i) * 7e-4) + static_cast<double>(i % 11) * 1e-3;
    }
    TMeasureBlockSums one, several;
    one.Build(x.data(), y.data(), n);
    // Four threads at most and no flag to cancel by; the return value says that the sums were
    // completed.
    ASSERT_TRUE(several.Build(x.data(), y.data(), n, 4, nullptr));
    ASSERT_EQ(several.BlockCount(), one.BlockCount());
    for (std::size_t b = 0; b < one.BlockCount(); ++b) {
        ASSERT_EQ(several.BlockMin(b), one.BlockMin(b)) << b;
        ASSERT_EQ(several.BlockMax(b), one.BlockMax(b)) << b;
    }
    double i1 = 0, s1 = 0, i2 = 0, s2 = 0;
    one.SegmentSums(x.data(), y.data(), 0, n - 1, i1, s1);
    several.SegmentSums(x.data(), y.data(), 0, n - 1, i2, s2);
    // Exact, though sums of floating-point values depend on the order of adding: the result must
    // not depend on how the blocks were shared out among threads.
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(s1, s2);
    const TMeasureExtremes e1 = one.Extremes(y.data(), 17, n - 5), e2 = several.Extremes(y.data(), 17, n - 5);
    EXPECT_EQ(e1.MinIndex, e2.MinIndex);
    EXPECT_EQ(e1.MaxIndex, e2.MaxIndex);

    // Set before the build starts, so the outcome does not depend on timing.
    const std::atomic<bool> cancelled{true};
    TMeasureBlockSums stopped;
    EXPECT_FALSE(stopped.Build(x.data(), y.data(), n, 4, &cancelled));
    // A cancelled column is reported as a null pointer. The next line builds from the same data
    // without the flag, which shows that the null came from the cancelling.
    EXPECT_EQ(TMeasureColumn::Build(TColumnView(MakeValueBuffer(x)), TColumnView(MakeValueBuffer(y)), true, 4, &cancelled), nullptr);
    EXPECT_NE(TMeasureColumn::Build(TColumnView(MakeValueBuffer(x)), TColumnView(MakeValueBuffer(y)), true, 4, nullptr), nullptr);
}

// NaN points (a computed vector's domain errors) give the same measurements as a direct pass
// over the window: a block holding one is walked sample by sample, never passed by its two
// ends, and every integral-based value of a window with one is NaN, rms as well.
TEST(MeasureValues, NaNPointsGiveWhatADirectPassGives)
{
    constexpr std::size_t k = TMeasureBlockSums::kBlock;
    constexpr std::size_t n = 8 * k;
    struct TNaNCase {
        const char* name;
        std::size_t from, to;  // y[from, to) is NaN
    };
    // The places matter because a block can otherwise be judged by its ends and its extremes: a
    // NaN at an end hides the value to join on, and one inside shows at neither end. An empty
    // range such as {0, 0} leaves the wave whole.
    const TNaNCase cases[] = {
        {"none", 0, 0},
        {"first sample of a high block", k, k + 1},
        {"first sample of a low block", 2 * k, 2 * k + 1},
        {"last sample of a block", k - 1, k},
        {"inside a block", k + 100, k + 101},
        {"a whole block", 2 * k, 3 * k},
        {"the first sample", 0, 1},
        {"the last sample", n - 1, n},
    };
    for (const TNaNCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A square wave with edges between blocks: blocks 1, 3, 5 and 7 high, so every block lies
        // on one side of every level and could be passed whole.
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = static_cast<double>(i);
            y[i] = (i / k) % 2 == 1 ? 1.0 : -1.0;
        }
        std::fill(y.begin() + static_cast<std::ptrdiff_t>(c.from), y.begin() + static_cast<std::ptrdiff_t>(c.to), kNaN);
        const TMeasureColumn column(MakeValueBuffer(x), MakeValueBuffer(y), n);
        // The second window opens and closes in the middle of a segment, so its first value is
        // interpolated from sample k, which lies outside it.
        for (const auto& [a, b] : {std::pair{x.front(), x.back()}, std::pair{x[k] + 0.5, x[6 * k] - 0.5}}) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            const TMeasurements m = column.Measure(a, b);
            const TMeasureWindowStats direct = MeasureStatsDirect(x.data(), y.data(), n, a, b);
            // Equality also proves that the extremes pass over NaN samples, as two NaN would not
            // compare equal.
            EXPECT_EQ(m.Min, direct.Min);
            EXPECT_EQ(m.MinAt, direct.MinAt);
            EXPECT_EQ(m.Max, direct.Max);
            EXPECT_EQ(m.MaxAt, direct.MaxAt);
            // A NaN spoils the segments on both of its sides, so it counts up to one step outside
            // the window. For a window from k + 0.5 a NaN at k counts, since k + 1 is greater, but
            // one at k - 1 does not.
            const bool holes = std::any_of(x.begin(), x.end(), [&](double t) {
                // The x values here are the sample indices, so the conversion is exact.
                const std::size_t i = static_cast<std::size_t>(t);
                return std::isnan(y[i]) && t + 1 > a && t - 1 < b;
            });
            for (double value : {m.Integral, m.Mean, m.Rms})
                EXPECT_EQ(std::isnan(value), holes) << value;
            if (!holes) {
                EXPECT_NEAR(m.Rms, std::sqrt(direct.IntegralSquare / (b - a)), 1e-12);
            }

            const double low = m.Min + 0.1 * m.PeakToPeak, high = m.Min + 0.9 * m.PeakToPeak;
            std::vector<double> lowUp, highUp, lowDown, highDown, levelUp;
            MeasureCrossings(x.data(), y.data(), n, a, b, low, true, lowUp);
            MeasureCrossings(x.data(), y.data(), n, a, b, high, true, highUp);
            MeasureCrossings(x.data(), y.data(), n, a, b, low, false, lowDown);
            MeasureCrossings(x.data(), y.data(), n, a, b, high, false, highDown);
            MeasureCrossings(x.data(), y.data(), n, a, b, (m.Min + m.Max) / 2, true, levelUp);
            ASSERT_FALSE(lowUp.empty());
            ASSERT_FALSE(highDown.empty());
            EXPECT_EQ(m.Rise, *std::lower_bound(highUp.begin(), highUp.end(), lowUp.front()) - lowUp.front());
            EXPECT_EQ(m.Fall, *std::lower_bound(lowDown.begin(), lowDown.end(), highDown.front()) - highDown.front());
            if (levelUp.size() >= 2) {
                EXPECT_EQ(m.Period, (levelUp.back() - levelUp.front()) / static_cast<double>(levelUp.size() - 1));
            } else {
                // Fewer than two upward crossings leave no distance to average, so the period must
                // be NaN and not 0.
                EXPECT_TRUE(std::isnan(m.Period)) << m.Period;
            }
            // A block holding a NaN is walked: the bound on the walk counts it.
            if (c.to > c.from && x[c.from] >= std::floor(a) && x[c.from] <= b) {
                // The condition rounds the window's start down, so a NaN at k counts for the
                // window that opens at k + 0.5, whose first segment starts there.
                EXPECT_GT(column.WalkCost(m), 0u);
            }
        }
    }
    // The high block starting with a NaN rises at its second sample, not 4,095 samples later.
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i);
        y[i] = (i / k) % 2 == 1 ? 1.0 : -1.0;
    }
    y[k] = kNaN;
    const TMeasurements m = TMeasureColumn(MakeValueBuffer(x), MakeValueBuffer(y), n).Measure(x.front(), x.back());
    // With sample k missing, the first rise is placed at k + 1, the first value seen above the
    // level. The others lie midway between blocks, the last at 7 * k - 0.5, and four crossings
    // make three periods.
    EXPECT_DOUBLE_EQ(m.Period, ((7 * k - 0.5) - (k + 1)) / 3);
}
