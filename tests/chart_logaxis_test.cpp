// Logarithmic axes and engineering labels in the chart layer: the log mapping, log ticks over a
// table of ranges, values <= 0, the label texts, and the mouse gestures in log space.
#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/scalemap.h"
#include "chart/ticks.h"
#include "printers.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Both ends must be positive with low < high, because the tests take log10 of each end and of
// their ratio. The name goes into SCOPED_TRACE, so that a failure tells which row it came from.
struct LogRange {
    const char* name;
    double low;
    double high;
};

// The rows differ mainly in the decades they span: 2 to 3 is about 0.18 of a decade, 1000 to
// 1000.001 about 4e-7, and 1e-300 to 1e300 six hundred. A row added here runs through both the
// scale map test and the tick fitting test.
const LogRange kRanges[] = {
    {"one decade", 1, 10},
    {"seven decades", 1, 1e7},
    {"femto to nano", 1e-15, 1e-9},
    {"inside a decade", 2, 3},
    {"deep inside a decade", 1000, 1000.001},
    {"six hundred decades", 1e-300, 1e300},
    {"not decade aligned", 3.7e-4, 0.052},
};

// A mantissa times a power of ten, as the log ticks promise: 1 ... 9 times 10^k, exactly the
// double of that decimal text.
bool IsDecadeMultiple(double v)
{
    // Each mantissa is tried in turn. For 5000, m = 1 gives k = 3 and the candidates 100, 1000 and
    // 10000, none equal; m = 5 gives log10(1000) = 3 and Decimal(5, 3) matches. v must be
    // positive, since log10(0) is minus infinity and has no int value.
    for (int m = 1; m <= 9; ++m) {
        // log10 may land a hair below a whole number, which floor would turn into the exponent
        // below; the 1e-9 lifts it back. The loop over k - 1 to k + 1 covers what rounding is
        // left, so the comparison itself can be exact.
        const int k = static_cast<int>(std::floor(std::log10(v / m) + 1e-9));
        for (int e = k - 1; e <= k + 1; ++e)
            if (TLogTicks::Decimal(m, e) == v)
                return true;
    }
    return false;
}

}  // namespace

TEST(LogScaleMap, RoundTripsOverRangesAndPixelSpans)
{
    for (const LogRange& r : kRanges) {
        // The second span runs from the larger pixel to the smaller, as a vertical axis does when
        // pixel rows count downwards and values grow upwards.
        for (const auto& span : {std::pair{50.0, 650.0}, std::pair{400.0, 20.0}}) {
            SCOPED_TRACE(std::string(r.name) + (span.first < span.second ? " rightwards" : " upwards"));
            const TScaleMap map = TScaleMap::Log(r.low, r.high, span.first, span.second);
            ASSERT_TRUE(map.Logarithmic());
            // Fatal on purpose: the checks below mean nothing on a map without a usable range.
            ASSERT_FALSE(map.Degenerate());
            EXPECT_NEAR(map.Transform(r.low), span.first, 1e-6);
            EXPECT_NEAR(map.Transform(r.high), span.second, 1e-6);
            // The geometric middle sits at the pixel middle.
            EXPECT_NEAR(map.Transform(std::sqrt(r.low) * std::sqrt(r.high)), (span.first + span.second) / 2, 1e-6);
            // f is a fraction of the range counted in decades, not in values: on 1 to 1e7, f = 0.5
            // gives 10^3.5, about 3162.
            for (double f : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
                const double v = std::pow(10.0, std::log10(r.low) + f * (std::log10(r.high) - std::log10(r.low)));
                const double pixel = map.Transform(v);
                // The ratio is compared with 1 because values run from 1e-300 to 1e300, where no
                // single absolute tolerance would fit. Pixels stay in the hundreds, so they get an
                // absolute one.
                EXPECT_NEAR(map.Invert(pixel) / v, 1.0, 1e-12) << v;
                // The linear map underneath takes the logarithm of a value and must land on the
                // same pixel as the log map given the value itself.
                EXPECT_NEAR(map.Linear().Transform(std::log10(v)), pixel, 1e-6);
                EXPECT_NEAR(map.Backward(map.Forward(v)) / v, 1.0, 1e-12);
            }
            // Zero and negative values have no logarithm, so they map to NaN and not to some pixel
            // far outside the plot.
            EXPECT_TRUE(std::isnan(map.Transform(0.0)));
            EXPECT_TRUE(std::isnan(map.Transform(-1.0)));
            EXPECT_GT(map.Invert(-1e9), 0.0);  // far off screen still a positive value
        }
    }
    // A range that starts at zero or below cannot be mapped logarithmically; the map reports that
    // through Degenerate.
    EXPECT_TRUE(TScaleMap::Log(0, 10, 0, 100).Degenerate());
    EXPECT_TRUE(TScaleMap::Log(-5, 10, 0, 100).Degenerate());
}

