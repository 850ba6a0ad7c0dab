// Drawing many series in layers on several threads must give the pixels of drawing them one by
// one; and the pipeline that feeds the drawing must hand over each group whole and in order.
#include "chart/chart.h"
#include "chart/chartpainter.h"
#include "chart/fastlineseries.h"
#include "chart/parallel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

struct TLayersCase {
    const char* Name;
    int Series;
    int Points;
    int WidePen;       // this series is drawn 2 px wide (-1: none)
    bool Gaps;         // NaN runs in every series
    QImage::Format Format;
};

void PrintTo(const TLayersCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Noisy, overlapping series: each covers much of the one before, so the order shows.
QImage Render(const TLayersCase& c, bool layers)
{
    TChart chart;
    chart.Legend().Visible = false;
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.2);
    std::vector<double> xs(static_cast<size_t>(c.Points)), ys(xs.size());
    for (int k = 0; k < c.Series; ++k) {
        for (int i = 0; i < c.Points; ++i) {
            xs[static_cast<size_t>(i)] = i * 1e-3;
            ys[static_cast<size_t>(i)] = std::sin(i * 6.0 / c.Points * (k + 1)) + noise(rng);
            if (c.Gaps && i % 9973 < 300)
                ys[static_cast<size_t>(i)] = std::numeric_limits<double>::quiet_NaN();
        }
        auto* s = new TFastLineSeries;
        s->SetSeriesColor(QColor::fromHsv(k * 36 % 360, 255, 200));
        if (k == c.WidePen)
            s->SetLinePenWidth(2);
        s->AddXYs(xs.data(), ys.data(), c.Points);
        s->SetParentChart(&chart);
    }
    QImage image(QSize(640, 420), c.Format);
    image.fill(Qt::white);
    TChartPainter::SetLayersAllowed(layers);
    {
        QPainter p(&image);
        chart.Draw(p, image.rect());
    }
    TChartPainter::SetLayersAllowed(true);
    return image;
}

class LayersCase : public ::testing::TestWithParam<TLayersCase> {};

TEST_P(LayersCase, GiveThePixelsOfDrawingOneByOne)
{
    const TLayersCase& c = GetParam();
    const QImage direct = Render(c, false);
    const QImage layered = Render(c, true);
    int different = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            different += direct.pixel(x, y) != layered.pixel(x, y);
    EXPECT_EQ(different, 0);
    // The case draws something: most of the plot is covered by the lines.
    int white = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            white += direct.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_LT(white, direct.width() * direct.height() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Chart, LayersCase,
    ::testing::Values(TLayersCase{"TenDense", 10, 200'000, -1, false, QImage::Format_RGB32},
                      TLayersCase{"TenWithAWidePenAndGaps", 10, 100'000, 3, true, QImage::Format_RGB32},
                      TLayersCase{"EightOnPremultiplied", 8, 150'000, -1, false, QImage::Format_ARGB32_Premultiplied},
                      // Many short series: vertices enough for a layer on every helper.
                      TLayersCase{"ManyShortWithAWidePen", 1000, 500, 500, false, QImage::Format_RGB32},
                      // Too few vertices for layers: drawn one by one either way.
                      TLayersCase{"FewPoints", 5, 400, 1, false, QImage::Format_RGB32}),
    [](const ::testing::TestParamInfo<TLayersCase>& info) { return std::string(info.param.Name); });

struct TPipelineCase {
    const char* Name;
    std::vector<int> Ends;  // each group's items end here
};

void PrintTo(const TPipelineCase& c, std::ostream* os)
{
    *os << c.Name;
}

class PipelineCase : public ::testing::TestWithParam<TPipelineCase> {};

TEST_P(PipelineCase, HandsOverEachGroupWholeAndInOrder)
{
    const std::vector<int>& ends = GetParam().Ends;
    const int count = ends.empty() ? 0 : ends.back();
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    std::vector<int> used;
    bool whole = true;
    ParallelPipeline(
        count,
        [&](int i) {
            // Some work, so that helpers take items while the caller uses a group.
            volatile double sink = 0;
            for (int k = 0; k < 20000; ++k)
                sink = sink + std::sqrt(k + i);
            runs[static_cast<size_t>(i)].fetch_add(1);
        },
        ends,
        [&](int g) {
            const int from = g == 0 ? 0 : ends[static_cast<size_t>(g) - 1];
            for (int i = from; i < ends[static_cast<size_t>(g)]; ++i)
                whole = whole && runs[static_cast<size_t>(i)].load() == 1;
            used.push_back(g);
        });
    EXPECT_TRUE(whole);
    std::vector<int> order(ends.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = static_cast<int>(g);
    EXPECT_EQ(used, order);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "item " << i;
}

INSTANTIATE_TEST_SUITE_P(Chart, PipelineCase,
                         ::testing::Values(TPipelineCase{"Single", {1}}, TPipelineCase{"OneGroup", {40}},
                                           TPipelineCase{"EmptyGroups", {0, 0, 5, 5, 12, 12}},
                                           TPipelineCase{"ManySmall", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                           TPipelineCase{"Uneven", {30, 31, 90}}, TPipelineCase{"NoItems", {0, 0}}),
                         [](const ::testing::TestParamInfo<TPipelineCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(Parallel, NestedCallsFromHelpersFinish)
{
    // A piece that itself runs pieces in parallel (a paint inside a paint's work) must not
    // wait for helpers that are busy with the outer call.
    std::atomic<int> inner{0};
    ParallelFor(16, [&](int) { ParallelFor(8, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 16 * 8);
}

}  // namespace
