// The chart layer at the edges of the doubles, driven as a user would (paint, zoom, wheel,
// drag): a table of series whose values span the whole range, sit on one value, differ by one
// unit in the last place, or hold NaN and infinities.
// Whatever the data, the axes keep a finite range with minimum below maximum, value <-> pixel
// stays finite both ways, ticks are few and finite, and the line is drawn.
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TExtremeCase {
    const char* name;
    std::vector<double> xs;
    std::vector<double> ys;
    bool drawsLine;  // a visible stroke is expected
};

std::vector<TExtremeCase> Cases()
{
    const double oneUlp = std::nextafter(1.0, 2.0);
    return {
        {"1e308 and -1e308 on one axis", {0, 1, 2}, {1e308, -1e308, 0}, true},
        {"the largest doubles on both axes", {-kMax, kMax}, {kMax, -kMax}, true},
        {"the largest double and its neighbour", {0, 1}, {kMax, std::nextafter(kMax, 0.0)}, true},
        {"a constant at the largest double", {0, 1, 2}, {kMax, kMax, kMax}, true},
        {"a constant at the most negative double", {0, 1, 2}, {-kMax, -kMax, -kMax}, true},
        {"a constant at 1e308", {0, 1}, {1e308, 1e308}, true},
        {"denormals only", {0, 1, 2}, {0, kDenorm, 2 * kDenorm}, true},
        {"a constant denormal", {0, 1}, {kDenorm, kDenorm}, true},
        {"x one unit in the last place apart", {1, oneUlp}, {0, 1}, true},
        {"y one unit in the last place apart", {0, 1, 2}, {1, oneUlp, 1}, true},
        {"one point", {5}, {7}, false},
        {"NaN and infinities among finite values", {0, 1, 2, 3, 4, 5}, {1, kNaN, 2, kInf, -kInf, 3}, true},
        {"x NaN in the middle", {0, kNaN, 2}, {0, 1, 2}, true},
        {"nothing finite at all", {kNaN, kInf}, {kNaN, -kInf}, false},
    };
}

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

QImage Paint(TChart& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Draw(painter, image.rect());
    return image;
}

// What must hold for an axis after any paint.
void ExpectSaneAxis(const TChartAxis& axis, const char* which)
{
    SCOPED_TRACE(which);
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    ASSERT_TRUE(std::isfinite(minimum) && std::isfinite(maximum)) << minimum << " " << maximum;
    EXPECT_LT(minimum, maximum);
    EXPECT_TRUE(std::isfinite(axis.CalcPosValue(minimum)));
    EXPECT_TRUE(std::isfinite(axis.CalcPosValue(maximum)));
    EXPECT_TRUE(std::isfinite(axis.CalcPosValue(kMax)));
    EXPECT_TRUE(std::isfinite(axis.CalcPosValue(-kMax)));
    const int first = std::min(axis.IStartPos(), axis.IEndPos());
    const int last = std::max(axis.IStartPos(), axis.IEndPos());
    double previous = axis.InternalCalcPosPoint(first);
    for (int pixel = first; pixel <= last; ++pixel) {
        const double value = axis.InternalCalcPosPoint(pixel);
        ASSERT_TRUE(std::isfinite(value)) << "pixel " << pixel;
        // One direction along the span: never turning back.
        if (axis.Horizontal())
            EXPECT_GE(value, previous);
        else
            EXPECT_LE(value, previous);
        previous = value;
    }
    EXPECT_LE(axis.Tick.size(), 64) << "a bounded number of ticks";
    for (int tick : axis.Tick)
        EXPECT_TRUE(std::isfinite(axis.InternalCalcPosPoint(tick)));
}

void SendWheel(TChart& chart, int delta)
{
    const QPointF at(chart.width() / 2.0, chart.height() / 2.0);
    QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
}

}  // namespace

TEST(ChartEdges, Table)
{
    for (const TExtremeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TChart chart;
        chart.resize(400, 300);
        auto* series = new TFastLineSeries(&chart);
        series->SetSeriesColor(QColor(0, 0, 255));
        series->SetLinePenWidth(2);
        series->SetParentChart(&chart);
        for (std::size_t i = 0; i < c.xs.size(); ++i)
            series->AddXY(c.xs[i], c.ys[i]);

        const QImage image = Paint(chart);
        ExpectSaneAxis(chart.LeftAxis(), "left");
        ExpectSaneAxis(chart.BottomAxis(), "bottom");
        if (c.drawsLine) {
            EXPECT_GT(CountColour(image, qRgb(0, 0, 255)), 20) << "the line is drawn";
        }
        // Hit-testing over the whole plot touches every drawn segment.
        for (int x = 0; x < chart.width(); x += 7)
            (void)series->ValueIndexAt(QPointF(x, chart.height() / 2.0));

        // Deep zoom into a corner of the plot, again and again, then all the way out.
        for (int i = 0; i < 80; ++i) {
            const QRect plot = chart.ChartRect();
            chart.ZoomRect(QRect(plot.topLeft(), QSize(std::max(2, plot.width() / 8), std::max(2, plot.height() / 8))));
            Paint(chart);
        }
        ExpectSaneAxis(chart.LeftAxis(), "left, zoomed in");
        ExpectSaneAxis(chart.BottomAxis(), "bottom, zoomed in");
        for (int i = 0; i < 400; ++i)
            SendWheel(chart, i % 2 == 0 ? -120 : -1200);
        Paint(chart);
        ExpectSaneAxis(chart.LeftAxis(), "left, zoomed out");
        ExpectSaneAxis(chart.BottomAxis(), "bottom, zoomed out");
        // A drag with the right button far beyond the plot, both ways.
        const QPoint centre = chart.ChartRect().center();
        QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, centre);
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(&chart, centre + QPoint(i * 1000, -i * 1000));
        QTest::mouseRelease(&chart, Qt::RightButton, Qt::NoModifier, centre + QPoint(20000, -20000));
        Paint(chart);
        ExpectSaneAxis(chart.LeftAxis(), "left, dragged");
        ExpectSaneAxis(chart.BottomAxis(), "bottom, dragged");
    }
}

// Ranges set by hand at the edges: each one paints with finite, few ticks.
TEST(ChartEdges, ManualRangesAtTheEdges)
{
    const double oneUlp = std::nextafter(1.0, 2.0);
    const struct {
        const char* name;
        double minimum, maximum;
    } rows[] = {
        {"the whole double range", -kMax, kMax},
        {"one unit in the last place", 1, oneUlp},
        {"denormal width", 0, kDenorm},
        {"huge and narrow", 1e308, std::nextafter(1e308, kMax)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TChart chart;
        chart.resize(400, 300);
        auto* series = new TFastLineSeries(&chart);
        series->SetParentChart(&chart);
        series->AddXY(0, 0);
        series->AddXY(1, 1);
        chart.LeftAxis().SetMinMax(row.minimum, row.maximum);
        chart.BottomAxis().SetMinMax(row.minimum, row.maximum);
        Paint(chart);
        ExpectSaneAxis(chart.LeftAxis(), "left");
        ExpectSaneAxis(chart.BottomAxis(), "bottom");
    }
}
