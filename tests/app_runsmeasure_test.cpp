// The measurement table of a file of several runs: a row per run of the vector measured, then
// the statistics over the runs, the same numbers as the batch command's --stats; the limits set
// in Tools|Runs give the yield. A file of one run keeps its table.
#include "app/plot.h"
#include "batchrun.h"
#include "cursors/cursorsfeature.h"
#include "cursors/measuretable.h"
#include "rawfiles.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "runs/runhistogram.h"
#include "runsview/histogrampanel.h"
#include "runsview/runsdock.h"
#include "runsview/runsmeasure.h"
#include "runsview/runsview.h"
#include "settings_guard.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The batch's key of each of the table's columns (TMeasureTable::ValueTitles()).
const char* const kKeys[] = {"atFrom",   "atTo",       "delta",     "min",       "minAt",      "max",
                             "maxAt",    "peakToPeak", "mean",      "rms",       "integral",   "rise",
                             "fall",     "period",     "frequency", "overshoot", "undershoot", "settling",
                             "dutyCycle", "slewRise",  "slewFall",  "crossings", "delay"};

// A raw file of runs as text, ngspice's layout: plots of "time", "v(a)", "v(b)" appended; run r
// has n points from 0 to 1 with v(a) = x + r and v(b) = 10 r - x.
QByteArray TextRuns(const std::vector<int>& points)
{
    QByteArray text;
    for (std::size_t r = 0; r < points.size(); ++r) {
        const int n = points[r];
        text += "Title: runs\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\nNo. Points: " +
                QByteArray::number(n) + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nValues:\n";
        for (int p = 0; p < n; ++p) {
            const double x = static_cast<double>(p) / (n - 1);
            text += QByteArray::number(p) + "\t" + QByteArray::number(x, 'g', 17) + "\n\t" +
                    QByteArray::number(x + static_cast<double>(r), 'g', 17) + "\n\t" +
                    QByteArray::number(10.0 * static_cast<double>(r) - x, 'g', 17) + "\n";
        }
    }
    return text;
}

class RunsMeasure : public ::testing::Test {
protected:
    TSettingsGuard settings;
    QTemporaryDir dir;
    TForm1 form;

    // Closed while whole: a shown window's fields tell of their lost focus as it closes.
    void TearDown() override { form.close(); }
    void Load(const QString& path)
    {
        form.LoadFileFromMenu(path);
        ASSERT_TRUE(WaitForLoad(form));
    }
    TCursorsFeature& Cursors() { return *form.Cursors(); }
    TMeasureTable& Table() { return *Cursors().Table(); }
    // Tools|Runs opened, vector `name` chosen to be measured.
    void Measure(const QString& name)
    {
        form.RunsView().RunsAction()->trigger();
        QComboBox* choice = form.RunsMeasure().VectorChoice();
        ASSERT_NE(nullptr, choice);
        const int index = choice->findText(name);
        ASSERT_GT(index, 0) << name.toStdString();
        choice->setCurrentIndex(index);
    }
    QStringList RowNames()
    {
        QStringList names;
        for (const TMeasureRowText& row : Table().Rows())
            names << row.Name;
        return names;
    }
};

