// Reading measurement statements and what the engine adds to ngspice's definitions (DERIV,
// limits, names, values as expressions); the definitions themselves are checked against ngspice
// in meas_ngspice_test.cpp.
#include "meas/statements.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Names and columns pair up by position, and the callers put the sweep variable (time or v-sweep)
// first. Nothing here checks that the counts or lengths agree.
TMeasData Data(const QStringList& names, const std::vector<std::vector<double>>& columns)
{
    TMeasData data;
    data.Names = names;
    for (const std::vector<double>& c : columns)
        data.Columns.emplace_back(MakeValueBuffer(c));
    return data;
}

// The program's error list is dropped here, but a statement that failed to parse still comes back
// as a result with its Error set.
std::vector<TMeasResult> RunText(const char* text, const TMeasData& data)
{
    return RunMeasurements(ParseMeasurements(QString::fromUtf8(text)), data);
}

// A ramp up to 1 and back: v(out) rises over [0, 1], falls over [1, 2].
TMeasData Triangle()
{
    // v(in) stays at 1, so v(out) touches it in the single sample at time 1. The levels 0 and 0.5
    // also fall on samples, which lets the tests below expect exact values.
    return Data({"time", "v(out)", "v(in)"}, {{0, 0.5, 1, 1.5, 2}, {0, 0.5, 1, 0.5, 0}, {1, 1, 1, 1, 1}});
}

struct TSyntaxCase {
    const char* text;
    // Counted from 1 over the whole text, comment and continuation lines included.
    int line;
    // Counted from 1 within that physical line, a leading "+" included.
    int column;
    const char* message;  // a part of it
};

TEST(MeasParse, SyntaxErrorsSayLineAndColumn)
{
    // The column points at the offending word: in "RISE=x" at the x (36), not at RISE (31). When
    // something is missing at the end it is one past the text, so the ten characters of ".meas
    // tran" give 11. An unclosed quote is reported where it opens.
    const TSyntaxCase cases[] = {
        {".meas tranx t1 WHEN v(out)=0.5", 1, 7, "no analysis"},
        {".meas tran t1 FOO v(out)", 1, 15, "no measurement"},
        {".meas tran t1 WHEN v(out)=0.5 RISE=x", 1, 36, "RISE needs a count"},
        {"* a comment\n.meas tran t1 TRIG v(out) VAL=1 RISE=1\n+ TARG v(in) VAL=2 BOGUS=3", 3, 20, "'BOGUS' is not"},
        {".meas tran t1 TRIG v(out) VAL=1 TARG v(in) VAL=2 RISE=1", 1, 20, "TRIG needs AT="},
        {".meas tran t1 AVG v(out) FROM=", 1, 31, "a value expected after FROM="},
        {".meas tran t1 PARAM='1+2", 1, 21, "without its closing"},
        {".meas tran t1 MAX v(out) $ LO=abc", 1, 31, "LO= needs a number"},
        {".meas tran t1 MAX v(out) ; LO=2 HI=1", 1, 28, "LO= is above HI="},
        {".meas tran t1 FIND v(out) FROM=1", 1, 27, "AT= or WHEN expected"},
        {".meas tran t1 MAX v(out) TO=1 extra", 1, 31, "'extra' is not a parameter"},
        {".meas tran", 1, 11, "the result's name expected"},
    };
    for (const TSyntaxCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TMeasProgram program = ParseMeasurements(QString::fromUtf8(c.text));
        // One bad statement gives one error, not a chain of them. It must be an ASSERT because the
        // next line reads the first element.
        ASSERT_EQ(program.Errors.size(), 1u);
        const TMeasSyntaxError& e = program.Errors[0];
        EXPECT_EQ(e.Line, c.line);
        EXPECT_EQ(e.Column, c.column);
        EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << e.Message.toStdString();
        EXPECT_TRUE(e.Text().startsWith(QStringLiteral("line %1, column %2: ").arg(c.line).arg(c.column)));
    }
}

