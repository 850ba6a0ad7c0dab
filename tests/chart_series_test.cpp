// Attaching, moving and detaching series; what a chart deletes; the value lists.
#include "chart/chart.h"
#include "columns/columnview.h"
#include "chart/fastlineseries.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// Exercises two contracts: who holds a series, and where its points live. SetParentChart attaches,
// moves and detaches, so the first tests watch a chart's series order through those calls and see
// which objects a dying chart takes with it. The later ones fill value lists either point by
// point, which gives the list storage of its own, or with SetColumns, which makes it a view of a
// shared column. Appending to a view has to copy first, because other series may read the same
// column. Columns come from Column, and a list built with AddXY serves as the reference for a
// view's stats.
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

    // The series goes straight from one chart to the other with no detach between, so the call
    // itself has to take it out of the first. The gap closes: s3 moves from index 2 to index 1.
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
    // An index equal to the count answers null, so callers may probe one past the end.
    EXPECT_EQ(a.Series(1), nullptr);
}

TEST(ChartSeries, DeletingChartDeletesAttachedSeriesOnly)
{
    // Declared before the charts, the owner is destroyed after them.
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
    // A QPointer turns null when its object is destroyed, so the outcome can be read without
    // touching freed memory.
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
    // The series is deleted while still attached. Its destructor has to take it off the chart, or
    // Series(0) would be a dangling pointer instead of t.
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
        // The tag records the place in the attachment order, so any reordering shows up later as a
        // wrong tag.
        all.back()->Tag = i;
        all.back()->SetParentChart(&chart);
    }
    // Every third one goes, from the front: the rest keeps attachment order.
    for (int i = 0; i < 1000; i += 3)
        all[static_cast<size_t>(i)]->SetParentChart(nullptr);
    int expectedTag = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        // Tags divisible by 3 were detached, so the expected sequence is 1, 2, 4, 5, 7 and so on.
        // One step is enough, since two neighbouring numbers are never both multiples of 3.
        if (expectedTag % 3 == 0)
            ++expectedTag;
        SCOPED_TRACE(i);
        ASSERT_EQ(chart.Series(i)->Tag, expectedTag);
        ++expectedTag;
    }
    // The indices 0, 3, ... 999 are 334 series, which leaves 666 of 1000.
    EXPECT_EQ(chart.SeriesCount(), 666);
    // Emptying from the front ends only because every detach lowers the count.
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
    // The NaN is stored and counted like any value, but the Y extremes stay -5 and 10.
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
    // An empty list reports 0 as its minimum, not the 1 left over from before Clear.
    EXPECT_EQ(s.XValues().MinValue(), 0);
    // The repeated 2 checks that equal neighbours still count as ascending.
    const double xs[] = {1, 2, 2, 5};
    const double ys[] = {0, 0, 1, 1};
    s.AddXYs(xs, ys, 4);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_TRUE(s.XValues().Ascending());
}

namespace {

TValueBuffer Column(std::vector<double> values)
{
    return MakeValueBuffer(std::move(values));
}

std::vector<double> ValuesOf(const TChartValueList& list)
{
    // Takes Count() values from Data(), so a view of three points in a column of four yields
    // three.
    return std::vector<double>(list.Data(), list.Data() + list.Count());
}

// The stats a list built point by point reports: the reference for views.
void ExpectSameStats(const TChartValueList& view, const TChartValueList& built)
{
    // Plain equality without tolerance is right here: the extremes are values picked from the same
    // input, not results of arithmetic.
    EXPECT_EQ(view.Count(), built.Count());
    EXPECT_EQ(view.HasFinite(), built.HasFinite());
    EXPECT_EQ(view.MinValue(), built.MinValue());
    EXPECT_EQ(view.MaxValue(), built.MaxValue());
    EXPECT_EQ(view.Ascending(), built.Ascending());
    EXPECT_EQ(view.AllFinite(), built.AllFinite());
}

}  // namespace

TEST(ChartValueViews, SeriesOfOneColumnShareItWithoutCopies)
{
    const TValueBuffer x = Column({0, 1, 2, 3});
    const TValueBuffer y1 = Column({5, 6, 7, 8});
    const TValueBuffer y2 = Column({-1, -2, -3, -4});
    TChart chart;
    // Series on the stack must be declared after the chart. They are then destroyed first and
    // detach themselves, whereas a chart that died first would delete them although they were
    // never allocated with new.
    TFastLineSeries a;
    TFastLineSeries b;
    a.SetColumns(x, y1, 4);
    b.SetColumns(x, y2, 3);  // one point short of the shared column
    a.SetParentChart(&chart);
    b.SetParentChart(&chart);
    // Equal addresses prove the sharing; equal values would also pass for a copy.
    EXPECT_EQ(a.XValues().Data(), x->data());
    EXPECT_EQ(b.XValues().Data(), x->data());
    EXPECT_EQ(a.XValues().Buffer(), b.XValues().Buffer());
    EXPECT_EQ(a.YValues().Data(), y1->data());
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(ValuesOf(b.XValues()), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(b.XValues().MaxValue(), 2) << "stats of the view, not of the whole column";
    EXPECT_EQ(chart.BottomAxis().Minimum(), 0);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 3);
    // The lowest visible Y is -3. The column's -4 lies past b's three points and must not widen
    // the axis.
    EXPECT_EQ(chart.LeftAxis().Minimum(), -3);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 8);

    // A count past the columns is cut to the shorter one.
    TFastLineSeries c;
    c.SetColumns(x, Column({1, 2}), 10);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.XValues().Count(), 2);
}

