// A series with ascending X keeps no polyline between paints: a hit-test reduces the part of
// the line near the pointer again. Its answers must be those of the whole drawn polyline, at
// every position of the plot, in every view.
#include "chart/chart.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"
#include "chart/polyline.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct TViewCase {
    const char* name;
    std::vector<double> xs;
    std::vector<double> ys;
    double xMin, xMax;  // equal: the automatic view
};

std::vector<TViewCase> Cases()
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<TViewCase> cases;
    {
        TViewCase dense{"dense noise, 20,000 points", {}, {}, 0, 0};
        for (int i = 0; i < 20000; ++i) {
            dense.xs.push_back(i * 1e-3);
            dense.ys.push_back(std::sin(i * 1e-3) + 0.3 * noise(random));
        }
        cases.push_back(dense);
        TViewCase zoomed = dense;
        zoomed.name = "dense noise zoomed, points beyond both edges";
        zoomed.xMin = 7.3;
        zoomed.xMax = 7.9;
        cases.push_back(zoomed);
    }
    cases.push_back({"twelve sparse points", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                     {0, 5, -3, 4, 4, 4, -2, 9, 1, 0, 3, -1}, 0, 0});
    cases.push_back({"sparse zoomed between two points", {0, 10, 20, 30}, {0, 10, -10, 5}, 12, 18});
    {
        TViewCase steps{"steps: repeated X", {}, {}, 0, 0};
        for (int i = 0; i < 300; ++i) {
            steps.xs.push_back(i / 3);
            steps.ys.push_back((i * 37) % 11);
        }
        cases.push_back(steps);
    }
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        TViewCase gaps{"NaN values left out", {}, {}, 0, 0};
        for (int i = 0; i < 2000; ++i) {
            gaps.xs.push_back(i);
            gaps.ys.push_back(i % 97 < 5 ? nan : std::cos(i * 0.01) * 10 + noise(random));
        }
        cases.push_back(gaps);
    }
    return cases;
}

TEST(ChartHitTest, ReducedAgainAnswersAsTheWholeDrawnLine)
{
    for (const TViewCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TChart chart;
        chart.Legend().Visible = false;
        auto* s = new TFastLineSeries(&chart);
        s->AddXYs(c.xs.data(), c.ys.data(), static_cast<qsizetype>(c.xs.size()));
        s->SetParentChart(&chart);
        if (c.xMin < c.xMax)
            chart.BottomAxis().SetMinMax(c.xMin, c.xMax);
        const QSize size(420, 300);
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            chart.Draw(painter, QRect(QPoint(0, 0), size));
        }
        ASSERT_TRUE(s->XValues().Ascending());

        // The whole polyline, reduced as the paint reduces it.
        const QRect plot = chart.ChartRect();
        const TScaleMap xMap = chart.BottomAxis().Map();
        const TScaleMap yMap = chart.LeftAxis().Map();
        const int n = s->Count();
        const double* xs = s->XValues().Data();
        int begin = static_cast<int>(std::lower_bound(xs, xs + n, chart.BottomAxis().Minimum()) - xs) - 1;
        int end = static_cast<int>(std::upper_bound(xs, xs + n, chart.BottomAxis().Maximum()) - xs) + 1;
        begin = std::max(begin, 0);
        end = std::min(end, n);
        const bool skip = !(s->XValues().AllFinite() && s->YValues().AllFinite());
        TReducedLine whole;
        TColumnReducer::Reduce(xs, s->YValues().Data(), begin, end, xMap, yMap, plot.left(), plot.right(), skip,
                               true, whole);
        const QRectF clip = QRectF(plot).adjusted(0, 0, 1, 1);

        int hits = 0;
        int differences = 0;
        for (double x = plot.left(); x <= plot.right() + 1; x += 1.0) {
            for (double y = plot.top(); y <= plot.bottom() + 1; y += 1.5) {
                const QPointF pos(x + 0.25, y);
                const int expected = whole.HitTest(pos, TChart::HitTolerance, clip);
                const int got = s->ValueIndexAt(pos);
                hits += expected >= 0;
                if (got != expected && ++differences <= 5)
                    ADD_FAILURE() << "at (" << pos.x() << ", " << pos.y() << "): " << got << " instead of " << expected;
            }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(hits, 100) << "the positions tried reach the line";
    }
}

}  // namespace