TEST_F(RunsMeasure, ARowPerRunAndTheStatisticsBlockOrTheVectorsOfAFileOfOneRun)
{
    struct TCase {
        const char* name;
        std::vector<int> points;  // per run
        QStringList rows;         // the table's rows' names
    };
    const QStringList block{"Count", "Missing", "Mean", "σ", "Min", "Max", "P5", "P50", "P95", "Yield %"};
    const TCase cases[] = {
        {"three runs", {5, 7, 4}, QStringList{"run 1", "run 2", "run 3"} + block},
        {"one run", {5}, {"v(a)", "v(b)"}},
        {"two runs", {3, 6}, QStringList{"run 1", "run 2"} + block},
    };
    Cursors().ShowTable(true);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(WriteTestFile(dir, "runs.raw", TextRuns(c.points)));
        Cursors().Tool().Set(TCursorTool::A, 0.25);
        Cursors().Tool().Set(TCursorTool::B, 1.0);
        if (c.points.size() > 1)
            Measure(QStringLiteral("v(b)"));
        Cursors().Refresh();
        EXPECT_EQ(c.rows, RowNames());
        if (c.points.size() == 1) {
            EXPECT_EQ(-1, form.RunsMeasure().MeasuredVector());
            continue;
        }
        // v(b) = 10 r - x: y(B) of run r is 10 r - 1, its mean over the runs 10 (runs - 1) / 2 - 1.
        const auto runs = static_cast<double>(c.points.size());
        const std::vector<TMeasureRowText>& rows = Table().Rows();
        for (std::size_t r = 0; r < c.points.size(); ++r)
            EXPECT_EQ(TCursorsFeature::Number(10.0 * static_cast<double>(r) - 1.0), rows[r].Cells[1]) << r;
        const TMeasureRowText& mean = rows[c.points.size() + 2];
        EXPECT_EQ(TCursorsFeature::Number(5.0 * (runs - 1.0) - 1.0), mean.Cells[1]);
        EXPECT_EQ(QString::number(c.points.size()), rows[c.points.size()].Cells[1]) << "the count";
        EXPECT_EQ(QStringLiteral("—"), rows.back().Cells[1]) << "no limits, no yield";
        // The copies hold the block.
        EXPECT_TRUE(Table().TabSeparated().contains(QStringLiteral("\nP95\t"))) << Table().TabSeparated().toStdString();
        EXPECT_TRUE(Table().Markdown().contains(QStringLiteral("| Yield % |")));
        // No vector chosen and no pointer over a panel: the one measured last stays.
        form.RunsMeasure().VectorChoice()->setCurrentIndex(0);
        Cursors().Refresh();
        EXPECT_EQ(1, form.RunsMeasure().MeasuredVector());
    }
}