TEST(LogTicks, LabelsFitAndStayInRangeOverRanges)
{
    for (const LogRange& r : kRanges) {
        // The shortest length leaves room for few labels at a 40 px gap, yet at least two are
        // demanded there too, even for six hundred decades.
        for (double length : {120.0, 400.0, 1200.0}) {
            SCOPED_TRACE(std::string(r.name) + " over " + std::to_string(static_cast<int>(length)) + " px");
            const double gap = 40.0;
            TLogTickSet set;
            // The callback returns 40 whatever tick values it is given, so the spacing check below
            // has one fixed number to compare with, free of fonts and label texts.
            TLogTicks::Pick(r.low, r.high, length, static_cast<int>(length / 8) + 4,
                            [&](const std::vector<double>&) { return gap; }, set);
            ASSERT_GE(set.Labelled.size(), 2u);
            // This map starts at pixel 0 and ends at length, so differences of Transform are the
            // pixel distances between labels on an axis of that length.
            const TScaleMap map = TScaleMap::Log(r.low, r.high, 0, length);
            for (size_t i = 0; i < set.Labelled.size(); ++i) {
                const double v = set.Labelled[i];
                // The slack is relative, so that a tick on the very end of the range passes
                // despite rounding at 1e-300 as well as at 1e300.
                EXPECT_GE(v, r.low * (1 - 1e-9));
                EXPECT_LE(v, r.high * (1 + 1e-9));
                if (i > 0) {
                    EXPECT_GT(v, set.Labelled[i - 1]);
                    EXPECT_GE(map.Transform(v) - map.Transform(set.Labelled[i - 1]), gap - 1e-6);
                }
            }
            // For 1e-300 to 1e300 the quotient overflows to infinity, and so does its logarithm.
            // The test for two decades still comes out true, so that row is checked like the other
            // wide ones.
            const double decades = std::log10(r.high / r.low);
            // Narrower ranges may fall back to linear steps, such as 2.2 between 2 and 3, which
            // are no mantissa times a power of ten. The unaligned row spans about 2.15 decades and
            // is just wide enough to be checked.
            if (decades >= 2) {
                for (double v : set.Labelled)
                    EXPECT_TRUE(IsDecadeMultiple(v)) << v;
            }
            // Minor ticks, where there are any, are held to decade multiples at every width,
            // unlike the labelled ones.
            for (double v : set.Minor) {
                EXPECT_GE(v, r.low * (1 - 1e-9));
                EXPECT_LE(v, r.high * (1 + 1e-9));
                EXPECT_TRUE(IsDecadeMultiple(v)) << v;
            }
        }
    }
}

