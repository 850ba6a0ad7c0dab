// What the pointer finds: read from the last screen paint only, the point nearest the pointer
// on a dense column, the same segments through the column index as by a full scan, and never
// a stale polyline after the data changed.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/decimate.h"
#include "chart/frame.h"
#include "chart/hittest.h"

#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct TShownChart {
    TChart chart;
    TFastLineSeries* series{new TFastLineSeries};

    TShownChart(const std::vector<double>& xs, const std::vector<double>& ys)
    {
        chart.resize(600, 400);
        chart.Legend().Visible = false;
        series->AddXYs(xs.data(), ys.data(), static_cast<qsizetype>(xs.size()));
        series->SetParentChart(&chart);
        PaintScreen();
    }
    void PaintScreen() { chart.grab(); }
    QPointF PixelOf(int index) const
    {
        return QPointF(chart.BottomAxis().CalcPosValue(series->XValues()[index]),
                       chart.LeftAxis().CalcPosValue(series->YValues()[index]));
    }
    double Distance(int index, QPointF p) const
    {
        const QPointF d = PixelOf(index) - p;
        return std::hypot(d.x(), d.y());
    }
};

std::vector<double> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> ys(static_cast<size_t>(n));
    for (double& y : ys)
        y = noise(rng);
    return ys;
}

std::vector<double> Ramp(int n, double step = 1.0)
{
    std::vector<double> xs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        xs[static_cast<size_t>(i)] = i * step;
    return xs;
}

}  // namespace

// A column of hundreds of noisy points is drawn as one stroke from its minimum to its maximum;
// the pointer in the middle of that stroke must find a point beside it, not the stroke's end.
// Sorted and reversed X both.
TEST(ChartHitTest, DenseColumnReportsThePointNearestThePointer)
{
    const int n = 200'000;
    std::vector<double> xs = Ramp(n);
    const std::vector<double> ys = Noise(n, 4);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed X" : "ascending X");
        if (reversed)
            std::reverse(xs.begin(), xs.end());
        TShownChart shown(xs, ys);
        const QRect plot = shown.chart.ChartRect();
        for (int column : {plot.left() + 40, plot.center().x(), plot.right() - 40}) {
            SCOPED_TRACE(column);
            // The column's points, as the reduction groups them.
            int top = -1, bottom = -1;
            for (int i = 0; i < n; ++i) {
                const QPointF p = shown.PixelOf(i);
                if (static_cast<int>(std::floor(p.x())) != column)
                    continue;
                if (top < 0 || p.y() < shown.PixelOf(top).y())
                    top = i;
                if (bottom < 0 || p.y() > shown.PixelOf(bottom).y())
                    bottom = i;
            }
            ASSERT_GE(top, 0);
            const double yTop = shown.PixelOf(top).y(), yBottom = shown.PixelOf(bottom).y();
            ASSERT_GT(yBottom - yTop, 100.0) << "the column must be drawn as a long stroke";
            for (double share : {0.4, 0.5, 0.6}) {
                const QPointF pointer(column + 0.5, yTop + (yBottom - yTop) * share);
                const int index = shown.series->ValueIndexAt(pointer);
                ASSERT_GE(index, 0);
                EXPECT_LT(shown.Distance(index, pointer), 3.0)
                    << "reported y pixel " << shown.PixelOf(index).y() << " for the pointer at " << pointer.y();
            }
        }
    }
}

// Painting into an image of another size or into an SVG document lays the chart out anew;
// what the pointer finds stays what the screen shows.
TEST(ChartHitTest, PaintsIntoOtherDevicesLeaveTheScreensAnswers)
{
    const std::vector<double> xs = Ramp(101);
    TShownChart shown(xs, xs);
    const QPointF onLine = shown.PixelOf(30);
    const QPointF offLine = onLine + QPointF(0, 40);
    ASSERT_EQ(shown.series->ValueIndexAt(onLine), 30);
    ASSERT_EQ(shown.series->ValueIndexAt(offLine), -1);
    const QRect screenPlot = shown.chart.ChartRect();

    QImage small(200, 900, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&small);
        shown.chart.Draw(painter, small.rect());
    }
    ASSERT_NE(shown.chart.ChartRect(), screenPlot) << "the image paint must have laid out anew";
    QBuffer svg;
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(1000, 1000));
    {
        QPainter painter(&generator);
        shown.chart.Draw(painter, QRect(0, 0, 1000, 1000));
    }
    EXPECT_EQ(shown.series->ValueIndexAt(onLine), 30);
    EXPECT_EQ(shown.series->ValueIndexAt(offLine), -1);

    // The next screen paint is what counts again.
    shown.PaintScreen();
    EXPECT_EQ(shown.chart.ChartRect(), screenPlot);
    EXPECT_EQ(shown.series->ValueIndexAt(onLine), 30);
}

