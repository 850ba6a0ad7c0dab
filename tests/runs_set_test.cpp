// Run sets from every source: a stepped plot split at its restarts, step parameters in plot
// names (one of 200,000 characters), ngspice's appended plots written at test time, a log's
// .step lines and a parameters CSV beside the file, several files as one set, and the bad input
// a set must survive with a note.
#include "runs/runset.h"

#include "data/spiceraw.h"
#include "rawfiles.h"
#include "testfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TPoints = std::vector<std::vector<double>>;  // per point: the scale, then each vector

// One plot of a raw file as text, as ngspice writes it.
QByteArray TextPlot(const QByteArray& plotname, const QByteArray& flags, const QList<QByteArray>& names,
                    const TPoints& points)
{
    // The point count comes from points itself, so an empty list gives the header "No. Points: 0"
    // with nothing after "Values:". BinaryPlot builds on exactly that.
    QByteArray text = "Title: runs\nDate: today\nPlotname: " + plotname + "\nFlags: " + flags +
                      "\nNo. Variables: " + QByteArray::number(names.size()) + "\nNo. Points: " +
                      QByteArray::number(static_cast<qsizetype>(points.size())) + "\nVariables:\n";
    // The type follows the position, not the name: the first vector is declared as time and the
    // rest as voltage, even in a plot whose only vector is v(out).
    for (qsizetype v = 0; v < names.size(); ++v)
        text += "\t" + QByteArray::number(v) + "\t" + names[v] + "\t" + (v == 0 ? "time" : "voltage") + "\n";
    text += "Values:\n";
    // A point's index stands before its first value only. Point 1 of {1, 2} becomes "1", tab, "1",
    // then a second line of tab and "2".
    for (std::size_t p = 0; p < points.size(); ++p) {
        text += QByteArray::number(static_cast<qsizetype>(p));
        // Seventeen significant digits bring a double back unchanged, which the exact comparisons
        // of values such as 1e-6 rely on.
        for (const double value : points[p])
            text += "\t" + QByteArray::number(value, 'g', 17) + "\n";
    }
    return text;
}

// The same plot with binary data, every value a double.
QByteArray BinaryPlot(const QList<QByteArray>& names, const TPoints& points)
{
    // No points are passed, so the text ends at the data marker and the raw bytes can follow it
    // directly.
    QByteArray bytes = TextPlot("Transient Analysis", "real", names, {});
    // Both replacements must match TextPlot's wording to the letter, or the count stays 0. They
    // come before the data because replace() changes every occurrence, including one that binary
    // values happened to form.
    bytes.replace("No. Points: 0", "No. Points: " + QByteArray::number(static_cast<qsizetype>(points.size())));
    bytes.replace("Values:\n", "Binary:\n");
    // Values go point by point, not vector by vector: three points of two vectors take 3 * 2 * 8 =
    // 48 bytes.
    for (const auto& point : points)
        for (const double value : point)
            AppendLittleEndian(bytes, value);
    return bytes;
}

// Copies a column so that it compares with a vector literal. Column 0 is the scale, so the vector
// at index i of YNames is column i + 1.
std::vector<double> Column(const TRun& run, int c)
{
    const auto& column = *run.Table->Columns.at(static_cast<std::size_t>(c));
    return {column.begin(), column.end()};
}

// x is the first column of a whole plot; starts holds the index of the first point of the runs
// expected in it.
struct TSplitCase {
    const char* name;
    std::vector<double> x;
    std::vector<std::size_t> starts;
};

TEST(SteppedRuns, RunsBeginWhereTheFirstColumnTurnsBack)
{
    // The sweep may go either way: in the descending case the rises at indices 3 and 7 are the
    // restarts. Equal neighbours are no turn, so the second 0 of a repeated first point stays in
    // its run. An empty column gives no start at all, rather than a start at 0.
    const TSplitCase cases[] = {
        {"one run", {0, 1, 2, 3}, {0}},
        {"unequal runs", {0, 1, 2, 3, 0, 1, 0, 1, 2}, {0, 4, 6}},
        {"repeated first point", {0, 0, 1, 2, 0, 0, 1, 2, 3}, {0, 4}},
        {"descending sweep", {5, 4, 3, 5, 4, 3, 2, 5, 4}, {0, 3, 7}},
        {"a run of one point", {0, 1, 2, 0, 0, 1}, {0, 3}},
        {"no values", {}, {}},
    };
    for (const TSplitCase& c : cases)
        EXPECT_EQ(SteppedRunStarts(c.x.data(), c.x.size()), c.starts) << c.name;
}