TEST(LogTicks, DecadesWithMinorsThenEveryNthDecade)
{
    // With the gap fixed at 40 px the result depends only on the range and the length, so the
    // expected ticks can be worked out by hand.
    auto pick = [](double low, double high, double length) {
        TLogTickSet set;
        TLogTicks::Pick(low, high, length, static_cast<int>(length / 8) + 4,
                        [](const std::vector<double>&) { return 40.0; }, set);
        return set;
    };
    // 1 ... 10 over 400 px: 1, 2, 5, 10 labelled, the other mantissas as minor ticks.
    TLogTickSet one = pick(1, 10, 400);
    // Labelling all nine mantissas would not fit: 8 and 9 lie log10(9/8) * 400, about 20 px,
    // apart. With 1, 2, 5, 10 the closest pair is about 120 px apart.
    EXPECT_EQ(one.Labelled, (std::vector<double>{1, 2, 5, 10}));
    EXPECT_EQ(one.Minor, (std::vector<double>{3, 4, 6, 7, 8, 9}));
    // 1 ... 1e7 over 600 px: every decade, minors 2 ... 9 (86 px a decade).
    TLogTickSet seven = pick(1, 1e7, 600);
    EXPECT_EQ(seven.Labelled, (std::vector<double>{1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7}));
    // Seven decades with eight ticks between each neighbouring pair, 56 in all; the decades
    // themselves are labelled and not counted again.
    EXPECT_EQ(seven.Minor.size(), 7u * 8u);
    // femto to nano over 300 px: decades exactly as their decimal texts.
    TLogTickSet tiny = pick(1e-15, 1e-9, 300);
    // Six decades over 300 px leave 50 px for each, which is above the gap, so no decade is
    // skipped.
    ASSERT_EQ(tiny.Labelled.size(), 7u);
    // Compared exactly: the tick must be the same double as the literal, which repeated
    // multiplication by ten would not ensure.
    EXPECT_EQ(tiny.Labelled.front(), 1e-15);
    EXPECT_EQ(tiny.Labelled.back(), 1e-9);
    // 600 decades over 400 px: every n-th decade only, with n > 1, and not more labels than fit.
    TLogTickSet wide = pick(1e-300, 1e300, 400);
    ASSERT_GE(wide.Labelled.size(), 2u);
    // 400 px hold ten gaps of 40 px, hence at most eleven labels.
    EXPECT_LE(wide.Labelled.size(), 11u);
    // The step between the first two labels, in decades. Labels on such a range sit on whole
    // decades, so more than 1.5 means at least 2.
    const double n = std::log10(wide.Labelled[1] / wide.Labelled[0]);
    EXPECT_GT(n, 1.5);
    // Inside a decade: nice linear steps, which are no decade multiples any more.
    TLogTickSet narrow = pick(2, 3, 400);
    ASSERT_GE(narrow.Labelled.size(), 3u);
    // Equal differences show linear steps; log steps would have equal ratios instead.
    EXPECT_NEAR(narrow.Labelled[1] - narrow.Labelled[0], narrow.Labelled[2] - narrow.Labelled[1], 1e-12);
}

TEST(LogAxis, ValuesAtOrBelowZeroLeftOutOfRangeAndDrawingWithANote)
{
    // Points 0 and 1 have x <= 0, points 0 and 3 have y <= 0. The order matters below, because
    // ValueIndexAt answers with positions in these arrays.
    TChart chart;
    chart.resize(500, 300);
    auto* series = new TFastLineSeries;
    const double xs[] = {-5, 0, 1, 10, 100, 1000};
    const double ys[] = {-1, 2, 3, 0, 50, 7};
    series->AddXYs(xs, ys, 6);
    series->SetParentChart(&chart);
    chart.grab();
    EXPECT_EQ(chart.LogNote(), QString());  // linear: nothing to say

    chart.BottomAxis().SetLogarithmic(true);
    // LogarithmicShown tells what the axis really does, which can differ from what SetLogarithmic
    // asked for, as the second chart below shows. The ranges are read here with no paint in
    // between, so they must follow the switch at once.
    EXPECT_TRUE(chart.BottomAxis().LogarithmicShown());
    EXPECT_EQ(chart.BottomAxis().Minimum(), 1.0);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 1000.0);
    EXPECT_EQ(chart.HiddenPoints(), 2);
    EXPECT_EQ(chart.LogNote(), QStringLiteral("2 points \u2264 0 not shown"));
    // Y still sees every value of the column.
    EXPECT_EQ(chart.LeftAxis().Minimum(), -1.0);

    chart.LeftAxis().SetLogarithmic(true);
    // The smallest positive y is 2, and it counts although its point has x = 0 and is hidden by
    // the other axis.
    EXPECT_EQ(chart.LeftAxis().Minimum(), 2.0);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 50.0);
    EXPECT_EQ(chart.HiddenPoints(), 3);  // x = -5, x = 0, y = 0 (one of them twice)
    chart.grab();
    // The drawn line starts at the first point drawable on both axes, (1, 3).
    const QPoint first(static_cast<int>(std::lround(chart.BottomAxis().CalcPosValue(1))),
                       static_cast<int>(std::lround(chart.LeftAxis().CalcPosValue(3))));
    // The answer is 2, the index in the data as added, and not 0 as counted among the points that
    // can be drawn.
    EXPECT_EQ(series->ValueIndexAt(first), 2);

    // A column with nothing > 0 stays linear and says so.
    TChart negative;
    negative.resize(400, 300);
    auto* below = new TFastLineSeries;
    const double nx[] = {1, 2, 3};
    // The largest value is exactly 0, so this also checks that zero does not count as positive.
    const double ny[] = {-3, -2, 0};
    below->AddXYs(nx, ny, 3);
    below->SetParentChart(&negative);
    negative.LeftAxis().SetLogarithmic(true);
    EXPECT_FALSE(negative.LeftAxis().LogarithmicShown());
    EXPECT_EQ(negative.LeftAxis().Minimum(), -3.0);
    // The axis fell back to linear, where each of the three points has a place, so none is hidden.
    EXPECT_EQ(negative.HiddenPoints(), 0);
    EXPECT_TRUE(negative.LogNote().contains(QStringLiteral("linear Y")));
    EXPECT_FALSE(negative.grab().isNull());

    // Back to linear: everything again.
    chart.BottomAxis().SetLogarithmic(false);
    chart.LeftAxis().SetLogarithmic(false);
    EXPECT_EQ(chart.BottomAxis().Minimum(), -5.0);
    EXPECT_EQ(chart.HiddenPoints(), 0);
}

