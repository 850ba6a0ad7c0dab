// Extra Y axes stacked left of the left one: each with its own range, ticks and unit labels, its
// series drawn, hit-tested and zoomed through it; a chart whose extra axes hold no series is laid
// out and drawn exactly as one without them.
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FourUnits {
    TChart chart;
    TFastLineSeries* series[4] = {new TFastLineSeries, new TFastLineSeries, new TFastLineSeries, new TFastLineSeries};

    FourUnits()
    {
        chart.resize(640, 400);
        const double xs[] = {0.0, 0.5, 2.0, 3.0, 7.0, 10.0};
        // Volts, amperes, decibels and hertz: ranges far apart, so a wrong axis shows.
        const double ys[4][6] = {{-1.0, 0.0, 0.5, 1.0, 0.25, 0.0},
                                 {-180.0, -90.0, 0.0, 45.0, 90.0, 720.0},
                                 {-60.0, -40.0, -20.0, -3.0, -10.0, 0.0},
                                 {1e3, 2e3, 5e3, 4e3, 3e3, 1.5e3}};
        for (int s = 0; s < 4; ++s) {
            series[s]->SetParentChart(&chart);
            series[s]->AddXYs(xs, ys[s], 6);
        }
    }
    QImage Paint()
    {
        QImage image(chart.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        chart.Draw(painter, chart.rect());
        return image;
    }
};

}  // namespace

TEST(ChartExtraAxes, EachUnitOnItsOwnAxisLeftOfTheLeftOne)
{
    FourUnits t;
    t.series[1]->SetYAxis(1);
    const QImage twoAxes = t.Paint();
    const QRect twoPlot = t.chart.ChartRect();

    t.series[2]->SetYAxis(2);
    t.series[3]->SetYAxis(3);  // names an axis not made yet: the chart makes it
    EXPECT_EQ(t.chart.ExtraAxisCount(), 2);
    EXPECT_EQ(t.series[2]->YAxis(), 2);
    EXPECT_EQ(t.series[3]->ExtraAxis(), 1);
    ASSERT_TRUE(t.chart.ExtraAxisUsed(0));
    ASSERT_TRUE(t.chart.ExtraAxisUsed(1));
    const struct {
        TChartAxis* axis;
        double minimum, maximum;
        QString unit;
    } axes[] = {{&t.chart.LeftAxis(), -1.0, 1.0, "V"},
                {&t.chart.RightAxis(), -180.0, 720.0, "A"},
                {&t.chart.ExtraAxis(0), -60.0, 0.0, "dB"},
                {&t.chart.ExtraAxis(1), 1e3, 5e3, "Hz"}};
    for (const auto& a : axes) {
        a.axis->LabelStyle = TLabelStyle::Engineering;
        a.axis->Unit = a.unit;
    }
    t.Paint();
    const QRect plot = t.chart.ChartRect();
    EXPECT_GT(plot.left(), twoPlot.left()) << "the extra axes' labels take room on the left";
    EXPECT_EQ(plot.top(), twoPlot.top());
    EXPECT_EQ(plot.bottom(), twoPlot.bottom());
    for (const auto& a : axes) {
        SCOPED_TRACE(a.unit.toStdString());
        EXPECT_EQ(a.axis->Minimum(), a.minimum);
        EXPECT_EQ(a.axis->Maximum(), a.maximum);
        ASSERT_GE(a.axis->Tick.size(), 3);
        for (qsizetype i = 0; i < a.axis->Tick.size(); ++i) {
            EXPECT_GE(a.axis->TickValue[i], a.minimum);
            EXPECT_LE(a.axis->TickValue[i], a.maximum);
            EXPECT_NEAR(a.axis->CalcPosValue(a.axis->TickValue[i]), a.axis->Tick[i], 0.5);
            // "-20 dB", "5.0 kHz": a space, a prefix perhaps, then the unit.
            const QString text = a.axis->TickText[i];
            EXPECT_TRUE(text.endsWith(a.unit) && text.contains(u' ')) << text.toStdString();
        }
    }
    // Something is drawn in the room the extra axes took, left of where the plot was.
    const QImage four = t.Paint();
    int changed = 0;
    for (int x = 0; x < twoPlot.left(); ++x)
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            changed += four.pixel(x, y) != twoAxes.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 0);

    // The pointer finds each series where its own axis draws it: point 3 of each.
    t.chart.grab();
    const double x = t.chart.BottomAxis().CalcPosValue(3.0);
    const double ys[] = {1.0, 45.0, -3.0, 4e3};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const QPointF at(x, axes[s].axis->CalcPosValue(ys[s]));
        EXPECT_EQ(t.series[s]->ValueIndexAt(at), 3);
        // Read through the left axis, the series would be elsewhere.
        if (s >= 2)
            EXPECT_EQ(t.series[s]->ValueIndexAt(QPointF(x, t.chart.LeftAxis().CalcPosValue(ys[s]))), -1);
    }

    // A cursor's value label on a trace of an extra axis sits on that axis' scale.
    t.chart.SetValueLabels({{3.0, -3.0, Qt::blue, QString(), false, 0}});
    const QImage dot = t.Paint();
    EXPECT_EQ(dot.pixelColor(qRound(x), qRound(t.chart.ExtraAxis(0).CalcPosValue(-3.0))), QColor(Qt::blue));
    t.chart.SetValueLabels({});

    // A zoom to the plot's upper half keeps each axis' top and halves each one's span.
    t.Paint();
    const QRect zoomPlot = t.chart.ChartRect();
    double middles[4];
    for (int a = 0; a < 4; ++a)
        middles[a] = axes[a].axis->InternalCalcPosPoint(zoomPlot.center().y());
    t.chart.ZoomRect(QRect(zoomPlot.topLeft(), QPoint(zoomPlot.right(), zoomPlot.center().y())));
    for (int a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(axes[a].axis->Automatic());
        EXPECT_NEAR(axes[a].axis->Maximum(), axes[a].maximum, 1e-9 * std::abs(axes[a].maximum - axes[a].minimum));
        EXPECT_NEAR(axes[a].axis->Minimum(), middles[a], 1e-9 * std::abs(axes[a].maximum));
    }
    t.chart.UndoZoom();
    for (const auto& a : axes)
        EXPECT_TRUE(a.axis->Automatic());
    EXPECT_EQ(t.chart.ExtraAxis(0).Minimum(), -60.0);

    // Back on the left axis, the extra axes are left unused and the picture is the two axes' one.
    t.series[2]->SetYAxis(0);
    t.series[3]->SetYAxis(0);
    EXPECT_FALSE(t.chart.ExtraAxisUsed(0));
    t.chart.LeftAxis().Unit.clear();
    t.chart.RightAxis().Unit.clear();
    for (const auto& a : axes)
        a.axis->LabelStyle = TLabelStyle::Format;
    EXPECT_EQ(t.Paint(), twoAxes);
    EXPECT_EQ(t.chart.ChartRect(), twoPlot);
    EXPECT_TRUE(t.chart.ExtraAxis(0).Tick.isEmpty());
}
