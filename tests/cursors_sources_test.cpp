// Which vectors the measurements see and which way round, told by the file's first column
// buffer (never by values); the sums cache: small vectors at once, large ones off the caller's
// thread, kept while asked for, dropped when stale, holding no column once built.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/table.h"
#include "data/textfile.h"
#include "cursors/measuresources.h"
#include "panels_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// "same" holds exactly the values of time; "v" does not.
const char kFile[] = "time,same,v\n0,0,1\n1,1,4\n2,2,9\n4,4,16\n5,5,25\n";

void Load(TForm1& form, const QTemporaryDir& dir, const char* text)
{
    const QString path = dir.filePath(QStringLiteral("sources.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
}

TValueBuffer FirstColumn(const TForm1& form)
{
    return form.Table()->Columns[0];
}

// A vector of n points on uneven steps, its own buffers.
struct TOwnedVector {
    TValueBuffer X, Y;
    TMeasureSource Source() const
    {
        return {TColumnView(X), TColumnView(Y), X->size(), true};
    }
    static TOwnedVector Make(std::size_t n, double phase)
    {
        auto x = std::make_shared<TColumnValues>(std::vector<double>(n));
        auto y = std::make_shared<TColumnValues>(std::vector<double>(n));
        double t = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            t += 1e-6 * (0.5 + static_cast<double>(i % 7) / 4.0);
            (*x)[i] = t;
            (*y)[i] = std::sin(static_cast<double>(i) * 1e-3 + phase);
        }
        return {std::move(x), std::move(y)};
    }
};

}  // namespace

TEST(CursorsSources, TheFirstColumnIsTheTablesBufferNotItsValues)
{
    QTemporaryDir dir;
    TForm1 form;
    Load(form, dir, kFile);
    ASSERT_EQ(form.Charts.size(), 2);
    struct TCase {
        const char* name;
        int reverse;  // panel reversed first, -1 none
        bool onFirst[2];
    };
    // Reversed, the panel of "same" has values equal to time on X: still no cursor panel.
    const TCase cases[] = {{"AsLoaded", -1, {true, true}},
                           {"SameReversed", 0, {false, true}},
                           {"OtherReversed", 1, {true, false}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reverse >= 0)
            form.ReverseChart(c.reverse);
        const std::vector<TMeasureVector> vectors = ShownVectors(form.VectorSeries, FirstColumn(form));
        ASSERT_EQ(vectors.size(), 2u);
        QVector<TChart*> panels;
        for (const TMeasureVector& v : vectors) {
            SCOPED_TRACE(v.Index);
            EXPECT_EQ(v.PanelOnFirstColumn, c.onFirst[v.Index]);
            if (v.PanelOnFirstColumn)
                panels.push_back(form.Charts[v.Index]);
            // Read the right way round either way: X is the file's first column.
            EXPECT_EQ(v.X.Buffer(), FirstColumn(form));
            EXPECT_EQ(v.X.size(), 5u);
            EXPECT_EQ(v.Count, 5u);
            EXPECT_TRUE(v.XAscending);
            EXPECT_EQ(v.Y[4], v.Index == 0 ? 5.0 : 25.0);
        }
        EXPECT_EQ(PanelsOnFirstColumn(form.Charts, vectors), panels);
        if (c.reverse >= 0)
            form.ReverseChart(c.reverse);
    }
}

TEST(CursorsSources, SeriesThatViewNoFileAreOnNoFirstColumn)
{
    TForm1 form;
    SimulateLoad(form, MakeVectors(3, 6));  // the series own their points
    form.ReverseChart(1);
    for (const TValueBuffer& first : {TValueBuffer(), form.VectorSeries[0]->XValues().Buffer()}) {
        // With no file, or a buffer some series views that is no file's: only that series.
        const std::vector<TMeasureVector> vectors = ShownVectors(form.VectorSeries, first);
        ASSERT_EQ(vectors.size(), 3u);
        for (const TMeasureVector& v : vectors) {
            SCOPED_TRACE(v.Index);
            EXPECT_EQ(v.PanelOnFirstColumn, first && v.Index == 0);
            // Read as they stand: the reversed one has its values on X.
            EXPECT_EQ(v.X[5], v.Index == 1 ? 35.0 : 5.0);
        }
    }
    form.ChartCloseClick(0);
    FlushDeferredDeletes();
    const std::vector<TMeasureVector> vectors = ShownVectors(form.VectorSeries, {});
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0].Index, 1);
    EXPECT_EQ(vectors[1].Index, 2);
}

