// The parts of a paint on their own: the layout's rectangles, the bottom labels kept inside the
// picture, the linear and engineering ticks; and a whole panel whose last label lies at the
// picture's right edge.
#include "chart/chart.h"
#include "chart/chartlayout.h"
#include "chart/fastlineseries.h"
#include "chart/tickstrategy.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every line 12 px high, every character 6 px wide.
constexpr double kLine = 12.0;
double Width(const QString& text)
{
    return 6.0 * static_cast<double>(text.size());
}

// A 400 by 300 picture without margins and with every text height at 12, so each expected
// coordinate is a short sum. Whatever is not set here keeps the struct's default; a test switches
// on the titles and axes it needs.
TChartLayoutInput Input()
{
    TChartLayoutInput in;
    in.Rect = QRect(0, 0, 400, 300);
    in.MarginLeft = in.MarginRight = 0;
    in.MarginTop = in.MarginBottom = 0;
    in.Line = in.TitleLineHeight = in.LabelHeight = in.LegendRow = kLine;
    return in;
}

}  // namespace

TEST(ChartLayout, RowsTitleLegendAndPlotFromTheTextHeights)
{
    struct TCase {
        const char* Name;
        int TitleLines;
        // Without axes neither the axis titles nor the labels take room: the last case asks for
        // both titles and 30 px of labels, yet expects the plot to start at x 0 and to reach down
        // to 300.
        bool Axes;
        bool BottomTitle;
        bool LeftTitle;
        // Not part of the layout's input: the label width goes to PlotLeftFor afterwards, once the
        // plot's top and bottom are settled.
        double LeftLabels;
        double PlotTop, PlotBottom, PlotLeft;
    };
    // Top: title lines and a gap of 3, then half a line above an axis' top label. Bottom: ticks
    // of 4, the labels, the bottom title, a gap of 3. Left: the title's line and a gap, the
    // labels, a gap of 3, ticks of 4.
    const TCase cases[] = {
        {"bare", 0, true, false, false, 30, 6, 300 - 4 - 12 - 3, 30 + 3 + 4},
        {"two title lines", 2, true, false, false, 30, 24 + 3 + 6, 281, 37},
        {"axis titles", 0, true, true, true, 30, 6, 300 - 4 - 12 - 12 - 3, 12 + 3 + 30 + 3 + 4},
        {"no axes", 1, false, true, true, 30, 12 + 3, 300, 0},
    };
    for (const TCase& c : cases) {
        TChartLayoutInput in = Input();
        in.TitleLines = c.TitleLines;
        in.Axes = c.Axes;
        in.BottomTitle = c.BottomTitle;
        // The height follows the flag, so a title that is off brings no height of its own into the
        // sums.
        in.BottomTitleHeight = c.BottomTitle ? kLine : 0.0;
        in.LeftTitle = c.LeftTitle;
        in.LeftTitleWidth = c.LeftTitle ? kLine : 0.0;
        const TChartLayout l = TChartLayout::LayOut(in);
        EXPECT_EQ(l.PlotTop, c.PlotTop) << c.Name;
        EXPECT_EQ(l.PlotBottom, c.PlotBottom) << c.Name;
        EXPECT_EQ(l.PlotLeftFor(in, c.LeftLabels), c.PlotLeft) << c.Name;
        // The box keeps the picture's full width even for zero title lines; only its height
        // shrinks to 0.
        EXPECT_EQ(l.TitleBox, QRectF(0, 0, 400, c.TitleLines * kLine)) << c.Name;
        // The same 37 is passed in all four cases although their left edges differ; the expected
        // right edge depends on the axes alone.
        EXPECT_EQ(l.PlotRightFor(in, 37), c.Axes ? 397 : 400) << c.Name;
    }
}