TEST(LogAxis, PaintRecordsLogTicksAndKeepsManualRangeOnlyWhenPositive)
{
    TChart chart;
    chart.resize(600, 400);
    auto* series = new TFastLineSeries;
    // 71 points, ten to a decade, with x from 1 to 1e7.
    for (int k = 0; k <= 70; ++k)
        series->AddXY(std::pow(10.0, k / 10.0), k);
    series->SetParentChart(&chart);
    // The order is the point here: the linear axis accepts -50, and the switch to logarithmic has
    // to drop the manual range afterwards.
    chart.BottomAxis().SetMinMax(-50, 1e6);
    chart.BottomAxis().SetLogarithmic(true);
    EXPECT_TRUE(chart.BottomAxis().Automatic());  // -50 has no place on a log axis
    chart.BottomAxis().SetMinMax(10, 1e5);
    chart.grab();
    const TChartAxis& bottom = chart.BottomAxis();
    // The tick lists are filled by painting, so the grab above has to come after the last change
    // of range.
    EXPECT_EQ(bottom.TickValue, (QVector<double>{10, 100, 1e3, 1e4, 1e5}));
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(bottom.Tick.size(), bottom.TickValue.size());
    for (qsizetype i = 0; i < bottom.Tick.size(); ++i)
        EXPECT_EQ(bottom.Tick[i], RoundPixel(bottom.CalcPosValue(bottom.TickValue[i])));
    EXPECT_EQ(bottom.TickText.value(0), QStringLiteral("10"));  // the axis' own format
    EXPECT_FALSE(bottom.MinorTickValue.isEmpty());
    // The refusal leaves the whole earlier range in place; the maximum of 10 is not taken over
    // alone.
    chart.BottomAxis().SetMinMax(-1, 10);  // refused on a log axis
    EXPECT_EQ(chart.BottomAxis().Minimum(), 10.0);
    chart.BottomAxis().SetLogarithmic(false);
    EXPECT_EQ(chart.BottomAxis().Minimum(), 10.0);  // a positive manual range stays
    EXPECT_FALSE(chart.BottomAxis().Automatic());
}

