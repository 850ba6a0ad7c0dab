// Data at the edges of double: huge spans, NaN and infinities, deep zoom, degenerate series,
// and very many series on one panel.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/scalemap.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Paints as the screen does, so the pointer's hit-tests read this paint.
QImage Paint(TChart& chart, QSize size = QSize(500, 350))
{
    // The resize must come before the grab: plot rectangle, axis pixels and image all refer to
    // this size, so tests read pixel positions only after painting.
    chart.resize(size);
    // RGB32 makes every pixel read back opaque, so CountColour can compare it with QColor::rgb()
    // for plain equality.
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts exact matches strictly inside the area, leaving out its outermost rows and columns so
// that a plot's frame does not count. A 10 x 10 area at 0,0 is scanned from 1 to 8 both ways.
// Blended edge pixels do not match.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int count = 0;
    for (int y = area.top() + 1; y < area.bottom(); ++y)
        for (int x = area.left() + 1; x < area.right(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    return count;
}

// The points go in before the series is attached, so the chart first sees it complete. An empty
// list is valid and attaches a series without points.
TFastLineSeries* AddSeries(TChart& chart, std::initializer_list<std::pair<double, double>> points)
{
    auto* s = new TFastLineSeries;
    s->SetSeriesColor(Qt::blue);
    for (const auto& [x, y] : points)
        s->AddXY(x, y);
    s->SetParentChart(&chart);
    return s;
}

// Call it after a paint. The limits go through min and max because an axis may run either way in
// pixels, and one pixel of slack allows for rounding at the ends.
void ExpectSaneTicks(const TChartAxis& axis)
{
    EXPECT_FALSE(axis.Tick.isEmpty());
    EXPECT_LT(axis.Tick.size(), 100);
    for (int pixel : axis.Tick) {
        EXPECT_GE(pixel, std::min(axis.IStartPos(), axis.IEndPos()) - 1);
        EXPECT_LE(pixel, std::max(axis.IStartPos(), axis.IEndPos()) + 1);
    }
}

}  // namespace

TEST(ChartExtreme, SpanBeyondDoubleStaysFiniteWithBoundedTicks)
{
    TChart chart;
    // The last two points set the range. Its width, DBL_MAX - (-DBL_MAX), overflows to infinity,
    // so a mapping that simply subtracts the ends would fail here.
    AddSeries(chart, {{0, -1e308}, {1, 1e308}, {2, -DBL_MAX}, {3, DBL_MAX}});
    const TChartAxis& left = chart.LeftAxis();
    EXPECT_EQ(left.Minimum(), -DBL_MAX);
    EXPECT_EQ(left.Maximum(), DBL_MAX);
    const QImage image = Paint(chart);
    ExpectSaneTicks(left);
    for (double v : {-DBL_MAX, -1e308, 0.0, 1e308, DBL_MAX}) {
        SCOPED_TRACE(v);
        const double pixel = left.CalcPosValue(v);
        ASSERT_TRUE(std::isfinite(pixel));
        EXPECT_GE(pixel, left.IStartPos() - 1e-6);
        EXPECT_LE(pixel, left.IEndPos() + 1e-6);
    }
    // The range is symmetric, so zero belongs halfway: with ends at pixels 10 and 310 it would be
    // at 160.
    EXPECT_NEAR(left.CalcPosValue(0.0), (left.IStartPos() + left.IEndPos()) / 2.0, 1e-6);
    // Pixel to value and back must return the same pixel. The check is made in pixels because a
    // single pixel here spans a value step of around 1e306, where no absolute tolerance on values
    // would make sense.
    for (int pixel = left.IStartPos(); pixel <= left.IEndPos(); pixel += 7) {
        const double value = left.InternalCalcPosPoint(pixel);
        ASSERT_TRUE(std::isfinite(value));
        EXPECT_NEAR(left.CalcPosValue(value), pixel, 1e-6);
    }
    EXPECT_GT(CountColour(image, chart.ChartRect(), Qt::blue), 100);
}

TEST(ChartExtreme, NonFiniteValuesAreSkippedInRangesAndDrawing)
{
    // The expected ranges treat each coordinate on its own: a point with a NaN x still lends its
    // finite y, so {NaN, 5} raises the y maximum to 5 although the point cannot be drawn.
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double xMin, xMax, yMin, yMax;
    } rows[] = {
        {"NaN y in the middle", {{0, 0}, {1, Nan}, {2, 2}, {3, 1}}, 0, 3, 0, 2},
        {"infinite y", {{0, 0}, {1, Inf}, {2, -Inf}, {3, 1}}, 0, 3, 0, 1},
        {"NaN x", {{0, 0}, {Nan, 5}, {2, 2}}, 0, 2, 0, 5},
        {"infinite x", {{0, 0}, {Inf, 7}, {2, 2}}, 0, 2, 0, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TChart chart;
        auto* s = new TFastLineSeries;
        s->SetSeriesColor(Qt::blue);
        for (const auto& [x, y] : row.points)
            s->AddXY(x, y);
        s->SetParentChart(&chart);
        EXPECT_EQ(chart.BottomAxis().Minimum(), row.xMin);
        EXPECT_EQ(chart.BottomAxis().Maximum(), row.xMax);
        EXPECT_EQ(chart.LeftAxis().Minimum(), row.yMin);
        EXPECT_EQ(chart.LeftAxis().Maximum(), row.yMax);
        const QImage image = Paint(chart);
        EXPECT_GT(CountColour(image, chart.ChartRect(), Qt::blue), 50);
        // The pointer over the finite end point finds it.
        const QPointF end(chart.BottomAxis().CalcPosValue(row.points.back().first),
                          chart.LeftAxis().CalcPosValue(row.points.back().second));
        // Skipped points keep their place in the numbering: in the "NaN x" row the last point is
        // index 2, not 1.
        EXPECT_EQ(s->ValueIndexAt(end), static_cast<int>(row.points.size()) - 1);
    }
}

TEST(ChartExtreme, OnlyNonFiniteDataIsLikeNoData)
{
    TChart chart;
    AddSeries(chart, {{Nan, Nan}, {Inf, -Inf}});
    // With no finite value to start from, the axis still needs a range of non-zero width, or
    // values could not be mapped to pixels.
    EXPECT_LT(chart.LeftAxis().Minimum(), chart.LeftAxis().Maximum());
    EXPECT_TRUE(std::isfinite(chart.LeftAxis().Minimum()));
    Paint(chart);
    ExpectSaneTicks(chart.LeftAxis());
}

TEST(ChartExtreme, DeepZoomKeepsLinesWhereTheyBelong)
{
    // y = x through far-apart points: deep in, the line still runs corner to corner although
    // its end points lie up to ~1e15 pixels away (where a double still resolves 1/8 pixel).
    const struct {
        // The widths stay above what doubles resolve at each place: neighbours near 50 are about
        // 7e-15 apart, which leaves some 140,000 distinct values across a 1e-9 view.
        const char* name;
        double low, high;
    } rows[] = {{"1e-3 wide at 0", -5e-4, 5e-4}, {"1e-9 wide at 50", 50.0, 50.0 + 1e-9}, {"1e-10 wide at -3", -3.0, -3.0 + 1e-10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TChart chart;
        chart.Legend().Visible = false;
        AddSeries(chart, {{-100, -100}, {100, 100}});
        // Both axes get the same range, which is what makes y = x the plot's diagonal.
        chart.BottomAxis().SetMinMax(row.low, row.high);
        chart.LeftAxis().SetMinMax(row.low, row.high);
        const QImage image = Paint(chart);
        const QRect plot = chart.ChartRect();
        ExpectSaneTicks(chart.BottomAxis());
        ExpectSaneTicks(chart.LeftAxis());
        // The diagonal passes through the plot's centre.
        bool nearCentre = false;
        // A 5 x 5 block absorbs the rounding of the centre and of the line's far-off end points.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                nearCentre |= image.pixel(plot.center().x() + dx, plot.center().y() + dy) == QColor(Qt::blue).rgb();
        EXPECT_TRUE(nearCentre);
        // A line that passes the centre but stops short of the corners would fail this count.
        EXPECT_GT(CountColour(image, plot, Qt::blue), plot.width() / 2);
    }
}

TEST(ChartExtreme, ZoomBeyondWhatDoublesResolveStillPaintsFinite)
{
    // 1e-200 wide with points at +-100: no double can place the line there; the paint must
    // still finish with sane ticks and nothing drawn outside the plot.
    TChart chart;
    chart.Legend().Visible = false;
    AddSeries(chart, {{-100, -100}, {100, 100}});
    chart.BottomAxis().SetMinMax(-1e-200, 1e-200);
    chart.LeftAxis().SetMinMax(-1e-200, 1e-200);
    const QImage image = Paint(chart);
    ExpectSaneTicks(chart.BottomAxis());
    ExpectSaneTicks(chart.LeftAxis());
    const QRect plot = chart.ChartRect().adjusted(-1, -1, 1, 1);
    // CountColour skips the border of its area, so the first rectangle starts at -1 to take in
    // pixel 0, and the plot is widened by one to take in its own edge. Equal counts mean no blue
    // was found outside the plot; two zeros pass as well, since the line need not show.
    EXPECT_EQ(CountColour(image, QRect(QPoint(-1, -1), image.size() + QSize(1, 1)), Qt::blue),
              CountColour(image, plot, Qt::blue));
}

TEST(ChartExtreme, RoundPixelClampsBeforeConverting)
{
    // Converting an out-of-range double or a NaN to int is undefined in C++, so the limit has to
    // be applied while the value is still a double.
    EXPECT_EQ(RoundPixel(1e300), static_cast<int>(TScaleMap::PixelLimit));
    EXPECT_EQ(RoundPixel(-Inf), -static_cast<int>(TScaleMap::PixelLimit));
    EXPECT_EQ(RoundPixel(Nan), 0);
    EXPECT_EQ(RoundPixel(12.5), 13);
    // The scale is 1e15 pixels per unit, so 1.0 lands far out and is held at the limit, while
    // -1e308 would overflow to infinity if merely multiplied.
    const TScaleMap zoomed(0.0, 1e-12, 0.0, 1000.0);
    EXPECT_EQ(zoomed.Transform(1.0), TScaleMap::PixelLimit);
    EXPECT_TRUE(std::isfinite(zoomed.Transform(-1e308)));
}

TEST(ChartExtreme, DegenerateSeriesPaintAndHit)
{
    TChart chart;
    chart.Legend().Visible = false;
    auto* single = AddSeries(chart, {{3, 4}});
    AddSeries(chart, {});
    // A single point has no width of its own, so the automatic range must open on both sides of
    // it.
    EXPECT_LT(chart.BottomAxis().Minimum(), 3);
    EXPECT_GT(chart.BottomAxis().Maximum(), 3);
    Paint(chart);
    const QPointF at(chart.BottomAxis().CalcPosValue(3), chart.LeftAxis().CalcPosValue(4));
    EXPECT_EQ(single->ValueIndexAt(at), 0);
    // Ten pixels aside is a miss, even though this point is the only one there is.
    EXPECT_EQ(single->ValueIndexAt(at + QPointF(10, 0)), -1);
}

TEST(ChartExtreme, HundredThousandSeriesAttachPaintAndDetach)
{
    TChart chart;
    chart.resize(400, 300);
    constexpr int Count = 100000;
    std::vector<TFastLineSeries*> all;
    for (int k = 0; k < Count; ++k) {
        auto* s = new TFastLineSeries(&chart);
        s->Tag = k;
        s->SetLegendTitle(QStringLiteral("s%1").arg(k));
        // Series k runs from k to k + 1, so the last one, k = 99999, sets the axis maximum to
        // exactly Count.
        s->AddXY(0, k);
        s->AddXY(1, k + 1);
        s->SetParentChart(&chart);
        all.push_back(s);
    }
    EXPECT_EQ(chart.SeriesCount(), Count);
    EXPECT_EQ(chart.LeftAxis().Maximum(), Count);
    Paint(chart);
    // Detach from the front, one by one, reading the list as callers do.
    for (int k = 0; k < Count / 2; ++k)
        chart.Series(0)->SetParentChart(nullptr);
    ASSERT_EQ(chart.SeriesCount(), Count / 2);
    // Tag holds the order of attaching. With 0 to 49999 gone, the first must be 50000 and the last
    // 99999: detaching keeps the order of the rest.
    EXPECT_EQ(chart.Series(0)->Tag, Count / 2);
    EXPECT_EQ(chart.Series(Count / 2 - 1)->Tag, Count - 1);
    // The range must also shrink on detaching: the lowest value left is the start of series 50000.
    EXPECT_EQ(chart.LeftAxis().Minimum(), Count / 2);
    Paint(chart);
}
