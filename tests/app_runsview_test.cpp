// A raw file of several runs of one kind on the window's panels: every vector's panel draws its
// runs as the chart's run group of the vector's series (the first run, drawn last in its own
// colour), with "(N runs)" in the legend; View|Envelope over runs and View|Percentile bands
// act on them. A file of one run keeps its look.
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "comparison/comparebands.h"
#include "csvfiles.h"
#include "runs/rawruns.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"
#include "chart/chartaxis.h"
#include "data/textfile.h"
#include "settings_guard.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using TPoints = std::vector<std::vector<double>>;  // per point: the scale, then each vector

// One plot of a raw file as text, as ngspice writes it: "time", "v(a)", "v(b)".
QByteArray TextPlot(const QByteArray& flags, const TPoints& points)
{
    // The flags go into the header as given: "real" makes an ordinary plot, "real stepped" one
    // plot that holds several runs. The point count is taken from the points passed in, so a
    // joined set of runs is counted as a whole.
    QByteArray text = "Title: runs\nDate: today\nPlotname: Transient Analysis\nFlags: " + flags +
                      "\nNo. Variables: 3\nNo. Points: " + QByteArray::number(static_cast<qsizetype>(points.size())) +
                      "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nValues:\n";
    for (std::size_t p = 0; p < points.size(); ++p) {
        // A point's number shares its line with the scale value and the other values follow on
        // lines of their own. Point 1 of RunPoints(0, 5) becomes "1", tab, 0.25, then 0.25 and
        // -0.25 on two further lines. Seventeen significant digits bring a double back unchanged,
        // which the comparisons of values read from the file rely on.
        text += QByteArray::number(static_cast<qsizetype>(p));
        for (const double value : points[p])
            text += "\t" + QByteArray::number(value, 'g', 17) + "\n";
    }
    return text;
}

// Run r of a set: n points from 0 to 1 with v(a) = x + r and v(b) = 10 r - x.
TPoints RunPoints(int r, int n)
{
    TPoints points;
    for (int p = 0; p < n; ++p) {
        // n must be at least 2, since n = 1 would divide zero by zero. The last point has x
        // exactly 1: RunPoints(2, 4) ends with {1, 3, 19}, and those end values tell both the run
        // and the vector.
        const double x = static_cast<double>(p) / (n - 1);
        points.push_back({x, x + r, 10.0 * r - x});
    }
    return points;
}

