// zintra-export --meas: measurement statements on the loaded file, as JSON, their limits and the
// exit codes.
#include "app/batch.h"
#include "batchrun.h"
#include "testfile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// v(out) rises from 0 to 1 over [0, 1] and falls back over [1, 2].
const QByteArray kTriangle = "time,v(out)\n0,0\n0.5,0.5\n1,1\n1.5,0.5\n2,0\n";

// The raw run is kept beside the parsed line so that a failing check can print the whole output.
struct TMeasRun {
    BatchRun run;
    QJsonObject json;
};

// Writes the data and the statements to a temporary directory, runs the export on them and parses
// the first line. The input file goes last, behind the options in more. The directory is deleted
// on return, so a caller can't use the two paths afterwards, only what the run printed.
TMeasRun RunMeas(const QByteArray& statements, QStringList more = {}, const QByteArray& data = kTriangle)
{
    QTemporaryDir dir;
    const QString input = WriteTestFile(dir, "run.csv", data);
    const QString meas = WriteTestFile(dir, "checks.meas", statements);
    more << QStringLiteral("--meas") << meas << input;
    TMeasRun r{RunExport(more), {}};
    r.json = FirstJsonLine(r.run);
    return r;
}

// The triangle crosses 0.5 at 0.5 going up and at 1.5 going down, so FALL=1 has to give 1.5. Its
// highest value is 1, within 0.9 to 1.1, and it never reaches 2.
TEST(BatchMeas, ResultsInLineOrderWithTheirLimits)
{
    const TMeasRun r = RunMeas(".meas tran peak MAX v(out) $ LO=0.9 HI=1.1\n"
                               "* a comment line\n"
                               ".meas tran half WHEN v(out)=0.5 FALL=1\n"
                               ".meas tran never WHEN v(out)=2\n");
    // The code is 0 although the last statement finds no value, because that statement has no
    // limit to fail.
    EXPECT_EQ(r.run.code, 0) << r.run.out.constData();
    const QJsonArray meas = r.json.value("meas").toArray();
    ASSERT_EQ(meas.size(), 3);
    const QJsonObject peak = meas[0].toObject();
    EXPECT_EQ(peak.value("name").toString(), QStringLiteral("peak"));
    EXPECT_EQ(peak.value("line").toInt(), 1);
    EXPECT_EQ(peak.value("value").toDouble(), 1.0);
    // isNull() is false for an absent key, which reads as undefined, so this check also requires
    // that "error" is written.
    EXPECT_TRUE(peak.value("error").isNull());
    EXPECT_EQ(peak.value("lo").toDouble(), 0.9);
    EXPECT_EQ(peak.value("hi").toDouble(), 1.1);
    EXPECT_TRUE(peak.value("pass").toBool());
    const QJsonObject half = meas[1].toObject();
    EXPECT_EQ(half.value("line").toInt(), 3);
    EXPECT_EQ(half.value("value").toDouble(), 1.5);
    EXPECT_FALSE(half.contains("pass"));  // no limits
    const QJsonObject never = meas[2].toObject();
    EXPECT_TRUE(never.value("value").isNull());
    EXPECT_EQ(never.value("error").toString(), QStringLiteral("WHEN: no such crossing in the data"));
    EXPECT_TRUE(r.json.value("error").isNull());
}

struct TExitCase {
    const char* statements;
    int code;
    const char* error;  // a part of the top "error", or nullptr for null
};

// One failed limit is enough for 3: the peak of 1 is above HI=0.5 whatever the second statement
// gives. An unreadable statement outranks a failed limit, so the fourth case ends with 1. Its
// column 18 is the place just behind WHEN, the 17th character, where the condition should begin.
// Failed limits alone leave the top "error" null, since they are results and not errors.
TEST(BatchMeas, ExitCodes)
{
    const TExitCase cases[] = {
        {".meas tran peak MAX v(out) $ HI=2\n", 0, nullptr},
        {".meas tran peak MAX v(out) $ HI=0.5\n.meas tran low MIN v(out) $ LO=0\n", 3, nullptr},
        {".meas tran none WHEN v(out)=2 $ LO=0\n", 3, nullptr},  // no value: fails its limit
        {".meas tran peak MAX v(out) $ HI=0.5\n.meas tran x WHEN\n", 1, "line 2, column 18: "},
        {"R1 a b 1k\n", 1, "holds no .meas statement"},
    };
    for (const TExitCase& c : cases) {
        SCOPED_TRACE(c.statements);
        const TMeasRun r = RunMeas(c.statements);
        EXPECT_EQ(r.run.code, c.code) << r.run.out.constData();
        if (c.error)
            EXPECT_TRUE(r.json.value("error").toString().contains(QLatin1String(c.error))) << r.run.out.constData();
        else
            EXPECT_TRUE(r.json.value("error").isNull()) << r.run.out.constData();
    }
}

