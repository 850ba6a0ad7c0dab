// zintra-export --compare: pairs by name and by position, the refusal of another first column,
// tolerances from the command line, and the exit codes.
#include "app/batch.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// Json stays an empty object when RunBatch wrote nothing to its output. Looking up a key in it
// then gives false, 0 or an empty string, so a check that expects such a value needs another one
// beside it, such as the one on Code.
struct TResult {
    int Code;
    QJsonObject Json;
    QByteArray Err;
};

class BatchCompare : public testing::Test {
protected:
    // Creates the file in the fixture's own directory and returns its full path, ready to be an
    // argument of Run. The QFile is closed as the function returns, so the text is on disk before
    // RunBatch opens it. A second call with the same name replaces the first text.
    QString Write(const char* name, const char* text)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't be
        // used in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Calls RunBatch inside the test process. Only the first line of the output is parsed as JSON,
    // and the parse is skipped when there is no output, as with wrong arguments, so such a run
    // reports no parse error.
    TResult Run(const QStringList& arguments)
    {
        TResult r{};
        QByteArray out;
        r.Code = RunBatch(arguments, out, r.Err);
        if (!out.isEmpty()) {
            QJsonParseError error{};
            r.Json = QJsonDocument::fromJson(out.left(out.indexOf('\n')), &error).object();
            EXPECT_EQ(error.error, QJsonParseError::NoError) << out.constData();
        }
        return r;
    }
    // Finds a vector's entry by name, whatever its place in the array. The recorded failure
    // matters: the empty object returned for an absent vector would read as 0.0 for maxAbsDiff,
    // which is just what some tests expect.
    static QJsonObject Vector(const TResult& r, const QString& name)
    {
        for (const QJsonValue& v : r.Json[QStringLiteral("vectors")].toArray())
            if (v[QStringLiteral("name")].toString() == name)
                return v.toObject();
        ADD_FAILURE() << "no vector " << name.toStdString();
        return {};
    }

    // Each test runs on a fixture object of its own, so files of the same name in two tests don't
    // meet, and the directory goes with the object.
    QTemporaryDir m_dir;
};

// The first run on steps of 1, the other on steps of 0.5 from 0.5 on: v is the same line in
// both, w differs by 0.02 (relative 2e-3) at x = 1.5, where only the other file has a sample, u is in the first
// file only and z in the other only.
constexpr const char* kFirst = "time,\"v\",\"w\",\"u\"\n"
                               "0,0,10,1\n1,1,10,1\n2,2,10,1\n3,3,10,1\n";
// The columns w and v stand in the opposite order to kFirst, so pairing by position would set 10
// against 0 to 3 and be noticed. TIME against time also holds that a different letter case is
// still the same first column.
constexpr const char* kOther = "TIME,\"w\",\"v\",\"z\"\n"
                               "0.5,10,0.5,0\n1,10,1,0\n1.5,10.02,1.5,0\n2,10,2,0\n2.5,10,2.5,0\n";

TEST_F(BatchCompare, PairsByNameOnTheOverlap)
{
    // The file after --compare is the other run and the last argument is the first run. That order
    // decides which count comes first in "points" and which names lead "missing".
    const TResult r = Run({QStringLiteral("--compare"), Write("b.csv", kOther), QStringLiteral("--allow-partial"),
                           Write("a.csv", kFirst)});
    EXPECT_EQ(r.Code, 3);
    const QJsonObject v = Vector(r, QStringLiteral("v"));
    // Four samples in kFirst (0 to 3) and five in kOther (0.5 to 2.5). The overlap runs from the
    // later start to the earlier end, so from 0.5 to 2.5.
    EXPECT_EQ(v[QStringLiteral("points")].toArray(), (QJsonArray{4, 5}));
    EXPECT_EQ(v[QStringLiteral("overlap")].toArray(), (QJsonArray{0.5, 2.5}));
    EXPECT_EQ(v[QStringLiteral("maxAbsDiff")].toDouble(), 0.0);
    EXPECT_TRUE(v[QStringLiteral("pass")].toBool());
    const QJsonObject w = Vector(r, QStringLiteral("w"));
    // At 1.5 the first run has no sample and is interpolated between 10 and 10, against 10.02 in
    // the other. A comparison at the first run's own times alone would find no difference. The
    // relative value is 0.02 / 10 = 0.002; dividing by 10.02 would give about 0.001996 and miss
    // the 1e-12 tolerance.
    EXPECT_NEAR(w[QStringLiteral("maxAbsDiff")].toDouble(), 0.02, 1e-12);
    EXPECT_EQ(w[QStringLiteral("at")].toDouble(), 1.5);
    EXPECT_NEAR(w[QStringLiteral("maxRelDiff")].toDouble(), 0.002, 1e-12);
    EXPECT_EQ(w[QStringLiteral("failures")].toInt(), 1);
    EXPECT_EQ(w[QStringLiteral("firstFailureAt")].toDouble(), 1.5);
    EXPECT_FALSE(w[QStringLiteral("pass")].toBool());
    // Names from the first run come before those from the other. Missing names don't fail a run by
    // themselves: the next test gets code 0 from the same two files once w is within tolerance.
    EXPECT_EQ(r.Json[QStringLiteral("missing")].toArray(), (QJsonArray{QStringLiteral("u"), QStringLiteral("z")}));
    EXPECT_FALSE(r.Json[QStringLiteral("pass")].toBool());
}

// Only w differs, by 0.02 or 0.002 relative, so each row turns on whether its options cover that.
// 3e-3 covers the relative difference and 0.03 the absolute one. A --tol value reads
// name=absolute,relative and applies to that name alone, so widening v leaves w failing.
TEST_F(BatchCompare, TolerancesFromTheCommandLine)
{
    const QString a = Write("a.csv", kFirst);
    const QString b = Write("b.csv", kOther);
    struct TCase {
        const char* Name;
        QStringList Options;
        int Code;
    };
    const TCase cases[] = {
        {"RelativeWide", {QStringLiteral("--rel"), QStringLiteral("3e-3")}, 0},
        {"AbsoluteWide", {QStringLiteral("--abs"), QStringLiteral("0.03"), QStringLiteral("--rel"), QStringLiteral("0")}, 0},
        {"PerNameOverride", {QStringLiteral("--rel"), QStringLiteral("0"), QStringLiteral("--tol"), QStringLiteral("w=0.03,0")}, 0},
        {"OverrideOfAnotherName", {QStringLiteral("--tol"), QStringLiteral("v=0.03,0")}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The two files overlap only from 0.5 to 2.5, so without --allow-partial the rows
        // expecting 0 would fail for their range and say nothing about tolerances.
        QStringList arguments{QStringLiteral("--compare"), b, QStringLiteral("--allow-partial")};
        arguments << c.Options << a;
        EXPECT_EQ(Run(arguments).Code, c.Code);
    }
}

// A pass needs something compared, over the whole of both runs unless a partial overlap is allowed.
TEST_F(BatchCompare, NothingOrOnlyPartCompared)
{
    // Every value in these files is 1, so no difference in values can decide a case: only the
    // names and the time range can.
    const QString a = Write("a.csv", "time,\"v\"\n0,1\n1,1\n2,1\n3,1\n");
    const QString early = Write("early.csv", "time,\"v\"\n0,1\n1,1\n2,1\n");  // stopped at 2
    const QString late = Write("late.csv", "time,\"v\"\n1,1\n2,1\n3,1\n");    // began at 1
    const QString other = Write("other.csv", "time,\"q\"\n0,1\n1,1\n2,1\n3,1\n");
    struct TCase {
        const char* Name;
        QStringList Arguments;
        int Code;
        int Vectors;
        bool ErrorOnVector;  // the vector, else the whole object, says why it failed
    };
    // The short file is tried on both sides of the comparison, since the check has to cover the
    // whole range of either run. In the first row q and v have no partner, so no vector is
    // compared, and that counts as a failure and not as an empty pass.
    const TCase cases[] = {
        {"NoNameShared", {QStringLiteral("--compare"), other, a}, 3, 0, false},
        {"OtherStoppedEarly", {QStringLiteral("--compare"), early, a}, 3, 1, true},
        {"FirstStoppedEarly", {QStringLiteral("--compare"), a, early}, 3, 1, true},
        {"OtherBeganLate", {QStringLiteral("--compare"), late, a}, 3, 1, true},
        {"PartialAllowed", {QStringLiteral("--compare"), early, QStringLiteral("--allow-partial"), a}, 0, 1, false},
        {"WholeRange", {QStringLiteral("--compare"), a, a}, 0, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TResult r = Run(c.Arguments);
        EXPECT_EQ(r.Code, c.Code);
        EXPECT_EQ(r.Json[QStringLiteral("pass")].toBool(), c.Code == 0);
        const QJsonArray vectors = r.Json[QStringLiteral("vectors")].toArray();
        // Has to be an ASSERT, as vectors[0] is read below.
        ASSERT_EQ(vectors.size(), c.Vectors);
        if (c.Vectors > 0) {
            EXPECT_EQ(vectors[0][QStringLiteral("pass")].toBool(), c.Code == 0);
            EXPECT_EQ(vectors[0][QStringLiteral("error")].isString(), c.ErrorOnVector);
        }
        // The reason stands in one place only. A range that is cut short is told on the vector and
        // leaves the top "error" without a string, while NoNameShared has no vector to carry it
        // and uses the top one.
        EXPECT_EQ(r.Json[QStringLiteral("error")].isString(), c.Code != 0 && !c.ErrorOnVector);
    }
}

// With blanks between the header's names the vectors are reported as #1 and #2, counted from the
// column after time, and not as v and w. At 1 the first file interpolates v to 1, equal to the
// other's sample; for w it has 5 throughout against 6 at time 2, hence a difference of 1.
TEST_F(BatchCompare, BlankHeaderMatchesByPosition)
{
    const QString a = Write("a.dat", "time v w\n0 0 5\n2 2 5\n");
    const QString b = Write("b.dat", "time v w\n0 0 5\n1 1 5\n2 2 6\n");
    const TResult r = Run({QStringLiteral("--compare"), b, a});
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(Vector(r, QStringLiteral("#1"))[QStringLiteral("maxAbsDiff")].toDouble(), 0.0);
    EXPECT_EQ(Vector(r, QStringLiteral("#2"))[QStringLiteral("maxAbsDiff")].toDouble(), 1.0);
    EXPECT_EQ(Vector(r, QStringLiteral("#2"))[QStringLiteral("at")].toDouble(), 2.0);
}

// Code 1 stands for input that can't be compared at all, apart from code 3 for a comparison that
// ran and failed. A different first column, an absent file and a cell that isn't a number all end
// there.
TEST_F(BatchCompare, RefusesAnotherFirstColumnAndLoadErrors)
{
    const QString a = Write("a.csv", kFirst);
    const TResult other = Run({QStringLiteral("--compare"), Write("f.csv", "frequency,\"v\"\n1,1\n2,2\n"), a});
    EXPECT_EQ(other.Code, 1);
    EXPECT_TRUE(other.Json[QStringLiteral("error")].toString().contains(QStringLiteral("\"frequency\"")));
    EXPECT_TRUE(other.Err.contains("first columns differ"));
    EXPECT_FALSE(other.Json[QStringLiteral("pass")].toBool());
    EXPECT_EQ(Run({QStringLiteral("--compare"), m_dir.filePath(QStringLiteral("none.csv")), a}).Code, 1);
    EXPECT_EQ(Run({QStringLiteral("--compare"), Write("bad.csv", "time,\"v\"\n0,1\n1,x\n"), a}).Code, 1);
}

// The one input file is readable, so a 2 can only come from the arguments. Where a is compared
// with itself, an option wrongly let through would show as another code. The rows cover options
// that need --compare, an absent value, negative and NaN tolerances, a --tol without its second
// number or its name, and options or an output file that don't go with --compare.
TEST_F(BatchCompare, WrongArguments)
{
    const QString a = Write("a.csv", kFirst);
    const QStringList bad[] = {
        {QStringLiteral("--abs"), QStringLiteral("1"), a},
        {QStringLiteral("--compare")},
        {QStringLiteral("--compare"), a, QStringLiteral("--rel"), QStringLiteral("-1"), a},
        {QStringLiteral("--compare"), a, QStringLiteral("--abs"), QStringLiteral("nan"), a},
        {QStringLiteral("--compare"), a, QStringLiteral("--tol"), QStringLiteral("v=1"), a},
        {QStringLiteral("--compare"), a, QStringLiteral("--tol"), QStringLiteral("=1,1"), a},
        {QStringLiteral("--compare"), a, QStringLiteral("--measure"), QStringLiteral("0:1"), a},
        {QStringLiteral("--compare"), a, a, QStringLiteral("out.svg")},
        {QStringLiteral("--compare"), a, QStringLiteral("--expr"), QStringLiteral("q=v*2"), a},
        {QStringLiteral("--allow-partial"), a},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(Run(arguments).Code, 2);
    }
}

}  // namespace