TEST(ChartLayout, TheLegendTakesItsWidthFromTheRightAndOnlyTheRowsThatFit)
{
    TChartLayoutInput in = Input();
    // An origin away from zero shows up a sum that forgets it: the right edge is 10 + 400 = 410
    // and the plot's top 20 + 6 = 26.
    in.Rect = QRect(10, 20, 400, 100);
    TChartLayout l = TChartLayout::LayOut(in);
    // 100 - 6 (top) - 19 (bottom) = 75 px of plot, 10 of it pads: 5 rows of 12.
    EXPECT_EQ(l.LegendRowsThatFit(kLine), 5);
    EXPECT_EQ(l.PlotRightLimit, 410);
    // Changes the layout in place: the limit checked just above is still the picture's edge, and
    // the one checked below leaves room for the legend.
    l.SetLegend(3, 50.0, kLine);
    // Pad, sample, gap, title, pad; two gaps to the plot.
    EXPECT_EQ(l.LegendWidth, 5 + 22 + 3 + 50 + 5);
    // The box starts at the plot's top, and its height is three rows of 12 plus a pad of 5 above
    // and below, 46 in all.
    EXPECT_EQ(l.LegendBox, QRectF(410 - 85, 26, 85, 3 * kLine + 10));
    EXPECT_EQ(l.PlotRightLimit, 410 - 85 - 6);
}

TEST(ChartLayout, BottomLabelsPastThePicturesEdgeMoveInOrGo)
{
    struct TCase {
        const char* Name;
        // Label centres: a 20 px label at pixel 20 starts at 10. At 95 it would end at 105, so it
        // moves to 80..100; a 24 px one at 100 moves to 76, exactly 6 px after the neighbour that
        // ends at 70.
        std::vector<int> Pixels;
        std::vector<double> Widths;
        std::vector<double> Lefts;  // NaN: dropped
    };
    // NaN is unequal even to itself, so the loop has to ask isnan before it compares a box.
    const double none = std::nan("");
    // The picture ends at 100; labels keep 6 px apart.
    const TCase cases[] = {
        {"inside", {20, 60, 90}, {20, 20, 20}, {10, 50, 80}},
        {"moved in", {20, 60, 95}, {20, 20, 20}, {10, 50, 80}},
        {"moved in up to the clearance", {20, 60, 100}, {20, 20, 24}, {10, 50, 76}},
        {"dropped", {20, 80, 100}, {20, 20, 20}, {10, 70, none}},
        {"a single one", {100}, {30}, {70}},
    };
    for (const TCase& c : cases) {
        const std::vector<QRectF> boxes = BottomLabelBoxes(c.Pixels, c.Widths, 50, 12, 100, 6);
        // A dropped label keeps its place as a null box, so boxes and labels share their indices.
        // The loop below relies on the equal sizes.
        ASSERT_EQ(boxes.size(), c.Lefts.size()) << c.Name;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (std::isnan(c.Lefts[i])) {
                EXPECT_TRUE(boxes[i].isNull()) << c.Name << " " << i;
                continue;
            }
            EXPECT_EQ(boxes[i], QRectF(c.Lefts[i], 50, c.Widths[i], 12)) << c.Name << " " << i;
            // QRectF's right is left plus width, so a label may end exactly on the edge, as 80 +
            // 20 does.
            EXPECT_LE(boxes[i].right(), 100) << c.Name << " " << i;
        }
    }
}