TEST(SteppedRuns, AStepsPlotGivesItsRunsWithTheLogsParameters)
{
    QTemporaryDir dir;
    // Three runs of unequal length; the second's first point is repeated; a time of the first
    // has its sign bit set, as LTspice marks points, in a header of 8-bit text.
    const TPoints points{{0, 0}, {-1e-6, 1}, {2e-6, 2}, {0, 10}, {0, 10}, {1e-6, 11}, {0, 20}, {1e-6, 21}, {2e-6, 22}, {3e-6, 23}};
    const QString raw = WriteTestFile(dir, "sweep.raw", TextPlot("Transient Analysis", "real stepped", {"time", "V(out)"}, points));
    // LoadRunFile gets only the raw file's path, so the log must share its base name and be in
    // place before the load. Its .step lines go to the runs in order, the first line to the first
    // run.
    WriteTestFile(dir, "sweep.log", "Circuit: sweep\n.step r1=1k c1=10n\n.step r1=2k c1=10n\n.step r1=3k c1=22n\nDate: today\n");

    const TRunSet set = LoadRunFile(raw);
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(set.Errors.empty()) << set.Errors.front().Message.toStdString();
    EXPECT_TRUE(set.Notes.isEmpty());
    ASSERT_EQ(set.Runs.size(), 3u);
    // The ten points split at indices 0, 3 and 6. The time written as -1e-6 comes back as 1e-6,
    // and it starts no run of its own.
    EXPECT_EQ(Column(set.Runs[0], 0), (std::vector<double>{0, 1e-6, 2e-6}));
    EXPECT_EQ(Column(set.Runs[0], 1), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(Column(set.Runs[1], 0), (std::vector<double>{0, 0, 1e-6}));
    EXPECT_EQ(Column(set.Runs[2], 1), (std::vector<double>{20, 21, 22, 23}));
    EXPECT_EQ(set.Runs[2].Table->Counts, (std::vector<qsizetype>{4}));
    EXPECT_EQ(set.Runs[1].Label, QStringLiteral("run 2"));
    EXPECT_EQ(set.Runs[1].YNames, QStringList{QStringLiteral("V(out)")});
    // Parameters stay text with their suffix, in the order of the .step line; "3k" is not turned
    // into 3000.
    EXPECT_EQ(set.Runs[2].Parameters, (TRunParameters{{"r1", "3k"}, {"c1", "22n"}}));
    EXPECT_EQ(set.ParameterNames(), (QStringList{"r1", "c1"}));

    // LTspice writes its log in UTF-16LE.
    WriteTestFile(dir, "sweep.log", "\xFF\xFE" + Utf16(".step r1=5k\r\n.step r1=6k\r\n.step r1=7k\r\n"));
    // The log is read anew at this load: c1 from the earlier log is gone, and the carriage return
    // is not part of "6k".
    EXPECT_EQ(LoadRunFile(raw).Runs[1].Parameters, (TRunParameters{{"r1", "6k"}}));

    // A log of fewer steps than runs: the runs load, the note says which have no parameters.
    WriteTestFile(dir, "sweep.log", ".step r1=1k\n");
    const TRunSet fewer = LoadRunFile(raw);
    ASSERT_EQ(fewer.Runs.size(), 3u);
    EXPECT_EQ(fewer.Runs[0].Parameters, (TRunParameters{{"r1", "1k"}}));
    EXPECT_TRUE(fewer.Runs[1].Parameters.empty());
    ASSERT_EQ(fewer.Notes.size(), 1);
    EXPECT_EQ(fewer.Notes[0], QStringLiteral("sweep.log lists 1 .step lines for 3 runs: runs 2 to 3 have no parameters"));
}

// By size the times run 0, 1, 2 and then 0, 1, 2, 3 us, so the only restart is at index 3.
// Compared with their signs, -1e-6 after 0 and -2e-6 after 1e-6 would look like restarts too.
TEST(SteppedRuns, ATimeWithItsSignBitSetCountsByItsSize)
{
    // LTspice's layout: a negative time marks a point, and is no restart of the sweep.
    QByteArray bytes = Utf16(LTspiceHeader(7, "real forward stepped"));
    const double times[] = {0.0, -1e-6, 2e-6, 0.0, 1e-6, -2e-6, 3e-6};
    // The argument's type sets the width written: a double time and two floats, 16 bytes a point.
    // Passing a double for a vector would shift everything after it. The loop's 7 must equal the
    // count given to the header.
    for (int p = 0; p < 7; ++p) {
        AppendLittleEndian(bytes, times[p]);
        AppendLittleEndian(bytes, static_cast<float>(p));
        AppendLittleEndian(bytes, 0.5f);
    }
    QTemporaryDir dir;
    const TRunSet set = LoadRunFile(WriteTestFile(dir, "lt.raw", bytes));
    ASSERT_TRUE(set.Errors.empty());
    ASSERT_EQ(set.Runs.size(), 2u);
    EXPECT_EQ(Column(set.Runs[0], 0), (std::vector<double>{0, 1e-6, 2e-6}));
    EXPECT_EQ(Column(set.Runs[1], 0), (std::vector<double>{0, 1e-6, 2e-6, 3e-6}));
    // The first vector holds the point's index, so these values show that the second run took
    // points 3 to 6.
    EXPECT_EQ(Column(set.Runs[1], 1), (std::vector<double>{3, 4, 5, 6}));
}

// A plotname without a step has index and count 0 and no parameters, and its kind is the whole
// name. With a step, the kind is the text before the colon.
struct TPlotnameCase {
    const char* plotname;
    bool step;
    int index;
    int count;
    TRunParameters parameters;
    const char* kind;
};

TEST(StepPlotnames, StepAndParametersAreReadFromThePlotname)
{
    const TPlotnameCase cases[] = {
        {"Transient Analysis", false, 0, 0, {}, "Transient Analysis"},
        {"Step Analysis: Step 2 of 6 params: name = VGS value = 0.8", true, 2, 6, {{"VGS", "0.8"}}, "Step Analysis"},
        {"Step Analysis: Step 1 of 4 params: name = VGS value = 0.8 name = VDS value = 1.5", true, 1, 4,
         {{"VGS", "0.8"}, {"VDS", "1.5"}}, "Step Analysis"},
        {"Step Analysis: Step 3 of 3 params: name=R1 value=2k", true, 3, 3, {{"R1", "2k"}}, "Step Analysis"},
    };
    for (const TPlotnameCase& c : cases) {
        const TStepPlotname p = ParseStepPlotname(QString::fromLatin1(c.plotname));
        EXPECT_EQ(p.Step, c.step) << c.plotname;
        EXPECT_EQ(p.Index, c.index) << c.plotname;
        EXPECT_EQ(p.Count, c.count) << c.plotname;
        EXPECT_EQ(p.Parameters, c.parameters) << c.plotname;
        EXPECT_EQ(p.Kind, QString::fromLatin1(c.kind)) << c.plotname;
        // StepPlotKind has to agree with the full parse, for plain plotnames as well as step ones.
        EXPECT_EQ(StepPlotKind(QString::fromLatin1(c.plotname)), p.Kind) << c.plotname;
    }
}

// A Xyce step plot name with count parameters P0 .. P(count-1), of values i * 0.5.
QByteArray LongPlotname(int step, int count)
{
    // The step is added to i * 0.5, so the same parameter differs between two steps: P0 is 1 in
    // step 1 and 2 in step 2.
    QByteArray name = "Step Analysis: Step " + QByteArray::number(step) + " of 2 params:";
    for (int i = 0; i < count; ++i)
        name += " name = P" + QByteArray::number(i) + " value = " + QByteArray::number(i * 0.5 + step);
    return name;
}

TEST(StepPlotnames, AFileOfStepPlotsWithPlotnamesOf200000Characters)
{
    const int count = 8000;
    const QByteArray first = LongPlotname(1, count);
    // Guards the premise of the test: a parameter adds about 27 characters, so a smaller count or
    // a shorter name could slip below the length meant here.
    ASSERT_GT(first.size(), 200000);
    QTemporaryDir dir;
    // The plots have two and three points, so a column's size tells which of them was read.
    const QString raw = WriteTestFile(dir, "xyce.raw",
                                      TextPlot(first, "real", {"TIME", "V(OUT)"}, {{0, 1}, {1, 2}}) +
                                          TextPlot(LongPlotname(2, count), "real", {"TIME", "V(OUT)"}, {{0, 3}, {2, 4}, {3, 5}}));
    const TRunSet set = LoadRunFile(raw);
    ASSERT_TRUE(set.Errors.empty()) << set.Errors.front().Message.toStdString();
    ASSERT_EQ(set.Runs.size(), 2u);
    ASSERT_EQ(set.Runs[1].Parameters.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(set.Runs[0].Parameters.front(), (TRunParameter{"P0", "1"}));
    // P7999 in step 2 is 7999 * 0.5 + 2 = 4001.5; the last parameter of the long name arrives
    // whole.
    EXPECT_EQ(set.Runs[1].Parameters.back(), (TRunParameter{"P7999", "4001.5"}));
    EXPECT_EQ(Column(set.Runs[1], 1), (std::vector<double>{3, 4, 5}));
    // The window's reader still shows one plot, the last.
    EXPECT_EQ(ReadSpiceRaw(raw).Table.Columns.at(0)->size(), 3u);
}

TEST(RawRuns, PlotsOfAnotherKindAreNoRunsOfTheSet)
{
    const QByteArray tran = TextPlot("Transient Analysis", "real", {"time", "v(out)"}, {{0, 1}, {1, 2}});
    const QByteArray op = TextPlot("Operating Point", "real", {"v(out)"}, {{5}});
    QTemporaryDir dir;
    const QString raw = WriteTestFile(dir, "mixed.raw", tran + op + tran + tran);
    const TSpiceRawRuns runs = ReadSpiceRawRuns(raw);
    ASSERT_EQ(runs.Error, QString());
    // With no plot chosen, the last one sets the kind. The indices are positions in the file, so
    // the operating point at 1 leaves a gap instead of renumbering the later plots.
    EXPECT_EQ(runs.PlotIndices, (std::vector<int>{0, 2, 3})) << "the last plot's kind";
    EXPECT_EQ(ReadSpiceRawRuns(raw, 1).PlotIndices, (std::vector<int>{1})) << "a chosen plot's kind";
    EXPECT_EQ(LoadRunFile(raw).Runs.size(), 3u);
}

TEST(RawRuns, ASetCutInsideARunKeepsTheRunsReadWhole)
{
    QTemporaryDir dir;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // The level marks the run: values from 20 upwards can only come from the third plot.
        const auto plot = [&](double level) {
            const TPoints points{{0, level}, {1, level + 1}, {2, level + 2}};
            return binary ? BinaryPlot({"time", "v(out)"}, points) : TextPlot("Transient Analysis", "real", {"time", "v(out)"}, points);
        };
        const QByteArray whole = plot(0) + plot(10) + plot(20) + plot(30);
        // In binary, 20 of the last plot's 48 data bytes go, leaving one whole point and part of
        // the second. In text its data is 24 characters, so only the first point's time remains.
        // Both cuts fall inside the fourth run.
        const QString raw = WriteTestFile(dir, binary ? "cut.bin.raw" : "cut.txt.raw", whole.left(whole.size() - 20));
        const TSpiceRawRuns runs = ReadSpiceRawRuns(raw);
        EXPECT_TRUE(runs.Error.contains(QStringLiteral("the file ends after"))) << runs.Error.toStdString();
        ASSERT_EQ(runs.Tables.size(), 4u) << "the cut run is read as far as it goes";
        const TRunSet set = LoadRunFile(raw);
        ASSERT_EQ(set.Runs.size(), 3u) << "the cut run is no whole run";
        EXPECT_EQ(Column(set.Runs[2], 1), (std::vector<double>{20, 21, 22}));
        ASSERT_EQ(set.Errors.size(), 1u);
        // The set passes on the raw reader's message unchanged, beside the three runs it keeps.
        EXPECT_EQ(set.Errors[0].Message, runs.Error);
    }
}

// ngspice's appended plots: a .control loop changes the resistor and writes each run.
TEST(RawRuns, NgspiceAppendedRunsWithParametersFromACsv)
{
    if (QStringLiteral(ZINTRA_NGSPICE).isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), AppendedRunsNetlist()));
    const QString raw = dir.filePath(QStringLiteral("runs.raw"));
    // Checks ngspice's output before the loader's, so a failed simulation loop is not mistaken for
    // a fault in splitting runs.
    ASSERT_EQ(ListSpiceRawPlots(raw).size(), 3u);
    WriteTestFile(dir, "runs.params.csv", "rval\n1k\n2k\n3k\n");
    const TRunSet set = LoadRunFile(raw);
    ASSERT_TRUE(set.Errors.empty());
    EXPECT_TRUE(set.Notes.isEmpty()) << set.Notes.join(u'\n').toStdString();
    ASSERT_EQ(set.Runs.size(), 3u);
    // The output reaches 63 % of the 1 us ramp's height about a time constant after the ramp's
    // middle: 1.5, 2.5 and 3.5 us.
    std::vector<double> at63;
    for (std::size_t r = 0; r < set.Runs.size(); ++r) {
        const TRun& run = set.Runs[r];
        EXPECT_EQ(run.Label, QStringLiteral("run %1").arg(r + 1));
        EXPECT_EQ(run.Parameters, (TRunParameters{{"rval", QStringLiteral("%1k").arg(r + 1)}}));
        EXPECT_EQ(run.YNames, (QStringList{"v(out)", "v(in)"}));
        const std::vector<double> t = Column(run, 0);
        const std::vector<double> out = Column(run, 1);
        // Takes the first sample at or above 1 - 1/e = 0.632 without interpolating, so the time
        // found can be late by up to one time step.
        const auto crossing = std::find_if(out.begin(), out.end(), [](double v) { return v >= 1 - std::exp(-1.0); });
        // Must stop the test here: end() as an index would read past the last time.
        ASSERT_NE(crossing, out.end());
        at63.push_back(t[static_cast<std::size_t>(crossing - out.begin())]);
    }
    // The tolerance of 0.2 us is well below the 1 us between neighbouring runs, so runs in the
    // wrong order would fail.
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_NEAR(at63[r], 0.5e-6 + static_cast<double>(r + 1) * 1e-6, 0.2e-6) << "run " << r + 1;
}