TEST_F(RunsMeasure, TheWindowsStatisticsAreTheBatchsAndTheLimitsGiveTheYield)
{
    if (QStringLiteral(ZINTRA_NGSPICE).isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), AppendedRunsNetlist()));
    const QString raw = dir.filePath(QStringLiteral("runs.raw"));
    const BatchRun batch = RunExport({"--measure", "1e-6:15e-6", "--stats", "--delay", "v(in)", "--limits",
                                      "v(out).rise=,5e-6", "--limits", "v(out).max=0.5,", "--percentiles", "25,50", raw});
    ASSERT_EQ(batch.code, 0) << batch.err.constData();
    const QJsonObject expected = FirstJsonLine(batch)["statistics"].toObject()["v(out)"].toObject();

    Load(raw);
    Cursors().ShowTable(true);
    Cursors().Tool().Set(TCursorTool::A, 1e-6);
    Cursors().Tool().Set(TCursorTool::B, 15e-6);
    QComboBox* delayFrom = Table().DelayFrom();
    delayFrom->setCurrentIndex(delayFrom->findText(QStringLiteral("v(in)")));
    Measure(QStringLiteral("v(out)"));
    TRunsMeasure& measure = form.RunsMeasure();
    measure.PercentilesEdit()->setText(QStringLiteral("25, 50"));
    // Typed into Tools|Runs' limits: the upper limit of the rise, the lower one of the maximum.
    const QStringList titles = TMeasureTable::ValueTitles();
    QTableWidget* limits = measure.LimitsTable();
    limits->item(static_cast<int>(titles.indexOf(QStringLiteral("Rise"))), 1)->setText(QStringLiteral("5e-6"));
    limits->item(static_cast<int>(titles.indexOf(QStringLiteral("Max"))), 0)->setText(QStringLiteral("0.5"));
    Cursors().Refresh();

    ASSERT_EQ(QStringLiteral("v(out)"), measure.MeasuredName());
    const std::vector<TRunStatistics>& stats = measure.Statistics();
    ASSERT_EQ(std::size(kKeys), stats.size());
    for (std::size_t c = 0; c < stats.size(); ++c) {
        SCOPED_TRACE(kKeys[c]);
        const QJsonObject e = expected[QLatin1String(kKeys[c])].toObject();
        const TRunStatistics& s = stats[c];
        EXPECT_EQ(e["count"].toInt(), static_cast<int>(s.Count));
        EXPECT_EQ(e["missing"].toInt(), static_cast<int>(s.Missing));
        const std::pair<const char*, double> values[] = {{"mean", s.Mean}, {"sd", s.Sd}, {"min", s.Min}, {"max", s.Max},
                                                         {"25", s.Percentiles.at(0)}, {"50", s.Percentiles.at(1)}};
        for (const auto& [key, value] : values) {
            const QJsonValue want = e.contains(QLatin1String(key)) ? e[QLatin1String(key)]
                                                                   : e["percentiles"].toObject()[QLatin1String(key)];
            if (want.isNull()) {
                EXPECT_FALSE(std::isfinite(value)) << key;
            } else {
                EXPECT_EQ(want.toDouble(), value) << key;
            }
        }
        EXPECT_EQ(e["yield"].isNull(), !s.Yield.has_value());
        if (s.Yield) {
            EXPECT_EQ(e["yield"].toDouble(), *s.Yield);
        }
    }
    // The rise's yield: two of three runs rise within 5 us; the block shows it as a share.
    const std::size_t rise = static_cast<std::size_t>(titles.indexOf(QStringLiteral("Rise")));
    ASSERT_TRUE(stats[rise].Yield.has_value());
    EXPECT_DOUBLE_EQ(2.0 / 3.0, *stats[rise].Yield);
    const TMeasureRowText& yield = Table().Rows().back();
    EXPECT_EQ(QStringLiteral("Yield %"), yield.Name);
    EXPECT_EQ(TCursorsFeature::Number(200.0 / 3.0), yield.Cells[static_cast<qsizetype>(rise)]);
    // Kept for the session: another vector and back shows them again.
    Measure(QStringLiteral("v(in)"));
    Cursors().Refresh();
    EXPECT_FALSE(measure.Limits(QStringLiteral("v(in)"), static_cast<int>(rise)).has_value());
    EXPECT_TRUE(limits->item(static_cast<int>(rise), 1)->text().isEmpty());
    Measure(QStringLiteral("v(out)"));
    Cursors().Refresh();
    EXPECT_EQ(QStringLiteral("5e-06"), limits->item(static_cast<int>(rise), 1)->text());

    // The rise's histogram as a panel of the grid, its upper limit a line; a click on the bar
    // of the first run's rise selects that bar's runs in Tools|Runs.
    form.resize(900, 600);
    form.show();
    limits->setCurrentCell(static_cast<int>(rise), 0);
    const int panels = static_cast<int>(form.Charts.size());
    measure.HistogramButton()->click();
    ASSERT_EQ(1, measure.Histograms().Count());
    TChart* chart = measure.Histograms().Chart(0);
    ASSERT_EQ(panels + 1, static_cast<int>(form.Charts.size()));
    EXPECT_EQ(chart, form.Charts.back());
    const std::vector<double>& rises = measure.Values()[rise];
    const TRunHistogram& h = measure.Histograms().Histogram(0);
    EXPECT_EQ(RunHistogramOf(rises).Edges, h.Edges);
    ASSERT_EQ(1u, chart->Markers().size());
    EXPECT_EQ(5e-6, chart->Markers()[0].X);
    ASSERT_EQ(1, chart->SeriesCount());
    EXPECT_EQ(static_cast<int>(4 * h.Counts.size()), chart->Series(0)->Count()) << "each bar's outline";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->BottomAxis().Tick.isEmpty(); }, 2000));
    const int bin = RunHistogramBin(h.Edges, rises[0]);
    ASSERT_GE(bin, 0);
    const double middle = (h.Edges[static_cast<std::size_t>(bin)] + h.Edges[static_cast<std::size_t>(bin) + 1]) / 2;
    const QPoint at(static_cast<int>(std::lround(chart->BottomAxis().CalcPosValue(middle))), chart->ChartRect().center().y());
    QTest::mouseClick(chart, Qt::LeftButton, {}, at);
    ASSERT_NE(nullptr, form.RunsView().Dock());
    EXPECT_EQ(h.Runs[static_cast<std::size_t>(bin)], form.RunsView().Dock()->SelectedRuns());
}

}  // namespace
