// A series with a run group: the other runs' traces in a ramp of its colour under it, the
// series (the nominal run) over them in its own colour, the envelope filled translucent, the
// automatic ranges taking in every run; a detach drops the group.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace RunBands;

TRun Flat(double v)
{
    return TRun{TColumnView(MakeValueBuffer({0.0, 1.0})), TColumnView(MakeValueBuffer({v, v})), nullptr,
                       nullptr};
}

struct TRunsChart {
    TChart Chart;
    TFastLineSeries* Series{new TFastLineSeries};

    // The nominal at 0.5 (the series itself), runs at 1 and -1 around it.
    explicit TRunsChart(bool overlay, bool envelope)
    {
        Chart.Legend().Visible = false;
        Chart.resize(400, 300);
        Series->SetSeriesColor(QColor(255, 0, 0));
        Series->AddXY(0.0, 0.5);
        Series->AddXY(1.0, 0.5);
        Series->SetParentChart(&Chart);
        auto group = std::make_shared<TChartRunGroup>();
        group->Runs = {Flat(0.5), Flat(1.0), Flat(-1.0)};
        group->Nominal = 0;
        group->Overlay = overlay;
        group->Envelope = envelope;
        Chart.SetRunGroup(Series, group);
    }

    QImage Paint()
    {
        QImage image(Chart.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        Chart.Draw(painter, Chart.rect());
        return image;
    }

    int Row(double v) const { return RoundPixel(Chart.LeftAxis().Map().Transform(v)); }
};

TEST(ChartRuns, TracesInARampUnderTheNominalInItsOwnColour)
{
    TRunsChart f(true, false);
    const QImage image = f.Paint();
    // The automatic range is that of all the runs, not the nominal's constant widened.
    EXPECT_DOUBLE_EQ(-1.0, f.Chart.LeftAxis().Minimum());
    EXPECT_DOUBLE_EQ(1.0, f.Chart.LeftAxis().Maximum());
    const int x = f.Chart.ChartRect().center().x();
    const QColor red(255, 0, 0);
    EXPECT_EQ(red.rgb(), image.pixel(x, f.Row(0.5)));
    EXPECT_EQ(RampColour(red, 1, 3), image.pixel(x, f.Row(1.0)));
    EXPECT_EQ(RampColour(red, 2, 3), image.pixel(x, f.Row(-1.0)));
    EXPECT_NE(RampColour(red, 1, 3), RampColour(red, 2, 3));
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(x, f.Row(0.13)));  // no envelope asked (and off the grid)
}

TEST(ChartRuns, ARepaintShowsANewColourAndANewGroup)
{
    // The runs' picture is kept for repaints of the same view, never beyond what it shows.
    TRunsChart f(true, false);
    f.Paint();
    const int x = f.Chart.ChartRect().center().x();
    const QColor green(0, 160, 0);
    f.Series->SetSeriesColor(green);
    QImage image = f.Paint();
    EXPECT_EQ(RunBands::RampColour(green, 1, 3), image.pixel(x, f.Row(1.0)));
    auto group = std::make_shared<TChartRunGroup>();
    group->Runs = {Flat(0.5), Flat(-1.0), Flat(1.0)};  // the same runs the other way round
    f.Chart.SetRunGroup(f.Series, group);
    image = f.Paint();
    EXPECT_EQ(RunBands::RampColour(green, 2, 3), image.pixel(x, f.Row(1.0)));
    EXPECT_EQ(RunBands::RampColour(green, 1, 3), image.pixel(x, f.Row(-1.0)));
}

TEST(ChartRuns, AHighlightedRunInADarkerShadeOfTheSeries)
{
    TRunsChart f(true, false);
    auto group = std::make_shared<TChartRunGroup>(*f.Chart.RunGroup(f.Series));
    group->Highlighted = {2};
    f.Chart.SetRunGroup(f.Series, group);
    const QImage image = f.Paint();
    const int x = f.Chart.ChartRect().center().x();
    const QColor red(255, 0, 0);
    EXPECT_EQ(red.darker(170).rgb(), image.pixel(x, f.Row(-1.0)));
    EXPECT_EQ(RampColour(red, 1, 3), image.pixel(x, f.Row(1.0))) << "the others keep their shades";
}

TEST(ChartRuns, EnvelopeIsFilledTranslucentBetweenTheRuns)
{
    TRunsChart f(false, true);
    const QImage image = f.Paint();
    const int x = f.Chart.ChartRect().center().x();
    // White under red at 64/255: the red channel stays, green and blue fall by a quarter.
    for (double v : {0.13, -0.37, 0.87}) {  // off the grid lines
        const QColor c = image.pixelColor(x, f.Row(v));
        EXPECT_EQ(255, c.red()) << v;
        EXPECT_NEAR(191, c.green(), 1) << v;
        EXPECT_NEAR(191, c.blue(), 1) << v;
    }
    EXPECT_EQ(qRgb(255, 0, 0), image.pixel(x, f.Row(0.5)));
}

TEST(ChartRuns, DetachOrNullDropsTheGroup)
{
    TRunsChart f(true, true);
    ASSERT_NE(nullptr, f.Chart.RunGroup(f.Series));
    f.Chart.SetRunGroup(f.Series, nullptr);
    EXPECT_EQ(nullptr, f.Chart.RunGroup(f.Series));
    f.Paint();
    EXPECT_DOUBLE_EQ(-0.5, f.Chart.LeftAxis().Minimum());  // the nominal's constant, widened
    f.Chart.SetRunGroup(f.Series, std::make_shared<TChartRunGroup>());
    ASSERT_NE(nullptr, f.Chart.RunGroup(f.Series));
    TChart other;
    f.Series->SetParentChart(&other);
    EXPECT_EQ(nullptr, f.Chart.RunGroup(f.Series));
    // A series of another chart gets no group here.
    f.Chart.SetRunGroup(f.Series, std::make_shared<TChartRunGroup>());
    EXPECT_EQ(nullptr, f.Chart.RunGroup(f.Series));
    f.Series->SetParentChart(&f.Chart);
}

}  // namespace