TEST(ChartValueViews, AppendingToASharedListCopiesFirst)
{
    struct Row {
        const char* name;
        // Each row appends in a different way, and all of them must detach the list from the
        // column. The second lambda refers to moreX and moreY, which therefore have to outlive the
        // table.
        std::function<void(TFastLineSeries&)> append;
        std::vector<double> xs;  // of the appended-to series afterwards
    };
    const double moreX[] = {10, 11};
    const double moreY[] = {20, 21};
    const Row rows[] = {
        {"AddXY", [](TFastLineSeries& s) { s.AddXY(10, 20); }, {0, 1, 2, 10}},
        {"AddXYs", [&](TFastLineSeries& s) { s.AddXYs(moreX, moreY, 2); }, {0, 1, 2, 10, 11}},
        {"Reserve, then AddXY", [](TFastLineSeries& s) { s.Reserve(100); s.AddXY(10, 20); }, {0, 1, 2, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TValueBuffer x = Column({0, 1, 2, 3});
        const TValueBuffer y = Column({5, 6, 7, 8});
        TChart chart;
        TFastLineSeries a;
        TFastLineSeries b;
        // a views three of four points: its append must not land on the column's fourth value.
        a.SetColumns(x, y, 3);
        b.SetColumns(x, y, 4);
        a.SetParentChart(&chart);
        b.SetParentChart(&chart);
        row.append(a);
        // The column's fourth value, 3, must not appear: the copy takes only the three points in
        // view, then the new ones follow.
        EXPECT_EQ(ValuesOf(a.XValues()), row.xs);
        EXPECT_NE(a.XValues().Data(), x->data());
        // Writing in place would have changed the points b still reads, so both columns are
        // compared whole.
        EXPECT_EQ(*x, (std::vector<double>{0, 1, 2, 3}));
        EXPECT_EQ(*y, (std::vector<double>{5, 6, 7, 8}));
        EXPECT_EQ(ValuesOf(b.XValues()), (std::vector<double>{0, 1, 2, 3}));
        EXPECT_EQ(b.XValues().Data(), x->data());
        EXPECT_EQ(ValuesOf(b.YValues()), (std::vector<double>{5, 6, 7, 8}));
        // The axis follows the appended point: 10 or 11 from a now exceeds the 3 of b.
        EXPECT_EQ(chart.BottomAxis().Maximum(), row.xs.back());
        // The copy is a's own: with room reserved, later appends go on in place.
        a.Reserve(a.Count() + 10);
        // Taken after Reserve, which may itself move the storage. From here on an unchanged
        // address means that AddXY did not reallocate.
        const double* own = a.XValues().Data();
        a.AddXY(30, 40);
        EXPECT_EQ(a.XValues().Data(), own);
        EXPECT_EQ(a.XValues().Value(a.Count() - 1), 30);
    }
}

TEST(ChartValueViews, ViewStatsEqualThoseOfTheSamePointsAdded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        // May be longer than count. The values past the view are chosen to spoil a stat if they
        // are read: with 99 in fourth place and a count of 3, the maximum must stay 2.
        std::vector<double> column;
        qsizetype count;
    };
    const Row rows[] = {
        {"whole ascending column", {0, 1, 2, 3}, 4},
        {"the last value is the only descent", {0, 1, 2, -5}, 3},
        {"the last value is the maximum", {0, 1, 2, 99}, 3},
        {"the last value is NaN", {0, 1, 2, nan}, 3},
        {"NaN inside", {0, nan, 2, 3}, 4},
        {"infinity kept out of the range", {inf, 1, -inf, 2}, 4},
        {"nothing finite", {nan, inf}, 2},
        {"empty view", {1, 2}, 0},
        {"one point", {7, 8}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TValueBuffer column = Column(row.column);
        TFastLineSeries view;
        // One column serves as both X and Y, so either list can be compared with the reference.
        view.SetColumns(column, column, row.count);
        TFastLineSeries built;
        for (qsizetype i = 0; i < row.count; ++i)
            built.AddXY(row.column[static_cast<size_t>(i)], row.column[static_cast<size_t>(i)]);
        ExpectSameStats(view.XValues(), built.XValues());
        // Stats handed over by the caller are those it computed once for the column's prefix.
        TFastLineSeries given;
        // Computed over the first count values only, since the lists take these numbers as
        // describing their view.
        const TValueStats stats = TValueStats::Of(column->data(), static_cast<size_t>(row.count));
        given.SetColumns(column, column, row.count, stats, stats);
        ExpectSameStats(given.YValues(), built.YValues());
        // Appending after a view keeps the stats running as for a built list.
        view.AddXY(-1, -1);
        built.AddXY(-1, -1);
        // The -1 tests the running state left by each row. After 0, 1, 2 it is a new minimum and
        // ends the ascending order; after the empty view it is the first point and sets both
        // extremes.
        ExpectSameStats(view.XValues(), built.XValues());
    }
}

TEST(ChartValueViews, ExchangeTwiceGivesBackTheSameViews)
{
    const TValueBuffer x = Column({0, 1, 2, 3});
    const TValueBuffer y = Column({5, -1, 7, 2});
    TChart chart;
    TFastLineSeries s;
    s.SetColumns(x, y, 4);
    s.XValues().Order = loAscending;
    s.SetParentChart(&chart);
    // The chart is attached by now, so the axis ranges below have to follow the exchange without
    // any further call.
    s.ExchangeXY();
    EXPECT_EQ(s.XValues().Buffer(), y) << "a reference exchanged, no point copied";
    EXPECT_EQ(s.YValues().Buffer(), x);
    EXPECT_EQ(ValuesOf(s.XValues()), (std::vector<double>{5, -1, 7, 2}));
    EXPECT_FALSE(s.XValues().Ascending());
    EXPECT_TRUE(s.YValues().Ascending());
    EXPECT_EQ(s.XValues().Order, loAscending) << "the order setting belongs to the X list";
    EXPECT_EQ(chart.BottomAxis().Minimum(), -1);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 7);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 3);
    s.ExchangeXY();
    EXPECT_EQ(s.XValues().Buffer(), x);
    EXPECT_EQ(s.YValues().Buffer(), y);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_TRUE(s.XValues().Ascending());
    EXPECT_EQ(chart.BottomAxis().Maximum(), 3);
    EXPECT_EQ(chart.LeftAxis().Minimum(), -1);

    // A list of its own survives the exchange too and keeps appending in place.
    TFastLineSeries own;
    own.AddXY(1, 2);
    own.ExchangeXY();
    // Added after the exchange, 3 goes to the X list, now holding 2, and 4 to the Y list, now
    // holding 1.
    own.AddXY(3, 4);
    EXPECT_EQ(ValuesOf(own.XValues()), (std::vector<double>{2, 3}));
    EXPECT_EQ(ValuesOf(own.YValues()), (std::vector<double>{1, 4}));
}

