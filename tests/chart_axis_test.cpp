// Axis ranges, value <-> pixel, ticks and labels after a paint.
#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Draws into an image, so no window is needed. The painter is declared after the image and is
// therefore destroyed first, as Qt requires.
void Paint(TChart& chart, QSize size = QSize(600, 400))
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    chart.Draw(painter, QRect(QPoint(0, 0), size));
}

}  // namespace

TEST(AxisFormat, ScientificAndFixedPatterns)
{
    // The rows cover the edges of both patterns. 9.999 rounds to 10.00 and must carry into the
    // exponent as 1E1; -0.0001 rounds to 0 and loses its minus sign; 1e308 and -1.5e20 are too
    // long for the fixed pattern and switch to the scientific form. A 0 in the pattern forces a
    // digit, as in 5.00E-1, while a # drops trailing zeros.
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } rows[] = {
        {"#.##E-0", 0.00125, "1.25E-3"}, {"#.##E-0", 1500, "1.5E3"},     {"#.##E-0", 0, "0E0"},
        {"#.##E-0", -2.5e-1, "-2.5E-1"}, {"#.##E-0", 1, "1E0"},          {"#.##E-0", 9.999, "1E1"},
        {"#.##E-0", 1234567, "1.23E6"},  {"#.##E-0", -2.78e-17, "-2.78E-17"}, {"#.##E-0", 1e308, "1E308"},
        {"#,##0.###", 1234.5, "1,234.5"}, {"#,##0.###", 0.25, "0.25"},    {"#,##0.###", -0.0001, "0"},
        {"#,##0.###", -1234567, "-1,234,567"}, {"#,##0.###", 1e308, "1E308"}, {"#,##0.###", -1.5e20, "-1.5E20"},
        {"#.##E+00", 1500, "1.5E+03"}, {"0.00E-0", 0.5, "5.00E-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " " + row.text);
        EXPECT_EQ(TAxisFormat(QString::fromLatin1(row.pattern)).Format(row.value).toStdString(), row.text);
    }
}

TEST(ChartAxis, AutomaticRangeIsExactDataRange)
{
    TChart chart;
    auto* s = new TFastLineSeries;
    s->SetParentChart(&chart);
    s->AddXY(-2, 5);
    s->AddXY(3, 1);
    // No paint comes before this: the range follows from the points alone. It has no margin and
    // isn't rounded to tick steps, hence the exact comparison.
    EXPECT_EQ(chart.BottomAxis().Minimum(), -2);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 3);
    EXPECT_EQ(chart.LeftAxis().Minimum(), 1);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 5);
}

