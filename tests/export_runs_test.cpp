// A panel's run group in its SVG document: the envelope and the bands as polygons, the median
// dashed, the other runs' traces, all before the series; a panel without one is unchanged.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "export/svgdocument.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace {

RunBands::TRun Flat(double v)
{
    return RunBands::TRun{TColumnView(MakeValueBuffer({0.0, 1.0})), TColumnView(MakeValueBuffer({v, v})), nullptr,
                          nullptr};
}

struct TPanel {
    TChart Chart;
    TFastLineSeries* Series{new TFastLineSeries};

    TPanel()
    {
        Chart.resize(300, 200);
        Series->AddXY(0.0, 0.0);
        Series->AddXY(1.0, 0.0);
        Series->SetParentChart(&Chart);
        Chart.BottomAxis().SetMinMax(0, 1);
        Chart.LeftAxis().SetMinMax(-1, 1);
    }
    QString Document()
    {
        QImage image(Chart.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        Chart.Draw(painter, Chart.rect());  // the layout whose pixel columns the document uses
        return QString::fromStdString(svg::SnapshotChart(Chart).text);
    }
};

// The elements of the document that start with head, as their point lists' y values.
std::vector<std::vector<double>> YsOf(const QString& document, const QString& head)
{
    std::vector<std::vector<double>> out;
    const QRegularExpression element(QRegularExpression::escape(head) + R"([^>]*points="([^"]*)\")");
    for (auto it = element.globalMatch(document); it.hasNext();) {
        std::vector<double> ys;
        for (const QString& point : it.next().captured(1).split(u' ', Qt::SkipEmptyParts))
            ys.push_back(point.section(u',', 1, 1).toDouble());
        out.push_back(ys);
    }
    return out;
}

bool AllEqual(const std::vector<double>& values, double expected)
{
    return !values.empty() && std::all_of(values.begin(), values.end(), [&](double v) { return v == expected; });
}

TEST(ExportRuns, EnvelopeBandsMedianAndTracesBeforeTheSeries)
{
    TPanel panel;
    const QString plain = panel.Document();
    auto group = std::make_shared<TChartRunGroup>();
    group->Runs = {Flat(0.0), Flat(1.0), Flat(-1.0)};
    group->Envelope = true;
    group->Percentiles = {75, 50, 25};
    panel.Chart.SetRunGroup(panel.Series, group);
    const QString banded = panel.Document();

    // The envelope from 1 (y = 0) down to -1 (y = 1000), over every column of the plot.
    const auto envelope = YsOf(banded, R"(<polygon opacity="0.25")");
    ASSERT_EQ(1u, envelope.size());
    const size_t columns = static_cast<size_t>(panel.Chart.ChartRect().width());
    ASSERT_EQ(2 * columns, envelope[0].size());
    auto upperHalf = [](const std::vector<double>& v) { return std::vector<double>(v.begin(), v.begin() + v.size() / 2); };
    auto lowerHalf = [](const std::vector<double>& v) { return std::vector<double>(v.begin() + v.size() / 2, v.end()); };
    EXPECT_TRUE(AllEqual(upperHalf(envelope[0]), 0.0));
    EXPECT_TRUE(AllEqual(lowerHalf(envelope[0]), 1000.0));
    // The 25..75 % band of -1, 0, 1: -0.5 .. 0.5 (type 7), and the median 0 dashed, where the
    // column centres lie on the runs (all but the last, past x = 1).
    const auto band = YsOf(banded, R"(<polygon opacity="0.2")");
    ASSERT_EQ(1u, band.size());
    EXPECT_EQ(2 * (columns - 1), band[0].size());
    EXPECT_TRUE(AllEqual(upperHalf(band[0]), 250.0));
    EXPECT_TRUE(AllEqual(lowerHalf(band[0]), 750.0));
    const auto median = YsOf(banded, R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="1" stroke-dasharray)");
    ASSERT_EQ(1u, median.size());
    EXPECT_EQ(columns - 1, median[0].size());
    EXPECT_TRUE(AllEqual(median[0], 500.0));
    // The traces of the runs but the nominal, at 1 and -1.
    const auto traces = YsOf(banded, R"(<polyline opacity="0.4")");
    ASSERT_EQ(2u, traces.size());
    EXPECT_TRUE(AllEqual(traces[0], 0.0));
    EXPECT_TRUE(AllEqual(traces[1], 1000.0));
    EXPECT_LT(banded.indexOf("<polygon"), banded.indexOf(R"(stroke-width="3")")) << "under the series";

    // Without the group the document is what it was, byte for byte.
    panel.Chart.SetRunGroup(panel.Series, nullptr);
    EXPECT_EQ(plain, panel.Document());
    EXPECT_FALSE(plain.contains("<polygon"));
}

}  // namespace
