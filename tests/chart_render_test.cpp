// Whole-chart pictures: schemes, titles, legend, text boxes, widget vs image.
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TScheme {
    const char* Name;
    QColor Background;
    QColor Foreground;
    QColor Series[2];
};

// Sets the chart up the way the application's panels and colour schemes do.
void Dress(TChart& chart, const TScheme& scheme)
{
    chart.View3D = false;
    chart.View3DWalls = false;
    chart.MarginLeft = 1;
    chart.MarginRight = 3;
    chart.MarginTop = 1;
    chart.MarginBottom = 1;
    chart.LeftAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
    chart.BottomAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
    chart.LeftAxis().Title.Font.Bold = true;
    chart.BottomAxis().Title.Font.Bold = true;
    chart.Legend().LegendStyle = lsSeries;
    chart.Title().Text = QStringList{QStringLiteral("V(out), I(R1) vs time")};
    chart.BottomAxis().Title.Caption = QStringLiteral("time");
    chart.LeftAxis().Title.Caption = QStringLiteral("V(out)");
    chart.SetColor(scheme.Background);
    const QColor fg = scheme.Foreground;
    for (TChartAxis* axis : {&chart.LeftAxis(), &chart.BottomAxis(), &chart.RightAxis(), &chart.TopAxis()}) {
        axis->Axis.Color = fg;
        axis->MinorGrid.Color = fg;
        axis->Title.Shape.Color = fg;
        axis->Title.Font.Color = fg;
        axis->LabelsFont.Color = fg;
    }
    chart.Title().Shape.Color = fg;
    chart.Title().Font.Color = fg;
    const char* names[] = {"V(out)", "I(R1)"};
    for (int k = 0; k < 2; ++k) {
        auto* s = new TFastLineSeries;
        s->SetLegendTitle(QString::fromLatin1(names[k]));
        s->SetSeriesColor(scheme.Series[k]);
        for (int i = 0; i <= 2000; ++i) {
            const double t = i * 2.5e-11;
            s->AddXY(t, k == 0 ? std::sin(t * 2e10) * std::exp(-t * 1e10) : 0.5 * std::cos(t * 1.3e10));
        }
        s->SetParentChart(&chart);
    }
}

const TScheme Schemes[] = {
    {"white", QColor(0xFFFFFFFF), QColor(0xFF000000), {QColor(0xFF8A2BE2), QColor(0xFFDC143C)}},
    {"black", QColor(0xFF000000), QColor(0xFFFFFFFF), {QColor(0xFFFFD700), QColor(0xFFFFA07A)}},
};

QImage Render(TChart& chart, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    chart.Draw(painter, QRect(QPoint(0, 0), size));
    return image;
}

}  // namespace

TEST(ChartRender, SchemesDrawBackgroundFrameAndSeries)
{
    for (const TScheme& scheme : Schemes) {
        SCOPED_TRACE(scheme.Name);
        TChart chart;
        Dress(chart, scheme);
        const QImage image = Render(chart, QSize(800, 500));
        if (const QByteArray dir = qgetenv("ZINTRA_CHART_PNG_DIR"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/chart-%1.png").arg(QLatin1String(scheme.Name)));
        EXPECT_EQ(image.pixelColor(2, 2), scheme.Background);
        const QRect plot = chart.ChartRect();
        // All four frame edges in the foreground colour.
        EXPECT_EQ(image.pixelColor(plot.left(), plot.center().y()), scheme.Foreground);
        EXPECT_EQ(image.pixelColor(plot.right(), plot.center().y()), scheme.Foreground);
        EXPECT_EQ(image.pixelColor(plot.center().x(), plot.top()), scheme.Foreground);
        EXPECT_EQ(image.pixelColor(plot.center().x(), plot.bottom()), scheme.Foreground);
        int seriesPixels[2] = {0, 0};
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                for (int k = 0; k < 2; ++k)
                    seriesPixels[k] += image.pixelColor(x, y) == scheme.Series[k];
        EXPECT_GT(seriesPixels[0], 300);
        EXPECT_GT(seriesPixels[1], 300);
    }
}
