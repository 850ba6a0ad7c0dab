// Attaching, moving and detaching series; what a chart deletes; the value lists.
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

TEST(ChartSeries, AttachAppendsInOrderAndMoveDetachesFromFormerChart)
{
    TChart a;
    TChart b;
    QObject owner;
    auto* s1 = new TFastLineSeries(&owner);
    auto* s2 = new TFastLineSeries(&owner);
    auto* s3 = new TFastLineSeries(&owner);
    s1->SetParentChart(&a);
    s2->SetParentChart(&a);
    s3->SetParentChart(&a);
    ASSERT_EQ(a.SeriesCount(), 3);
    EXPECT_EQ(a.Series(0), s1);
    EXPECT_EQ(a.Series(2), s3);

    s2->SetParentChart(&b);
    EXPECT_EQ(s2->ParentChart(), &b);
    ASSERT_EQ(a.SeriesCount(), 2);
    EXPECT_EQ(a.Series(0), s1);
    EXPECT_EQ(a.Series(1), s3);
    EXPECT_EQ(b.SeriesCount(), 1);

    s1->SetParentChart(nullptr);
    EXPECT_EQ(s1->ParentChart(), nullptr);
    ASSERT_EQ(a.SeriesCount(), 1);
    EXPECT_EQ(a.Series(0), s3);
    EXPECT_EQ(a.Series(1), nullptr);
}

TEST(ChartSeries, DeletingChartDeletesAttachedSeriesOnly)
{
    QObject owner;
    QPointer<TFastLineSeries> attached = new TFastLineSeries(&owner);
    QPointer<TFastLineSeries> detached = new TFastLineSeries(&owner);
    QPointer<TFastLineSeries> moved = new TFastLineSeries(&owner);
    TChart other;
    {
        TChart chart;
        attached->SetParentChart(&chart);
        detached->SetParentChart(&chart);
        moved->SetParentChart(&chart);
        detached->SetParentChart(nullptr);
        moved->SetParentChart(&other);
    }
    EXPECT_TRUE(attached.isNull());
    EXPECT_FALSE(detached.isNull());
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(other.SeriesCount(), 1);
}

TEST(ChartSeries, DeletingSeriesDetachesIt)
{
    TChart chart;
    auto* s = new TFastLineSeries;
    auto* t = new TFastLineSeries;
    s->SetParentChart(&chart);
    t->SetParentChart(&chart);
    delete s;
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.Series(0), t);
}

TEST(ChartSeries, ManyDetachedInAnyOrderKeepOrder)
{
    TChart chart;
    std::vector<TFastLineSeries*> all;
    for (int i = 0; i < 1000; ++i) {
        all.push_back(new TFastLineSeries(&chart));
        all.back()->Tag = i;
        all.back()->SetParentChart(&chart);
    }
    // Every third one goes, from the front: the rest keeps attachment order.
    for (int i = 0; i < 1000; i += 3)
        all[static_cast<size_t>(i)]->SetParentChart(nullptr);
    int expectedTag = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        if (expectedTag % 3 == 0)
            ++expectedTag;
        SCOPED_TRACE(i);
        ASSERT_EQ(chart.Series(i)->Tag, expectedTag);
        ++expectedTag;
    }
    EXPECT_EQ(chart.SeriesCount(), 666);
    while (chart.SeriesCount() > 0)
        chart.Series(0)->SetParentChart(nullptr);
    EXPECT_EQ(chart.Series(0), nullptr);
}

TEST(ChartSeries, ValueListsKeepInsertionOrderAndRunningExtremes)
{
    TFastLineSeries s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.AddXY(3, 10);
    s.AddXY(1, -5);
    s.AddXY(2, nan);
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.XValues()[0], 3);
    EXPECT_EQ(s.XValues()[1], 1);
    EXPECT_TRUE(std::isnan(s.YValues()[2]));
    EXPECT_EQ(s.XValues().MinValue(), 1);
    EXPECT_EQ(s.XValues().MaxValue(), 3);
    EXPECT_EQ(s.YValues().MinValue(), -5);
    EXPECT_EQ(s.YValues().MaxValue(), 10);
    EXPECT_FALSE(s.XValues().Ascending());
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.XValues().MinValue(), 0);
    const double xs[] = {1, 2, 2, 5};
    const double ys[] = {0, 0, 1, 1};
    s.AddXYs(xs, ys, 4);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_TRUE(s.XValues().Ascending());
}
