// The panel grid: rows, columns and sizes from the panel count and client size, each panel's
// place, the titles that fit, and the layout following the real window's size.

#include "app/plot.h"
#include "chart/chart.h"
#include "panels/gridlayout.h"
#include "panels_fixture.h"
#include "printers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct GridCase {
    const char* name;
    int panels;
    int clientWidth;
    int clientHeight;
    int rows;
    int columns;
    int panelWidth;
    int panelHeight;
    std::vector<QPoint> positions;  // every panel's top left, in Charts order
    bool chartTitle;
    bool bottomTitle;
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

const GridCase kGridCases[] = {
    // The worked examples for the 672 x 512 client area the window opens with.
    {"One_672x512", 1, 672, 512, 1, 1, 671, 510, {{1, 1}}, true, true},
    {"Two_672x512", 2, 672, 512, 2, 1, 671, 255, {{1, 1}, {1, 256}}, true, true},
    {"Three_672x512", 3, 672, 512, 2, 2, 335, 255, {{1, 1}, {1, 256}, {337, 1}}, true, true},
    {"Five_672x512", 5, 672, 512, 3, 2, 335, 170,
     {{1, 1}, {1, 171}, {1, 341}, {337, 1}, {337, 171}}, true, true},
    {"Seven_672x512", 7, 672, 512, 4, 2, 335, 127,
     {{1, 1}, {1, 128}, {1, 255}, {1, 382}, {337, 1}, {337, 128}, {337, 255}}, true, false},
    {"Twenty_672x512", 20, 672, 512, 10, 2, 335, 51,
     {{1, 1},   {1, 52},   {1, 103},   {1, 154},   {1, 205},   {1, 256},   {1, 307},
      {1, 358}, {1, 409},  {1, 460},   {337, 1},   {337, 52},  {337, 103}, {337, 154},
      {337, 205}, {337, 256}, {337, 307}, {337, 358}, {337, 409}, {337, 460}},
     false, false},
    // Two passes in a wide window; the fourth column holds only the tenth panel.
    {"Ten_1600x900", 10, 1600, 900, 3, 4, 399, 299,
     {{1, 1}, {1, 300}, {1, 599}, {401, 1}, {401, 300}, {401, 599}, {801, 1}, {801, 300},
      {801, 599}, {1201, 1}},
     true, true},
    // A single panel fills a client area at least 202 high.
    {"One_672x202_Fills", 1, 672, 202, 1, 1, 671, 200, {{1, 1}}, true, true},
    // Too low for one row: the loop still splits the single row, the right half stays empty.
    {"One_672x150_HalfWidth", 1, 672, 150, 1, 2, 335, 148, {{1, 1}}, true, false},
    {"Two_672x150_SideBySide", 2, 672, 150, 1, 2, 335, 148, {{1, 1}, {337, 1}}, true, false},
    // Two passes, one row of three, the fourth column empty.
    {"Three_800x300_OneRow", 3, 800, 300, 1, 4, 199, 298, {{1, 1}, {201, 1}, {401, 1}}, true, true},
    // Stops on the width; the recomputed height ends below 200.
    {"Five_672x600_HeightBelow200", 5, 672, 600, 3, 2, 335, 199,
     {{1, 1}, {1, 200}, {1, 399}, {337, 1}, {337, 200}}, true, true},
    // Title thresholds: the chart title from 80 pixels, the bottom-axis title from 160.
    {"Height80_ChartTitleShown", 1, 672, 82, 1, 2, 335, 80, {{1, 1}}, true, false},
    {"Height79_ChartTitleHidden", 1, 672, 81, 1, 2, 335, 79, {{1, 1}}, false, false},
    {"Height160_BottomTitleShown", 1, 672, 162, 1, 2, 335, 160, {{1, 1}}, true, true},
    {"Height159_BottomTitleHidden", 1, 672, 161, 1, 2, 335, 159, {{1, 1}}, true, false},
};

class PanelGrid : public testing::TestWithParam<GridCase> {};

}  // namespace