TEST(MeasParse, ABadStatementStandsInItsPlaceAndTheOthersRun)
{
    const char* text = "title line of a netlist\n"
                       "R1 in out 1k\n"
                       ".MEASURE TRAN peak MAX v(out)\n"
                       ".meas tran broken WHEN v(out)\n"
                       "meas tran half WHEN V(OUT)=0.5 FALL=1\n"
                       ".tran 1n 1u\n";
    const std::vector<TMeasResult> results = RunText(text, Triangle());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Name, QStringLiteral("peak"));
    EXPECT_EQ(results[0].Value, 1.0);
    EXPECT_EQ(results[1].Name, QStringLiteral("broken"));
    EXPECT_EQ(results[1].Line, 4);
    EXPECT_FALSE(results[1].Value);
    // The result of a statement that did not parse carries the syntax error with its position.
    EXPECT_TRUE(results[1].Error.startsWith(QStringLiteral("line 4, column ")));
    EXPECT_EQ(results[2].Line, 5);
    ASSERT_TRUE(results[2].Value) << results[2].Error.toStdString();
    // v(out) falls from 1 at time 1 to 0.5 at the sample 1.5.
    EXPECT_DOUBLE_EQ(*results[2].Value, 1.5);
}

// The slope across one segment of a parabola equals the derivative at the segment's midpoint only,
// so a plain two-point difference would fail at the samples and at both ends.
TEST(MeasRun, DerivativeIsExactOnAParabolaOverUnevenSteps)
{
    const auto f = [](double t) { return 3 * t * t - 2 * t + 1; };
    const TSignal s = Sampled(UnevenTimes(0, 2, 40, 7), f);
    // The ramp is the time itself, so WHEN ramp=1.25 happens at time 1.25.
    const TMeasData data = Data({"time", "y", "ramp"}, {s.x, s.y, s.x});
    // The first and last samples have neighbours on one side only, and the second case lies inside
    // the first segment.
    const double cases[] = {s.x[0], 0.5 * (s.x[0] + s.x[1]), 0.37, 1.0, s.x[s.x.size() - 1]};
    for (double at : cases) {
        SCOPED_TRACE(at);
        // With 17 digits AT reads back as the same double. Rounded to fewer, the last sample's
        // time could land beyond the data.
        const QByteArray text = ".meas tran d DERIV y AT=" + QByteArray::number(at, 'g', 17);
        const std::vector<TMeasResult> r = RunText(text.constData(), data);
        ASSERT_TRUE(r[0].Value) << r[0].Error.toStdString();
        // The derivative of 3t^2 - 2t + 1 is 6t - 2, for example 0.22 at 0.37.
        EXPECT_NEAR(*r[0].Value, 6 * at - 2, 1e-9);
    }
    // At the time the ramp passes 1.25.
    const std::vector<TMeasResult> r = RunText(".meas tran d DERIV y WHEN ramp=1.25", data);
    ASSERT_TRUE(r[0].Value) << r[0].Error.toStdString();
    EXPECT_NEAR(*r[0].Value, 6 * 1.25 - 2, 1e-9);
    // Time 3 lies past the data, and the engine gives no value rather than extrapolating.
    EXPECT_FALSE(RunText(".meas tran d DERIV y AT=3", data)[0].Value);
}

TEST(MeasRun, LimitsGivePassOrFail)
{
    const std::vector<TMeasResult> r = RunText(".meas tran a MAX v(out) $ LO=0.9 HI=1.1\n"
                                           ".meas tran b MAX v(out) $ HI=0.5\n"
                                           ".meas tran c MIN v(out) ; LO=0.1\n"
                                           ".meas tran d WHEN v(out)=5 $ LO=0\n"
                                           ".meas tran e WHEN v(out)=5\n"
                                           ".meas tran f MAX v(out) $ a comment LO=1 and more",
                                           Triangle());
    ASSERT_EQ(r.size(), 6u);
    // In order: 1 lies within [0.9, 1.1]; 1 is above 0.5; the minimum 0 is below 0.1; a limit
    // without a value fails; no value and no limit passes; 1 meets LO=1, so the bound itself is
    // allowed.
    const bool pass[] = {true, false, false, false, true, true};
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(r[i].Name.toStdString());
        EXPECT_EQ(r[i].Pass(), pass[i]);
    }
    EXPECT_EQ(r[0].Low, 0.9);
    EXPECT_EQ(r[0].High, 1.1);
    // Pass() speaks about limits only: "e" has no value and still passes, so callers must look at
    // Value as well.
    EXPECT_FALSE(r[4].HasLimits());
    // LO= is picked up even among other words of the trailing comment.
    EXPECT_EQ(r[5].Low, 1.0);
}