// Puts the runs' points one after another for a single stepped plot. The scale falls from 1 back
// to 0 where the next run starts, and TextPlot numbers straight through: runs of 6 and 3 points
// give points 0 to 8.
TPoints Joined(const std::vector<TPoints>& runs)
{
    TPoints all;
    for (const TPoints& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

// A raw file's bytes together with the number of points expected of its runs, in file order. The
// length of the list is the number of runs.
struct TFileCase {
    const char* name;
    QByteArray bytes;
    std::vector<int> points;  // per run
};

// Tests pick these by index, so their order matters: 0 is three appended runs, 1 a stepped plot of
// two. The runs of a file differ in length, so that a run in the wrong place shows by its point
// count.
std::vector<TFileCase> Cases()
{
    return {
        {"appended plots", TextPlot("real", RunPoints(0, 5)) + TextPlot("real", RunPoints(1, 7)) + TextPlot("real", RunPoints(2, 4)),
         {5, 7, 4}},
        {"a stepped plot", TextPlot("real stepped", Joined({RunPoints(0, 6), RunPoints(1, 3)})), {6, 3}},
    };
}

// Gives each test a window and a folder of its own. The members are built in the order declared
// and destroyed in reverse, so the settings guard and the folder are there before the form and
// outlast it.
class RunsView : public ::testing::Test {
protected:
    TSettingsGuard settings;
    QTemporaryDir dir;
    TForm1 form;

    // Loads in the calling thread's own flow, and the tests look at the result straight after it.
    // LoadFileFromMenu is the other way in and has to be followed by WaitForLoad.
    void Load(const QString& path)
    {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    }
    // Asks the chart that draws the vector's series for the group attached to it. The result is
    // null when the vector has no runs to overlay. Tests fetch it again after a change instead of
    // keeping an earlier pointer, and the index must be one of form.VectorSeries.
    std::shared_ptr<const TChartRunGroup> GroupOf(int vector) const
    {
        const TFastLineSeries* s = form.VectorSeries[vector];
        return s->ParentChart()->RunGroup(s);
    }
    // Every vector's group holds the runs of its file, the first being the series.
    void ExpectRuns(const TFileCase& c)
    {
        // A failed ASSERT leaves this helper but not the test that called it. Two series are
        // expected because time is the scale and not a vector of its own.
        ASSERT_EQ(2, form.VectorSeries.size()) << c.name;
        for (int v = 0; v < 2; ++v) {
            const TFastLineSeries* s = form.VectorSeries[v];
            EXPECT_EQ(c.points[0], s->Count()) << c.name << ": the series is the first run";
            const QString name = QStringLiteral("v(%1)").arg(QChar(u'a' + v));
            EXPECT_EQ(name, s->LegendTitle()) << "the vector's name, as measurements give it";
            EXPECT_EQ(QStringLiteral("%1 (%2 runs)").arg(name).arg(c.points.size()), s->ParentChart()->LegendText(s))
                << c.name;
            const auto group = GroupOf(v);
            ASSERT_NE(nullptr, group) << c.name;
            ASSERT_EQ(c.points.size(), group->Runs.size()) << c.name;
            EXPECT_EQ(0, group->Nominal);
            EXPECT_TRUE(group->Overlay) << "the runs' traces are the group's";
            // Compares the addresses of the two buffers, not their contents: the group's first run
            // has to share the series' values and not hold a copy.
            EXPECT_EQ(s->YValues().Buffer(), group->Runs[0].Y.Buffer()) << c.name;
            for (std::size_t r = 0; r < c.points.size(); ++r) {
                const RunBands::TRun& run = group->Runs[r];
                ASSERT_EQ(static_cast<std::size_t>(c.points[r]), run.Y.size()) << c.name << " run " << r;
                const int last = c.points[r] - 1;
                EXPECT_DOUBLE_EQ(1.0, run.X[static_cast<std::size_t>(last)]) << c.name;
                // The end point is enough to tell runs and vectors apart: at x = 1, run index 2
                // has v(a) = 3 and v(b) = 19.
                const double expected = v == 0 ? 1.0 + r : 10.0 * r - 1.0;
                EXPECT_DOUBLE_EQ(expected, run.Y[static_cast<std::size_t>(last)]) << c.name << " run " << r;
            }
        }
    }
};

TEST_F(RunsView, EveryRunOfAFileOnItsVectorsPanel)
{
    // The same window and the same path serve both cases, so the second load also shows that three
    // runs give way to two.
    for (const TFileCase& c : Cases()) {
        Load(WriteTestFile(dir, "runs.raw", c.bytes));
        ExpectRuns(c);
    }
}

TEST_F(RunsView, ALoadCommandShowsTheRunsToo)
{
    for (const TFileCase& c : Cases()) {
        form.LoadFileFromMenu(WriteTestFile(dir, "runs.raw", c.bytes));
        ASSERT_TRUE(WaitForLoad(form));
        ExpectRuns(c);
    }
}

TEST_F(RunsView, ALiveReloadShowsTheRunsWritten)
{
    const QString path = dir.filePath(QStringLiteral("runs.raw"));
    // Written before FormCreate, which is handed the path as the file to open at start.
    WriteInPlace(path, TextPlot("real", RunPoints(0, 5)) + TextPlot("real", RunPoints(1, 7)));
    form.FormCreate({path});
    form.show();
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_NE(nullptr, GroupOf(0));
    ASSERT_EQ(2u, GroupOf(0)->Runs.size());
    // These bytes begin with the same two plots already in the file, so the rewrite amounts to a
    // file that has grown.
    WriteInPlace(path, Cases()[0].bytes);  // a third run appended
    // The null check comes first, so a moment without a group counts as not ready yet. The 30
    // seconds are an upper limit; the wait ends as soon as the third run is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return GroupOf(1) && GroupOf(1)->Runs.size() == 3; }, 30000));
    ExpectRuns(Cases()[0]);
}

// The runs are read once: the read's progress, one pass over the file, reaches its end once.
TEST_F(RunsView, AFileIsReadOnceItsFirstRunBeingTheTableShown)
{
    std::vector<TFileCase> cases = Cases();
    // A file of one run goes through the same reader, and must come back with a table but without
    // a run set.
    cases.push_back({"one run", TextPlot("real", RunPoints(0, 5)), {5}});
    for (const TFileCase& c : cases) {
        const QString path = WriteTestFile(dir, "runs.raw", c.bytes);
        std::vector<qint64> reports;
        TReadOptions options;
        // Keeps the positions in the order reported, for the two checks below: a read that started
        // over would make them fall, or report the file's full size a second time.
        options.Progress = [&](qint64 done, qint64) { reports.push_back(done); };
        const TRawRunsRead read = ReadSpiceRawWithRuns(path, -1, options);
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << c.name;
        EXPECT_EQ(1, std::count(reports.begin(), reports.end(), QFileInfo(path).size())) << c.name << ": read more than once";
        ASSERT_NE(nullptr, read.Read.Table) << c.name;
        EXPECT_EQ(static_cast<std::size_t>(c.points[0]), read.Read.Table->Columns[0]->size()) << c.name;
        if (c.points.size() == 1) {
            EXPECT_EQ(nullptr, read.Runs) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, read.Runs) << c.name;
        ASSERT_EQ(c.points.size(), read.Runs->Runs.size()) << c.name;
        // Compares the column handles, not their values: the first run and the table shown have to
        // share the column.
        EXPECT_EQ(read.Runs->Runs[0].Table->Columns[1], read.Read.Table->Columns[1]) << c.name << ": one table";
    }
}

// The parameters beside the file (its log's .step lines, BASE.params.csv) outlive a live reload.
TEST_F(RunsView, ALiveReloadKeepsTheParametersBesideTheFile)
{
    struct TCase {
        const char* name;
        QByteArray twoRuns, threeRuns;
        const char* sidecar;
        QByteArray parameters;
    };
    // The parameters list three runs from the start while the file first holds two. The third
    // value can therefore appear after the reload without the parameters file being written again.
    const std::vector<TCase> cases = {
        {"a stepped plot and its log", TextPlot("real stepped", Joined({RunPoints(0, 6), RunPoints(1, 3)})),
         TextPlot("real stepped", Joined({RunPoints(0, 6), RunPoints(1, 3), RunPoints(2, 4)})), "runs.log",
         ".step r1=1k\n.step r1=2k\n.step r1=3k\n"},
        {"appended plots and a parameters file", TextPlot("real", RunPoints(0, 5)) + TextPlot("real", RunPoints(1, 7)),
         Cases()[0].bytes, "runs.params.csv", "r1\n1k\n2k\n3k\n"},
    };
    form.show();
    for (const TCase& c : cases) {
        // A folder per case, since both use the name runs.raw and the log of the first would
        // otherwise lie beside the file of the second.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("runs.raw"));
        WriteInPlace(path, c.twoRuns);
        // Has to be there before the load, which is when the parameters are first looked for.
        WriteTestFile(folder, c.sidecar, c.parameters);
        form.LoadFileFromMenu(path);
        ASSERT_TRUE(WaitForLoad(form)) << c.name;
        ASSERT_NE(nullptr, form.FileRuns()) << c.name;
        ASSERT_EQ(2u, form.FileRuns()->Runs.size()) << c.name;
        WriteInPlace(path, c.threeRuns);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.FileRuns() && form.FileRuns()->Runs.size() == 3; }, 5000)) << c.name;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ((TRunParameters{{"r1", QStringLiteral("%1k").arg(r + 1)}}), form.FileRuns()->Runs[static_cast<std::size_t>(r)].Parameters)
                << c.name << " run " << r + 1;
    }
}