TEST(TickStrategy, LinearAndEngineeringTicksAsTheAxisGetsShorter)
{
    struct TCase {
        // The same 0 to 10 gets a label on every unit at 400 px, on every fifth at 100 px, and
        // only at its two ends at 30 px.
        double Minimum, Maximum, Length;
        bool Horizontal, Engineering;
        const char* Format;
        std::vector<QString> Texts;
    };
    const char* const plain = "#,##0.###";
    // On a plain axis this gives "2E-6"; with Engineering set the same format gives "2µ". Around
    // 1000 the texts carry enough digits to tell steps of 0.5 apart: "1.0000k" and "1.0005k".
    const char* const exponent = "#.##E-0";
    const TCase cases[] = {
        {0, 10, 400, true, false, plain, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {0, 10, 100, true, false, plain, {"0", "5", "10"}},
        {0, 10, 100, false, false, plain, {"0", "5", "10"}},
        {0, 10, 30, false, false, plain, {"0", "10"}},
        {0, 8e-6, 200, true, false, exponent, {"0E0", "2E-6", "4E-6", "6E-6", "8E-6"}},
        {0, 8e-6, 200, true, true, exponent, {"0", "2µ", "4µ", "6µ", "8µ"}},
        {999.5, 1000.5, 200, true, true, exponent, {"999.50", "1.0000k", "1.0005k"}},
    };
    for (const TCase& c : cases) {
        TTickRequest r;
        r.Minimum = c.Minimum;
        r.Maximum = c.Maximum;
        r.LengthPixels = c.Length;
        r.Horizontal = c.Horizontal;
        r.Engineering = c.Engineering;
        r.Format = QString::fromLatin1(c.Format);
        // Maps the minimum to 0 and the maximum to the length, on vertical axes too: 5 on 0..10
        // over 100 px lands on pixel 50.
        r.Map = TScaleMap(c.Minimum, c.Maximum, 0, c.Length);
        r.LineHeight = kLine;
        r.AverageCharWidth = 6.0;
        r.Width = Width;
        std::vector<double> scratch;
        TAxisLabels out;
        PickLinearTicks(r, scratch, out);
        EXPECT_EQ(out.Texts, c.Texts) << c.Minimum << " " << c.Maximum << " " << c.Length << ": "
                                      << QStringList(out.Texts.begin(), out.Texts.end()).join(u' ').toStdString();
        ASSERT_EQ(out.Pixels.size(), out.Texts.size());
        for (std::size_t i = 0; i < out.Pixels.size(); ++i)
            EXPECT_EQ(out.Pixels[i], RoundPixel(r.Map.Transform(out.Values[i])));
    }
}

TEST(ChartLayout, TheLastBottomLabelIsNotCutAtThePicturesRightEdge)
{
    for (const QSize size : {QSize(500, 400), QSize(300, 200)}) {
        TChart chart;
        // With no margin the last tick lies close to the picture's edge, where a label centred on
        // it would stick out. A visible legend would push the axis inwards and hide the case.
        chart.MarginRight = 0;
        chart.Legend().Visible = false;
        chart.SetColor(Qt::white);
        chart.BottomAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
        auto* s = new TFastLineSeries;
        s->AddXY(0, 0);
        // The data ends on a round tick value, so the last label belongs to the very end of the
        // axis.
        s->AddXY(8e-6, 1);
        s->SetParentChart(&chart);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            chart.Draw(painter, QRect(QPoint(0, 0), size));
        }
        // TickText is read after Draw, and constLast must not be called on an empty list, hence
        // the fatal check first.
        ASSERT_FALSE(chart.BottomAxis().TickText.isEmpty());
        ASSERT_EQ(chart.BottomAxis().TickText.constLast(), QStringLiteral("8E-6"));
        // The label row: below the ticks, down to the picture's bottom.
        const int from = chart.ChartRect().bottom() + 5;
        int ink = 0, inkAtEdge = 0;
        for (int y = from; y < size.height(); ++y) {
            for (int x = size.width() - 40; x < size.width(); ++x) {
                // Only clearly dark pixels count as ink, so the white ground and pale antialiased
                // fringes are ignored.
                if (image.pixelColor(x, y).lightness() < 160) {
                    ++ink;
                    inkAtEdge += x >= size.width() - 1;
                }
            }
        }
        // Without this check the next one would also pass if no label were drawn at all.
        EXPECT_GT(ink, 10) << "the last label is drawn";
        EXPECT_EQ(inkAtEdge, 0) << "and not cut";
    }
}