// A repaint of an unchanged view reuses what the last one reduced; a changed view or changed
// data must never be answered from it.
TEST(ChartHitTest, ReusedPolylinesNeverOutliveTheirDataOrView)
{
    const int n = 50'000;
    std::vector<double> xs = Ramp(n, 0.01);
    std::reverse(xs.begin(), xs.end());  // not ascending: the costly kind to reduce
    std::vector<double> ys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ys[static_cast<size_t>(i)] = std::sin(xs[static_cast<size_t>(i)] * 0.01);
    TShownChart shown(xs, ys);
    const int probe = n / 3;
    const QPointF at = shown.PixelOf(probe);
    ASSERT_GE(shown.series->ValueIndexAt(at), 0);

    // Pen and colour: the same geometry.
    shown.series->SetLinePenWidth(2);
    shown.series->SetSeriesColor(Qt::darkGreen);
    shown.PaintScreen();
    EXPECT_GE(shown.series->ValueIndexAt(at), 0);

    // The same count of points, other values: the old line is gone.
    std::vector<double> flipped(ys);
    for (double& y : flipped)
        y = -y;
    shown.chart.LeftAxis().SetMinMax(-1, 1);
    shown.chart.BottomAxis().SetMinMax(0, n * 0.01);
    shown.series->Clear();
    shown.series->AddXYs(xs.data(), flipped.data(), n);
    EXPECT_EQ(shown.series->ValueIndexAt(at), -1) << "cleared data answers nothing before the repaint";
    shown.PaintScreen();
    const QPointF flippedAt = shown.PixelOf(probe);
    ASSERT_GT(std::fabs(flippedAt.y() - at.y()), 20.0);
    EXPECT_EQ(shown.series->ValueIndexAt(at), -1);
    EXPECT_GE(shown.series->ValueIndexAt(flippedAt), 0);

    // Another view: the line moves on screen and the pointer follows it.
    shown.chart.LeftAxis().SetMinMax(0, 2);
    shown.PaintScreen();
    const QPointF zoomedAt = shown.PixelOf(probe);
    ASSERT_GT(std::fabs(zoomedAt.y() - flippedAt.y()), 20.0);
    EXPECT_GE(shown.series->ValueIndexAt(zoomedAt), 0);
    EXPECT_EQ(shown.series->ValueIndexAt(flippedAt), -1);
}

// The column index gives the answer of testing every segment, for lines of short segments,
// of segments across the plot, and of both.
TEST(ChartHitTest, ColumnIndexFindsWhatAFullScanFinds)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const QRectF plot(40, 20, 500, 300);
    for (const char* kind : {"walk", "scatter", "mixed"}) {
        SCOPED_TRACE(kind);
        TReducedLine line;
        double x = plot.left(), y = plot.center().y();
        for (int i = 0; i < 4000; ++i) {
            const bool jump = kind[0] == 's' || (kind[0] == 'm' && i % 50 == 0);
            if (jump) {
                x = plot.left() - 20 + u(rng) * (plot.width() + 40);
                y = plot.top() + u(rng) * plot.height();
            } else {
                x = std::clamp(x + (u(rng) - 0.3) * 2.0, plot.left() - 10, plot.right() + 10);
                y = std::clamp(y + (u(rng) - 0.5) * 8.0, plot.top(), plot.bottom());
            }
            line.Append(x, y, i);
        }
        line.Finish();
        TColumnIndex index;
        index.Build(line, plot.left(), plot.right());
        std::vector<int> candidates;
        int hits = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            const QPointF pos(plot.left() + u(rng) * plot.width(), plot.top() + u(rng) * plot.height());
            const TReducedLine::THit full = line.HitSegment(pos, 3.0, plot);
            index.Candidates(pos.x(), 3.0, candidates);
            const TReducedLine::THit indexed =
                line.HitSegments(pos, 3.0, plot, candidates.data(), static_cast<int>(candidates.size()));
            ASSERT_EQ(indexed.Segment, full.Segment) << pos.x() << ',' << pos.y();
            ASSERT_EQ(indexed.Vertex, full.Vertex);
            hits += full.Segment >= 0;
        }
        EXPECT_GT(hits, 100);
    }
}

