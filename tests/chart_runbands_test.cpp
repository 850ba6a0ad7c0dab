// The envelope and percentile bands of many runs equal an evaluation of their definitions point
// by point and segment by segment, whatever the grids, lengths and gaps of the runs; the
// percentiles are type 7; the painted runs and fills land on the pixels their values map to.
#include "chart/runbands.h"
#include "columns/pyramid.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace RunBands;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// A run on a grid of its own: random steps (some tiny, some wide), starting and ending
// anywhere around [0, 100], a few values not finite, repeated X now and then; dense, middling
// or sparse by kind (0, 1, 2).
TRun RandomRun(std::mt19937& rng, int kind, bool withPyramid, bool withIndex)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 1 + static_cast<int>(unit(rng) * (kind == 0 ? 12000 : 3000));
    std::vector<double> xs;
    std::vector<double> ys;
    double x = -20.0 + unit(rng) * 80.0;
    const double scale = kind == 0 ? 0.005 : (kind == 1 ? 0.08 : 2.0);
    double y = unit(rng);
    for (int i = 0; i < n; ++i) {
        xs.push_back(x);
        y += unit(rng) - 0.5;
        ys.push_back(unit(rng) < 0.01 ? Nan : y);
        const double step = unit(rng) < 0.05 ? 0.0 : scale * unit(rng) * unit(rng);
        x += step;
    }
    TRun run;
    run.X = TColumnView(MakeValueBuffer(xs));
    run.Y = TColumnView(MakeValueBuffer(ys));
    if (withPyramid) {
        auto pyramid = std::make_shared<TMinMaxPyramid>();
        pyramid->Build(run.Y.data(), static_cast<int>(run.Y.size()), 1);
        run.Pyramid = pyramid;
    }
    if (withIndex)
        run.Index = MakeIndex(run.X);
    return run;
}

// The definitions, by looking at every point and every segment of the run.
TRunColumn BruteForce(const TRun& run, const TView& view, int c)
{
    const double a = view.XMap.Invert(view.Left + c);
    const double b = view.XMap.Invert(view.Left + c + 1);
    const double m = view.XMap.Invert(view.Left + c + 0.5);
    const double* x = run.X.data();
    const double* y = run.Y.data();
    const int n = static_cast<int>(run.X.size());
    std::vector<double> in;
    auto line = [&](int i, double v) { return y[i] + (v - x[i]) / (x[i + 1] - x[i]) * (y[i + 1] - y[i]); };
    for (int i = 0; i < n; ++i)
        if (x[i] >= a && x[i] <= b && std::isfinite(y[i]))
            in.push_back(y[i]);
    for (int i = 0; i + 1 < n; ++i)
        for (double edge : {a, b})
            if (x[i] < edge && edge < x[i + 1] && std::isfinite(y[i]) && std::isfinite(y[i + 1]))
                in.push_back(line(i, edge));
    TRunColumn out{Nan, Nan, Nan};
    if (!in.empty()) {
        out.Min = *std::min_element(in.begin(), in.end());
        out.Max = *std::max_element(in.begin(), in.end());
    }
    for (int i = 0; i < n; ++i) {
        if (x[i] == m) {
            out.Centre = std::isfinite(y[i]) ? y[i] : Nan;
            return out;
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        if (x[i] < m && m < x[i + 1])
            out.Centre = std::isfinite(y[i]) && std::isfinite(y[i + 1]) ? line(i, m) : Nan;
    return out;
}

void ExpectSame(double expected, double actual, const char* what, int seed, int column)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " seed " << seed << " column " << column << ": " << actual;
        return;
    }
    EXPECT_NEAR(expected, actual, 1e-9 * (1.0 + std::abs(expected)))
        << what << " seed " << seed << " column " << column;
}

// NumPy's linear method written plainly.
double Type7(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const double h = (static_cast<double>(values.size()) - 1.0) * p / 100.0;
    const auto i = static_cast<size_t>(std::floor(h));
    if (i + 1 >= values.size())
        return values.back();
    return values[i] + (h - std::floor(h)) * (values[i + 1] - values[i]);
}