TEST(EngineeringLabels, TextsOfTickSets)
{
    // Labels formats a set as a whole, so a text depends on its neighbours: the value 1 reads
    // "1.0" beside 1.2, but "1" among 1, 2 and 5. In the deep zoom a step of 0.0002 is 0.0000002k,
    // hence seven decimals on each label.
    const struct {
        const char* name;
        std::vector<double> ticks;
        std::vector<const char*> texts;
    } rows[] = {
        {"linear through one", {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2}, {"0", "200m", "400m", "600m", "800m", "1.0", "1.2"}},
        {"log decades pico to nano", {1e-12, 1e-11, 1e-10, 1e-9}, {"1p", "10p", "100p", "1n"}},
        {"log 1 2 5", {0.1, 0.2, 0.5, 1, 2, 5, 10}, {"100m", "200m", "500m", "1", "2", "5", "10"}},
        {"symmetric micro", {-1e-6, -5e-7, 0, 5e-7, 1e-6}, {"-1\u00b5", "-500n", "0", "500n", "1\u00b5"}},
        {"mega in halves", {1e6, 1.5e6, 2e6}, {"1.0M", "1.5M", "2.0M"}},
        {"kilo keeps integer digits", {2e3, 4e3, 6e3, 8e3, 1e4}, {"2k", "4k", "6k", "8k", "10k"}},
        {"deep zoom 1000 ... 1000.001", {1000, 1000.0002, 1000.0004, 1000.0006, 1000.0008, 1000.001},
         {"1.0000000k", "1.0000002k", "1.0000004k", "1.0000006k", "1.0000008k", "1.0000010k"}},
        {"every prefix", {1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9, 1e12, 1e15},
         {"1a", "1f", "1p", "1n", "1\u00b5", "1m", "1", "1k", "1M", "1G", "1T", "1P"}},
        {"beyond the prefixes", {1e-21, 1e18, 3e20}, {"1E-21", "1E18", "300E18"}},
        {"across a prefix boundary", {999.8, 1000, 1000.2}, {"999.80", "1.0000k", "1.0002k"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<QString> texts = TEngineeringFormat::Labels(row.ticks);
        // Fatal, because the loop below reads row.texts at each index of texts.
        ASSERT_EQ(texts.size(), row.texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], QString::fromUtf8(row.texts[i])) << i;
    }
}

TEST(EngineeringLabels, ReadOutValueAndPaintedDeepZoom)
{
    EXPECT_EQ(TEngineeringFormat::Text(1234.5678, 6), QStringLiteral("1.23457k"));
    EXPECT_EQ(TEngineeringFormat::Text(1e-5, 6), QStringLiteral("10\u00b5"));
    EXPECT_EQ(TEngineeringFormat::Text(-0.25, 6), QStringLiteral("-250m"));
    EXPECT_EQ(TEngineeringFormat::Text(0, 6), QStringLiteral("0"));
    // Six digits round this up to 1000k, and the prefix has to move on to M after the rounding.
    EXPECT_EQ(TEngineeringFormat::Text(999999.9, 6), QStringLiteral("1M"));

    // A painted deep zoom: every neighbouring pair of labels differs, on both axes.
    TChart chart;
    chart.resize(700, 400);
    auto* series = new TFastLineSeries;
    series->AddXY(999, 1);
    series->AddXY(1001, 2);
    series->SetParentChart(&chart);
    chart.BottomAxis().LabelStyle = TLabelStyle::Engineering;
    chart.LeftAxis().LabelStyle = TLabelStyle::Engineering;
    chart.BottomAxis().SetMinMax(1000, 1000.001);
    // The range is 1e-7 wide at 1.5, so neighbouring labels differ only far behind the decimal
    // point, and too few digits would make them equal.
    chart.LeftAxis().SetMinMax(1.5, 1.5000001);
    chart.grab();
    for (const TChartAxis* axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        // With fewer than two labels the loop below would compare nothing and pass.
        ASSERT_GE(axis->TickText.size(), 2);
        for (qsizetype i = 1; i < axis->TickText.size(); ++i)
            EXPECT_NE(axis->TickText[i], axis->TickText[i - 1]);
    }
    EXPECT_TRUE(chart.BottomAxis().TickText.front().endsWith(u'k'));
}

namespace {

// A shown chart with y = x on 1 ... 1e6, both axes logarithmic, painted once.
class LogMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 400);
        chart.Legend().Visible = false;
        auto* series = new TFastLineSeries;
        for (int k = 0; k <= 60; ++k) {
            const double v = std::pow(10.0, k / 10.0);
            series->AddXY(v, v);
        }
        series->SetParentChart(&chart);
        chart.BottomAxis().SetLogarithmic(true);
        chart.LeftAxis().SetLogarithmic(true);
        chart.show();
        // A fatal failure in SetUp makes the framework skip the test body, so no gesture is tried
        // on a window that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.grab();
    }
    // The width of the range in decades: 1 to 1e6 gives 6. Zooming scales this number and panning
    // keeps it.
    double Decades(const TChartAxis& axis) const { return std::log10(axis.Maximum() / axis.Minimum()); }
    // The move is made in two steps so that the chart sees a pointer on its way, not just a jump
    // to the end. The final grab lays the chart out for the new range before a test reads it.
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(&chart, button, {}, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, {}, to);
        chart.grab();
    }
    TChart chart;
};

}  // namespace

TEST_F(LogMouse, RubberBandZoomsToTheValuesAtItsEdges)
{
    const QRect plot = chart.ChartRect();
    const QPoint from(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4);
    const QPoint to(plot.left() + plot.width() / 2, plot.top() + plot.height() / 2);
    // Read before the drag, since the zoom changes the mapping from pixels to values.
    const double xLow = chart.BottomAxis().InternalCalcPosPoint(from.x());
    const double xHigh = chart.BottomAxis().InternalCalcPosPoint(to.x());
    Drag(Qt::LeftButton, from, to);
    EXPECT_NEAR(chart.BottomAxis().Minimum() / xLow, 1.0, 1e-12);
    EXPECT_NEAR(chart.BottomAxis().Maximum() / xHigh, 1.0, 1e-12);
    // A quarter of the plot over six decades: about a decade and a half.
    EXPECT_NEAR(Decades(chart.BottomAxis()), 1.5, 0.05);
}