TEST_P(PanelGrid, GridAndPanelsAsLaidOut)
{
    const GridCase& c = GetParam();
    ASSERT_EQ(c.positions.size(), static_cast<size_t>(c.panels));

    const TGridLayout grid = ComputeGrid(c.panels, c.clientWidth, c.clientHeight);
    EXPECT_EQ(grid.Rows, c.rows);
    EXPECT_EQ(grid.Columns, c.columns);
    EXPECT_EQ(grid.Width - 1, c.panelWidth);
    EXPECT_EQ(grid.Height, c.panelHeight);
    for (int i = 0; i < c.panels; ++i) {
        SCOPED_TRACE(testing::Message() << "cell " << i);
        EXPECT_EQ(GridCell(grid, i), QRect(c.positions[static_cast<size_t>(i)],
                                          QSize(c.panelWidth, c.panelHeight)));
    }

    // The same through the window: hidden panels and titles come back, the left-axis title
    // is never touched.
    TForm1 form;
    form.ClientArea->resize(c.clientWidth, c.clientHeight);
    for (int i = 0; i < c.panels; ++i) {
        form.AddChart();
        TChart* chart = form.Charts.constLast();
        chart->hide();
        chart->Title().Visible = !c.chartTitle;
        chart->BottomAxis().Title.Visible = !c.bottomTitle;
    }
    form.ArrangeCharts();
    for (int i = 0; i < c.panels; ++i) {
        SCOPED_TRACE(testing::Message() << "panel " << i);
        TChart* chart = form.Charts[i];
        EXPECT_EQ(chart->geometry(), QRect(c.positions[static_cast<size_t>(i)],
                                          QSize(c.panelWidth, c.panelHeight)));
        EXPECT_FALSE(chart->isHidden());
        EXPECT_EQ(chart->Title().Visible, c.chartTitle);
        EXPECT_EQ(chart->BottomAxis().Title.Visible, c.bottomTitle);
        EXPECT_TRUE(chart->LeftAxis().Title.Visible);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, PanelGrid, testing::ValuesIn(kGridCases),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PanelGridEmpty, NoPanelsChangeNothing)
{
    const TGridLayout grid = ComputeGrid(0, 672, 512);
    EXPECT_EQ(grid.Rows, 0);
    EXPECT_EQ(grid.Columns, 0);
    EXPECT_TRUE(GridCell(grid, 0).isNull());

    TForm1 form;
    form.ClientArea->resize(672, 512);
    form.ArrangeCharts();
    EXPECT_TRUE(form.Charts.isEmpty());
}

TEST(PanelGridEmpty, DegenerateClientAreasEndTheLoop)
{
    // Every width halves to below 400 eventually; divisors stay positive.
    for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(100000, 0), QSize(3000, 3)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const TGridLayout grid = ComputeGrid(7, size.width(), size.height());
        EXPECT_GE(grid.Rows, 1);
        EXPECT_GE(grid.Columns, 1);
        EXPECT_GE(grid.Rows * grid.Columns, 1);
    }
}

TEST(PanelGridTitles, HiddenTitlesComeBackWhenThereIsRoom)
{
    TForm1 form;
    form.ClientArea->resize(672, 512);
    for (int i = 0; i < 20; ++i)
        form.AddChart();
    form.ArrangeCharts();
    ASSERT_FALSE(form.Charts[0]->Title().Visible);
    ASSERT_FALSE(form.Charts[0]->BottomAxis().Title.Visible);

    form.ClientArea->resize(672, 4000);  // two columns of ten 399 pixels high
    form.ArrangeCharts();
    for (TChart* chart : form.Charts) {
        EXPECT_TRUE(chart->Title().Visible);
        EXPECT_TRUE(chart->BottomAxis().Title.Visible);
        EXPECT_EQ(chart->height(), 399);
    }
}

TEST(PanelGridWindow, ResizingTheWindowLaysThePanelsOutAgain)
{
    TForm1 form;
    form.FormCreate({});
    for (int i = 0; i < 3; ++i)
        form.AddChart();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClientArea->size() == QSize(672, 512); }));
    EXPECT_EQ(form.Charts[2]->geometry(), QRect(337, 1, 335, 255));

    // 800 x 300 client area: one row of three 199 x 298 panels.
    const int menuHeight = form.height() - form.ClientArea->height();
    form.resize(800, 300 + menuHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClientArea->size() == QSize(800, 300); }));
    EXPECT_EQ(form.Charts[0]->geometry(), QRect(1, 1, 199, 298));
    EXPECT_EQ(form.Charts[1]->geometry(), QRect(201, 1, 199, 298));
    EXPECT_EQ(form.Charts[2]->geometry(), QRect(401, 1, 199, 298));

    form.resize(672, 512 + menuHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClientArea->size() == QSize(672, 512); }));
    EXPECT_EQ(form.Charts[0]->geometry(), QRect(1, 1, 335, 255));
    EXPECT_EQ(form.Charts[1]->geometry(), QRect(1, 256, 335, 255));
    EXPECT_EQ(form.Charts[2]->geometry(), QRect(337, 1, 335, 255));
}

// Every axis of the grid's small panels shows at least two labels where its length has room
// for two, and neighbouring labels never overlap: a single "0" on the left axis tells no
// amplitude. Panel counts from the starting window's rows of 2 down to 51-pixel rows, with
// ranges that a spacing of two text lines leaves with one tick.
TEST(PanelGridLabels, TwoLabelsWithoutOverlapOnSmallPanels)
{
    struct Range {
        double x0, x1, y0, y1;
    };
    const Range ranges[] = {
        {0, 1e-3, -1, 1},  // a sine over a millisecond
        {0, 5e-4, -0.3, 0.9},
        {0, 10, 0.1, 0.19},
        {0, 2e-6, -2.5e-3, 7e-3},
        {1, 9, 100.5, 109.5},
        {0, 1, 0, 1},
    };
    for (const QSize client : {QSize(672, 512), QSize(500, 400)}) {
        for (const int count : {5, 8, 10, 14, 20}) {
            SCOPED_TRACE(testing::Message() << count << " panels in " << client.width() << "x" << client.height());
            std::vector<TVectorData> vectors;
            for (int v = 0; v < count; ++v) {
                const Range& r = ranges[static_cast<size_t>(v) % std::size(ranges)];
                TVectorData d{QStringLiteral("v%1").arg(v), {}, {}};
                for (int k = 0; k <= 50; ++k) {
                    d.xs.push_back(r.x0 + (r.x1 - r.x0) * k / 50.0);
                    d.ys.push_back(r.y0 + (r.y1 - r.y0) * (0.5 + 0.45 * std::sin(k * 0.3)));
                }
                d.ys.front() = r.y0;  // both ends of the range reached
                d.ys.back() = r.y1;
                vectors.push_back(std::move(d));
            }
            TForm1 form;
            form.ClientArea->resize(client);
            SimulateLoad(form, vectors);
            for (qsizetype p = 0; p < form.Charts.size(); ++p) {
                SCOPED_TRACE(testing::Message() << "panel " << p);
                TChart& chart = *form.Charts[p];
                std::map<const TChartAxis*, std::vector<QString>> texts;
                QObject::connect(&chart, &TChart::OnGetAxisLabel,
                                 [&](TChartAxis* axis, TFastLineSeries*, int, QString& text) { texts[axis].push_back(text); });
                QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
                QPainter painter(&image);
                chart.Draw(painter, chart.rect());
                painter.end();

                const QFontMetricsF metrics(chart.font(), &image);
                const QRect plot = chart.ChartRect();
                const QVector<int>& left = chart.LeftAxis().Tick;
                if (plot.height() >= 2 * metrics.height() + 2) {
                    EXPECT_GE(left.size(), 2) << "plot " << plot.width() << "x" << plot.height();
                }
                for (qsizetype i = 1; i < left.size(); ++i)
                    EXPECT_GE(std::abs(left[i] - left[i - 1]), metrics.height()) << "left labels overlap";

                const QVector<int>& bottom = chart.BottomAxis().Tick;
                const std::vector<QString>& bottomTexts = texts[&chart.BottomAxis()];
                ASSERT_EQ(bottomTexts.size(), static_cast<size_t>(bottom.size()));
                if (plot.width() >= 200) {
                    EXPECT_GE(bottom.size(), 2) << "plot " << plot.width() << "x" << plot.height();
                }
                for (qsizetype i = 1; i < bottom.size(); ++i) {
                    const double room = (metrics.horizontalAdvance(bottomTexts[size_t(i)]) +
                                         metrics.horizontalAdvance(bottomTexts[size_t(i - 1)])) / 2.0;
                    EXPECT_GE(std::abs(bottom[i] - bottom[i - 1]), room) << "bottom labels overlap";
                }
            }
        }
    }
}

// Groups of one panel, or of a panel and the one under it, in a grid filled column by column:
// a pair never starts on a column's last row while a single panel after it can take that cell.
TEST(PanelGridPairs, APairStaysInOneColumn)
{
    struct TCase {
        const char* name;
        std::vector<int> sizes;
        int rows;
        std::vector<int> order;
    };
    const TCase cases[] = {
        {"pair at a column's foot lets the next single by", {1, 2, 1}, 2, {0, 2, 1}},
        {"pairs that fit keep their order", {2, 2}, 2, {0, 1}},
        {"the first single after it, further on", {1, 1, 2, 1, 1}, 3, {0, 1, 3, 2, 4}},
        {"no single to let by: the pair spans the break", {1, 2}, 2, {0, 1}},
        {"one row: nothing can be under", {1, 2, 1}, 1, {0, 1, 2}},
        {"one column of many rows", {1, 2, 1, 2}, 6, {0, 1, 2, 3}},
        {"no groups", {}, 3, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepPairsInColumns(c.sizes, c.rows), c.order);
    }
}