TEST(RunBands, EnvelopeAndBandsEqualBruteForceOnRandomSets)
{
    const std::vector<double> percentiles{5.0, 50.0, 95.0, 0.0, 100.0, 33.3};
    for (int seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        std::vector<TRun> runs;
        for (int r = 0; r < 12; ++r)
            runs.push_back(RandomRun(rng, r % 3, r % 2 == 1, r % 4 < 2));
        // Views from a wide one, where many points fall in a column, to a deep zoom where
        // segments cross many columns; columns past the ends of every run too.
        const double spans[] = {140.0, 30.0, 0.5};
        const double span = spans[seed % 3];
        const double from = -30.0 + 10.0 * seed;
        TView view{TScaleMap(from, from + span, 17.0, 17.0 + 150.0), 17, 150};
        // Both ways of taking the runs: all their values at once, and strip by strip.
        const TBands bands = Compute(runs, view, percentiles);
        const TBands byStrips = Compute(runs, view, percentiles, 0);
        ASSERT_EQ(bands.Columns, 150);
        for (int c = 0; c < view.Columns; ++c) {
            double low = Nan, high = Nan;
            int with = 0;
            std::vector<double> centres;
            for (const TRun& run : runs) {
                const TRunColumn expected = BruteForce(run, view, c);
                TRunColumn actual{};
                ColumnValuesOf(run, view, c, c + 1, &actual);
                ExpectSame(expected.Min, actual.Min, "run min", seed, c);
                ExpectSame(expected.Max, actual.Max, "run max", seed, c);
                ExpectSame(expected.Centre, actual.Centre, "run centre", seed, c);
                if (!std::isnan(expected.Min)) {
                    ++with;
                    low = std::isnan(low) ? expected.Min : std::min(low, expected.Min);
                    high = std::isnan(high) ? expected.Max : std::max(high, expected.Max);
                }
                if (!std::isnan(expected.Centre))
                    centres.push_back(expected.Centre);
            }
            for (const TBands* b : {&bands, &byStrips}) {
                EXPECT_EQ(with, b->Runs[static_cast<size_t>(c)]) << "seed " << seed << " column " << c;
                ExpectSame(low, b->Min[static_cast<size_t>(c)], "envelope min", seed, c);
                ExpectSame(high, b->Max[static_cast<size_t>(c)], "envelope max", seed, c);
                EXPECT_EQ(static_cast<int>(centres.size()), b->Samples[static_cast<size_t>(c)]);
                for (size_t p = 0; p < percentiles.size(); ++p)
                    ExpectSame(centres.empty() ? Nan : Type7(centres, percentiles[p]),
                               b->Value(static_cast<int>(p), c), "percentile", seed, c);
            }
        }
    }
}

TEST(RunBands, ValuesOfOneRunOverManyColumnsEqualThoseColumnByColumn)
{
    // The walk from column to column gives what each column alone gives.
    std::mt19937 rng(99);
    const TRun run = RandomRun(rng, 0, true, true);
    const TView view{TScaleMap(-10.0, 110.0, 0.0, 300.0), 0, 300};
    std::vector<TRunColumn> all(300);
    ColumnValuesOf(run, view, 0, 300, all.data());
    for (int c = 0; c < 300; ++c) {
        TRunColumn one{};
        ColumnValuesOf(run, view, c, c + 1, &one);
        ExpectSame(one.Min, all[static_cast<size_t>(c)].Min, "min", 99, c);
        ExpectSame(one.Max, all[static_cast<size_t>(c)].Max, "max", 99, c);
        ExpectSame(one.Centre, all[static_cast<size_t>(c)].Centre, "centre", 99, c);
    }
}

TEST(RunBands, PercentilesAreType7)
{
    // Checked by hand: h = (n - 1) p / 100, between the sorted values around h.
    struct TCase {
        std::vector<double> Sorted;
        double P;
        double Expected;
    };
    const TCase cases[] = {
        {{1, 2, 3, 4}, 50, 2.5},         {{1, 2, 3, 4}, 5, 1.15},         {{1, 2, 3, 4}, 95, 3.85},
        {{15, 20, 35, 40, 50}, 40, 29},  {{15, 20, 35, 40, 50}, 0, 15},   {{15, 20, 35, 40, 50}, 100, 50},
        {{15, 20, 35, 40, 50}, 75, 40},  {{7}, 5, 7},                     {{7}, 95, 7},
        {{-3, 10}, 90, 8.7},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(c.Expected, PercentileType7(c.Sorted.data(), static_cast<int>(c.Sorted.size()), c.P), 1e-12)
            << c.P;
}

TEST(RunBands, RunsCountOnlyWhereTheyHaveData)
{
    // Three runs over 0..10 in ten columns of width 1: one ends at 4.5, one starts at 6.5.
    auto run = [](std::vector<double> xs, std::vector<double> ys) {
        return TRun{TColumnView(MakeValueBuffer(std::move(xs))), TColumnView(MakeValueBuffer(std::move(ys))),
                           nullptr, nullptr};
    };
    const std::vector<TRun> runs{run({0, 10}, {0, 10}), run({0, 4.5}, {5, 5}), run({6.5, 10}, {-1, -1})};
    const TView view{TScaleMap(0.0, 10.0, 0.0, 10.0), 0, 10};
    const TBands bands = Compute(runs, view, {50.0});
    const int expectedRuns[] = {2, 2, 2, 2, 2, 1, 2, 2, 2, 2};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(expectedRuns[c], bands.Runs[static_cast<size_t>(c)]) << c;
        // Column c's centre c + 0.5: the rising run there, with the flat one before 4.5 and
        // the low one from 6.5.
        const double centre = c + 0.5;
        const double other = c < 5 ? 5.0 : (c > 5 ? -1.0 : Nan);
        const double median = std::isnan(other) ? centre : (centre + other) / 2;
        EXPECT_DOUBLE_EQ(median, bands.Value(0, c)) << c;
    }
    // The envelope of column 4 ([4, 5]): the rising run from 4 to 5 and the flat run's 5.
    EXPECT_DOUBLE_EQ(4.0, bands.Min[4]);
    EXPECT_DOUBLE_EQ(5.0, bands.Max[4]);
    // Column 6 ([6, 7]): the low run's -1 up to the rising run's 7.
    EXPECT_DOUBLE_EQ(-1.0, bands.Min[6]);
    EXPECT_DOUBLE_EQ(7.0, bands.Max[6]);
}