TEST(RunParameters, ABadParametersFileLeavesOutWhatDoesNotFit)
{
    QTemporaryDir dir;
    const QByteArray tran = TextPlot("Transient Analysis", "real", {"time", "v(out)"}, {{0, 1}, {1, 2}});
    const QString raw = WriteTestFile(dir, "mc.raw", tran + tran + tran);
    WriteTestFile(dir, "mc.params.csv", "r1,c1\n1k,10n\n2k,abc\n3k,10n,7\n4k,10n\n");
    const TRunSet set = LoadRunFile(raw);
    ASSERT_EQ(set.Runs.size(), 3u) << "the runs load";
    EXPECT_EQ(set.Runs[0].Parameters, (TRunParameters{{"r1", "1k"}, {"c1", "10n"}}));
    // One bad value costs only itself: r1 from the same line is kept.
    EXPECT_EQ(set.Runs[1].Parameters, (TRunParameters{{"r1", "2k"}})) << "the non-number is left out";
    EXPECT_EQ(set.Runs[2].Parameters, (TRunParameters{{"r1", "3k"}, {"c1", "10n"}}));
    ASSERT_EQ(set.Notes.size(), 3);
    EXPECT_EQ(set.Notes[0], QStringLiteral("mc.params.csv: line 3: 'abc' for c1 is no number: ignored"));
    EXPECT_EQ(set.Notes[1], QStringLiteral("mc.params.csv: line 4 has 3 values for 2 names: the values without a name are ignored"));
    EXPECT_EQ(set.Notes[2], QStringLiteral("mc.params.csv lists 4 parameter lines for 3 runs: the last 1 are ignored"));

    // A scale suffix and a unit letter may follow the number, and the digit before the point may
    // be missing. Digits after a suffix, a second sign or a second point make it no number.
    for (const char* text : {"1k", "-2.5meg", "1e-9F", ".5u", "10"})
        EXPECT_TRUE(IsSpiceNumber(QString::fromLatin1(text))) << text;
    for (const char* text : {"abc", "", "1k2", "--1", "1.2.3"})
        EXPECT_FALSE(IsSpiceNumber(QString::fromLatin1(text))) << text;
}