// What a file's runs leave out is said below the panels, for as long as they are shown.
TEST_F(RunsView, WhatTheRunsLeaveOutIsSaidInANote)
{
    // One .step line against the two runs of the file loaded next, so the second run is left
    // without parameters. The note gives a range even for a single run, hence "2 to 2".
    WriteTestFile(dir, "runs.log", ".step r1=1k\n");
    Load(WriteTestFile(dir, "runs.raw", Cases()[1].bytes));  // a stepped plot of two runs
    ASSERT_NE(nullptr, form.FileRuns());
    EXPECT_EQ(QStringLiteral("runs.log lists 1 .step lines for 2 runs: runs 2 to 2 have no parameters"), form.Notes().Text());
    // The log is still in the folder, but the note belongs to the runs shown and has to go with
    // them.
    Load(WriteTestFile(dir, "one.raw", TextPlot("real", RunPoints(0, 5))));
    EXPECT_TRUE(form.Notes().Text().isEmpty()) << form.Notes().Text().toStdString();
}

TEST_F(RunsView, EnvelopeAndBandsActOnTheRuns)
{
    Load(WriteTestFile(dir, "runs.raw", Cases()[0].bytes));
    TCompareBands& bands = form.CompareBands();
    bands.EnvelopeAction()->setChecked(true);
    bands.BandsAction()->setChecked(true);
    // Set after the actions are switched on, so the groups must take up new percentiles while the
    // bands are showing.
    bands.SetPercentiles({10.0, 90.0});
    for (int v = 0; v < 2; ++v) {
        const auto group = GroupOf(v);
        ASSERT_NE(nullptr, group);
        EXPECT_EQ(3u, group->Runs.size());
        EXPECT_TRUE(group->Overlay);
        EXPECT_TRUE(group->Envelope);
        EXPECT_EQ((std::vector<double>{10.0, 90.0}), group->Percentiles);
    }
    // Switching both off takes the envelope and percentiles from the group but must leave the
    // group itself, since it also draws the runs' traces.
    bands.EnvelopeAction()->setChecked(false);
    bands.BandsAction()->setChecked(false);
    const auto group = GroupOf(1);
    ASSERT_NE(nullptr, group) << "the runs stay overlaid";
    EXPECT_FALSE(group->Envelope);
    EXPECT_TRUE(group->Percentiles.empty());
}

