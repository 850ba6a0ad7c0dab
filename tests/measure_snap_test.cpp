// Snapping a cursor to the curve's next or previous extreme and level crossing: small curves
// with flats, vertical steps and NaN, a sine on uneven steps with known peaks and zeros, and
// walking crossing by crossing both ways against the crossings a window measures.
#include "measure/measure.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The direction is 1 to search forward from t and -1 to search backward. An empty extreme or
// crossing means that the search must find none on that side, rather than return t or an end of
// the curve.
struct TSnapCase {
    std::string name;
    std::vector<double> x, y;
    double t;
    int direction;
    std::optional<double> extreme;
    std::optional<double> crossing;  // of level 0.5
};

// Comparing as text covers a value and its absence in one check, and a failure prints "none" or
// the number. std::to_string writes six decimals, so smaller differences can pass.
std::string Text(const std::optional<double>& v)
{
    return v ? std::to_string(*v) : std::string("none");
}

}  // namespace

TEST(MeasureSnap, TableOfSmallCurves)
{
    // The crossings lie on straight lines between samples. In the row with a NaN between the
    // trough's sides the curve goes from 0.2 at 3 to 1 at 4, so it meets 0.5 at 3 + 0.3 / 0.8 =
    // 3.375. A flat top is one extreme, placed at its first sample: from 1.5, inside a top that
    // begins at 1, the forward search goes on to the trough at 4, and from 3.5 the backward search
    // returns 1, not 3.
    const TSnapCase cases[] = {
        {"peak ahead", {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 0.0, 1, 1.0, 0.5},
        {"from the peak the trough", {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 1.0, 1, 2.0, 1.5},
        {"back from the trough", {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 2.0, -1, 1.0, 1.5},
        {"back between samples", {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 1.7, -1, 1.0, 1.5},
        {"ends are no extreme", {0, 1, 2}, {0, 1, 2}, 0.25, 1, std::nullopt, 0.5},
        {"none back past the first", {0, 1, 2}, {0, 1, 2}, 0.5, -1, std::nullopt, std::nullopt},
        {"flat top at its first sample", {0, 1, 2, 3, 4}, {0, 1, 1, 1, 0}, 0.0, 1, 1.0, 0.5},
        {"flat top entered is behind", {0, 1, 2, 3, 4, 5}, {0, 1, 1, 1, 0, 1}, 1.5, 1, 4.0, 3.5},
        {"flat top found backward", {0, 1, 2, 3, 4}, {0, 1, 1, 1, 0}, 3.5, -1, 1.0, 0.5},
        {"a shelf is no extreme", {0, 1, 2, 3, 4}, {0, 1, 1, 2, 3}, 0.0, 1, std::nullopt, 0.5},
        {"NaN passed over", {0, 1, 2, 3, 4}, {0, 1, kNaN, 0, 1}, 0.0, 1, 1.0, 0.5},
        {"NaN between the trough's sides", {0, 1, 2, 3, 4}, {1, 0, kNaN, 0.2, 1}, 0.5, 1, 1.0, 3.375},
        {"touching the level crosses nothing", {0, 1, 2, 3}, {0, 0.5, 0, 1}, 0.0, 1, 1.0, 2.5},
        {"the crossing where the level is first reached", {0, 1, 2, 3}, {0, 0.5, 0.5, 1}, -1.0, 1, std::nullopt, 1.0},
        {"a vertical step", {0, 1, 1, 2}, {0, 0, 1, 1}, 0.0, 1, std::nullopt, 1.0},
        {"the crossing is not where the cursor is", {0, 1, 2, 3}, {0, 1, 0, 1}, 0.5, 1, 1.0, 1.5},
        {"backward the crossing at t is left", {0, 1, 2, 3}, {0, 1, 0, 1}, 1.5, -1, 1.0, 0.5},
    };
    for (const TSnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.x.size();
        EXPECT_EQ(Text(MeasureNextExtreme(c.x.data(), c.y.data(), n, c.t, c.direction)), Text(c.extreme));
        EXPECT_EQ(Text(MeasureNextCrossing(c.x.data(), c.y.data(), n, c.t, 0.5, c.direction)), Text(c.crossing));
    }
}

TEST(MeasureSnap, SinePeaksAndZerosOnUnevenSteps)
{
    // sin(2 pi t) over almost 3 periods, its peaks, troughs and zeros sampled.
    std::vector<double> extra;
    // Adds 0, 0.25, ... 2.75 to the steps. The odd multiples of 0.25 are the peaks and troughs, so
    // the searches can hit them exactly and not just the nearest uneven step.
    for (int k = 0; k <= 11; ++k)
        extra.push_back(k * 0.25);
    // It ends at 2.9, before the curve nears 0 again.
    const TSignal s = Sampled(UnevenTimes(0.0, 2.9, 600, 11, extra),
                              [](double t) { return std::sin(2.0 * std::numbers::pi * t); });
    const std::size_t n = s.x.size();
    // Forward from 0: the peaks and troughs at 0.25, 0.75, ... 2.75; then none.
    double t = 0.0;
    for (int k = 0; k < 6; ++k) {
        const std::optional<double> e = MeasureNextExtreme(s.x.data(), s.y.data(), n, t, 1);
        ASSERT_TRUE(e) << k;
        EXPECT_DOUBLE_EQ(*e, 0.25 + 0.5 * k);
        t = *e;
    }
    // After the trough at 2.75 the curve rises to its last sample, and an end is no extreme.
    EXPECT_FALSE(MeasureNextExtreme(s.x.data(), s.y.data(), n, t, 1));
    // Back from the end through the same ones.
    t = 2.9;
    for (int k = 5; k >= 0; --k) {
        const std::optional<double> e = MeasureNextExtreme(s.x.data(), s.y.data(), n, t, -1);
        ASSERT_TRUE(e) << k;
        EXPECT_DOUBLE_EQ(*e, 0.25 + 0.5 * k);
        t = *e;
    }
    // The crossings of 0 at 0.5, 1, ... 2.5.
    t = 0.1;
    for (int k = 1; k <= 5; ++k) {
        const std::optional<double> c = MeasureNextCrossing(s.x.data(), s.y.data(), n, t, 0.0, 1);
        ASSERT_TRUE(c) << k;
        // Near rather than equal: the computed sine at a multiple of pi is a tiny value beside 0,
        // so the crossing is interpolated slightly off the sample.
        EXPECT_NEAR(*c, 0.5 * k, 1e-12);
        t = *c;
    }
    EXPECT_FALSE(MeasureNextCrossing(s.x.data(), s.y.data(), n, t, 0.0, 1));
}

TEST(MeasureSnap, StepsThroughEveryCrossingTheWindowMeasuresBothWays)
{
    // A noisy square-ish wave with flats on the level and NaN here and there.
    TSignal s = Sampled(UnevenTimes(0.0, 20.0, 4000, 5), [](double t) {
        return std::sin(3.1 * t) + 0.4 * std::sin(17.3 * t) + 0.2 * std::sin(41.0 * t);
    });
    // The stride is odd, so i changes parity at each step: sample 50 is put on the level, 147
    // becomes NaN, 244 is on the level again.
    for (std::size_t i = 50; i < s.y.size(); i += 97)
        s.y[i] = i % 2 ? kNaN : 0.3;
    const double level = 0.3;
    const std::size_t n = s.x.size();
    std::vector<double> up, down, all;
    MeasureCrossings(s.x.data(), s.y.data(), n, s.x.front(), s.x.back(), level, true, up);
    MeasureCrossings(s.x.data(), s.y.data(), n, s.x.front(), s.x.back(), level, false, down);
    std::merge(up.begin(), up.end(), down.begin(), down.end(), std::back_inserter(all));
    ASSERT_GT(all.size(), 50u);
    std::vector<double> forward;
    // Each result is the next start, so the search must go strictly past it or the walk would not
    // end. The lists are compared exactly: both functions must compute a crossing to the same
    // bits.
    for (std::optional<double> c = MeasureNextCrossing(s.x.data(), s.y.data(), n, s.x.front(), level, 1); c;
         c = MeasureNextCrossing(s.x.data(), s.y.data(), n, *c, level, 1))
        forward.push_back(*c);
    EXPECT_EQ(forward, all);
    std::vector<double> backward;
    // Crossings arrive from right to left, so each goes in front to leave the list ascending like
    // the merged one.
    for (std::optional<double> c = MeasureNextCrossing(s.x.data(), s.y.data(), n, s.x.back(), level, -1); c;
         c = MeasureNextCrossing(s.x.data(), s.y.data(), n, *c, level, -1))
        backward.insert(backward.begin(), *c);
    EXPECT_EQ(backward, all);
}