TEST(MeasRun, ValuesMayBeEarlierResultsAndExpressions)
{
    // Statements run in order and see the results above them, in any letter case: top is 1, so
    // half looks for 0.5 on the way down and finds 1.5.
    const std::vector<TMeasResult> r = RunText(".meas tran top MAX v(out)\n"
                                           ".meas tran half WHEN v(out)='top/2' FALL=1\n"
                                           ".meas tran at FIND v(out) AT={half-0.25}\n"
                                           ".meas tran twice PARAM='2*TOP'\n"
                                           ".meas tran none WHEN v(out)=3\n"
                                           ".meas tran uses PARAM='none+1'\n"
                                           ".meas tran vec PARAM='v(out)+1'\n"
                                           ".meas tran lost MAX v(nowhere)\n"
                                           ".meas tran same WHEN v(out)=v(in)\n"
                                           ".meas tran bare MAX out\n",
                                           Triangle());
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[0].Value, 1.0);
    EXPECT_EQ(r[1].Value, 1.5);
    // AT is 1.5 - 0.25 = 1.25, halfway between the samples 1 and 0.5.
    EXPECT_EQ(r[2].Value, 0.75);
    EXPECT_EQ(r[3].Value, 2.0);
    EXPECT_FALSE(r[4].Value);
    EXPECT_EQ(r[4].Error, QStringLiteral("WHEN: no such crossing in the data"));
    EXPECT_FALSE(r[5].Value);
    // The error names the earlier result that is missing, so the cause can be followed back to it.
    EXPECT_EQ(r[5].Error, QStringLiteral("'none' has no value"));
    EXPECT_FALSE(r[6].Value);
    // PARAM works on single values, so a whole vector in it is an error. Its wording is left open
    // here.
    EXPECT_FALSE(r[6].Error.isEmpty());
    EXPECT_EQ(r[7].Error, QStringLiteral("no vector named 'v(nowhere)'"));
    EXPECT_EQ(r[8].Value, 1.0);  // v(out) meets v(in) = 1 at its peak
    EXPECT_EQ(r[9].Value, 1.0);  // "out" is the node's voltage v(out)
}

TEST(MeasRun, AWindowOfNoOrOneSampleIsAnError)
{
    // Only samples inside the window count; no values are interpolated at its edges. 0.6 to 0.9
    // falls between the samples 0.5 and 1, 3 to 4 lies past the end, 0.9 to 1.2 holds just the
    // sample at 1, and 2 to 3 just the last one, since the bounds are included.
    const std::vector<TMeasResult> r = RunText(".meas tran a AVG v(out) FROM=0.6 TO=0.9\n"
                                               ".meas tran b INTEG v(out) FROM=3 TO=4\n"
                                               ".meas tran c AVG v(out) FROM=0.9 TO=1.2\n"
                                               ".meas tran d RMS v(out) FROM=2 TO=3\n",
                                               Triangle());
    const char* errors[] = {"no sample between FROM and TO", "no sample between FROM and TO",
                            "a single sample between FROM and TO", "a single sample between FROM and TO"};
    ASSERT_EQ(r.size(), std::size(errors));
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(r[i].Name.toStdString());
        EXPECT_FALSE(r[i].Value);
        EXPECT_EQ(r[i].Error, QString::fromLatin1(errors[i]));
    }
}