TEST(ChartAxis, DegenerateRangesAreWidened)
{
    // Ranges without any width would divide by zero when values become pixels. 1e-310 is below the
    // smallest normal double, and 1.7e308 is so near the largest that generous widening would
    // overflow to infinity.
    const struct {
        const char* name;
        std::vector<double> ys;
    } rows[] = {{"no data", {}}, {"zero", {0, 0}}, {"constant", {5, 5, 5}}, {"tiny", {1e-310}}, {"huge", {1.7e308}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TChart chart;
        auto* s = new TFastLineSeries;
        s->SetParentChart(&chart);
        // All points share x = 1, so the bottom axis is degenerate as well when the chart is
        // painted.
        for (double y : row.ys)
            s->AddXY(1, y);
        const TChartAxis& left = chart.LeftAxis();
        EXPECT_LT(left.Minimum(), left.Maximum());
        EXPECT_TRUE(std::isfinite(left.Minimum()) && std::isfinite(left.Maximum()));
        // The values within a row are equal, so checking the first one covers them all.
        if (!row.ys.empty()) {
            EXPECT_LE(left.Minimum(), row.ys[0]);
            EXPECT_GE(left.Maximum(), row.ys[0]);
        }
        Paint(chart);
        EXPECT_FALSE(left.Tick.isEmpty());
    }
}

// A constant v is shown over v ± max(|v| / 100, 1): the line in the middle and several labels,
// each written differently.
TEST(ChartAxis, ConstantGetsAReadableRange)
{
    // The 1 wins for small values: 10 / 100 is 0.1, so ten gets 9 ... 11. For -5e6 the hundredth
    // wins: 50000 to each side gives -5.05e6 ... -4.95e6.
    const struct {
        const char* name;
        double v, low, high;
    } rows[] = {{"zero", 0, -1, 1},         {"one", 1, 0, 2},          {"minus one", -1, -2, 0},
                {"tiny", 1e-310, 1e-310 - 1, 1e-310 + 1}, {"ten", 10, 9, 11}, {"large", -5e6, -5.05e6, -4.95e6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TChart chart;
        // Two decimals at most, so the large row is the hard one: labels less than 0.01E6 apart
        // could come out as the same text.
        chart.LeftAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
        auto* s = new TFastLineSeries;
        s->SetParentChart(&chart);
        s->AddXY(0, row.v);
        s->AddXY(1, row.v);
        const TChartAxis& left = chart.LeftAxis();
        EXPECT_DOUBLE_EQ(left.Minimum(), row.low);
        EXPECT_DOUBLE_EQ(left.Maximum(), row.high);
        Paint(chart);
        EXPECT_GE(left.TickText.size(), 3);
        QStringList texts(left.TickText.begin(), left.TickText.end());
        // Equal sizes before and after removing duplicates mean that no label was written twice.
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), left.TickText.size()) << texts.join(u' ').toStdString();
    }
}

TEST(ChartAxis, PaintFillsTicksAndRoundTripHolds)
{
    TChart chart;
    auto* s = new TFastLineSeries;
    s->SetParentChart(&chart);
    s->AddXY(0, -0.5);
    // The X span of 5e-11 shows up fixed tolerances in the axis code that would swallow so small a
    // range.
    s->AddXY(5e-11, 1.5);
    EXPECT_TRUE(chart.BottomAxis().Tick.isEmpty());
    Paint(chart);
    for (TChartAxis* axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        ASSERT_GE(axis->Tick.size(), 2);
        for (int pixel : axis->Tick) {
            // From pixel to value and back. The ticks are whole pixels, so the value may lie
            // slightly off the round number of its label, but the two conversions must still undo
            // each other.
            const double value = axis->InternalCalcPosPoint(pixel);
            EXPECT_NEAR(axis->CalcPosValue(value), pixel, 1e-6);
            // The slack is a thousandth of the span, so it fits both axes: for Y from -0.5 to 1.5
            // it is 0.002.
            EXPECT_GE(value, axis->Minimum() - (axis->Maximum() - axis->Minimum()) * 1e-3);
        }
    }
}

TEST(ChartAxis, LabelReplacedThroughEventIsDrawnReplaced)
{
    TChart chart;
    chart.resize(400, 300);
    auto* s = new TFastLineSeries;
    s->SetParentChart(&chart);
    s->AddXY(0, 0);
    s->AddXY(10, 10);
    int calls = 0;
    QObject::connect(&chart, &TChart::OnGetAxisLabel,
                     [&](TChartAxis* axis, TFastLineSeries*, int, QString& text) {
                         ++calls;
                         // Only the left axis gets the wide text, so a shift of the plot to the
                         // right can come only from its labels.
                         if (axis == &chart.LeftAxis())
                             text = QStringLiteral("WWWWWWWWWWWW");
                     });
    QImage plain(400, 300, QImage::Format_ARGB32);
    {
        QPainter p(&plain);
        chart.Draw(p, QRect(0, 0, 400, 300));
    }
    // One signal per tick and paint. Asking again, once to measure and once to draw, would double
    // the count.
    EXPECT_EQ(calls, chart.LeftAxis().Tick.size() + chart.BottomAxis().Tick.size());
    // The long replacement pushes the plot to the right.
    EXPECT_GT(chart.ChartRect().left(), 80);
}