TEST_F(RunsView, AFileOfOneRunKeepsItsLook)
{
    // The file of several runs comes first, so that a group or a "(N runs)" legend left over from
    // it would show below.
    Load(WriteTestFile(dir, "runs.raw", Cases()[0].bytes));
    Load(WriteTestFile(dir, "one.raw", TextPlot("real", RunPoints(0, 5))));
    ASSERT_EQ(2, form.VectorSeries.size());
    EXPECT_EQ(QStringLiteral("v(a)"), form.Charts[0]->LegendText(form.VectorSeries[0]));
    EXPECT_EQ(nullptr, GroupOf(0));
    EXPECT_EQ(nullptr, form.FileRuns());
    form.CompareBands().EnvelopeAction()->setChecked(true);
    EXPECT_EQ(nullptr, GroupOf(0)) << "no runs to band";
}

// Xyce's plots of a .STEP, their parameters in the plot name.
QByteArray StepPlots(const std::vector<QByteArray>& values = {"3", "1", "2"})
{
    QByteArray bytes;
    const int count = static_cast<int>(values.size());
    for (int r = 0; r < count; ++r) {
        // Run index r gets 4 + r points, so with the default values runs 1, 2 and 3 have 4, 5 and
        // 6. The tests below recognise a run in a group by that size.
        QByteArray plot = TextPlot("real", RunPoints(r, 4 + r));
        // The text replaced must match the plot name TextPlot writes; if it did not, replace would
        // change nothing and the runs would have no parameters. The first default plot is named
        // "Step Analysis: Step 1 of 3 params: name = VGS value = 3 name = R1 value = 1k".
        plot.replace("Plotname: Transient Analysis", "Plotname: Step Analysis: Step " + QByteArray::number(r + 1) +
                                                         " of " + QByteArray::number(count) +
                                                         " params: name = VGS value = " + values[static_cast<std::size_t>(r)] +
                                                         " name = R1 value = 1k");
        bytes += plot;
    }
    return bytes;
}

