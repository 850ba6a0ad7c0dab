// Whole-chart pictures: schemes, titles, legend, text boxes, widget vs image.
#include "chart/chart.h"
#include "chart/chartmarkers.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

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
            s->AddXY(t, k == 0 ? std::sin(2 * M_PI * 1e8 * t) * std::exp(-t / 2e-8) : 0.5 * std::cos(2 * M_PI * 6e7 * t));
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

// The automatic range ends exactly at the data's extremes, so a flat top (a step input's high
// level, a square wave) lies on the frame. The series is drawn after the frame: each edge it runs
// along shows its colour, in every scheme, for a thin and a thick pen; the range stays the data's.
TEST(ChartRender, LineAlongTheFrameIsDrawnOverIt)
{
    for (const TScheme& scheme : Schemes) {
        for (const int width : {1, 3}) {
            SCOPED_TRACE(std::string(scheme.Name) + " width " + std::to_string(width));
            TChart chart;
            Dress(chart, scheme);
            while (chart.SeriesCount() > 0)
                delete chart.Series(0);
            auto* s = new TFastLineSeries;
            s->SetSeriesColor(scheme.Series[0]);
            s->SetLinePenWidth(width);
            // Round the plot's four edges: up the left, along the top, down the right, back.
            const double xs[] = {0, 0, 10, 10, 0};
            const double ys[] = {0, 1, 1, 0, 0};
            s->AddXYs(xs, ys, 5);
            s->SetParentChart(&chart);
            const QImage image = Render(chart, QSize(400, 300));
            EXPECT_EQ(chart.LeftAxis().Minimum(), 0.0);
            EXPECT_EQ(chart.LeftAxis().Maximum(), 1.0);
            EXPECT_EQ(chart.BottomAxis().Maximum(), 10.0);
            const QRect plot = chart.ChartRect();
            const QPoint c = plot.center();
            EXPECT_EQ(image.pixelColor(c.x(), plot.top()), scheme.Series[0]) << "top";
            EXPECT_EQ(image.pixelColor(c.x(), plot.bottom()), scheme.Series[0]) << "bottom";
            EXPECT_EQ(image.pixelColor(plot.left(), c.y()), scheme.Series[0]) << "left";
            EXPECT_EQ(image.pixelColor(plot.right(), c.y()), scheme.Series[0]) << "right";
            // Nothing of the series beyond the pen's width outside the plot.
            EXPECT_NE(image.pixelColor(c.x(), plot.top() - width - 1), scheme.Series[0]);
            EXPECT_NE(image.pixelColor(plot.right() + width + 2, c.y()), scheme.Series[0]);
        }
    }
}

namespace {

int CountNot(const QImage& image, const QRect& area, QColor background)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += image.pixelColor(x, y) != background;
    return count;
}

int CountColour(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

}  // namespace

TEST(ChartRender, WidgetPaintEqualsDrawIntoImage)
{
    TChart chart;
    Dress(chart, Schemes[1]);
    chart.resize(640, 420);
    const QImage onScreen = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage drawn(chart.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&drawn);
        chart.Draw(painter, chart.rect());
    }
    ASSERT_EQ(onScreen.size(), drawn.size());
    EXPECT_EQ(onScreen, drawn);
}

TEST(ChartRender, TextBoxesStayTransparentWhenOnlyTheirColourIsSet)
{
    const QColor box(0xFF, 0x00, 0xFF);
    TChart chart;
    Dress(chart, Schemes[0]);
    chart.Title().Shape.Color = box;
    chart.LeftAxis().Title.Shape.Color = box;
    chart.BottomAxis().Title.Shape.Color = box;
    EXPECT_EQ(CountColour(Render(chart, QSize(600, 400)), box), 0);
    chart.Title().Shape.Transparent = false;
    EXPECT_GT(CountColour(Render(chart, QSize(600, 400)), box), 50);
}

TEST(ChartRender, LegendListsOnlyFlaggedSeriesAndVanishesWithoutThem)
{
    TChart chart;
    Dress(chart, Schemes[1]);
    const QImage withLegend = Render(chart, QSize(600, 400));
    const int withRight = chart.ChartRect().right();
    // The legend box is white, so in the black scheme its area is easy to find.
    const QRect legendArea(withRight + 1, 0, 600 - withRight - 1, 400);
    EXPECT_GT(CountColour(withLegend.copy(legendArea), Qt::white), 500);
    chart.Series(0)->SetShowInLegend(false);
    chart.Series(1)->SetShowInLegend(false);
    const QImage without = Render(chart, QSize(600, 400));
    EXPECT_GT(chart.ChartRect().right(), withRight);
    // Above the bottom labels, right of the frame: nothing white is left.
    EXPECT_EQ(CountColour(without.copy(QRect(chart.ChartRect().right() + 1, 0, 600, chart.ChartRect().bottom())), Qt::white), 0);
}