TEST(ChartValueViews, ClearDropsTheViewAndLeavesTheColumn)
{
    const TValueBuffer x = Column({0, 1});
    TFastLineSeries s;
    s.SetColumns(x, x, 2);
    // One reference is the test's own and two belong to the X and Y lists, which view the same
    // column.
    EXPECT_EQ(x.use_count(), 3);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.XValues().Buffer(), nullptr);
    EXPECT_EQ(x.use_count(), 1);
    EXPECT_EQ(*x, (std::vector<double>{0, 1}));
}

TEST(ColumnView, AViewKeepsItsColumnAndAKeyTellsItsColumnWithoutKeepingIt)
{
    TValueBuffer column = MakeValueBuffer({1.0, 2.0, 3.0});
    // A weak pointer adds no owner, so it can tell whether the views alone keep the column alive.
    const std::weak_ptr<const TColumnValues> watch = column;
    const TColumnView view(column, 2);
    const TColumnView clamped(column, 5);
    const TColumnKey key(column, 2);
    // Same values in a separate allocation: a key has to compare the identity of the column, not
    // its contents.
    const TValueBuffer other = MakeValueBuffer({1.0, 2.0, 3.0});
    EXPECT_TRUE(key.Of(column, 2));
    EXPECT_FALSE(key.Of(column, 3)) << "another count";
    EXPECT_FALSE(key.Of(other, 2)) << "equal values, another column";
    // Gives up the test's own reference. The reads through view below are valid only because a
    // view shares ownership.
    column.reset();
    ASSERT_FALSE(watch.expired()) << "the view holds it";
    EXPECT_EQ(std::vector<double>(view.begin(), view.end()), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(clamped.size(), 3u);
    EXPECT_EQ(view.back(), 2.0);
    EXPECT_TRUE(key.Of(view.Buffer(), 2));
}

TEST(ColumnView, AKeyOfAColumnThatWentMatchesNoLaterColumn)
{
    TColumnKey key;
    {
        const TValueBuffer column = MakeValueBuffer(std::vector<double>(4096, 1.0));
        // The key outlives the column, whose last owner goes at the closing brace. A key that
        // remembered just the address could then match a new column of the same size placed there.
        key = TColumnKey(column, 4096);
    }
    // Columns made now may reuse the freed memory; none of them is the key's column.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(key.Of(MakeValueBuffer(std::vector<double>(4096, 1.0)), 4096));
}