TEST(RunBands, PaintedTracesAndFillsLandOnTheirPixels)
{
    // Two flat runs at y = 2 and y = 6 over a 10 x 10 image (y = v), the second overlapping
    // the first where both are drawn; the envelope filled between them.
    auto flat = [](double x0, double x1, double v) {
        return TRun{TColumnView(MakeValueBuffer({x0, x1})), TColumnView(MakeValueBuffer({v, v})), nullptr, nullptr};
    };
    const std::vector<TRun> runs{flat(0, 10, 2), flat(0, 10, 6), flat(0, 5, 2)};
    const TView view{TScaleMap(0.0, 10.0, 0.0, 10.0), 0, 10};
    const TScaleMap yMap(0.0, 10.0, 0.0, 10.0);
    TPaint paint;
    paint.Envelope = true;
    paint.EnvelopeFill = qRgb(0, 0, 255);
    paint.Colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 0)};
    paint.Skip = 1;  // drawn by another: its row stays the envelope's
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Paint(image, 0, 0, runs, view, yMap, paint);
    for (int px = 0; px < 10; ++px) {
        for (int row = 0; row < 10; ++row) {
            QRgb expected = 0;
            if (row >= 2 && row <= 6)
                expected = qRgb(0, 0, 255);
            if (row == 2)
                expected = px <= 5 ? qRgb(0, 0, 0) : qRgb(255, 0, 0);  // the third run (its end on column 5's edge) covers the first
            EXPECT_EQ(expected, image.pixel(px, row)) << px << "," << row;
        }
    }
}

TEST(RunBands, PaintedBandsFillBetweenEachPercentileAndItsMirror)
{
    // Flat runs at 0, 4 and 8: 25 % is 2 and 75 % is 6 in every column; 50 % is not filled.
    auto flat = [](double v) {
        return TRun{TColumnView(MakeValueBuffer({0.0, 10.0})), TColumnView(MakeValueBuffer({v, v})), nullptr, nullptr};
    };
    const std::vector<TRun> runs{flat(8), flat(0), flat(4)};
    const TView view{TScaleMap(0.0, 10.0, 0.0, 10.0), 0, 10};
    TPaint paint;
    paint.Overlay = false;
    paint.Percentiles = {75, 50, 25};
    paint.BandFill = qRgb(0, 200, 0);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const TBands bands = Paint(image, 0, 0, runs, view, TScaleMap(0.0, 10.0, 0.0, 10.0), paint);
    EXPECT_DOUBLE_EQ(4.0, bands.Value(1, 3));
    for (int px = 0; px < 10; ++px)
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(row >= 2 && row <= 6 ? qRgb(0, 200, 0) : 0u, image.pixel(px, row)) << px << "," << row;
}

TEST(RunBands, OnALogarithmicAxisAFillBelowZeroReachesThePlotsEdge)
{
    // Runs at -1 and 100 over 1 .. 1000 on a log axis, rows 0 (1000) to 9 (1): the envelope
    // fills from 100 (row 3) to the bottom.
    auto flat = [](double v) {
        return TRun{TColumnView(MakeValueBuffer({0.0, 10.0})), TColumnView(MakeValueBuffer({v, v})), nullptr, nullptr};
    };
    const std::vector<TRun> runs{flat(-1), flat(100)};
    const TView view{TScaleMap(0.0, 10.0, 0.0, 10.0), 0, 10};
    TPaint paint;
    paint.Overlay = false;
    paint.Envelope = true;
    paint.EnvelopeFill = qRgb(0, 0, 255);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Paint(image, 0, 0, runs, view, TScaleMap::Log(1.0, 1000.0, 9.0, 0.0), paint);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(row >= 3 ? qRgb(0, 0, 255) : 0u, image.pixel(4, row)) << row;
}

}  // namespace