TEST(ChartRender, ReplacedLabelTextIsWhatGetsDrawn)
{
    TChart chart;
    Dress(chart, Schemes[0]);
    chart.LeftAxis().Title.Visible = false;
    const QImage plain = Render(chart, QSize(600, 400));
    const QRect labelArea(0, chart.ChartRect().top() + 8, chart.ChartRect().left() - 5, chart.ChartRect().height() - 16);
    EXPECT_GT(CountNot(plain, labelArea, Qt::white), 50);
    QObject::connect(&chart, &TChart::OnGetAxisLabel, [&](TChartAxis* axis, TFastLineSeries*, int, QString& text) {
        if (axis == &chart.LeftAxis())
            text.clear();
    });
    const QImage blanked = Render(chart, QSize(600, 400));
    const QRect blankArea(0, chart.ChartRect().top() + 8, chart.ChartRect().left() - 5, chart.ChartRect().height() - 16);
    EXPECT_EQ(CountNot(blanked, blankArea, Qt::white), 0);
}

TEST(ChartRender, BoldTitleFontDrawsHeavierText)
{
    TChart chart;
    Dress(chart, Schemes[0]);
    chart.AxisVisible = false;
    chart.Legend().Visible = false;
    const QRect titleArea(0, 0, 600, 30);
    const int normal = CountNot(Render(chart, QSize(600, 400)), titleArea, Qt::white);
    chart.Title().Font.Bold = true;
    const int bold = CountNot(Render(chart, QSize(600, 400)), titleArea, Qt::white);
    EXPECT_GT(normal, 20);
    EXPECT_GT(bold, normal);
}

// The batch command lays its panels out without drawing their series: what that leaves behind
// (ticks and their texts, pixel ranges, plot) must be exactly what a full paint leaves, in every
// axis mode, while the series' colours appear nowhere in the picture.
TEST(ChartRender, LayOutLeavesWhatAFullPaintLeavesWithoutTheSeries)
{
    struct TCase {
        const char* Name;
        bool LogX;
        bool LogY;
        bool Engineering;
        bool Zoomed;
        bool Markers;
    };
    const TCase cases[] = {
        {"linear", false, false, false, false, false},
        {"log X", true, false, false, false, false},
        {"log Y, engineering", false, true, true, false, false},
        {"zoomed with markers", false, false, false, true, true},
    };
    const auto dress = [](TChart& chart, const TCase& c) {
        Dress(chart, Schemes[0]);
        chart.BottomAxis().SetLogarithmic(c.LogX);
        chart.LeftAxis().SetLogarithmic(c.LogY);
        for (TChartAxis* axis : {&chart.LeftAxis(), &chart.BottomAxis()})
            axis->LabelStyle = c.Engineering ? TLabelStyle::Engineering : TLabelStyle::Format;
        if (c.Zoomed) {
            chart.BottomAxis().SetMinMax(1e-8, 3e-8);
            chart.LeftAxis().SetMinMax(-0.25, 0.75);
        }
        if (c.Markers)
            chart.SetMarkers({TChartMarker{2e-8, QColor(Qt::green), QStringLiteral("A")}});
    };
    const QSize size(640, 420);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChart painted;
        dress(painted, c);
        const QImage full = Render(painted, size);
        TChart laidOut;
        dress(laidOut, c);
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            laidOut.LayOut(painter, QRect(QPoint(0, 0), size));
        }
        EXPECT_EQ(laidOut.ChartRect(), painted.ChartRect());
        const std::pair<const TChartAxis*, const TChartAxis*> axes[] = {
            {&laidOut.LeftAxis(), &painted.LeftAxis()}, {&laidOut.BottomAxis(), &painted.BottomAxis()},
            {&laidOut.RightAxis(), &painted.RightAxis()}, {&laidOut.TopAxis(), &painted.TopAxis()}};
        for (const auto& [a, b] : axes) {
            EXPECT_EQ(a->Tick, b->Tick);
            EXPECT_EQ(a->TickValue, b->TickValue);
            EXPECT_EQ(a->TickText, b->TickText);
            EXPECT_EQ(a->MinorTickValue, b->MinorTickValue);
            EXPECT_EQ(a->IStartPos(), b->IStartPos());
            EXPECT_EQ(a->IEndPos(), b->IEndPos());
            EXPECT_EQ(a->Minimum(), b->Minimum());
            EXPECT_EQ(a->Maximum(), b->Maximum());
        }
        EXPECT_FALSE(laidOut.LeftAxis().Tick.isEmpty());
        // The full paint shows the series inside the plot, the layout none of them; the legend's
        // samples outside the plot are drawn by both.
        const QRect plot = painted.ChartRect().adjusted(2, 2, -2, -2);
        for (const QColor& colour : Schemes[0].Series) {
            EXPECT_GT(CountColour(full.copy(plot), colour), 100);
            EXPECT_EQ(CountColour(picture.copy(plot), colour), 0);
        }
    }
}

