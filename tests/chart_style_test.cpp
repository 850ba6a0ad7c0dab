// A trace's and a panel's look beyond colour and width: typed engineering numbers, the legend in
// a corner of the plot or hidden, and squares on the samples.
#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks what a chart paints by rendering it into an image and counting pixels of a known colour,
// and checks separately how typed numbers with prefixes are read. Render comes before any question
// about geometry, since ChartRect() and the axis positions are read for the size just drawn. Its
// magenta ground differs from each colour counted, so pixels the chart leaves unpainted cannot be
// taken for legend, trace or marker.
QImage Render(TChart& chart, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    chart.Draw(painter, QRect(QPoint(0, 0), size));
    return image;
}

int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    // Callers pass areas that run over the image's edge, and pixelColor needs coordinates inside
    // it. With no overlap the intersection is empty and the count is 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// A black panel with two flat series in the legend: the legend box is the only white.
void BlackPanelWithLegend(TChart& chart)
{
    chart.SetColor(Qt::black);
    for (int k = 0; k < 2; ++k) {
        // Allocated with new because the chart deletes its attached series when it goes.
        auto* s = new TFastLineSeries;
        s->SetLegendTitle(k == 0 ? QStringLiteral("V(out)") : QStringLiteral("I(R1)"));
        s->SetSeriesColor(k == 0 ? QColor(Qt::yellow) : QColor(Qt::green));
        for (int i = 0; i <= 100; ++i)
            s->AddXY(i, k + 0.001 * i);
        s->SetParentChart(&chart);
    }
}

}  // namespace

TEST(EngineeringRead, NumbersWithPrefixesReadAsTheirDecimal)
{
    const struct {
        // UTF-16 text, so that the micro sign in the table needs no particular source encoding.
        const char16_t* text;
        double value;
    } good[] = {{u"2.5m", 2.5e-3}, {u"-1.5k", -1.5e3}, {u"10u", 10e-6}, {u"1\u00b5", 1e-6},   {u"3meg", 3e6},
                {u"3MEG", 3e6},   {u"2M", 2e6},      {u"470n", 470e-9}, {u"1e-3", 1e-3},      {u" 7 ", 7},
                {u"+.5", 0.5},    {u"12p", 12e-12},  {u"4f", 4e-15},    {u"1.25G", 1.25e9},   {u"2T", 2e12},
                {u"0", 0},        {u"3a", 3e-18},    {u"6K", 6e3},      {u"-0.001", -0.001}};
    for (const auto& row : good) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        // NaN equals nothing, so a Read that returned true without storing a value would fail the
        // comparison below.
        double value = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(TEngineeringFormat::Read(text, value));
        // Exact equality is meant: "2.5m" has to give the very double of 2.5e-3, while scaling 2.5
        // by an inexact 1e-3 could miss it in the last bit.
        EXPECT_EQ(value, row.value);
    }
    // Rejected are a lone prefix or sign, an unfinished exponent, an exponent followed by a
    // prefix, a doubled prefix, an inner space, an overflow (1e999) and the words for non-finite
    // values.
    for (const char16_t* text : {u"", u" ", u"abc", u"1x", u"1e3k", u"1.2.3", u"e5", u"1e999", u"m", u"-", u"1 k",
                                 u"1e", u"1mm", u"NaN", u"inf"}) {
        const QString t = QString::fromUtf16(text);
        SCOPED_TRACE(t.toStdString());
        double value = 42;
        EXPECT_FALSE(TEngineeringFormat::Read(t, value));
        // A failed read leaves the caller's variable as it was, here 42.
        EXPECT_EQ(value, 42);
    }
}