TEST(RunFiles, SeveralFilesPairTheirVectorsByNameAndSurviveOneThatFails)
{
    QTemporaryDir dir;
    const QString a = WriteTestFile(dir, "a.csv", "time,v(a),v(b)\n0,1,2\n1,3,4\n");
    const QString b = WriteTestFile(dir, "b.csv", "time,v(b),v(a)\n0,20,10\n1,40,30\n2,60,50\n");
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    // The missing file stands in the middle to show that loading goes on after it and that the
    // remaining runs keep the order given.
    const TRunSet set = LoadRunFiles({a, missing, b});
    ASSERT_EQ(set.Runs.size(), 2u);
    EXPECT_EQ(set.Runs[0].Label, QStringLiteral("a.csv"));
    EXPECT_EQ(set.Runs[1].Label, QStringLiteral("b.csv"));
    ASSERT_EQ(set.Errors.size(), 1u);
    EXPECT_EQ(set.Errors[0].File, missing);
    EXPECT_EQ(set.Errors[0].Message, QStringLiteral("Cannot open file ") + missing);

    const TRunVectorPairs pairs = PairRunVectors(set);
    EXPECT_EQ(pairs.Names, (QStringList{"v(a)", "v(b)"}));
    // A row belongs to a name and an entry to a run. v(a) is vector 0 in a.csv but 1 in b.csv,
    // hence {0, 1}, and column 2 of b.csv once the scale is counted.
    EXPECT_EQ(pairs.Pairs, (std::vector<std::vector<int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(Column(set.Runs[1], 2), (std::vector<double>{10, 30, 50}));

    // A file of another vector set still loads; the note names what only some runs have.
    const QString c = WriteTestFile(dir, "c.csv", "time,v(c)\n0,1\n");
    const TRunSet mixed = LoadRunFiles({a, c});
    ASSERT_EQ(mixed.Runs.size(), 2u);
    ASSERT_EQ(mixed.Notes.size(), 1);
    EXPECT_TRUE(mixed.Notes[0].startsWith(QStringLiteral("a.csv and c.csv differ in their vectors"))) << mixed.Notes[0].toStdString();
    // -1 marks a run without that vector. The rows follow the first run's vectors, so v(c), which
    // a.csv lacks, gets none.
    EXPECT_EQ(PairRunVectors(mixed).Pairs, (std::vector<std::vector<int>>{{0, -1}, {1, -1}}));

    // Runs of another quantity are refused with the reason.
    const QString f = WriteTestFile(dir, "f.csv", "frequency,v(a)\n1,1\n");
    // The first file sets the quantity: a.csv over time stays, and f.csv over frequency becomes an
    // error instead of a run with a note.
    const TRunSet other = LoadRunFiles({a, f});
    EXPECT_EQ(other.Runs.size(), 1u);
    ASSERT_EQ(other.Errors.size(), 1u);
    EXPECT_TRUE(other.Errors[0].Message.contains(QStringLiteral("first columns differ")));
}

}  // namespace
