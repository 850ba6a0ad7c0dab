// A series on the right Y axis: its own range, ticks and labels, a narrower plot, hit-testing,
// zoom and pan against that axis; the left axis keeps the rest.
#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Two series share their X values but differ widely in Y, so a value read against the wrong
// vertical axis lands visibly elsewhere. The tests attach or move the right series, then compare
// ranges, ticks, plot rectangle, hit-testing and pixels. Ranges can be read straight away, but
// tick lists and pixel positions come from a drawing, so tests that need them call Paint, grab or
// Draw first. The label text rules are checked without a chart.
struct TwoScales {
    TChart chart;
    TFastLineSeries* left = new TFastLineSeries;
    TFastLineSeries* right = new TFastLineSeries;

    TwoScales()
    {
        chart.resize(600, 400);
        left->SetParentChart(&chart);
        right->SetParentChart(&chart);
        // Uneven X steps; the right series spans a thousand times the left one's range.
        const double xs[] = {0.0, 0.5, 2.0, 3.0, 7.0, 10.0};
        const double ly[] = {-1.0, 0.0, 0.5, 1.0, 0.25, 0.0};
        // At x = 3 the right series is at 45, a quarter of the way up its range (225 of 900),
        // while the left one is at its maximum there.
        const double ry[] = {-180.0, -90.0, 0.0, 45.0, 90.0, 720.0};
        left->AddXYs(xs, ly, 6);
        right->AddXYs(xs, ry, 6);
    }
    // Drawn for its side effects on the chart (ticks and plot rectangle); the image is thrown
    // away, so it needs no fill. The painter is declared after the image and therefore ends before
    // it is destroyed.
    void Paint()
    {
        QImage image(chart.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        chart.Draw(painter, chart.rect());
    }
};

}  // namespace

// Nothing is painted here: the ranges must follow SetOnRightAxis, AddXY and SetParentChart by the
// time they are next read.
TEST(ChartRightAxis, EachAxisTakesTheRangeOfItsOwnSeries)
{
    TwoScales t;
    EXPECT_FALSE(t.chart.RightAxisUsed());
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 720.0) << "before the move both series share the left axis";
    t.right->SetOnRightAxis(true);
    EXPECT_TRUE(t.chart.RightAxisUsed());
    EXPECT_EQ(t.chart.LeftAxis().Minimum(), -1.0);
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 1.0);
    EXPECT_EQ(t.chart.RightAxis().Minimum(), -180.0);
    EXPECT_EQ(t.chart.RightAxis().Maximum(), 720.0);
    // Appended points widen their own axis only.
    t.right->AddXY(11.0, 900.0);
    t.left->AddXY(11.0, 2.0);
    EXPECT_EQ(t.chart.RightAxis().Maximum(), 900.0);
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 2.0);
    // A logarithmic left axis leaves the right one linear, and its negative values out of nothing.
    t.chart.LeftAxis().SetLogarithmic(true);
    // The left series itself holds -1 and 0, which have no logarithm, so the left minimum is left
    // unchecked and just the maximum is compared.
    EXPECT_TRUE(t.chart.LeftAxis().LogarithmicShown());
    EXPECT_FALSE(t.chart.RightAxis().LogarithmicShown());
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 2.0);
    EXPECT_EQ(t.chart.RightAxis().Minimum(), -180.0);
    t.chart.LeftAxis().SetLogarithmic(false);
    // Back on the left, and detached: the right axis mirrors the left one again.
    t.right->SetOnRightAxis(false);
    EXPECT_FALSE(t.chart.RightAxisUsed());
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 900.0);
    EXPECT_EQ(t.chart.RightAxis().Maximum(), 900.0);
    // The series is detached while still assigned to the right axis: without an attached series,
    // that assignment alone must not keep the axis in use. The left maximum falls from 900 to 2,
    // the highest value left on the chart.
    t.right->SetOnRightAxis(true);
    t.right->SetParentChart(nullptr);
    EXPECT_FALSE(t.chart.RightAxisUsed());
    EXPECT_EQ(t.chart.LeftAxis().Maximum(), 2.0);
    // Once detached, the series is deleted by the test itself.
    delete t.right;
}