// A DC sweep's FROM defaults to no bound on either side of zero, for TRIG and TARG as well.
TEST(MeasRun, DcSweepsStartBelowZero)
{
    // v(out) equals the sweep, so a crossing's position is the level itself.
    const TMeasData data = Data({"v-sweep", "v(out)"}, {{-2, -1, 0, 1, 2}, {-2, -1, 0, 1, 2}});
    const std::vector<TMeasResult> r = RunText(".meas dc a TRIG v(out) VAL=-1.5 RISE=1 TARG v(out) VAL=0.5 RISE=1\n"
                                               ".meas dc b WHEN v(out)=-0.5\n"
                                               ".meas dc c MIN v(out)\n",
                                               data);
    ASSERT_TRUE(r[0].Value) << r[0].Error.toStdString();
    // From -1.5 to 0.5. With a start at 0 the trigger would never be found.
    EXPECT_DOUBLE_EQ(*r[0].Value, 2.0);
    EXPECT_EQ(r[1].Value, -0.5);
    EXPECT_EQ(r[2].Value, -2.0);
}

TEST(MeasNumbers, SpiceNumbersWithScaleSuffixes)
{
    // Suffixes ignore case, so "1M" is milli and mega must be written "meg". Letters after the
    // scale, as in "10ns", or a unit alone, as in "5v", change nothing. A mil is 25.4e-6, so
    // "2mil" is 50.8e-6.
    const std::pair<const char*, double> good[] = {
        {"1u", 1e-6}, {"2.2n", 2.2e-9}, {"1meg", 1e6}, {"1M", 1e-3}, {"10ns", 1e-8}, {"-3k", -3e3},
        {"1e-3", 1e-3}, {"5v", 5.0},    {".5", 0.5},   {"2mil", 50.8e-6}, {"+4p", 4e-12}, {"1G", 1e9},
    };
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(text);
        const std::optional<double> v = ParseSpiceNumber(QString::fromLatin1(text));
        ASSERT_TRUE(v);
        EXPECT_DOUBLE_EQ(*v, value);
    }
    // A digit after the suffix ("1k2") is refused rather than dropped, and "last" must stay a word
    // for CROSS=LAST.
    for (const char* bad : {"abc", "1.2.3", "", "-", "1k2", "last"})
        EXPECT_FALSE(ParseSpiceNumber(QString::fromLatin1(bad))) << bad;
}

}  // namespace

namespace {

// Texts no one means: each is read and run to an answer, a statement's error or nothing.
TEST(MeasParse, HostileTextsEndInErrorsNotFaults)
{
    const QString longName = QString(100000, u'a');
    // Among them are a continuation with nothing to continue, a curve compared with itself, 300
    // nested parentheses, a number too large for a double and a count too large for 32 bits.
    const QString texts[] = {
        QStringLiteral("+\n+ .meas tran a MAX v(out)\n"),
        QStringLiteral(".meas tran a WHEN v(out)=v(out)\n"),
        QStringLiteral(".meas tran a PARAM={{{{\n"),
        QStringLiteral(".meas tran a PARAM='") + QString(300, u'(') + QStringLiteral("1'\n"),
        QStringLiteral(".meas tran ") + longName + QStringLiteral(" MAX ") + longName + u'\n',
        QStringLiteral(".meas tran a FIND v(out) AT=1e999\n"),
        QStringLiteral(".meas tran a WHEN v(out)=0.5 RISE=99999999999\n"),
        QStringLiteral(".meas tran a MAX v(out) $ LO=1 LO=\n"),
        QStringLiteral(".meas tran = = = =\n.meas\n.meas tran a TRIG AT=1 TARG\n"),
        QString::fromUtf8(".meas tran \xc3\xa9t\xc3\xa9 PARAM='1/0'\n\0\n", 40),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const TMeasProgram program = ParseMeasurements(text);
        // Run even when parsing reported errors, since the engine must cope with a program that
        // holds broken statements.
        const std::vector<TMeasResult> results = RunMeasurements(program, Triangle());
        ASSERT_EQ(results.size(), program.Statements.size());
        for (const TMeasResult& r : results)
            EXPECT_NE(r.Value.has_value(), !r.Error.isEmpty());  // a value or a reason, never both or neither
    }
}

}  // namespace
