// The decimated drawing must be the picture of drawing every point.
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr QSize ImageSize(500, 320);

struct TCase {
    const char* Name;
    std::function<void(std::vector<double>&, std::vector<double>&)> Make;
    double XMin, XMax, YMin, YMax;  // the view; equal ends mean automatic
};

QImage Blank()
{
    QImage image(ImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The same chart twice: once drawing the series itself, once empty with every raw point
// drawn on top by plain QPainter calls through the axes' own mapping.
void RenderBoth(const TCase& c, QImage& decimated, QImage& raw, QRect& plot)
{
    std::vector<double> xs, ys;
    c.Make(xs, ys);
    TChart chart;
    chart.Legend().Visible = false;
    auto* s = new TFastLineSeries;
    s->SetSeriesColor(Qt::blue);
    s->AddXYs(xs.data(), ys.data(), static_cast<qsizetype>(xs.size()));
    s->SetParentChart(&chart);
    if (c.XMin < c.XMax) {
        chart.BottomAxis().SetMinMax(c.XMin, c.XMax);
        chart.LeftAxis().SetMinMax(c.YMin, c.YMax);
    } else {
        // Freeze the automatic ranges so the empty chart keeps them.
        chart.BottomAxis().SetAutomatic(false);
        chart.LeftAxis().SetAutomatic(false);
    }
    decimated = Blank();
    {
        QPainter p(&decimated);
        chart.Draw(p, QRect(QPoint(0, 0), ImageSize));
    }
    s->SetParentChart(nullptr);
    raw = Blank();
    QPainter p(&raw);
    chart.Draw(p, QRect(QPoint(0, 0), ImageSize));
    const TScaleMap xMap = chart.BottomAxis().Map();
    const TScaleMap yMap = chart.LeftAxis().Map();
    std::vector<QPointF> points;
    for (size_t i = 0; i < xs.size(); ++i)
        points.emplace_back(xMap.Transform(xs[i]), yMap.Transform(ys[i]));
    p.setClipRect(QRectF(chart.ChartRect()).adjusted(0, 0, 1, 1));
    QPen pen(Qt::blue, 1);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.drawPolyline(points.data(), static_cast<int>(points.size()));
    plot = chart.ChartRect();
    delete s;
}

// Compares inside the frame only (the chart draws its frame over the lines, the raw version
// under). Qt's rasteriser decides the odd pixel at the joins of sub-pixel segments by the
// order of the vertices, so the two pictures may differ in isolated pixels; a difference
// further than one pixel from the other picture's line would be a lost or invented stroke.
struct TComparison {
    int LinePixels{0};
    int Different{0};
    int Stray{0};  // line pixels with no line pixel of the other picture within one pixel
};

TComparison Compare(const QImage& a, const QImage& b, const QRect& plot)
{
    const QRgb line = QColor(Qt::blue).rgb();
    auto near = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixel(x + dx, y + dy) == line)
                    return true;
        return false;
    };
    TComparison result;
    for (int y = plot.top() + 1; y < plot.bottom(); ++y) {
        for (int x = plot.left() + 1; x < plot.right(); ++x) {
            const bool inA = a.pixel(x, y) == line;
            const bool inB = b.pixel(x, y) == line;
            result.LinePixels += inB;
            if (inA == inB)
                continue;
            ++result.Different;
            if (!near(inA ? b : a, x, y))
                ++result.Stray;
        }
    }
    return result;
}

const TCase Cases[] = {
    {"AscendingNoise",
     [](auto& xs, auto& ys) {
         std::mt19937 rng(1);
         std::normal_distribution<double> noise(0.0, 1.0);
         for (int i = 0; i < 100000; ++i) {
             xs.push_back(i * 1e-3);
             ys.push_back(std::sin(i * 1e-4) + 0.1 * noise(rng));
         }
     },
     0, 0, 0, 0},
    {"UnsortedReversed",
     [](auto& xs, auto& ys) {
         for (int i = 50000; i >= 0; --i) {
             xs.push_back(i * 0.01);
             ys.push_back(std::cos(i * 0.002) * (1 + 0.2 * std::sin(i * 0.37)));
         }
     },
     0, 0, 0, 0},
    {"UnsortedScatter",
     [](auto& xs, auto& ys) {
         std::mt19937 rng(7);
         std::uniform_real_distribution<double> u(0.0, 1.0);
         for (int i = 0; i < 3000; ++i) {
             xs.push_back(u(rng));
             ys.push_back(u(rng));
         }
     },
     0, 0, 0, 0},
    {"SpikeInsideOneColumn",
     [](auto& xs, auto& ys) {
         for (int i = 0; i < 200000; ++i) {
             xs.push_back(i);
             ys.push_back(i == 123457 ? 50.0 : (i % 2 ? 1.0 : -1.0) * (1 + (i % 7) * 0.1));
         }
     },
     0, 0, 0, 0},
    {"ZoomedWithLinesLeavingTheFrame",
     [](auto& xs, auto& ys) {
         for (int i = 0; i < 20000; ++i) {
             xs.push_back(i);
             ys.push_back(std::sin(i * 0.05) * 10);
         }
     },
     1000, 1400, -5, 5},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class DecimateCase : public ::testing::TestWithParam<TCase> {};

}  // namespace

TEST_P(DecimateCase, EqualsDrawingEveryPoint)
{
    QImage decimated, raw;
    QRect plot;
    RenderBoth(GetParam(), decimated, raw, plot);
    const TComparison c = Compare(decimated, raw, plot);
    EXPECT_GT(c.LinePixels, 100);
    EXPECT_EQ(c.Stray, 0);
    EXPECT_LE(c.Different, c.LinePixels / 100) << "of " << c.LinePixels << " line pixels";
    // The highest and lowest line pixel are the same: no spike lost, none invented.
    auto extremeRows = [&](const QImage& image) {
        int top = plot.bottom(), bottom = plot.top();
        for (int y = plot.top() + 1; y < plot.bottom(); ++y)
            for (int x = plot.left() + 1; x < plot.right(); ++x)
                if (image.pixel(x, y) == QColor(Qt::blue).rgb()) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::pair(top, bottom);
    };
    EXPECT_EQ(extremeRows(decimated), extremeRows(raw));
    if (const QByteArray dir = qgetenv("ZINTRA_CHART_PNG_DIR"); !dir.isEmpty()) {
        decimated.save(QString::fromLocal8Bit(dir) + QStringLiteral("/dec-%1.png").arg(QLatin1String(GetParam().Name)));
        raw.save(QString::fromLocal8Bit(dir) + QStringLiteral("/raw-%1.png").arg(QLatin1String(GetParam().Name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Chart, DecimateCase, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });
