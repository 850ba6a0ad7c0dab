// The union-grid difference and the tolerance rule on hand-made grids.
#include "compare/curvediff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