TEST(ChartRightAxis, LabelsOnTheRightNarrowThePlotOnlyWhenUsed)
{
    TwoScales t;
    t.Paint();
    const QRect shared = t.chart.ChartRect();
    // An unused right axis has no ticks even though its range mirrors the left one.
    EXPECT_TRUE(t.chart.RightAxis().Tick.isEmpty());
    t.right->SetOnRightAxis(true);
    t.Paint();
    const QRect split = t.chart.ChartRect();
    const TChartAxis& right = t.chart.RightAxis();
    ASSERT_GE(right.TickText.size(), 3);
    EXPECT_LT(split.right(), shared.right());
    EXPECT_EQ(split.left(), t.chart.ChartRect().left());
    // The ticks lie on the plot and read the right axis' values, not the left one's.
    for (qsizetype i = 0; i < right.Tick.size(); ++i) {
        EXPECT_GE(right.Tick[i], split.top());
        EXPECT_LE(right.Tick[i], split.bottom());
        EXPECT_GE(right.TickValue[i], -180.0);
        EXPECT_LE(right.TickValue[i], 720.0);
        // Half a pixel leaves room for a tick position rounded to a whole pixel.
        EXPECT_NEAR(right.CalcPosValue(right.TickValue[i]), right.Tick[i], 0.5);
    }
    // The left range spans just 2, so ticks carrying left values could not pass. The difference
    // also needs the ticks in ascending order of value.
    EXPECT_GT(right.TickValue.back() - right.TickValue.front(), 100.0);
    t.right->SetOnRightAxis(false);
    t.Paint();
    EXPECT_EQ(t.chart.ChartRect(), shared) << "off again, the plot is as before";
    EXPECT_TRUE(t.chart.RightAxis().Tick.isEmpty());
}

TEST(ChartRightAxis, PointerFindsASeriesWhereTheRightAxisDrawsIt)
{
    TwoScales t;
    t.right->SetOnRightAxis(true);
    // Grabbing paints the widget, which sets the pixel ranges that CalcPosValue and ValueIndexAt
    // work from.
    t.chart.grab();
    // Point 3 of each: (3, 1) is the left series' top, (3, 45) lies low on the right axis.
    const double x = t.chart.BottomAxis().CalcPosValue(3.0);
    const QPointF onRight(x, t.chart.RightAxis().CalcPosValue(45.0));
    const QPointF onLeft(x, t.chart.LeftAxis().CalcPosValue(1.0));
    // The two points share an X, so they must be well apart vertically or one pointer position
    // could hit both series.
    ASSERT_GT(std::abs(onRight.y() - onLeft.y()), 20.0);
    EXPECT_EQ(t.right->ValueIndexAt(onRight), 3);
    EXPECT_EQ(t.right->ValueIndexAt(onLeft), -1);
    EXPECT_EQ(t.left->ValueIndexAt(onLeft), 3);
}

TEST(ChartRightAxis, ZoomMovesBothVerticalAxesAlike)
{
    TwoScales t;
    t.right->SetOnRightAxis(true);
    t.Paint();
    const QRect plot = t.chart.ChartRect();
    // Both middles are read before the zoom, because afterwards the same pixel stands for another
    // value.
    const double middle = t.chart.RightAxis().InternalCalcPosPoint(plot.center().y());
    const double leftMiddle = t.chart.LeftAxis().InternalCalcPosPoint(plot.center().y());
    // The upper half of the plot, the whole width.
    t.chart.ZoomRect(QRect(QPoint(plot.left(), plot.top()), QPoint(plot.right(), plot.center().y())));
    EXPECT_FALSE(t.chart.RightAxis().Automatic());
    EXPECT_NEAR(t.chart.RightAxis().Maximum(), 720.0, 1e-9);
    EXPECT_NEAR(t.chart.RightAxis().Minimum(), middle, 1e-9);
    // The middle of -180 to 720 is 270. The centre is a whole pixel and may miss it slightly, so
    // the tolerance is two pixels' worth of the 900 range; the left axis gets the same for its
    // range of 2 around 0.
    EXPECT_NEAR(t.chart.RightAxis().Minimum(), 270.0, 900.0 / plot.height() * 2.0);
    EXPECT_NEAR(t.chart.LeftAxis().Minimum(), leftMiddle, 1e-9);
    EXPECT_NEAR(t.chart.LeftAxis().Minimum(), 0.0, 2.0 / plot.height() * 2.0);
    t.chart.UndoZoom();
    EXPECT_TRUE(t.chart.RightAxis().Automatic());
    EXPECT_EQ(t.chart.RightAxis().Minimum(), -180.0);
}