TEST_F(LogMouse, PanShiftsDecadesAndKeepsTheirCount)
{
    const QRect plot = chart.ChartRect();
    const double before = Decades(chart.BottomAxis());
    // Kept from before the drag to measure the shift against.
    const double low = chart.BottomAxis().Minimum();
    const QPoint from(plot.center());
    const QPoint to = from + QPoint(plot.width() / 2, plot.height() / 3);
    Drag(Qt::RightButton, from, to);
    EXPECT_NEAR(Decades(chart.BottomAxis()), before, 1e-9);
    // Half the plot to the right shows half the decades further left.
    EXPECT_NEAR(std::log10(low / chart.BottomAxis().Minimum()), before / 2, 0.05);
    EXPECT_GT(chart.LeftAxis().Minimum(), 0.0);
    EXPECT_GT(chart.LeftAxis().Maximum(), 1e6);  // dragged down: higher values come into view
}

TEST_F(LogMouse, WheelKeepsTheValueUnderThePointerAndScalesDecades)
{
    const QRect plot = chart.ChartRect();
    const QPoint at(plot.left() + plot.width() / 3, plot.center().y());
    const double under = chart.BottomAxis().InternalCalcPosPoint(at.x());
    const double before = Decades(chart.BottomAxis());
    // One notch of the wheel, 120 in Qt's units, upwards and with Ctrl held.
    QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &event);
    chart.grab();
    // The factor 0.8 applies to the decades, not to the difference of values: six become 4.8.
    EXPECT_NEAR(Decades(chart.BottomAxis()), before * 0.8, 1e-9);
    EXPECT_NEAR(chart.BottomAxis().InternalCalcPosPoint(at.x()) / under, 1.0, 1e-9);
    EXPECT_TRUE(chart.LeftAxis().Automatic());  // Ctrl: X only
}

TEST(LogAxis, RepaintAfterTheDataChangedDrawsTheNewData)
{
    TChart chart;
    chart.resize(500, 300);
    auto* series = new TFastLineSeries;
    const double xs[] = {1, 10, 100, 1000};
    const double first[] = {1, 2, 3, 4};
    series->AddXYs(xs, first, 4);
    series->SetParentChart(&chart);
    chart.BottomAxis().SetLogarithmic(true);
    // A fixed Y range leaves only the X range to follow the new data.
    chart.LeftAxis().SetMinMax(0, 10);
    chart.grab();
    // The axes are read at each call, so after the second grab the same lambda gives positions in
    // the new layout.
    auto pixel = [&](double x, double y) {
        return QPoint(static_cast<int>(std::lround(chart.BottomAxis().CalcPosValue(x))),
                      static_cast<int>(std::lround(chart.LeftAxis().CalcPosValue(y))));
    };
    EXPECT_EQ(series->ValueIndexAt(pixel(100, 3)), 2);
    // The same count again, other values: what the log columns held before must not be drawn.
    const double moved[] = {2, 20, 200, 2000};
    const double second[] = {8, 7, 6, 5};
    // An unchanged count gives no hint that the data is new, so noticing a change by size alone
    // would fail here.
    series->Clear();
    series->AddXYs(moved, second, 4);
    chart.grab();
    EXPECT_EQ(series->ValueIndexAt(pixel(200, 6)), 2);
    // (100, 3) was a point of the old line. The new one passes x = 100 at about y = 6.3, far from
    // it.
    EXPECT_EQ(series->ValueIndexAt(pixel(100, 3)), -1);
}

TEST_F(LogMouse, WheelStopsAtTheDepthALogAxisCanResolve)
{
    const QPoint at = chart.ChartRect().center();
    // Unlimited, 200 steps of 0.8 would shrink six decades to about 2.5e-19, far below what a
    // double can tell apart. The upper bound checked below is passed after about 95 notches, so
    // the limit is reached well before the loop ends.
    for (int notch = 0; notch < 200; ++notch) {
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }
    const double ratio = chart.BottomAxis().Maximum() / chart.BottomAxis().Minimum();
    EXPECT_GE(ratio, 1.0 + 2.4e-9);
    EXPECT_LT(ratio, 1.0 + 1e-8);  // it did go that deep
    chart.grab();
    // At the deepest zoom the axis must still find at least two labels.
    EXPECT_GE(chart.BottomAxis().TickText.size(), 2);
}