TEST_F(RunsView, TheRunsDockListsSortsFiltersShowsAndHighlights)
{
    Load(WriteTestFile(dir, "steps.raw", StepPlots()));
    ASSERT_NE(nullptr, GroupOf(0));
    TRunsView& view = form.RunsView();
    EXPECT_EQ(nullptr, view.Dock()) << "made on first use";
    view.RunsAction()->trigger();
    TRunsDock* dock = view.Dock();
    ASSERT_NE(nullptr, dock);
    // Rows here are those of the sorted and filtered view, so a row number stands for a run only
    // while the order is known.
    QSortFilterProxyModel& rows = *dock->Proxy();
    ASSERT_EQ(3, rows.rowCount());
    // Two fixed columns, then one per parameter in the order the plot name gives them.
    const QStringList header = {"Run", "Label", "VGS", "R1"};
    ASSERT_EQ(header.size(), rows.columnCount());
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(header[c], rows.headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(QStringLiteral("3"), rows.index(0, 2).data().toString());
    EXPECT_EQ(QStringLiteral("1k"), rows.index(2, 3).data().toString());

    // Sorted by VGS: runs 2, 3, 1.
    dock->Table()->sortByColumn(2, Qt::AscendingOrder);
    // The VGS values of runs 1, 2 and 3 are 3, 1 and 2, so ascending order puts run 2 first and
    // run 1 last.
    std::vector<int> order;
    for (int r = 0; r < rows.rowCount(); ++r)
        order.push_back(rows.index(r, 0).data().toInt());
    EXPECT_EQ((std::vector<int>{2, 3, 1}), order);
    // Capitals on purpose: the filter has to match without regard to case.
    dock->Filter()->setText(QStringLiteral("RUN 3"));
    ASSERT_EQ(1, rows.rowCount());
    EXPECT_EQ(3, rows.index(0, 0).data().toInt());
    dock->Filter()->clear();
    ASSERT_EQ(3, rows.rowCount());
    // Back to run order, because the steps below take row 1 to be run 2.
    dock->Table()->sortByColumn(0, Qt::AscendingOrder);

    // Run 2 hidden: every panel draws runs 1 and 3; the first run cannot be hidden.
    EXPECT_FALSE(rows.flags(rows.index(0, 0)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(rows.setData(rows.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    for (int v = 0; v < 2; ++v) {
        const auto group = GroupOf(v);
        ASSERT_NE(nullptr, group);
        ASSERT_EQ(2u, group->Runs.size());
        // With run 2 left out, run 3 moves up to index 1 of the group; its size, 4 + 2, tells it
        // from run 2 with 5.
        EXPECT_EQ(6u, group->Runs[1].Y.size()) << "run 3's six points";
        EXPECT_TRUE(group->Highlighted.empty());
    }
    // Shown again before the selection is tried, so the highlight is checked on a group of three.
    ASSERT_TRUE(rows.setData(rows.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(3u, GroupOf(1)->Runs.size());

    // Run 2 selected: highlighted on every panel, drawn over the other runs.
    dock->Table()->selectionModel()->select(rows.index(1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int v = 0; v < 2; ++v) {
        const auto group = GroupOf(v);
        ASSERT_EQ(3u, group->Runs.size());
        // The index is a place in the group, not a run number: the selected run 2 is moved to the
        // end, making the order runs 1, 3, 2, so that it is painted last.
        EXPECT_EQ((std::vector<int>{2}), group->Highlighted);
        EXPECT_EQ(5u, group->Runs[2].Y.size()) << "run 2's five points, last";
    }
    // Another file: the dock lists its runs.
    Load(WriteTestFile(dir, "runs.raw", Cases()[0].bytes));
    // The proxy obtained before the load is still in use: the dock refills its list instead of
    // being made anew.
    EXPECT_EQ(3, rows.rowCount());
    EXPECT_EQ(2, rows.columnCount()) << "no parameters";
    EXPECT_TRUE(GroupOf(0)->Highlighted.empty());
}

// The read-out names the run whose trace is under the pointer with its parameters; a click on
// it selects the run in Tools|Runs.
TEST_F(RunsView, TheReadoutNamesTheRunUnderThePointerAndAClickSelectsIt)
{
    Load(WriteTestFile(dir, "steps.raw", StepPlots()));
    form.RunsView().RunsAction()->trigger();
    TRunsDock* dock = form.RunsView().Dock();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TChart* panel = form.Charts[0];
    // Read before the repaint, so that the wait below can see the number rise. The pixel positions
    // come from the panel's axes, so the panel is painted before they are asked for.
    const quint64 before = panel->PaintSerial();
    panel->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PaintSerial() > before; }));
    // Turns a point in axis values into the nearest pixel of the panel, using the axes as they
    // stand at the call.
    const auto pixel = [&](double x, double y) {
        return QPoint(static_cast<int>(std::lround(panel->BottomAxis().CalcPosValue(x))),
                      static_cast<int>(std::lround(panel->LeftAxis().CalcPosValue(y))));
    };
    struct TCase {
        double x, y;   // a point of a run's trace: v(a) = x + r for run r + 1
        int run;       // -1: on no trace
        const char* name;
    };
    // At x = 1 the traces of v(a) lie at 1, 2 and 3, so y = 3 is run 3, index 2. At x = 0.5 they
    // lie at 0.5, 1.5 and 2.5, which leaves 2.75 above the topmost one. That case must stay last:
    // it expects the selection of run index 0 made by the case before it.
    const TCase cases[] = {
        {1.0, 3.0, 2, "v(a) \u2014 run 3 (VGS=2, R1=1k)"},
        {1.0, 2.0, 1, "v(a) \u2014 run 2 (VGS=1, R1=1k)"},
        {0.0, 0.0, 0, "v(a) \u2014 run 1 (VGS=3, R1=1k)"},
        {0.5, 2.75, -1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseMove(form.MainMenu1, QPoint(400, 5));  // off every panel first
        QTest::mouseMove(panel, pixel(c.x, c.y));
        QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, pixel(c.x, c.y));
        if (c.run < 0) {
            EXPECT_EQ(std::vector<int>{0}, dock->SelectedRuns()) << "a click on no trace leaves the selection";
            continue;
        }
        EXPECT_TRUE(form.Rectangle1->isVisible());
        EXPECT_EQ(QString::fromUtf8(c.name), form.LabelVector->text());
        // SelectedRuns counts from 0 while the read-out's text counts from 1.
        EXPECT_EQ(std::vector<int>{c.run}, dock->SelectedRuns());
    }
    QTest::mouseMove(form.MainMenu1, QPoint(400, 5));
}

// "Colour by" a parameter: the ramp (the order of the group's runs after the first) follows the
// parameter's value, numbers by size and texts after them, instead of the run's number.
TEST_F(RunsView, TheRampFollowsTheParameterChosenToColourBy)
{
    // The values mix plain numbers, a scale suffix and a text. By size 2k comes before 10k, while
    // compared as text "10k" would come first. The runs have 4, 5, 6 and 7 points.
    Load(WriteTestFile(dir, "steps.raw", StepPlots({"1", "10k", "2k", "abc"})));
    form.RunsView().RunsAction()->trigger();
    QComboBox* box = form.RunsView().Dock()->ColourByBox();
    // One entry for the run's number and one for each of the two parameters.
    ASSERT_EQ(3, box->count());
    EXPECT_EQ(QStringLiteral("VGS"), box->itemText(1));
    const std::pair<const char*, std::vector<std::size_t>> cases[] = {
        {"VGS", {4, 6, 5, 7}},  // runs 1, 3 (2k), 2 (10k), 4 (abc): each run's points tell it
        {"R1", {4, 5, 6, 7}},   // one value for all: in run order
        {"Run", {4, 5, 6, 7}},
    };
    // VGS goes first, so the two choices after it also have to undo the order it left.
    for (const auto& [by, points] : cases) {
        box->setCurrentIndex(box->findText(QString::fromLatin1(by)));
        for (int v = 0; v < 2; ++v) {
            const auto group = GroupOf(v);
            ASSERT_NE(nullptr, group) << by;
            // The sizes in group order show which run stands where: {4, 6, 5, 7} reads as runs 1,
            // 3, 2, 4.
            std::vector<std::size_t> sizes;
            for (const RunBands::TRun& run : group->Runs)
                sizes.push_back(run.Y.size());
            EXPECT_EQ(points, sizes) << by;
        }
    }
}

}  // namespace