TEST(ChartRightAxis, ValueLabelsOfARightSeriesSitOnTheRightScale)
{
    TwoScales t;
    t.right->SetOnRightAxis(true);
    t.left->SetSeriesColor(Qt::white);  // only the dots colour the plot
    t.right->SetSeriesColor(Qt::white);
    // The last field picks the scale: true places 45 on the right axis, false places 0.25 on the
    // left. Both dots sit on data points, so a white series line drawn over them would also fail
    // the colour checks.
    t.chart.SetValueLabels({{3.0, 45.0, Qt::blue, QString(), true}, {7.0, 0.25, Qt::green, QString(), false}});
    QImage image(t.chart.size(), QImage::Format_ARGB32);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        t.chart.Draw(painter, t.chart.rect());
    }
    const TChartAxis& bottom = t.chart.BottomAxis();
    const QPoint blue(qRound(bottom.CalcPosValue(3.0)), qRound(t.chart.RightAxis().CalcPosValue(45.0)));
    const QPoint green(qRound(bottom.CalcPosValue(7.0)), qRound(t.chart.LeftAxis().CalcPosValue(0.25)));
    EXPECT_EQ(image.pixelColor(blue), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(green), QColor(Qt::green));
    // Read on the left scale, 45 would be far above the plot: nothing blue where 1.0 sits.
    const QPoint wrong(blue.x(), qRound(t.chart.LeftAxis().CalcPosValue(1.0)));
    EXPECT_NE(image.pixelColor(wrong), QColor(Qt::blue));
}

// In engineering style the space goes before the prefix, so 5m with V becomes 5 mV, but the E of
// 1.5E21 is no prefix and stays with the number. The degree sign follows without a space, NaN and
// -INF take no unit, and an empty unit leaves the label unchanged.
TEST(ChartRightAxis, EachAxisWritesItsUnitAfterItsLabels)
{
    const QString micro = QString::fromUtf8("\xC2\xB5");
    const struct {
        QString label;
        QString unit;
        bool engineering;
        QString text;
    } rows[] = {
        {"5m", "V", true, "5 mV"},
        {"200" + micro, "A", true, "200 " + micro + "A"},
        {"1.5k", "Hz", true, "1.5 kHz"},
        {"5", "V", true, "5 V"},
        {"0", "A", true, "0 A"},
        {"1.5E21", "V", true, "1.5E21 V"},
        {"-90", QString::fromUtf8("\xC2\xB0"), true, QString::fromUtf8("-90\xC2\xB0")},
        {"0.005", "V", false, "0.005 V"},
        {"1,000", "s", false, "1,000 s"},
        {"NaN", "V", true, "NaN"},
        {"-INF", "V", false, "-INF"},
        {"5m", "", true, "5m"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(AxisLabelWithUnit(row.label, row.unit, row.engineering), row.text);
    }

    // On a chart: each vertical axis its own unit, the bottom axis none.
    TwoScales s;
    s.right->SetOnRightAxis(true);
    // The bottom axis gets the same style, so that the missing unit is its one difference.
    for (TChartAxis* axis : {&s.chart.LeftAxis(), &s.chart.RightAxis(), &s.chart.BottomAxis()})
        axis->LabelStyle = TLabelStyle::Engineering;
    s.chart.LeftAxis().Unit = QStringLiteral("V");
    s.chart.RightAxis().Unit = QStringLiteral("A");
    s.Paint();
    for (const auto& [axis, unit] : {std::pair{&s.chart.LeftAxis(), QStringLiteral("V")},
                                     std::pair{&s.chart.RightAxis(), QStringLiteral("A")}}) {
        ASSERT_GE(axis->TickText.size(), 3);
        // The space must come before the optional prefix: 5 mV matches, 5mV and 5m V do not.
        const QRegularExpression form(QStringLiteral("^-?[0-9.]+ [afpnmkMGTP\u00b5]?") + unit + u'$');
        for (const QString& text : axis->TickText)
            EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    }
    // On the range -1 to 1 the tick at -0.8 is written with a prefix; zero on the right axis takes
    // none.
    EXPECT_TRUE(s.chart.LeftAxis().TickText.contains(QStringLiteral("-800 mV")));
    EXPECT_TRUE(s.chart.RightAxis().TickText.contains(QStringLiteral("0 A")));
    // A space enters a label only together with a unit, so its absence shows that none was added.
    for (const QString& text : s.chart.BottomAxis().TickText)
        EXPECT_FALSE(text.contains(u' ')) << text.toStdString();
}
