// Which vectors the measurements see and which way round, by the table's first column and, for
// series that own their points, by their values; the block sums kept while the columns stay.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "measure/measuresources.h"
#include "panels_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CursorsSources, ReversedAndClosedPanelsWithoutATable)
{
    TForm1 form;
    SimulateLoad(form, MakeVectors(3, 6));
    form.ReverseChart(1);
    std::vector<TMeasureVector> vectors = ShownVectors(form.VectorSeries);
    ASSERT_EQ(vectors.size(), 3u);
    for (const TMeasureVector& v : vectors) {
        SCOPED_TRACE(v.Index);
        EXPECT_EQ(v.PanelOnFirstColumn, v.Index != 1);
        EXPECT_EQ(v.Count, 6u);
        // Read the right way round: X is the time 0 ... 5, Y the vector's values.
        EXPECT_EQ(v.X[5], 5.0);
        EXPECT_EQ(v.Y[5], 10.0 * v.Index + 25.0);
    }
    EXPECT_EQ(PanelsOnFirstColumn(form.Charts, vectors), (QVector<TChart*>{form.Charts[0], form.Charts[2]}));

    form.ChartCloseClick(0);
    FlushDeferredDeletes();
    vectors = ShownVectors(form.VectorSeries);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0].Index, 1);
    EXPECT_EQ(vectors[1].Index, 2);
}

TEST(CursorsSources, CacheKeepsTheSumsWhileTheColumnsStay)
{
    TForm1 form;
    SimulateLoad(form, MakeVectors(2, 5000));
    TMeasureCache cache;
    std::vector<TMeasureVector> vectors = ShownVectors(form.VectorSeries);
    const TMeasureColumn* first = &cache.Column(vectors[0]);
    cache.Sweep();
    EXPECT_EQ(&cache.Column(vectors[0]), first);
    EXPECT_EQ(first->Measure(0, 4999).Max, 4999.0 * 4999.0);
    // Reversing puts other values behind the same series: other sums.
    form.ReverseChart(0);
    form.ReverseChart(0);
    form.VectorSeries[0]->AddXY(5000, -1.0);
    vectors = ShownVectors(form.VectorSeries);
    const TMeasureColumn& again = cache.Column(vectors[0]);
    EXPECT_EQ(again.Count(), 5001u);
    EXPECT_EQ(again.Measure(0, 5000).Min, -1.0);
}

TEST(CursorsSources, SumsBuiltOnThreadsAreTheSumsBuiltHere)
{
    constexpr std::size_t n = 1'000'000;
    std::vector<double> x(n), y1(n), y2(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) * 1e-6;
        y1[i] = std::sin(static_cast<double>(i) * 1e-3);
        y2[i] = static_cast<double>(i % 977);
    }
    std::vector<TMeasureVector> vectors(2);
    vectors[0].X = vectors[1].X = x.data();
    vectors[0].Y = y1.data();
    vectors[1].Y = y2.data();
    vectors[0].Count = vectors[1].Count = n;
    TMeasureCache cache;
    cache.Prepare(vectors);
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        const TMeasureColumn here(x.data(), vectors[v].Y, n);
        const TMeasureColumn& built = cache.Column(vectors[v]);
        const TMeasureWindowStats a = built.Stats(0.1, 0.9), b = here.Stats(0.1, 0.9);
        EXPECT_EQ(a.Integral, b.Integral);
        EXPECT_EQ(a.IntegralSquare, b.IntegralSquare);
        EXPECT_EQ(a.Max, b.Max);
        EXPECT_EQ(a.MinAt, b.MinAt);
    }
}