// An unreadable statement keeps its entry, with its name, a null value and the reason, so the
// entries still match the statements in order. Column 28 is where NEAR begins. The second
// statement is still measured, but the code is 1.
TEST(BatchMeas, AStatementThatCannotBeReadLeavesTheOthersRunning)
{
    const TMeasRun r = RunMeas(".meas tran bad FIND v(out) NEAR=1\n.meas tran peak MAX v(out)\n");
    EXPECT_EQ(r.run.code, 1);
    const QJsonArray meas = r.json.value("meas").toArray();
    ASSERT_EQ(meas.size(), 2);
    EXPECT_EQ(meas[0].toObject().value("name").toString(), QStringLiteral("bad"));
    EXPECT_TRUE(meas[0].toObject().value("value").isNull());
    EXPECT_TRUE(meas[0].toObject().value("error").toString().startsWith(QStringLiteral("line 1, column 28: ")));
    EXPECT_EQ(meas[1].toObject().value("value").toDouble(), 1.0);
}

// The statement names a vector that exists only through --expr, so the expression has to be
// computed before the statements are run. The peak of 1 doubled gives 2.
TEST(BatchMeas, ComputedVectorsCanBeMeasured)
{
    const TMeasRun r = RunMeas(".meas tran top MAX twice\n", {"--expr", "twice=2*v(out)"});
    EXPECT_EQ(r.run.code, 0) << r.run.out.constData();
    EXPECT_EQ(r.json.value("meas").toArray()[0].toObject().value("value").toDouble(), 2.0);
}

TEST(BatchMeas, FilesThatCannotBeReadAndWrongArguments)
{
    QTemporaryDir dir;
    const QString input = WriteTestFile(dir, "run.csv", kTriangle);
    const BatchRun missing = RunExport({"--meas", dir.filePath("none.meas"), input});
    EXPECT_EQ(missing.code, 1);
    const QJsonObject json = FirstJsonLine(missing);
    // With no statements to run, "meas" is written as null and not as an empty array.
    EXPECT_TRUE(json.value("meas").isNull());
    EXPECT_EQ(json.value("error").toString(), QStringLiteral("Cannot open file ") + dir.filePath("none.meas"));

    // Here the statement is good and the data are not: x is no number.
    const TMeasRun badData = RunMeas(".meas tran peak MAX v(out)\n", {}, "time,v(out)\n0,x\n");
    EXPECT_EQ(badData.run.code, 1);
    EXPECT_FALSE(badData.json.value("error").toString().isEmpty());

    // The statements and the input are both valid, so the code 2 below comes from the combination
    // alone: --summary, an SVG output and --measure are each refused beside --meas.
    const QString meas = WriteTestFile(dir, "m.meas", ".meas tran peak MAX v(out)\n");
    for (const QStringList& arguments : {QStringList{"--meas", meas, "--summary", input},
                                         QStringList{"--meas", meas, input, dir.filePath("out.svg")},
                                         QStringList{"--meas", meas, "--measure", "0:1", input}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const BatchRun run = RunExport(arguments);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains("--meas prints its own JSON")) << run.err.constData();
    }
}

}  // namespace

namespace {

// The example of the README: every statement has a value and the limits hold.
TEST(BatchMeas, TheExampleRunsClean)
{
    // ZINTRA_SOURCE_DIR has to be defined as a string literal, since it is joined to the rest of
    // the path at compile time. The test reads the files of the source tree itself, so an edit to
    // the example is tested too.
    const BatchRun run = RunExport({"--meas", QStringLiteral(ZINTRA_SOURCE_DIR "/examples/rc_lowpass.meas"),
                                    QStringLiteral(ZINTRA_SOURCE_DIR "/examples/rc_lowpass_tran.raw")});
    EXPECT_EQ(run.code, 0) << run.out.constData();
    const QJsonArray meas = FirstJsonLine(run).value("meas").toArray();
    // The count is fixed, so adding or removing a statement in the example means changing it here.
    // It also keeps the loop below from passing on an empty array. That the limits hold is shown
    // by the code 0 above, as a failed one gives 3.
    ASSERT_EQ(meas.size(), 6);
    for (const QJsonValue& m : meas)
        EXPECT_TRUE(m.toObject().value("error").isNull()) << m.toObject().value("error").toString().toStdString();
}

}  // namespace