namespace {

// The chart drawn into an image at `scale`, directly (a raster device) or through a QPicture,
// which Qt replays as the very calls a vector device gets: the polylines as Qt strokes them.
QImage DrawScaled(TChart& chart, QSize size, int scale, bool throughPicture)
{
    QImage image(size * scale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (!throughPicture) {
        chart.Draw(painter, QRect(QPoint(0, 0), size));
        return image;
    }
    QPicture picture;
    {
        QPainter recorder(&picture);
        chart.Draw(recorder, QRect(QPoint(0, 0), size));
    }
    painter.drawPicture(0, 0, picture);
    return image;
}

}  // namespace

// A wide pen on a raster device draws long runs as segments (Qt strokes a dense polyline's
// outline far slower). The picture is Qt's polyline but for the joins: a miter reaches up to
// two pen widths past a sharp turn, where the segments' square caps reach half a width. So
// every pixel that differs lies within two pen widths of the line in the other picture, and
// few differ. A sparse line, whose joins can be seen, keeps Qt's polyline exactly.
TEST(ChartRender, WidePenSegmentsDrawThePolylinesPicture)
{
    struct TRow {
        const char* Name;
        int Points;
        int Width;
        int Scale;
        bool Segments;
    };
    const TRow rows[] = {{"dense width 2", 100'000, 2, 1, true},
                         {"dense width 1 at 2x", 100'000, 1, 2, true},
                         {"dense width 2 at 2x", 100'000, 2, 2, true},
                         {"sparse width 3", 300, 3, 1, false},
                         {"sparse width 2 at 2x", 300, 2, 2, false}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TChart chart;
        chart.Legend().Visible = false;
        auto* s = new TFastLineSeries;
        s->SetSeriesColor(Qt::blue);
        s->SetLinePenWidth(row.Width);
        std::mt19937 rng(9);
        std::normal_distribution<double> noise(0.0, 0.3);
        for (int i = 0; i < row.Points; ++i)
            s->AddXY(i, std::sin(i * 12.0 / row.Points) + noise(rng));
        s->SetParentChart(&chart);
        const QSize size(320, 200);
        const QImage segments = DrawScaled(chart, size, row.Scale, false);
        const QImage polyline = DrawScaled(chart, size, row.Scale, true);
        const QRect plot(chart.ChartRect().topLeft() * row.Scale, chart.ChartRect().bottomRight() * row.Scale);
        const QRgb line = QColor(Qt::blue).rgb();
        const int reach = 2 * row.Width * row.Scale + 1;
        auto near = [&](const QImage& image, int x, int y) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (image.pixel(std::clamp(x + dx, 0, image.width() - 1), std::clamp(y + dy, 0, image.height() - 1)) == line)
                        return true;
            return false;
        };
        int linePixels = 0, different = 0, stray = 0;
        for (int y = plot.top() + reach + 1; y < plot.bottom() - reach; ++y) {
            for (int x = plot.left() + reach + 1; x < plot.right() - reach; ++x) {
                const bool inSegments = segments.pixel(x, y) == line;
                const bool inPolyline = polyline.pixel(x, y) == line;
                linePixels += inPolyline;
                if (inSegments == inPolyline)
                    continue;
                ++different;
                stray += !near(inSegments ? polyline : segments, x, y);
            }
        }
        EXPECT_GT(linePixels, 1000);
        EXPECT_EQ(stray, 0);
        if (row.Segments) {
            EXPECT_LE(different, linePixels / 10) << "of " << linePixels;
            EXPECT_GT(different, 0) << "the raster picture took the segment path";
        } else {
            EXPECT_EQ(different, 0);
        }
    }
}

// The screen keeps its furniture (frame, ticks, labels, titles, legend) as an image from the
// second paint that shows it on, and redraws only the series over it while nothing of the
// furniture changed. After each change the
// screen's picture is the one a full drawing gives, and the labels are still asked for on
// every paint, so a handler that answers otherwise is drawn at once.
TEST(ChartRender, ScreenRepaintsEqualFullDrawingsWhateverChanged)
{
    TChart chart;
    Dress(chart, Schemes[0]);
    chart.resize(640, 420);
    TFastLineSeries* s = chart.Series(0);
    bool eights = false;
    int asked = 0;
    // Digits as eights: texts of the same width, so only the texts tell the pictures apart.
    QObject::connect(&chart, &TChart::OnGetAxisLabel, [&](TChartAxis*, TFastLineSeries*, int, QString& text) {
        ++asked;
        if (eights)
            for (QChar& ch : text)
                ch = ch.isDigit() ? QChar(u'8') : ch;
    });
    const struct {
        const char* Name;
        std::function<void()> Change;
    } steps[] = {
        {"first paint", [] {}},
        {"nothing", [] {}},
        {"series colour", [&] { s->SetSeriesColor(Qt::darkGreen); }},
        {"pen width 2", [&] { s->SetLinePenWidth(2); }},
        {"pen width 5", [&] { s->SetLinePenWidth(5); }},
        {"pen width 1", [&] { s->SetLinePenWidth(1); }},
        {"dashed", [&] { s->SetLinePenStyle(Qt::DashLine); }},
        {"solid again", [&] { s->SetLinePenStyle(Qt::SolidLine); }},
        {"zoom", [&] { chart.BottomAxis().SetMinMax(1e-8, 3e-8); }},
        {"nothing after the zoom", [] {}},
        {"label handler", [&] { eights = true; }},
        {"black scheme", [&] {
             eights = false;
             chart.SetColor(Qt::black);
             for (TChartAxis* axis : {&chart.LeftAxis(), &chart.BottomAxis()})
                 axis->LabelsFont.Color = Qt::white;
         }},
        {"size", [&] { chart.resize(500, 380); }},
        {"legend title", [&] { s->SetLegendTitle(QStringLiteral("V(in)")); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        asked = 0;
        const QImage onScreen = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(asked, chart.LeftAxis().Tick.size() + chart.BottomAxis().Tick.size());
        QImage drawn(chart.size(), QImage::Format_ARGB32);
        {
            QPainter painter(&drawn);
            chart.Draw(painter, chart.rect());
        }
        ASSERT_EQ(onScreen.size(), drawn.size());
        EXPECT_TRUE(onScreen == drawn);
    }
}

// A dashed series leaves gaps along its line, thin or wide, sparse or dense (where a wide solid
// pen is drawn as separate segments); a solid one none.
TEST(ChartRender, DashedSeriesLeavesGapsAlongItsLine)
{
    struct TRow {
        const char* Name;
        int Points;
        int Width;
        Qt::PenStyle Style;
        bool Gaps;
        int Scale;
        bool Picture;  // through a QPicture, as a PDF is drawn
    };
    const TRow rows[] = {{"sparse width 1 solid", 50, 1, Qt::SolidLine, false, 1, false},
                         {"sparse width 1 dashed", 50, 1, Qt::DashLine, true, 1, false},
                         {"dense width 3 solid", 100'000, 3, Qt::SolidLine, false, 1, false},
                         {"dense width 3 dashed", 100'000, 3, Qt::DashLine, true, 1, false},
                         {"dense width 1 dashed at 2x", 100'000, 1, Qt::DashLine, true, 2, false},
                         {"dense width 3 dashed through a picture", 100'000, 3, Qt::DashLine, true, 1, true}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TChart chart;
        chart.Legend().Visible = false;
        auto* s = new TFastLineSeries;
        s->SetSeriesColor(Qt::blue);
        s->SetLinePenWidth(row.Width);
        s->SetLinePenStyle(row.Style);
        // Within a fraction of a pixel of y = 0.5, so a dense line keeps several vertices a column.
        for (int i = 0; i < row.Points; ++i)
            s->AddXY(i, 0.5 + 0.001 * (i % 2));
        s->SetParentChart(&chart);
        chart.BottomAxis().SetMinMax(0, row.Points - 1);
        chart.LeftAxis().SetMinMax(0, 1);
        const QImage image = DrawScaled(chart, QSize(320, 200), row.Scale, row.Picture);
        const QRect plot(chart.ChartRect().topLeft() * row.Scale, chart.ChartRect().bottomRight() * row.Scale);
        const QRgb line = QColor(Qt::blue).rgb();
        int columns = 0, gaps = 0;
        for (int x = plot.left() + 10; x < plot.right() - 10; ++x) {
            bool drawn = false;
            for (int y = plot.top() + 1; y < plot.bottom() && !drawn; ++y)
                drawn = image.pixel(x, y) == line;
            ++columns;
            gaps += !drawn;
        }
        ASSERT_GT(columns, 200);
        if (row.Gaps) {
            EXPECT_GT(gaps, columns / 20);
            EXPECT_LT(gaps, columns / 2);
        } else {
            EXPECT_EQ(gaps, 0);
        }
    }
}