TEST(CursorsSources, CacheBuildsSmallColumnsAtOnceAndLargeOnesOffTheCallersThread)
{
    const TOwnedVector small = TOwnedVector::Make(5000, 0.0);
    const TOwnedVector large = TOwnedVector::Make(300'000, 1.0);
    const TMeasureSource smallSource = small.Source(), largeSource = large.Source();
    int finished = 0;  // the builder's calls; read after WaitIdle
    TMeasureCache cache([&] { ++finished; });
    cache.SetBuildHereLimit(100'000);
    cache.Prepare({&smallSource, &largeSource});
    ASSERT_TRUE(cache.Column(smallSource));
    // Not taken in yet, whatever the builder has done: the caller decides when.
    EXPECT_FALSE(cache.Column(largeSource));
    EXPECT_TRUE(cache.Pending());
    cache.WaitIdle();
    EXPECT_FALSE(cache.Column(largeSource));
    EXPECT_TRUE(cache.TakeFinished());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(cache.Pending());
    const std::optional<TMeasureColumn> built = cache.Column(largeSource);
    ASSERT_TRUE(built);
    // Built on every core, the same sums as one pass here.
    const TMeasureColumn here(large.X, large.Y, large.X->size());
    for (const auto& [a, b] : {std::pair{0.0, 1.0}, std::pair{0.013, 0.2}, std::pair{0.1, 0.1000001}}) {
        SCOPED_TRACE(a);
        const TMeasureWindowStats s = built->Stats(a, std::min(b, here.Last())), t = here.Stats(a, std::min(b, here.Last()));
        EXPECT_EQ(s.Integral, t.Integral);
        EXPECT_EQ(s.IntegralSquare, t.IntegralSquare);
        EXPECT_EQ(s.Min, t.Min);
        EXPECT_EQ(s.MaxAt, t.MaxAt);
    }
    // Kept while asked for, the same sums.
    cache.Sweep();
    EXPECT_EQ(cache.Column(largeSource)->Sums(), built->Sums());
    cache.Sweep();
    cache.Sweep();  // not asked for since: gone, built again on the next ask
    EXPECT_FALSE(cache.Column(largeSource));
    EXPECT_TRUE(cache.Pending());
}

TEST(CursorsSources, CacheDropsStaleWorkAndKeepsNoColumnAlive)
{
    const TOwnedVector old = TOwnedVector::Make(400'000, 0.5);
    const TMeasureSource oldSource = old.Source();
    TMeasureCache cache;
    cache.SetBuildHereLimit(0);
    cache.Column(oldSource);
    cache.Clear();  // another file came
    cache.WaitIdle();
    EXPECT_FALSE(cache.TakeFinished());
    EXPECT_FALSE(cache.Pending());

    // A series went: the work under way stops; asked again, it is queued again.
    cache.Column(oldSource);
    cache.CancelWork();
    EXPECT_FALSE(cache.Pending());
    cache.WaitIdle();
    EXPECT_FALSE(cache.TakeFinished());
    EXPECT_FALSE(cache.Column(oldSource));
    cache.WaitIdle();
    EXPECT_TRUE(cache.TakeFinished());
    EXPECT_TRUE(cache.Column(oldSource));

    // The build holds the buffers while it reads them; once built, the cache holds none.
    std::weak_ptr<const std::vector<double>> x, y;
    {
        const TOwnedVector v = TOwnedVector::Make(200'000, 2.0);
        x = v.X;
        y = v.Y;
        cache.Column(v.Source());
    }
    cache.WaitIdle();
    EXPECT_TRUE(cache.TakeFinished());
    EXPECT_TRUE(x.expired());
    EXPECT_TRUE(y.expired());
}

TEST(CursorsSources, AColumnTheCacheAnswersHoldsItsColumnsAndTheCacheNone)
{
    TMeasureCache cache;
    std::weak_ptr<const std::vector<double>> x;
    std::optional<TMeasureColumn> column;
    TMeasurements want;
    {
        const TOwnedVector v = TOwnedVector::Make(20'000, 0.75);  // built here
        x = v.X;
        want = TMeasureColumn(v.X, v.Y, v.X->size()).Measure(0.001, 0.02);
        column = cache.Column(v.Source());
        ASSERT_TRUE(column);
    }
    // The file went: the column still reads the values it was answered for.
    ASSERT_FALSE(x.expired());
    const TMeasurements m = column->Measure(0.001, 0.02);
    EXPECT_EQ(m.Integral, want.Integral);
    EXPECT_EQ(m.MaxAt, want.MaxAt);
    ASSERT_FALSE(std::isnan(want.Period));
    EXPECT_EQ(m.Period, want.Period);
    column.reset();
    EXPECT_TRUE(x.expired());
}

TEST(CursorsSources, ColumnsThatAreNotAscendingNeedNoBuild)
{
    TMeasureCache cache;
    cache.SetBuildHereLimit(0);
    const TMeasureSource source{TColumnView(MakeValueBuffer({0, 2, 1})), TColumnView(MakeValueBuffer({1, 2, 3})), 3,
                                false};
    const std::optional<TMeasureColumn> column = cache.Column(source);
    ASSERT_TRUE(column);
    EXPECT_FALSE(column->Ascending());
    EXPECT_FALSE(cache.Pending());
}

TEST(CursorsSources, LongCrossingWalksRunOnTheBuilderAndOnlyTheLastWindowIsKept)
{
    const TOwnedVector v = TOwnedVector::Make(50'000, 0.25);  // a period every ~6300 points
    const TMeasureSource source = v.Source();
    const TMeasureColumn here(v.X, v.Y, v.X->size());
    TMeasureCache cache;
    cache.SetWalkHereBudget(0);
    struct TWindow {
        double a, b;
    };
    const TWindow first{0.001, 0.04}, last{0.002, 0.05};
    for (const TWindow& w : {first, last}) {
        const TMeasureAnswer answer = cache.Measure(source, w.a, w.b);
        EXPECT_EQ(answer.State, TMeasureAnswer::CrossingsPending);
        const TMeasurements want = here.Measure(w.a, w.b);
        EXPECT_EQ(answer.Values.Max, want.Max);
        EXPECT_EQ(answer.Values.Rms, want.Rms);
        EXPECT_TRUE(std::isnan(answer.Values.Period));
        ASSERT_FALSE(std::isnan(want.Period));
    }
    cache.WaitIdle();
    EXPECT_TRUE(cache.TakeFinished());
    const TMeasureAnswer done = cache.Measure(source, last.a, last.b);
    ASSERT_EQ(done.State, TMeasureAnswer::Done);
    const TMeasurements want = here.Measure(last.a, last.b);
    EXPECT_EQ(done.Values.Period, want.Period);
    EXPECT_EQ(done.Values.Rise, want.Rise);
    EXPECT_EQ(done.Values.Fall, want.Fall);
    EXPECT_EQ(done.Values.Mean, want.Mean);
    // The window asked before it is not kept.
    EXPECT_EQ(cache.Measure(source, first.a, first.b).State, TMeasureAnswer::CrossingsPending);
    // Within the budget the walk is made at once.
    cache.SetWalkHereBudget(TMeasureCache::kWalkHereBudget);
    const TMeasureAnswer atOnce = cache.Measure(source, first.a, first.b);
    ASSERT_EQ(atOnce.State, TMeasureAnswer::Done);
    EXPECT_EQ(atOnce.Values.Frequency, here.Measure(first.a, first.b).Frequency);
}
