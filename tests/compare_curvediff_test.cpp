// The union-grid difference and the tolerance rule on hand-made grids.
#include "compare/curvediff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct TCurveXY {
    std::vector<double> X;
    std::vector<double> Y;
};

struct TDiffCase {
    std::string Name;
    TCurveXY First;
    TCurveXY Other;
    std::vector<double> GridX;  // the expected difference curve
    std::vector<double> GridD;
    double MaxAbs;
    double At;
    double From;
    double To;
};

class CompareDifference : public testing::TestWithParam<TDiffCase> {};

TEST_P(CompareDifference, CurveAndMaximum)
{
    const TDiffCase& c = GetParam();
    const TDifferenceCurve d = DifferenceCurve(c.First.X, c.First.Y, c.Other.X, c.Other.Y);
    EXPECT_EQ(d.X, c.GridX);
    EXPECT_EQ(d.D, c.GridD);
    const TCurveComparison r = CompareCurves(c.First.X, c.First.Y, c.Other.X, c.Other.Y, {});
    EXPECT_TRUE(r.Ordered);
    EXPECT_TRUE(r.Overlaps);
    EXPECT_EQ(r.From, c.From);
    EXPECT_EQ(r.To, c.To);
    EXPECT_EQ(r.Points, c.GridX.size());
    EXPECT_EQ(r.MaxAbsDiff, c.MaxAbs);
    EXPECT_EQ(r.At, c.At);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, CompareDifference,
    testing::Values(
        TDiffCase{"IdenticalGrids", {{0, 1, 2}, {1, 2, 3}}, {{0, 1, 2}, {1, 2.5, 3}},
                  {0, 1, 2}, {0, 0.5, 0}, 0.5, 1, 0, 2},
        // Neither grid holds the other's points: each is interpolated at the other's x.
        TDiffCase{"DisjointSteps", {{0, 2, 4}, {0, 2, 4}}, {{1, 3}, {1.5, 3.5}},
                  {1, 2, 3}, {0.5, 0.5, 0.5}, 0.5, 1, 1, 3},
        TDiffCase{"PeakBetweenCoarsePoints", {{0, 2}, {0, 2}}, {{0, 1, 2}, {0, 3, 2}},
                  {0, 1, 2}, {0, 2, 0}, 2, 1, 0, 2},
        // A step in the first file against a ramp: compared from the left and to the right.
        TDiffCase{"DuplicateXStepAgainstRamp", {{0, 1, 1, 2}, {0, 0, 1, 1}}, {{0, 2}, {0, 1}},
                  {0, 1, 1, 2}, {0, 0.5, -0.5, 0}, 0.5, 1, 0, 2},
        // The same step on another grid cancels exactly.
        TDiffCase{"SameStepOtherGrid", {{0, 1, 1, 2}, {0, 0, 1, 1}}, {{0, 0.5, 1, 1, 2}, {0, 0, 0, 1, 1}},
                  {0, 0.5, 1, 1, 2}, {0, 0, 0, 0, 0}, 0, 0, 0, 2},
        // Samples inside a run of three equal x lie on the vertical segment and are not compared.
        TDiffCase{"TripleDuplicateUsesEnds", {{0, 1, 1, 1, 2}, {0, 0, 5, 1, 1}}, {{0, 2}, {0, 1}},
                  {0, 1, 1, 2}, {0, 0.5, -0.5, 0}, 0.5, 1, 0, 2},
        // Only the overlap counts, however far apart the curves are outside it.
        TDiffCase{"PartialOverlap", {{0, 5, 10}, {100, 0, 0}}, {{5, 10, 15}, {0, 1, -100}},
                  {5, 10}, {0, 1}, 1, 10, 5, 10},
        TDiffCase{"OverlapOfOnePoint", {{0, 1}, {0, 1}}, {{1, 2}, {3, 0}}, {1}, {2}, 2, 1, 1, 1}),
    [](const testing::TestParamInfo<TDiffCase>& info) { return info.param.Name; });

TEST(CompareCurves, RangesWithoutOverlapOrOrderDoNotPass)
{
    const std::vector<double> x01{0, 1}, x23{2, 3}, y{1, 1}, unordered{1, 0};
    const TCurveComparison apart = CompareCurves(x01, y, x23, y, {});
    EXPECT_TRUE(apart.Ordered);
    EXPECT_FALSE(apart.Overlaps);
    EXPECT_FALSE(apart.Pass());
    const TCurveComparison backwards = CompareCurves(x01, y, unordered, y, {});
    EXPECT_FALSE(backwards.Ordered);
    EXPECT_FALSE(backwards.Pass());
    EXPECT_FALSE(CompareCurves({}, {}, x01, y, {}).Pass());
    EXPECT_TRUE(DifferenceCurve(x01, y, unordered, y).X.empty());
}

