// zintra-export --measure --stats over a set of runs: each run's vectors exactly as --measure
// prints them for that run alone, the statistics over the runs, the set's files and their
// failures, and the summary's run lists.
#include "batchrun.h"
#include "rawfiles.h"
#include "testfile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Drives the export command over several runs at once and checks the JSON it prints. Each test
// prepares its input in a temporary folder or uses bare argument lists, passes the arguments to
// RunExport, and then reads the exit code, the error text and the first JSON line. Two kinds of
// set are covered: one raw file that holds three runs, and separate CSV files joined by --run. The
// expected statistics are worked out from the runs' own measures or from columns small enough to
// average by hand. Exit codes separate bad arguments (2) from bad data or files (1).
TEST(BatchRuns, EveryRunMeasuredAsAloneAndTheirStatistics)
{
    if (QStringLiteral(ZINTRA_NGSPICE).isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), AppendedRunsNetlist()));
    const QString raw = dir.filePath(QStringLiteral("runs.raw"));
    // One row per run, in run order: the loop below expects 1k, 2k and 3k as the rval of runs 1, 2
    // and 3.
    WriteTestFile(dir, "runs.params.csv", "rval\n1k\n2k\n3k\n");

    // The lower side of the limit is left empty, so only the upper bound of 5e-6 decides whether a
    // rise counts towards the yield.
    const BatchRun run = RunExport({"--measure", "0:20e-6", "--stats", "--limits", "v(out).rise=,5e-6", "--percentiles",
                                    "25,50", raw});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject json = FirstJsonLine(run);
    EXPECT_EQ(json.keys(), (QStringList{"error", "from", "runs", "statistics", "to"}));
    // isNull() is false for an absent key, so this also demands that "error" is present in the
    // output.
    EXPECT_TRUE(json["error"].isNull());
    const QJsonArray runs = json["runs"].toArray();
    ASSERT_EQ(runs.size(), 3);
    std::vector<double> rises;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QJsonObject one = runs[r].toObject();
        EXPECT_EQ(one["run"].toInt(), r + 1);
        EXPECT_EQ(one["label"].toString(), QStringLiteral("run %1").arg(r + 1));
        EXPECT_EQ(one["parameters"].toObject(), (QJsonObject{{"rval", QStringLiteral("%1k").arg(r + 1)}}));
        // The run's plot alone, through --measure.
        const BatchRun alone = RunExport({"--measure", "0:20e-6", "--plot", QString::number(r + 1), raw});
        ASSERT_EQ(alone.code, 0);
        EXPECT_EQ(one["vectors"].toArray(), FirstJsonLine(alone)["vectors"].toArray()) << "run " << r + 1;
        EXPECT_EQ(json["from"], FirstJsonLine(alone)["from"]);
        // Entry 0 has to be v(out), because these rises are compared with the v(out) statistics
        // below. The vectors keep their own order, while keys() of a QJsonObject comes sorted and
        // lists v(in) first.
        rises.push_back(one["vectors"].toArray()[0].toObject()["rise"].toDouble());
    }
    // What follows relies on this order: rises[0] serves as the minimum, rises[1] as the median
    // and rises[2] as the maximum. The 5e-6 limit must also fall between the second and the third,
    // or the yield would not be 2/3.
    ASSERT_TRUE(std::is_sorted(rises.begin(), rises.end())) << "a larger R rises slower";
    ASSERT_LT(rises[1], 5e-6);
    ASSERT_GT(rises[2], 5e-6);

    const QJsonObject statistics = json["statistics"].toObject();
    EXPECT_EQ(statistics.keys(), (QStringList{"v(in)", "v(out)"}));
    const QJsonObject rise = statistics["v(out)"].toObject()["rise"].toObject();
    EXPECT_EQ(rise.keys(), (QStringList{"count", "max", "mean", "min", "missing", "percentiles", "sd", "yield"}));
    EXPECT_EQ(rise["count"].toInt(), 3);
    EXPECT_EQ(rise["missing"].toInt(), 0);
    // The sum may be rounded in another order than the command's. A double near 5e-6 has steps of
    // about 1e-21, so 1e-20 allows a few of them and no more.
    EXPECT_NEAR(rise["mean"].toDouble(), (rises[0] + rises[1] + rises[2]) / 3, 1e-20);
    EXPECT_EQ(rise["min"].toDouble(), rises[0]);
    EXPECT_EQ(rise["max"].toDouble(), rises[2]);
    const QJsonObject percentiles = rise["percentiles"].toObject();
    EXPECT_EQ(percentiles.keys(), (QStringList{"25", "50"}));
    EXPECT_EQ(percentiles["50"].toDouble(), rises[1]);
    // Percentiles interpolate between sorted values: 25 % of the way over three values is position
    // 0.25 * 2 = 0.5, halfway between the first two. 50 % is position 1, a value itself, hence the
    // exact comparison above.
    EXPECT_NEAR(percentiles["25"].toDouble(), (rises[0] + rises[1]) / 2, 1e-20);
    EXPECT_DOUBLE_EQ(rise["yield"].toDouble(), 2.0 / 3.0) << "two of three rise within 5 us";
    EXPECT_TRUE(statistics["v(out)"].toObject()["mean"].toObject()["yield"].isNull()) << "no limits, no yield";
    // One pulse in 20 us: no run has a period.
    const QJsonObject period = statistics["v(out)"].toObject()["period"].toObject();
    EXPECT_EQ(period["count"].toInt(), 0);
    EXPECT_EQ(period["missing"].toInt(), 3);
    EXPECT_TRUE(period["mean"].isNull());

    // The summary lists the file's runs; the window shows the last.
    const QJsonObject summary = FirstJsonLine(RunExport({"--summary", raw}));
    EXPECT_EQ(summary["runs"].toArray(),
              (QJsonArray{QJsonObject{{"file", raw}, {"count", 3}, {"labels", QJsonArray{"run 1", "run 2", "run 3"}}}}));
}