// A short series with ascending X keeps no polyline between paints: a hit-test reduces the
// columns near the pointer again. Its answers must be those of the whole drawn polyline, at
// every position of the plot, in every view.
TEST(ChartHitTest, ReducedAgainAnswersAsTheWholeDrawnLine)
{
    struct TViewCase {
        const char* Name;
        std::vector<double> Xs, Ys;
        double XMin, XMax;  // equal: the automatic view
    };
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<TViewCase> cases;
    {
        TViewCase dense{"dense noise, 20,000 points", {}, {}, 0, 0};
        for (int i = 0; i < 20000; ++i) {
            dense.Xs.push_back(i * 1e-3);
            dense.Ys.push_back(std::sin(i * 1e-3) + 0.3 * noise(random));
        }
        cases.push_back(dense);
        dense.Name = "dense noise zoomed, points beyond both edges";
        dense.XMin = 7.3;
        dense.XMax = 7.9;
        cases.push_back(dense);
    }
    cases.push_back({"twelve sparse points", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                     {0, 5, -3, 4, 4, 4, -2, 9, 1, 0, 3, -1}, 0, 0});
    cases.push_back({"sparse zoomed between two points", {0, 10, 20, 30}, {0, 10, -10, 5}, 12, 18});
    {
        TViewCase steps{"steps: repeated X", {}, {}, 0, 0};
        for (int i = 0; i < 300; ++i) {
            steps.Xs.push_back(i / 3);
            steps.Ys.push_back((i * 37) % 11);
        }
        cases.push_back(steps);
        TViewCase gaps{"NaN values left out", {}, {}, 0, 0};
        for (int i = 0; i < 2000; ++i) {
            gaps.Xs.push_back(i);
            gaps.Ys.push_back(i % 97 < 5 ? std::nan("") : std::cos(i * 0.01) * 10 + noise(random));
        }
        cases.push_back(gaps);
    }
    for (const TViewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChart chart;
        chart.resize(420, 300);
        chart.Legend().Visible = false;
        auto* s = new TFastLineSeries;
        s->AddXYs(c.Xs.data(), c.Ys.data(), static_cast<qsizetype>(c.Xs.size()));
        s->SetParentChart(&chart);
        if (c.XMin < c.XMax)
            chart.BottomAxis().SetMinMax(c.XMin, c.XMax);
        chart.grab();
        ASSERT_TRUE(s->XValues().Ascending());

        // The whole polyline, reduced as the paint reduces it, in a frame that keeps it.
        TChartFrame frame;
        frame.Valid = true;
        frame.PlotRect = chart.ChartRect();
        frame.Bottom.Map = chart.BottomAxis().Map();
        frame.Left.Map = chart.LeftAxis().Map();
        const int n = s->Count();
        const double* xs = s->XValues().Data();
        const int begin = std::max(0, static_cast<int>(std::lower_bound(xs, xs + n, chart.BottomAxis().Minimum()) - xs) - 1);
        const int end = std::min(n, static_cast<int>(std::upper_bound(xs, xs + n, chart.BottomAxis().Maximum()) - xs) + 1);
        const bool skip = !s->YValues().AllFinite();
        TDrawnSeries whole;
        whole.Series = s;
        whole.Kept = true;
        whole.Key.DataVersion = s->DataVersion();
        whole.Key.Count = n;
        TColumnReducer::Reduce(xs, s->YValues().Data(), begin, end, frame.Bottom.Map, frame.Left.Map,
                               frame.PlotRect.left(), frame.PlotRect.right(), skip, true, whole.Line);
        const TChartHitTest::TSource source{xs, s->YValues().Data(), n, s->DataVersion()};

        int hits = 0;
        int differences = 0;
        const QRect plot = frame.PlotRect;
        for (double x = plot.left(); x <= plot.right() + 1; x += 1.0) {
            for (double y = plot.top(); y <= plot.bottom() + 1; y += 1.5) {
                const QPointF pos(x + 0.25, y);
                const int expected = TChartHitTest::ValueIndexAt(frame, whole, source, pos, TChart::HitTolerance);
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