TEST(CompareCurves, RelativeDifferenceSkipsZeroFirstValues)
{
    const std::vector<double> x{0, 1, 2};
    const TCurveComparison r = CompareCurves(x, std::vector<double>{0, 4, 2}, x, std::vector<double>{1, 5, 3}, {});
    EXPECT_EQ(r.MaxAbsDiff, 1);
    EXPECT_EQ(r.At, 0);  // the first x where the maximum occurs
    EXPECT_EQ(r.MaxRelDiff, 0.5);
    EXPECT_EQ(r.RelAt, 2);
    EXPECT_TRUE(std::isnan(CompareCurves(x, std::vector<double>{0, 0, 0}, x, std::vector<double>{0, 0, 0}, {}).MaxRelDiff));
}

// The rule |d| <= abs + rel * |first| at its boundary, with binary-exact values: the bound itself
// passes, the next double above fails.
struct TToleranceCase {
    std::string Name;
    double First;
    double Abs;
    double Rel;
    double Bound;  // the other file's largest passing value
};

class CompareTolerance : public testing::TestWithParam<TToleranceCase> {};

TEST_P(CompareTolerance, BoundPassesNextDoubleFails)
{
    const TToleranceCase& c = GetParam();
    const std::vector<double> x{0, 1};
    const std::vector<double> first{c.First, c.First};
    const TCompareTolerance tolerance{c.Abs, c.Rel};
    const TCurveComparison atBound = CompareCurves(x, first, x, std::vector<double>{c.Bound, c.Bound}, tolerance);
    EXPECT_TRUE(atBound.Pass());
    EXPECT_EQ(atBound.Failures, 0u);
    const double beyond = std::nextafter(c.Bound, std::numeric_limits<double>::infinity());
    const TCurveComparison past = CompareCurves(x, first, x, std::vector<double>{c.Bound, beyond}, tolerance);
    EXPECT_FALSE(past.Pass());
    EXPECT_EQ(past.Failures, 1u);
    EXPECT_EQ(past.FirstFailureAt, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, CompareTolerance,
    testing::Values(TToleranceCase{"RelativeOnly", 1024, 0, 0.0009765625, 1025},
                    TToleranceCase{"AbsoluteOnlyAtZero", 0, 0.5, 0.0009765625, 0.5},
                    TToleranceCase{"AbsolutePlusRelative", 1024, 0.5, 0.0009765625, 1025.5},
                    TToleranceCase{"NegativeFirstUsesMagnitude", -1024, 0, 0.0009765625, -1023},
                    TToleranceCase{"DefaultsAreExactAtZero", 0, 0, 1e-3, 0}),
    [](const testing::TestParamInfo<TToleranceCase>& info) { return info.param.Name; });

TEST(CompareCurves, FailureAtAnInterpolatedPointOfTheFinerGrid)
{
    const std::vector<double> coarseX{0, 2}, coarseY{0, 0}, fineX{0, 1, 2}, fineY{0, 0.25, 0};
    EXPECT_TRUE(CompareCurves(coarseX, coarseY, fineX, fineY, {0.25, 0}).Pass());
    const TCurveComparison r = CompareCurves(coarseX, coarseY, fineX, fineY, {0.125, 0});
    EXPECT_FALSE(r.Pass());
    EXPECT_EQ(r.FirstFailureAt, 1);
    // The same pair the other way round: the coarse file is now interpolated.
    EXPECT_FALSE(CompareCurves(fineX, fineY, coarseX, coarseY, {0.125, 0}).Pass());
}

TEST(CompareCurves, NaNSampleFailsAndEqualInfinitiesMatch)
{
    const std::vector<double> x{0, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCurveComparison withNaN = CompareCurves(x, std::vector<double>{1, 1}, x, std::vector<double>{1, nan}, {1, 0});
    EXPECT_FALSE(withNaN.Pass());
    EXPECT_EQ(withNaN.MaxAbsDiff, 0);
    EXPECT_TRUE(CompareCurves(x, std::vector<double>{inf, 1}, x, std::vector<double>{inf, 1}, {}).Pass());
}

TEST(CompareCurves, RelativeMaximumOneRoundingAboveTheLastIsFound)
{
    // The second quotient is one rounding above the first, while the first's quotient times the
    // second's |first| rounds to exactly the second's |d|: the maximum must still move on.
    const std::vector<double> x{0, 1};
    const std::vector<double> first{1.4724991795428601, 1.330727500567284};
    const std::vector<double> other{2.186353477116681, 1.9758521691423367};
    const double q0 = std::fabs(other[0] - first[0]) / first[0];
    const double q1 = std::fabs(other[1] - first[1]) / first[1];
    ASSERT_GT(q1, q0);
    ASSERT_FALSE(std::fabs(other[1] - first[1]) > q0 * first[1]);
    const TCurveComparison r = CompareCurves(x, first, x, other, {});
    EXPECT_EQ(r.MaxRelDiff, q1);
    EXPECT_EQ(r.RelAt, 1);
}

// The split of the overlap into stretches walked side by side and on several threads, against a
// reference written another way: the union grid built and sorted whole, each curve's sides at a
// grid x found by binary search. Every split must give the reference's points, values and
// maxima exactly, wherever the stretch borders fall (on duplicate x, on steps, between the
// points of a tie).
struct TRefPoint {
    double X;
    double First;
    double Other;
};

std::vector<TRefPoint> ReferencePoints(const TCurveXY& a, const TCurveXY& b)
{
    std::vector<TRefPoint> points;
    if (a.X.empty() || b.X.empty())
        return points;
    const double from = std::max(a.X.front(), b.X.front());
    const double to = std::min(a.X.back(), b.X.back());
    std::vector<double> grid;
    for (const std::vector<double>* xs : {&a.X, &b.X})
        for (const double x : *xs)
            if (x >= from && x <= to)
                grid.push_back(x);
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    struct TSide {
        double Left, Right;
        bool Step;
    };
    auto sides = [](const TCurveXY& c, double x) {
        const auto lo = std::size_t(std::lower_bound(c.X.begin(), c.X.end(), x) - c.X.begin());
        const auto hi = std::size_t(std::upper_bound(c.X.begin(), c.X.end(), x) - c.X.begin());
        if (lo < hi)
            return TSide{c.Y[lo], c.Y[hi - 1], hi - lo > 1};
        const double x0 = c.X[lo - 1], x1 = c.X[lo], y0 = c.Y[lo - 1], y1 = c.Y[lo];
        const double v = y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
        return TSide{v, v, false};
    };
    for (const double x : grid) {
        const TSide sa = sides(a, x);
        const TSide sb = sides(b, x);
        points.push_back({x, sa.Left, sb.Left});
        // The right side where a curve steps; at the overlap's first x the values are compared
        // the same way (so a NaN there counts twice, as it always has).
        if ((sa.Step || sb.Step || x == from) && (sa.Right != sa.Left || sb.Right != sb.Left))
            points.push_back({x, sa.Right, sb.Right});
    }
    return points;
}

double ReferenceDifference(double first, double other) { return first == other ? 0.0 : other - first; }

TCurveComparison ReferenceComparison(const TCurveXY& a, const TCurveXY& b, TCompareTolerance t)
{
    TCurveComparison r;
    const std::vector<TRefPoint> points = ReferencePoints(a, b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.Overlaps = !points.empty();
    r.From = r.Overlaps ? points.front().X : 0.0;
    r.To = r.Overlaps ? points.back().X : 0.0;
    r.MaxAbsDiff = r.At = r.MaxRelDiff = r.RelAt = nan;
    for (const TRefPoint& p : points) {
        const double d = std::fabs(ReferenceDifference(p.First, p.Other));
        const double scale = std::fabs(p.First);
        ++r.Points;
        if (d > r.MaxAbsDiff || (std::isnan(r.MaxAbsDiff) && !std::isnan(d))) {
            r.MaxAbsDiff = d;
            r.At = p.X;
        }
        if (scale != 0.0 && (d / scale > r.MaxRelDiff || (std::isnan(r.MaxRelDiff) && !std::isnan(d / scale)))) {
            r.MaxRelDiff = d / scale;
            r.RelAt = p.X;
        }
        if (!(d <= t.Abs + t.Rel * scale) && r.Failures++ == 0)
            r.FirstFailureAt = p.X;
    }
    return r;
}

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

::testing::AssertionResult SameCurve(const std::vector<double>& got, const std::vector<double>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " points, want " << want.size();
    for (std::size_t k = 0; k < got.size(); ++k)
        if (!Same(got[k], want[k]) || std::signbit(got[k]) != std::signbit(want[k]))
            return ::testing::AssertionFailure() << "point " << k << ": " << got[k] << ", want " << want[k];
    return ::testing::AssertionSuccess();
}

void ExpectSplitsMatchReference(const TCurveXY& a, const TCurveXY& b, std::size_t maxStretches, bool threaded = true)
{
    const TCompareTolerance tolerance{0.25, 0.125};
    const TCurveComparison want = ReferenceComparison(a, b, tolerance);
    std::vector<double> wantX, wantD;
    for (const TRefPoint& p : ReferencePoints(a, b)) {
        wantX.push_back(p.X);
        wantD.push_back(ReferenceDifference(p.First, p.Other));
    }
    // Threads change nothing of the split; every third split also runs on three of them (when
    // threaded: starting threads is most of the time this takes).
    for (std::size_t stretches = 1; stretches <= maxStretches; ++stretches) {
        const int threads = threaded && stretches % 3 == 0 ? 3 : 1;
        SCOPED_TRACE(testing::Message() << threads << " threads, " << stretches << " stretches");
        const TCompareSplit split{threads, stretches};
        const TCurveComparison r = CompareCurves(a.X, a.Y, b.X, b.Y, tolerance, split);
        EXPECT_TRUE(r.Ordered);
        EXPECT_EQ(r.Overlaps, want.Overlaps);
        EXPECT_EQ(r.Points, want.Points);
        EXPECT_PRED2(Same, r.MaxAbsDiff, want.MaxAbsDiff);
        EXPECT_PRED2(Same, r.At, want.At);
        EXPECT_PRED2(Same, r.MaxRelDiff, want.MaxRelDiff);
        EXPECT_PRED2(Same, r.RelAt, want.RelAt);
        EXPECT_EQ(r.Failures, want.Failures);
        if (want.Failures > 0) {
            EXPECT_EQ(r.FirstFailureAt, want.FirstFailureAt);
        }
        if (want.Overlaps) {
            EXPECT_EQ(r.From, want.From);
            EXPECT_EQ(r.To, want.To);
        }
        const TDifferenceCurve d = DifferenceCurve(a.X, a.Y, b.X, b.Y, split);
        EXPECT_TRUE(SameCurve(d.X, wantX));
        EXPECT_TRUE(SameCurve(d.D, wantD));
    }
}

struct TSplitCase {
    std::string Name;
    TCurveXY First;
    TCurveXY Other;
};

void PrintTo(const TSplitCase& c, std::ostream* out) { *out << c.Name; }

class CompareSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(CompareSplit, EveryBorderGivesTheReference)
{
    const TSplitCase& c = GetParam();
    // Enough stretches for a border at every grid x, and more than that.
    ExpectSplitsMatchReference(c.First, c.Other, c.First.X.size() + c.Other.X.size() + 2);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Borders, CompareSplit,
    testing::Values(
        TSplitCase{"StepsInBothOnSharedAndOwnX",
                   {{0, 1, 1, 2, 2, 2, 3, 4, 4}, {0, 1, 2, 2, 5, 3, 1, 1, 0}},
                   {{0, 0.5, 1, 1, 2.5, 3, 3, 4}, {0, 1, 1, 2, 2, 1, 3, 0}}},
        TSplitCase{"SameGridEverywhere", {{0, 1, 2, 3, 4, 5}, {0, 1, 4, 9, 16, 25}}, {{0, 1, 2, 3, 4, 5}, {0, 1, 4, 9, 16, 24}}},
        // The maximum |d| (2) and the maximum ratio (1) occur several times: the first x must win
        // wherever the borders cut between the occurrences.
        TSplitCase{"TiesOfTheMaxima",
                   {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
                   {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 4, 2, 0, 2, 4, 2, 4}}},
        TSplitCase{"TiesOnInterpolatedPoints",
                   {{0, 2, 4, 6, 8}, {0, 0, 0, 0, 0}},
                   {{1, 3, 5, 7}, {1, -1, 1, -1}}},
        TSplitCase{"StepsAtTheOverlapEnds", {{0, 0, 1, 2, 2}, {1, 3, 2, 1, 7}}, {{0, 0, 2, 2}, {1, 3, 1, 7}}},
        TSplitCase{"TripleRunsAcrossBorders",
                   {{0, 1, 1, 1, 2, 3, 3, 3, 4}, {0, 0, 9, 1, 1, 1, 9, 2, 2}},
                   {{0, 1, 1, 2, 3, 3, 3, 4}, {0, 0, 1, 1, 1, -9, 2, 2}}},
        TSplitCase{"NaNAtTheFirstAtAStepAndInside",
                   {{0, 1, 2, 2, 3, 4}, {kNaN, 1, kNaN, 2, kNaN, 4}},
                   {{0, 0.5, 2, 3.5, 4}, {1, kNaN, 2, 3, kNaN}}},
        TSplitCase{"InfiniteValues", {{0, 1, 2, 3}, {kInf, 1, -kInf, 3}}, {{0, 1, 1.5, 2, 3}, {kInf, 2, 0, -kInf, 3}}},
        TSplitCase{"OverlapInsideALongerRun",
                   {{-10, 0, 10, 20, 30}, {0, 1, 2, 3, 4}},
                   {{5, 6, 7, 10, 10, 11, 12, 13, 14, 15}, {1, 1, 2, 2, 3, 3, 2, 2, 1, 1}}},
        TSplitCase{"OverlapOfOnePointWithSteps", {{0, 1, 1}, {0, 1, 2}}, {{1, 1, 2}, {5, 6, 0}}},
        TSplitCase{"NoOverlap", {{0, 1}, {0, 1}}, {{2, 3}, {0, 1}}}),
    [](const testing::TestParamInfo<TSplitCase>& info) { return info.param.Name; });

TEST(CompareSplit, RandomGridsWithDuplicatesGiveTheReference)
{
    std::mt19937 random(21);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // x from a few integers, so duplicates, shared x and steps are common; values from a few
        // levels, so ties are common; now and then a NaN.
        auto make = [&](int n) {
            TCurveXY c;
            std::uniform_int_distribution<int> xs(0, 12), ys(-3, 3), nan(0, 30);
            for (int k = 0; k < n; ++k) {
                c.X.push_back(xs(random) * 0.5);
                c.Y.push_back(nan(random) == 0 ? kNaN : ys(random) * 0.25);
            }
            std::sort(c.X.begin(), c.X.end());
            return c;
        };
        std::uniform_int_distribution<int> sizes(1, 16);
        const TCurveXY a = make(sizes(random));
        const TCurveXY b = make(sizes(random));
        ExpectSplitsMatchReference(a, b, a.X.size() + b.X.size() + 1, round % 8 == 0);
    }
}

TEST(CompareSplit, DefaultSplitOfALargerPairMatchesOneStretch)
{
    // Large enough for the default split to use several stretches and threads.
    TCurveXY a, b;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.5, 4.0);
    for (TCurveXY* c : {&a, &b}) {
        double t = 0;
        for (int k = 0; k < 200'000; ++k) {
            c->X.push_back(t);
            c->Y.push_back(std::sin(t * 1e-3) + (c == &b ? 1e-3 * std::cos(t) : 0.0));
            // Every 1000th sample repeats its x: a step.
            if (k % 1000 != 999)
                t += std::floor(step(random) * 4) / 4;
        }
    }
    const TCompareTolerance tolerance{0, 1e-3};
    const TCompareSplit serial{1, 1};
    const TCurveComparison one = CompareCurves(a.X, a.Y, b.X, b.Y, tolerance, serial);
    const TCurveComparison any = CompareCurves(a.X, a.Y, b.X, b.Y, tolerance);
    EXPECT_EQ(any.Points, one.Points);
    EXPECT_EQ(any.MaxAbsDiff, one.MaxAbsDiff);
    EXPECT_EQ(any.At, one.At);
    EXPECT_EQ(any.MaxRelDiff, one.MaxRelDiff);
    EXPECT_EQ(any.RelAt, one.RelAt);
    EXPECT_EQ(any.Failures, one.Failures);
    EXPECT_EQ(any.FirstFailureAt, one.FirstFailureAt);
    EXPECT_GT(one.Failures, 0u);
    const TDifferenceCurve d1 = DifferenceCurve(a.X, a.Y, b.X, b.Y, serial);
    const TDifferenceCurve dn = DifferenceCurve(a.X, a.Y, b.X, b.Y);
    EXPECT_EQ(dn.X, d1.X);
    EXPECT_EQ(dn.D, d1.D);
    EXPECT_EQ(d1.X.size(), one.Points);
}


TEST(CompareTolerances, NameOverridesDefaults)
{
    TCompareTolerances t;
    t.Defaults = {0.0, 1e-3};
    t.ByName["V(out)"] = {1e-6, 0};
    EXPECT_EQ(t.For("V(out)").Abs, 1e-6);
    EXPECT_EQ(t.For("V(out)").Rel, 0);
    EXPECT_EQ(t.For("v(out)").Rel, 1e-3);  // names are matched exactly
}

}  // namespace