TEST(BatchRuns, FilesOfASetAndOneThatFails)
{
    QTemporaryDir dir;
    const QString a = WriteTestFile(dir, "a.csv", "time,v(a),v(b)\n0,0,4\n1,2,4\n2,4,4\n");
    // The columns are swapped against a.csv. Paired by position, the constant 8 of v(b) would
    // enter the mean of v(a) and give 11/3 instead of 7/3.
    const QString b = WriteTestFile(dir, "b.csv", "time,v(b),v(a)\n0,8,0\n1,8,4\n2,8,8\n");
    const QString c = WriteTestFile(dir, "c.csv", "time,v(a)\n0,0\n2,2\n");
    const QString missing = dir.filePath(QStringLiteral("none.csv"));

    const BatchRun run = RunExport({"--measure", "0:2", "--stats", a, "--run", b, "--run", c, "--run", missing});
    EXPECT_EQ(run.code, 1) << "a file of the set could not be read";
    const QJsonObject json = FirstJsonLine(run);
    EXPECT_EQ(json["error"].toString(), QStringLiteral("Cannot open file ") + missing);
    const QJsonArray runs = json["runs"].toArray();
    // The unreadable file gets no entry of its own; it shows only in "error" and in the exit code.
    ASSERT_EQ(runs.size(), 3) << "the other files are measured";
    EXPECT_EQ(runs[1].toObject()["label"].toString(), QStringLiteral("b.csv"));
    const QJsonObject mean = json["statistics"].toObject()["v(a)"].toObject()["mean"].toObject();
    EXPECT_EQ(mean["count"].toInt(), 3);
    EXPECT_EQ(mean["mean"].toDouble(), (2.0 + 4.0 + 1.0) / 3) << "v(a) paired by name";
    const QJsonObject b_mean = json["statistics"].toObject()["v(b)"].toObject()["mean"].toObject();
    EXPECT_EQ(b_mean["count"].toInt(), 2);
    EXPECT_EQ(b_mean["missing"].toInt(), 1) << "c.csv has no v(b)";
    EXPECT_TRUE(run.err.contains("note: a.csv and c.csv differ in their vectors (v(b))")) << run.err.constData();

    const BatchRun summary = RunExport({"--summary", a, "--run", b});
    ASSERT_EQ(summary.code, 0);
    const QJsonArray listed = FirstJsonLine(summary)["runs"].toArray();
    ASSERT_EQ(listed.size(), 2);
    // A file with a single run is labelled by its file name, where the runs of a raw file are
    // called "run 1" and so on.
    EXPECT_EQ(listed[1].toObject(), (QJsonObject{{"file", b}, {"count", 1}, {"labels", QJsonArray{"b.csv"}}}));

    EXPECT_FALSE(FirstJsonLine(RunExport({"--summary", a})).contains("runs")) << "a file of one run lists none";

    // Whether a vector exists is known only once the file is read, so this is a data error with
    // exit 1 and JSON. An unknown measure name is a usage error with exit 2, as the next test
    // shows.
    const BatchRun unknown = RunExport({"--measure", "0:2", "--stats", "--limits", "v(x).mean=0,1", a});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(FirstJsonLine(unknown)["error"].toString(), QStringLiteral("no vector named 'v(x)' for --limits"));
}

TEST(BatchRuns, ArgumentsThatDoNotFit)
{
    // Each row breaks one rule, in order: --stats without --measure, --limits without --stats, an
    // unknown measure, LO above HI, a single limit without its comma, a percentile above 100, an
    // empty list, --run without --stats, and --expr together with --stats. Exit 2 instead of 1
    // shows that the arguments are refused before a.csv matters.
    const QStringList rows[] = {
        {"--stats", "a.csv"},
        {"--measure", "0:1", "--limits", "v.mean=0,1", "a.csv"},
        {"--measure", "0:1", "--stats", "--limits", "v.nosuch=0,1", "a.csv"},
        {"--measure", "0:1", "--stats", "--limits", "v.mean=2,1", "a.csv"},
        {"--measure", "0:1", "--stats", "--limits", "v.mean=1", "a.csv"},
        {"--measure", "0:1", "--stats", "--percentiles", "5,101", "a.csv"},
        {"--measure", "0:1", "--stats", "--percentiles", "", "a.csv"},
        {"--measure", "0:1", "--run", "b.csv", "a.csv"},
        {"--measure", "0:1", "--stats", "--expr", "y=2", "a.csv"},
    };
    for (const QStringList& arguments : rows) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const BatchRun run = RunExport(arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains("usage: zintra-export")) << run.err.constData();
    }
}

}  // namespace