TEST(ChartStyle, LegendGoesIntoTheCornerAskedAndTheFullWidthPlotKeepsIt)
{
    const QSize size(600, 400);
    TChart beside;
    BlackPanelWithLegend(beside);
    Render(beside, size);
    // The reference for the full width: with the default place the legend takes room beside the
    // plot, so its right edge lies further left.
    const int besideRight = beside.ChartRect().right();

    const struct {
        TLegendPlace place;
        bool left, top;
    } corners[] = {{TLegendPlace::TopLeft, true, true},
                   {TLegendPlace::TopRight, false, true},
                   {TLegendPlace::BottomLeft, true, false},
                   {TLegendPlace::BottomRight, false, false}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(static_cast<int>(corner.place));
        TChart chart;
        BlackPanelWithLegend(chart);
        chart.Legend().Place = corner.place;
        const QImage image = Render(chart, size);
        const QRect plot = chart.ChartRect();
        EXPECT_GT(plot.right(), besideRight);  // nothing beside the plot any more
        // The strip starts two pixels right of the plot and is as wide as the whole image;
        // CountColour clips the excess.
        EXPECT_EQ(CountColour(image, QRect(plot.right() + 2, 0, size.width(), plot.bottom()), Qt::white), 0);
        const int midX = plot.center().x(), midY = plot.center().y();
        // The quadrant of the plot where the legend belongs. The one diagonally across, built
        // next, must stay free of white.
        const QRect asked(corner.left ? plot.left() : midX, corner.top ? plot.top() : midY, plot.width() / 2,
                          plot.height() / 2);
        const QRect opposite(corner.left ? midX : plot.left(), corner.top ? midY : plot.top(), plot.width() / 2,
                             plot.height() / 2);
        // The inset by one pixel leaves out the quadrant's rim. More than 500 white pixels, about
        // a box of 25 by 20, calls for a filled legend rather than stray ones.
        EXPECT_GT(CountColour(image, asked.adjusted(1, 1, -1, -1), Qt::white), 500);
        EXPECT_EQ(CountColour(image, opposite.adjusted(1, 1, -1, -1), Qt::white), 0);
    }

    TChart hidden;
    BlackPanelWithLegend(hidden);
    hidden.Legend().Visible = false;
    const QImage image = Render(hidden, size);
    EXPECT_GT(hidden.ChartRect().right(), besideRight);
    EXPECT_EQ(CountColour(image, image.rect(), Qt::white), 0);
}

TEST(ChartStyle, SampleMarkersShowEachSampleOfASparseViewAndNothingOfADenseOne)
{
    const QSize size(400, 300);
    // Uneven steps, as a simulator takes them; a flat line so the squares stand off it.
    const double xs[] = {0, 0.5, 0.7, 2.0, 2.1, 4.5, 6.0, 9.0, 10.0};
    // With points at 0 the uneven samples above are used, otherwise that many even ones over 0 to
    // 10. A count of 1 would divide by zero.
    const auto make = [&](TChart& chart, int points, bool markers) {
        chart.Legend().Visible = false;
        auto* s = new TFastLineSeries;
        s->SetSeriesColor(Qt::blue);
        if (points == 0) {
            for (const double x : xs)
                s->AddXY(x, 0.5);
        } else {
            for (int i = 0; i < points; ++i)
                s->AddXY(10.0 * i / (points - 1), 0.5);
        }
        s->SetSampleMarkers(markers);
        s->SetParentChart(&chart);
        // Fixed ranges give the charts with and without markers the same mapping, so positions
        // taken from one hold in the other's image.
        chart.BottomAxis().SetMinMax(0, 10);
        chart.LeftAxis().SetMinMax(0, 1);
    };
    TChart plain, marked;
    make(plain, 0, false);
    make(marked, 0, true);
    const QImage without = Render(plain, size);
    const QImage with = Render(marked, size);
    const QColor blue(Qt::blue);
    for (const double x : xs) {
        SCOPED_TRACE(x);
        const int px = static_cast<int>(std::lround(marked.BottomAxis().CalcPosValue(x)));
        const int py = static_cast<int>(std::lround(marked.LeftAxis().CalcPosValue(0.5)));
        // The square's top and bottom edges, a few pixels off the line.
        const QRect above(px - 1, py - 4, 3, 2), below(px - 1, py + 2, 3, 3);
        // The two probes cover rows py - 4 to py - 3 and py + 2 to py + 4, leaving out the rows
        // next to the line, whose own blue would satisfy the test.
        EXPECT_GT(CountColour(with, above, blue), 0);
        EXPECT_GT(CountColour(with, below, blue), 0);
        // The same probe is empty without markers, which shows that the blue found above belongs
        // to the square.
        EXPECT_EQ(CountColour(without, above, blue), 0);
    }
    // Between two far samples only the line is drawn.
    const int between = static_cast<int>(std::lround(marked.BottomAxis().CalcPosValue(7.5)));
    const int line = static_cast<int>(std::lround(marked.LeftAxis().CalcPosValue(0.5)));
    EXPECT_EQ(CountColour(with, QRect(between - 1, line - 4, 3, 2), blue), 0);

    // A sample every pixel: the squares would only hide the line, so none is drawn.
    TChart densePlain, denseMarked;
    // 5000 samples across at most 400 pixels are more than twelve to a pixel column.
    make(densePlain, 5000, false);
    make(denseMarked, 5000, true);
    // Comparing whole images also catches a marker drawn at just one of the samples, such as the
    // first or last.
    EXPECT_EQ(Render(denseMarked, size), Render(densePlain, size));
}
