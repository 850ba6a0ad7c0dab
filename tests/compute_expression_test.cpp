// Computed vectors: the grammar, the functions and the errors as tables of expressions with the
// columns they must give, on a small file with uneven steps.
#include "compute/evaluate.h"
#include "compute/expression.h"
#include "compute/columnfunctions.h"
#include "compute/parallel.h"
#include "data/spiceraw.h"
#include "measure/measure.h"
#include "printers.h"
#include "rawfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Parses expression texts against a list of vector names, evaluates them over in-memory columns,
// and checks the values, NaN counts, stats and error positions that come back. The small tables
// run on one five-row fixture, while the larger tests build their own columns so that the work is
// cut into several pieces. Parsing needs just the names; the numbers come in at evaluation as
// spans, which borrow the test's vectors, so those vectors must outlive the call. Faults arrive as
// exceptions, and resource use comes back through an optional cost argument. Some results are also
// held against the measurement table and against a run of ngspice.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Uneven steps (1, 2, 1, 3), so that a method that assumes even steps gives other numbers.
struct TFixture {
    // The order here is the column index: names[i] belongs to data[i], so a name added in one list
    // needs a row at the same place in the other. The names are chosen to collide: "a" starts
    // "ab", "V(a)" starts "V(a)_2", "db" is also a function, "2" reads as a number, and two need
    // quotes because of a blank or a quote inside.
    QStringList names{QStringLiteral("time"),  QStringLiteral("V(a)"),  QStringLiteral("V(b)"),
                      QStringLiteral("mag(V(out))"), QStringLiteral("a"), QStringLiteral("ab"),
                      QStringLiteral("a b"),   QStringLiteral("db"),    QStringLiteral("sq"),
                      QStringLiteral("V(a)_2"), QStringLiteral("2"),    QStringLiteral("say \"hi\"")};
    // The rows must stay equally long, since a result has as many points as the shortest column it
    // reads and the tables expect five. Zeros, a negative and uneven steps are there on purpose:
    // mag(V(out)) ends in 0 for the logarithms, and V(b) goes to -1 for the square roots.
    std::vector<std::vector<double>> data{
        {0, 1, 3, 4, 7},              // time
        {1, 2, 3, 4, 5},              // V(a)
        {0.5, 0.5, 1, -1, 2},         // V(b)
        {10, 1, 0.1, 0.01, 0},        // mag(V(out))
        {1, 1, 1, 1, 1},              // a
        {2, 2, 2, 2, 2},              // ab
        {3, 3, 3, 3, 3},              // a b
        {4, 4, 4, 4, 4},              // db
        {0, 1, 9, 16, 49},            // sq = time²
        {7, 7, 7, 7, 7},              // V(a)_2
        {8, 8, 8, 8, 8},              // 2
        {9, 9, 9, 9, 9},              // say "hi"
    };
    // Builds the spans afresh from data, so a test may change data first and then call this. The
    // spans point into the vectors and hold no copy; resizing a row or destroying the fixture
    // leaves them dangling.
    std::vector<TColumnSpan> Columns() const
    {
        std::vector<TColumnSpan> columns;
        for (const auto& c : data)
            columns.push_back({c.data(), static_cast<qsizetype>(c.size())});
        return columns;
    }
    // Parses against the fixture's names and evaluates in one go. A fault in either step leaves as
    // EExpressionError, so a caller that expects an error must catch it around this call.
    TComputedColumn Run(const QString& text) const
    {
        return EvaluateExpression(TExpression::Parse(text, names), Columns());
    }
};

// Compares row by row with a tolerance that is relative for large values and absolute below 1: an
// expected 4700 may be off by 4.7e-9, an expected 0.01 by 1e-12. The size check stops this
// function before the loop can index past the shorter column, but the calling test goes on.
void ExpectColumn(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // NaN needs its own branch because a NaN compares unequal to everything, itself included,
        // so EXPECT_NEAR would fail on a row that is right.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << actual[i];
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i])));
    }
}

// The stats the evaluation hands to the table are those of one pass over its values.
void ExpectStatsOf(const TComputedColumn& result)
{
    // Recomputes the stats in a single pass as the reference. The evaluation may have joined them
    // from several pieces, so the minimum, the maximum and the order across piece borders are
    // compared here.
    const TValueStats expected = TValueStats::Of(result.values.data(), result.values.size());
    EXPECT_EQ(result.stats.Min, expected.Min);
    EXPECT_EQ(result.stats.Max, expected.Max);
    EXPECT_EQ(result.stats.Ascending, expected.Ascending);
    EXPECT_EQ(result.stats.AllFinite, expected.AllFinite);
    // This equality holds because an overflow is turned into NaN, as the row "overflow is NaN"
    // shows: a result has no infinities, so not finite and NaN mean the same rows.
    EXPECT_EQ(result.stats.AllFinite, result.nanCount == 0);
}

// One row of the table: a text and the column it must give. The NaN count stands last with a
// default of 0, so rows without NaN leave it out; a row that expects kNaN must state how many.
struct TValueCase {
    const char* name;
    QString text;
    std::vector<double> expected;
    qsizetype nans = 0;
};

// Runs the table against one fixture. Since its columns have five rows, a bare constant such as
// 2*3 must also come back as five values, spread along the first column.
TEST(ComputeExpression, ValuesOfTheGrammar)
{
    const TFixture file;
    // The expected numbers can be worked out by hand. d(sq) at x = 1 has slopes 1 on the left and
    // (9 - 1) / 2 = 4 on the right, weighted by the opposite step: (1 * 2 + 4 * 1) / 3 = 2.
    // avg(V(b)) gathers the areas 0.5, 1.5, 0 and 1.5, so at x = 3 it is 2 / 3 and at x = 7 it is
    // 3.5 / 7 = 0.5.
    const std::vector<TValueCase> cases = {
        {"difference of names with parentheses", QStringLiteral("V(a)-V(b)"), {0.5, 1.5, 2, 5, 3}},
        {"blanks anywhere", QStringLiteral("  V(a) -\tV(b) "), {0.5, 1.5, 2, 5, 3}},
        {"a name holding a function call", QStringLiteral("db(mag(V(out)))"), {20, 0, -20, -40, kNaN}, 1},
        {"longest name first", QStringLiteral("V(a)_2-V(a)"), {6, 5, 4, 3, 2}},
        {"a short name does not take the start of a longer word", QStringLiteral("a+ab"), {3, 3, 3, 3, 3}},
        {"quoted name with a blank", QStringLiteral("\"a b\"*2"), {6, 6, 6, 6, 6}},
        {"quoted name with a quote", QStringLiteral("\"say \"\"hi\"\"\"-\"2\""), {1, 1, 1, 1, 1}},
        {"a name that reads as a number is a number", QStringLiteral("2*a"), {2, 2, 2, 2, 2}},
        {"vector named like a function, no call", QStringLiteral("db+1"), {5, 5, 5, 5, 5}},
        {"function with the same name", QStringLiteral("db(V(a))"),
         {0, 20 * std::log10(2.0), 20 * std::log10(3.0), 20 * std::log10(4.0), 20 * std::log10(5.0)}},
        {"first column as x", QStringLiteral("x"), {0, 1, 3, 4, 7}},
        {"first column by its name", QStringLiteral("time*2"), {0, 2, 6, 8, 14}},
        {"kilo", QStringLiteral("1k*V(a)"), {1000, 2000, 3000, 4000, 5000}},
        {"micro and mega", QStringLiteral("10u*1meg*a"), {10, 10, 10, 10, 10}},
        {"nano with a fraction", QStringLiteral("2.2n*1MEG*1k*a"), {2.2, 2.2, 2.2, 2.2, 2.2}},
        {"m is milli, whatever its case", QStringLiteral("1M*V(a)+1m*V(a)"), {2e-3, 4e-3, 6e-3, 8e-3, 10e-3}},
        {"pico, femto, giga, tera", QStringLiteral("1p*1t*1f*1meg*1g*a"), {1, 1, 1, 1, 1}},
        {"exponent and suffix", QStringLiteral("1.5e-3k*a"), {1.5, 1.5, 1.5, 1.5, 1.5}},
        {"product before sum", QStringLiteral("1+2*V(a)"), {3, 5, 7, 9, 11}},
        {"parentheses first", QStringLiteral("(1+2)*V(a)"), {3, 6, 9, 12, 15}},
        {"power before unary minus", QStringLiteral("-V(a)^2"), {-1, -4, -9, -16, -25}},
        {"power to the right", QStringLiteral("2^3^2*a"), {512, 512, 512, 512, 512}},
        {"negative exponent", QStringLiteral("2^-1*V(a)"), {0.5, 1, 1.5, 2, 2.5}},
        {"division to the left", QStringLiteral("V(a)/2/2"), {0.25, 0.5, 0.75, 1, 1.25}},
        {"subtraction to the left", QStringLiteral("V(a)-1-1"), {-1, 0, 1, 2, 3}},
        {"double minus", QStringLiteral("V(a)--V(a)"), {2, 4, 6, 8, 10}},
        {"typographic minus and times", QStringLiteral("V(a)\u2212V(b)\u00d72"), {0, 1, 1, 6, 1}},
        {"column to a column's power", QStringLiteral("V(a)^V(b)"),
         {1, std::sqrt(2.0), 3, 0.25, 25}},
        {"abs", QStringLiteral("abs(V(b))"), {0.5, 0.5, 1, 1, 2}},
        {"sqrt of a negative is NaN", QStringLiteral("sqrt(V(b))"),
         {std::sqrt(0.5), std::sqrt(0.5), 1, kNaN, std::sqrt(2.0)}, 1},
        {"ln and exp", QStringLiteral("ln(exp(V(a)))"), {1, 2, 3, 4, 5}},
        {"ln of zero is NaN", QStringLiteral("ln(mag(V(out)))"),
         {std::log(10.0), 0, std::log(0.1), std::log(0.01), kNaN}, 1},
        {"log10", QStringLiteral("log10(mag(V(out))*10)"), {2, 1, 0, -1, kNaN}, 1},
        {"division by zero is NaN", QStringLiteral("1/(V(a)-1)"), {kNaN, 1, 0.5, 1.0 / 3, 0.25}, 1},
        {"sin cos tan", QStringLiteral("sin(V(a))^2+cos(V(a))^2+tan(0)"), {1, 1, 1, 1, 1}},
        {"atan2 takes y then x", QStringLiteral("atan2(V(b), V(a))"),
         {std::atan2(0.5, 1), std::atan2(0.5, 2), std::atan2(1, 3), std::atan2(-1, 4), std::atan2(2, 5)}},
        {"deg", QStringLiteral("deg(atan2(1,1))+0*x"), {45, 45, 45, 45, 45}},
        {"min of several", QStringLiteral("min(V(a), V(b), 1.5)"), {0.5, 0.5, 1, -1, 1.5}},
        {"max with a number", QStringLiteral("max(V(a), 3)"), {3, 3, 3, 4, 5}},
        {"min with numbers first", QStringLiteral("min(3, 2, V(a))"), {1, 2, 2, 2, 2}},
        {"max of results", QStringLiteral("max(abs(V(b)), -V(a), V(b)*2)"), {1, 1, 2, 1, 4}},
        {"min passes a NaN on", QStringLiteral("min(sqrt(V(b)), 1, V(a))"),
         {std::sqrt(0.5), std::sqrt(0.5), 1, kNaN, 1}, 1},
        {"results nested on both sides", QStringLiteral("(V(a)*2+1)*(V(b)-abs(V(b)))/(x+1)"), {0, 0, 0, -3.6, 0}},
        {"a constant spans the first column", QStringLiteral("2*3"), {6, 6, 6, 6, 6}},
        // Slope of time² on uneven steps: exact 2·x inside, one-sided at the ends.
        {"d on uneven steps", QStringLiteral("d(sq)"), {1, 2, 6, 8, 11}},
        {"d of x", QStringLiteral("d(x)"), {1, 1, 1, 1, 1}},
        {"d of a constant", QStringLiteral("d(5)"), {0, 0, 0, 0, 0}},
        {"integ of x is x²/2", QStringLiteral("integ(x)"), {0, 0.5, 4.5, 8, 24.5}},
        {"integ by trapezoids", QStringLiteral("integ(sq)"), {0, 0.5, 10.5, 23, 120.5}},
        {"avg of x is x/2", QStringLiteral("avg(x)"), {0, 0.5, 1.5, 2, 3.5}},
        {"avg weights by time", QStringLiteral("avg(V(b))"), {0.5, 0.5, 2.0 / 3, 0.5, 0.5}},
        {"rms of a constant", QStringLiteral("rms(-3)"), {3, 3, 3, 3, 3}},
        // The integral of x² is x³/3, exact on straight lines.
        {"rms of x", QStringLiteral("rms(x)"),
         {0, std::sqrt(1.0 / 3), std::sqrt(3.0), std::sqrt(16.0 / 3), std::sqrt(49.0 / 3)}},
        {"integ goes on after a NaN point", QStringLiteral("integ(sqrt(V(b)))"),
         {0, std::sqrt(0.5), 2 * std::sqrt(0.5) + 1, kNaN, 2 * std::sqrt(0.5) + 1}, 1},
        {"rms of a delayed curve starts where it has data", QStringLiteral("rms(shift(V(a), 1))"),
         // shift gives NaN, 1, 2.5, 3, 14/3; from x = 1 on each step adds dx (y0² + y0 y1 + y1²) / 3
         {kNaN, 1, std::sqrt(6.5 / 2), std::sqrt((6.5 + 22.75 / 3) / 3),
          std::sqrt((6.5 + 22.75 / 3 + 23 + 196.0 / 9) / 6)}, 1},
        {"shift delays", QStringLiteral("shift(sq, 1)"), {kNaN, 0, 5, 9, 38}, 1},
        {"shift ahead", QStringLiteral("shift(sq, -1)"), {1, 5, 16, 27, kNaN}, 1},
        {"shift by a constant expression", QStringLiteral("shift(sq, 1u*1meg)"), {kNaN, 0, 5, 9, 38}, 1},
        {"shift by nothing", QStringLiteral("shift(V(a), 0)"), {1, 2, 3, 4, 5}},
        {"column functions nest", QStringLiteral("d(integ(x))"), {0.5, 1, 3, 4, 5.5}},
        {"unary minus of a call", QStringLiteral("-abs(V(b))*2"), {-1, -1, -2, -2, -4}},
        {"unary minus after an operator", QStringLiteral("2*-V(a)"), {-2, -4, -6, -8, -10}},
        {"product binds tighter than sum, power tighter than product", QStringLiteral("1+2*V(a)^2"),
         {3, 9, 19, 33, 51}},
        {"kilo with a fraction", QStringLiteral("4.7k*a"), {4700, 4700, 4700, 4700, 4700}},
        {"a suffix in capitals", QStringLiteral("1K*1U*a"), {1e-3, 1e-3, 1e-3, 1e-3, 1e-3}},
        {"overflow is NaN", QStringLiteral("exp(V(a)*300)"), {std::exp(300.0), std::exp(600.0), kNaN, kNaN, kNaN}, 3},
        {"d along uneven steps with a column inside", QStringLiteral("d(2*sq+x)"), {3, 5, 13, 17, 23}},
        {"avg on uneven steps", QStringLiteral("avg(sq)"), {0, 0.5, 3.5, 5.75, 120.5 / 7}},
        {"rms on uneven steps", QStringLiteral("rms(V(a))"),
         {1, std::sqrt(7.0 / 3), std::sqrt(5.0), std::sqrt(82.0 / 12), std::sqrt(265.0 / 21)}},
        {"shift interpolates between uneven samples", QStringLiteral("shift(V(a), 1.5)"), {kNaN, kNaN, 2.25, 2.75, 4.5}, 2},
        {"column function inside arithmetic", QStringLiteral("V(a) - d(sq)/2"), {0.5, 1, 0, 0, -0.5}},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.text.toStdString());
        const TComputedColumn result = file.Run(c.text);
        ExpectColumn(result.values, c.expected);
        // Checked apart from the values because the count is a separate field of the result, which
        // could disagree with the NaN rows even when those are right.
        EXPECT_EQ(result.nanCount, c.nans);
        ExpectStatsOf(result);
    }
}

// One row of the error table. The position counts characters from 1 and may lie one past the text:
// "(V(a)" has five characters and its missing ')' is reported at 6.
struct TErrorCase {
    const char* name;
    QString text;
    int position;
    QString message;
};

TEST(ComputeExpression, ErrorsWithTheirPosition)
{
    const TFixture file;
    // Which character is blamed depends on the fault. A bad suffix is reported where the suffix
    // starts (7 in "V(a)*3x", not 6), a wrong number of arguments at the function's name, and a
    // missing value at the token that stands in its place. An "e" without digits counts as a
    // suffix, so "2e" is reported at 2.
    const std::vector<TErrorCase> cases = {
        {"empty", QStringLiteral("   "), 1, QStringLiteral("the expression is empty")},
        {"ends after an operator", QStringLiteral("V(a)-"), 6,
         QStringLiteral("the expression ends where a value is expected")},
        {"two operators", QStringLiteral("V(a)+*2"), 6, QStringLiteral("expected a value before '*'")},
        {"unclosed parenthesis", QStringLiteral("(V(a)"), 6,
         QStringLiteral("expected ')' to close the '(' at position 1")},
        {"unclosed call", QStringLiteral("2*sqrt(V(a)"), 12,
         QStringLiteral("expected ')' to close the '(' at position 7")},
        {"stray closing parenthesis", QStringLiteral("V(a))"), 5, QStringLiteral("')' without a matching '('")},
        {"empty parentheses", QStringLiteral("()"), 2, QStringLiteral("expected a value before ')'")},
        {"mistyped name with parentheses", QStringLiteral("V(a)-V(c)"), 6,
         QStringLiteral("unknown vector or function 'V(c)'")},
        {"unknown word", QStringLiteral("2*foo"), 3, QStringLiteral("unknown vector 'foo'")},
        {"unknown suffix", QStringLiteral("V(a)*3x"), 7,
         QStringLiteral("unknown suffix 'x' on the number '3x' (known: f p n u m k meg g t)")},
        {"exponent without digits", QStringLiteral("2e"), 2,
         QStringLiteral("unknown suffix 'e' on the number '2e' (known: f p n u m k meg g t)")},
        {"number out of range", QStringLiteral("1e999"), 1, QStringLiteral("the number '1e999' is out of range")},
        {"missing operator", QStringLiteral("1 V(a)"), 3, QStringLiteral("expected an operator before 'V'")},
        {"quoted name unknown", QStringLiteral("1+\"nope\""), 3, QStringLiteral("no vector is named \"nope\"")},
        {"quote not closed", QStringLiteral("1+\"a b"), 3, QStringLiteral("the quoted name is not closed")},
        {"too few arguments", QStringLiteral("atan2(V(a))"), 1, QStringLiteral("atan2 takes 2 arguments, not 1")},
        {"too many arguments", QStringLiteral("x+abs(1, 2)"), 3, QStringLiteral("abs takes 1 argument, not 2")},
        {"min needs two", QStringLiteral("min(V(a))"), 1, QStringLiteral("min takes 2 or more arguments, not 1")},
        {"missing comma", QStringLiteral("atan2(1 2)"), 9,
         QStringLiteral("expected ',' or ')' in the arguments of atan2")},
        {"shift by a column", QStringLiteral("shift(V(a), V(b))"), 13,
         QStringLiteral("the delay of shift must be a constant")},
        {"function without arguments", QStringLiteral("abs"), 1, QStringLiteral("'abs' is a function: write abs(...)")},
        {"odd character", QStringLiteral("V(a) # 2"), 6, QStringLiteral("unexpected character '#'")},
        {"position counts characters", QStringLiteral("\u2212V(a)+q"), 7, QStringLiteral("unknown vector 'q'")},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand rather than with EXPECT_THROW, because the position and the message of
        // the exception are compared. ADD_FAILURE marks the case where parsing returns without
        // throwing and lets the loop go on to the next row.
        try {
            TExpression::Parse(c.text, file.names);
            ADD_FAILURE() << "no error for " << c.text.toStdString();
        } catch (const EExpressionError& e) {
            EXPECT_EQ(e.Position(), c.position);
            EXPECT_EQ(e.Message(), c.message);
            // what() must hold the same position and message joined into one UTF-8 text, so a
            // caller that knows just std::exception still gets both.
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("position %1: %2").arg(c.position).arg(c.message));
        }
    }
}

// Nesting of every kind is refused past 256 levels, at the character that goes one deeper,
// however deep the text is: a hand-written 20,000 levels must be an error, not a crash.
TEST(ComputeExpression, DeepNestingIsAnErrorWithItsPosition)
{
    const TFixture file;
    // A recipe for a text of any depth. close is empty for the signs and the powers, which nest to
    // the right without anything to close.
    struct TCase {
        const char* name;
        QString open;  // one level: open * k + leaf + close * k
        QString leaf;
        QString close;
    };
    const std::vector<TCase> cases = {
        {"parentheses", QStringLiteral("("), QStringLiteral("V(a)"), QStringLiteral(")")},
        {"unary minus", QStringLiteral("-"), QStringLiteral("V(a)"), QString()},
        {"unary plus", QStringLiteral("+"), QStringLiteral("V(a)"), QString()},
        {"calls", QStringLiteral("abs("), QStringLiteral("V(a)"), QStringLiteral(")")},
        {"column functions", QStringLiteral("integ("), QStringLiteral("V(a)"), QStringLiteral(")")},
        {"powers to the right", QStringLiteral("a^"), QStringLiteral("a"), QString()},
        {"sums inside parentheses", QStringLiteral("1+("), QStringLiteral("V(a)"), QStringLiteral(")")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The leaf takes a level of its own: 255 openings and the leaf make 256 levels and pass,
        // while 256 openings put the leaf on level 257, which is refused. The 20,000 openings must
        // stop at the same place.
        for (int levels : {255, 256, 20'000}) {
            SCOPED_TRACE(levels);
            const QString text = c.open.repeated(levels) + c.leaf + c.close.repeated(levels);
            if (levels < 256) {
                // The accepted depth is evaluated too, not just parsed, because the evaluation
                // must cope with the deepest text that the parser lets through.
                EXPECT_EQ(file.Run(text).values.size(), 5u);
                continue;
            }
            try {
                TExpression::Parse(text, file.names);
                ADD_FAILURE() << "no error";
            } catch (const EExpressionError& e) {
                // The first character after 256 openings is blamed, whether it is the leaf or
                // another opening. For "(" that is 257, for "abs(" it is 4 * 256 + 1 = 1025.
                EXPECT_EQ(e.Position(), c.open.size() * 256 + 1);
                EXPECT_EQ(e.Message(), QStringLiteral("the expression nests deeper than 256 levels"));
            }
        }
    }
}

// A text over a million characters is refused at the first one past the limit, before it is
// read; one of exactly a million is read.
TEST(ComputeExpression, OverlongTextIsAnErrorWithItsPosition)
{
    const TFixture file;
    // One "a" and 499,999 times "+a" make 999,999 characters; the trailing blank brings the text
    // to exactly the limit without changing its meaning.
    const QString atLimit = QStringLiteral("a") + QStringLiteral("+a").repeated(499'999) + QStringLiteral(" ");
    ASSERT_EQ(atLimit.size(), 1'000'000);
    // Column 4 is listed once although the text names it 500,000 times: Columns() gives the
    // distinct indexes.
    EXPECT_EQ(TExpression::Parse(atLimit, file.names).Columns(), std::vector<int>{4});
    // Both texts hold a second fault that must not be the one reported. The first, read to its
    // end, would lack a value at 1,000,002, and the parentheses would nest too deep at 257.
    // Getting the length error at 1,000,001 shows that the length is tested first.
    for (const QString& text : {atLimit + QStringLiteral("+"), QStringLiteral("(").repeated(10'000'000)}) {
        try {
            TExpression::Parse(text, file.names);
            ADD_FAILURE() << "no error for " << text.size() << " characters";
        } catch (const EExpressionError& e) {
            EXPECT_EQ(e.Position(), 1'000'001);
            EXPECT_EQ(e.Message(), QStringLiteral("the expression is longer than 1000000 characters"));
        }
    }
}

TEST(ComputeExpression, ColumnsReadAndLength)
{
    TFixture file;
    const TExpression e = TExpression::Parse(QStringLiteral("V(b)+d(V(a))"), file.names);
    // Column 0 is in the list although the text never names it: the slope is taken along the first
    // column, so d reads it. The indexes come in ascending order, not in the order of the text,
    // where V(b) stands before V(a).
    EXPECT_EQ(e.Columns(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TExpression::Parse(QStringLiteral("V(a)*2"), file.names).Columns(), std::vector<int>{1});

    // A load cut short at a vector gives that vector one point less: the result has as many
    // points as the shortest column it reads.
    auto columns = file.Columns();
    // Changes the span and not the vector behind it, so V(b) merely looks one point shorter. The
    // sum with it has 4 points, while V(a)*2 does not read it and keeps 5.
    columns[2].count = 4;
    EXPECT_EQ(EvaluateExpression(TExpression::Parse(QStringLiteral("V(a)+V(b)"), file.names), columns).values.size(), 4u);
    EXPECT_EQ(EvaluateExpression(TExpression::Parse(QStringLiteral("V(a)*2"), file.names), columns).values.size(), 5u);
    // An empty first column empties the slope as well, because d reads x even though the text
    // names just V(a).
    columns[0].count = 0;
    EXPECT_TRUE(EvaluateExpression(TExpression::Parse(QStringLiteral("d(V(a))"), file.names), columns).values.empty());
}

TEST(ComputeExpression, ShiftNeedsAFirstColumnThatNeverGoesBack)
{
    TFixture file;
    // The step from 3 back to 2 breaks the order that shift relies on to find the samples around a
    // delayed x.
    file.data[0] = {0, 1, 3, 2, 7};
    const TExpression e = TExpression::Parse(QStringLiteral("V(a) + shift(V(a), 1)"), file.names);
    try {
        // The parse above succeeds, since it sees names and no numbers; the order of x is known at
        // evaluation. The error still carries the place of the call in the text: shift starts at
        // character 8, after "V(a) + ".
        EvaluateExpression(e, file.Columns());
        ADD_FAILURE() << "no error";
    } catch (const EExpressionError& error) {
        EXPECT_EQ(error.Position(), 8);
        EXPECT_EQ(error.Message(), QStringLiteral("shift needs a first column that never goes back"));
    }
    // The others work along any first column.
    EXPECT_EQ(file.Run(QStringLiteral("integ(V(a))")).values.size(), 5u);
}

TEST(ComputeExpression, RepeatedXAndSinglePoints)
{
    // A repeated time (a simulator's breakpoint): the slope comes from the other side, the
    // trapezoid adds nothing, shift takes the later sample.
    const std::vector<double> x{0, 1, 1, 2};
    // The jump from 1 to 3 happens at x = 1 with no width. Dividing by that step would give an
    // infinite slope, so both of its samples take the slope 1 of their other side. The integral
    // gains 0.5, 0 and 3.5, which gives 4 at the end.
    const std::vector<double> y{0, 1, 3, 4};
    std::vector<double> out(4);
    ColumnDerivative(x.data(), y.data(), 4, out.data());
    ExpectColumn(out, {1, 1, 1, 1});
    ColumnIntegral(x.data(), y.data(), 4, out.data());
    ExpectColumn(out, {0, 0.5, 0.5, 4});
    ASSERT_TRUE(ColumnShift(x.data(), y.data(), 4, 0, out.data()));
    ExpectColumn(out, {0, 3, 3, 4});
    // At x = 2 the delayed point is 1.5, halfway between the later sample at x = 1 (3) and the
    // last one (4), hence 3.5. At x = 0 it is -0.5, before the first sample, hence NaN.
    ASSERT_TRUE(ColumnShift(x.data(), y.data(), 4, 0.5, out.data()));
    ExpectColumn(out, {kNaN, 0.5, 0.5, 3.5});

    // A NaN point is a hole for the running functions: no area, no time, and they go on after it.
    const std::vector<double> hx{0, 1, 2, 3, 4};
    // Both steps that touch the NaN drop out, so the area counts from x = 2: 3 up to x = 3 and 7
    // up to x = 4. The average divides by the width that was counted, 7 / 2 = 3.5, not by the
    // whole distance of 4. At x = 2 itself no width has been counted yet and the value stands for
    // the average.
    const std::vector<double> hy{1, kNaN, 3, 3, 5};
    std::vector<double> holes(5);
    ColumnIntegral(hx.data(), hy.data(), 5, holes.data());
    ExpectColumn(holes, {0, kNaN, 0, 3, 7});
    ColumnAverage(hx.data(), hy.data(), 5, holes.data());
    ExpectColumn(holes, {1, kNaN, 3, 3, 3.5});
    ColumnRms(hx.data(), hy.data(), 5, holes.data());
    ExpectColumn(holes, {1, kNaN, 3, 3, std::sqrt(38.0 / 3)});

    // A single point has no width to divide by. The slope is then undefined and becomes NaN, the
    // average is the value itself and the rms is its magnitude. Starting from 0 makes sure that a
    // function which writes nothing is noticed.
    double one = 0;
    const double x1 = 2, y1 = -5;
    ColumnDerivative(&x1, &y1, 1, &one);
    EXPECT_TRUE(std::isnan(one));
    ColumnAverage(&x1, &y1, 1, &one);
    EXPECT_EQ(one, -5);
    ColumnRms(&x1, &y1, 1, &one);
    EXPECT_EQ(one, 5);
}

// Many pieces on many threads: the same numbers as one pass in order, and the same bits every run.
TEST(ComputeExpression, LargeColumnsOnAllCores)
{
    // With pieces of 65,536 rows this gives four full ones and a last one of 37,857, so a short
    // final piece is covered too.
    const qsizetype n = 300'001;
    std::mt19937_64 random(7);
    // The smallest step is above zero, so x rises strictly. The check of shift below divides by
    // the difference of two neighbouring x and depends on this.
    std::uniform_real_distribution<double> step(0.5e-9, 2e-9);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> y(static_cast<std::size_t>(n));
    double t = 0;
    for (qsizetype i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = t;
        t += step(random);
        y[static_cast<std::size_t>(i)] = value(random);
    }
    const QStringList names{QStringLiteral("time"), QStringLiteral("V(n)")};
    const std::vector<TColumnSpan> columns{{x.data(), n}, {y.data(), n}};

    const TComputedColumn integral = EvaluateExpression(TExpression::Parse(QStringLiteral("integ(V(n))"), names), columns);
    // The reference adds the trapezoids strictly in row order. The evaluation may add them piece
    // by piece, which rounds differently, so the largest gap is compared with a bound instead of
    // asking for equality.
    double sum = 0;
    double worst = 0;
    for (qsizetype i = 1; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        sum += (x[k] - x[k - 1]) * (y[k] + y[k - 1]) / 2;
        worst = std::max(worst, std::fabs(integral.values[k] - sum));
    }
    EXPECT_LT(worst, 1e-18);  // the values are about 1e-9 apart per step
    // Here the comparison is exact, unlike the one above: how the threads happen to run must not
    // change the rounding. It can compare whole vectors because finite input leaves no NaN in the
    // integral.
    EXPECT_EQ(integral.values, EvaluateExpression(TExpression::Parse(QStringLiteral("integ(V(n))"), names), columns).values);

    const TComputedColumn shifted =
        EvaluateExpression(TExpression::Parse(QStringLiteral("shift(V(n), 10n)"), names), columns);
    // Tests about 300 rows spread over the pieces, as each one needs a binary search of its own.
    for (qsizetype i = 0; i < n; i += 997) {
        const auto k = static_cast<std::size_t>(i);
        const double target = x[k] - 10e-9;
        if (target < 0) {
            EXPECT_TRUE(std::isnan(shifted.values[k]));
            continue;
        }
        // j is the last sample at or before the target. The target lies below x[k], so j + 1 is at
        // most k and stays inside the column; the early exit above for negative targets keeps j
        // from going below 0, because x starts at 0.
        const auto j = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), target) - x.begin() - 1);
        const double expected = y[j] + (target - x[j]) / (x[j + 1] - x[j]) * (y[j + 1] - y[j]);
        EXPECT_NEAR(shifted.values[k], expected, 1e-12) << i;
    }

    // Stats found piece by piece are those of one pass: an ascending result stays ascending across
    // the pieces, and one step back exactly where a piece begins (row 65,536) is seen.
    const TComputedColumn time = EvaluateExpression(TExpression::Parse(QStringLiteral("x*2"), names), columns);
    ExpectStatsOf(time);
    EXPECT_TRUE(time.stats.Ascending);
    std::vector<double> dip(x);
    // Just this one row goes back: the next x is larger again. A search for descents that looks at
    // pairs inside the pieces would miss it, since row 65,535 ends one piece and row 65,536 begins
    // the next.
    dip[65536] = dip[65535] - 1e-12;
    const std::vector<TColumnSpan> dipColumns{{x.data(), n}, {dip.data(), n}};
    const TComputedColumn stepBack = EvaluateExpression(TExpression::Parse(QStringLiteral("V(n)"), names), dipColumns);
    ExpectStatsOf(stepBack);
    EXPECT_FALSE(stepBack.stats.Ascending);
    ExpectStatsOf(integral);
    ExpectStatsOf(shifted);

    // Gives 0 wherever V(n) is not zero and NaN where it is exactly 0, as a division by zero is
    // NaN. The rows are counted independently to check nanCount, which is summed over the pieces;
    // the last check states that this data holds no zero.
    const TComputedColumn ratio = EvaluateExpression(TExpression::Parse(QStringLiteral("1/V(n) - 1/V(n)"), names), columns);
    qsizetype nans = 0;
    for (double v : ratio.values)
        nans += std::isnan(v) ? 1 : 0;
    EXPECT_EQ(ratio.nanCount, nans);
    EXPECT_EQ(nans, 0);
}

// Scratch goes to operations' results only, a block while each waits for its use, and is
// passed from piece to piece: however many terms, an evaluation holds a few blocks per running
// piece, not a block per node.
TEST(ComputeExpression, ScratchStaysSmallForLongExpressions)
{
    const qsizetype n = 200'000;  // four pieces of work
    std::vector<double> x(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(i);
    // All ones, so that a sum has the same small whole number in every row. Such numbers are exact
    // in a double, which is why the values below are compared with EXPECT_EQ.
    const std::vector<double> a(static_cast<std::size_t>(n), 1.0);
    const QStringList names{QStringLiteral("t"), QStringLiteral("a")};
    const std::vector<TColumnSpan> columns{{x.data(), n}, {a.data(), n}};
    // Joins count copies of the term with the separator between them and none at the ends:
    // repeat("a", "+", 3) gives "a+a+a".
    const auto repeat = [](const char* term, const char* between, int count) {
        QString text = QString::fromLatin1(term);
        for (int k = 1; k < count; ++k)
            text += QString::fromLatin1(between) + QString::fromLatin1(term);
        return text;
    };
    struct TCase {
        const char* name;
        QString text;
        double value;  // at every row
        std::size_t blocks;  // scratch blocks a piece may hold
    };
    // The block counts follow from what must wait at the same time. A sum of columns keeps its
    // running total, a sum of products also the product being added, and a difference of two sums
    // one block for each side. Numbers alone may take no scratch at all. The values follow from a
    // = 1, as in 500 - 499 = 1.
    const std::vector<TCase> cases = {
        {"a sum of columns", repeat("a", "+", 1'000), 1'000, 1},
        {"a sum of numbers", repeat("1", "+", 6'000), 6'000, 0},
        {"a sum of products", repeat("a*2", "+", 1'000), 2'000, 2},
        {"min of many results", QStringLiteral("min(") + repeat("abs(a)", ",", 1'000) + QStringLiteral(")"), 1, 2},
        {"a difference of sums in parentheses",
         QStringLiteral("(") + repeat("a", "+", 500) + QStringLiteral(")-(") + repeat("a", "+", 499) + QStringLiteral(")"), 1, 2},
    };
    // No more pieces can run at once than there are threads, nor more than the four that exist.
    // Without this cap the bound would grow with the machine and say little.
    const std::size_t running = std::min<std::size_t>(static_cast<std::size_t>(ParallelThreadCount()), 4);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEvaluationCost cost;
        const TComputedColumn result = EvaluateExpression(TExpression::Parse(c.text, names), columns, nullptr, &cost);
        ASSERT_EQ(result.values.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(result.values.front(), c.value);
        EXPECT_EQ(result.values.back(), c.value);
        // A block is 2048 doubles, 16,384 bytes. With four running pieces and two blocks each the
        // limit is 131,072 bytes, while a block for each of the 1,000 terms would go far past it.
        EXPECT_LE(cost.scratchBytes, running * c.blocks * 2048 * sizeof(double));
    }

    // A nest of column functions keeps at most the innermost result it still reads and the one
    // it writes.
    TEvaluationCost nested;
    const TComputedColumn deep = EvaluateExpression(
        TExpression::Parse(QStringLiteral("d(").repeated(40) + QStringLiteral("t") + QStringLiteral(")").repeated(40), names),
        columns, nullptr, &nested);
    // The first d of t gives 1 and the second gives 0, so the other 38 leave it at 0.
    EXPECT_EQ(deep.values[n / 2], 0.0);
    EXPECT_LE(nested.wholeColumnsHeld, 2u);

    // A sum longer than any stack is deep: 100,000 terms on a short column.
    const std::vector<TColumnSpan> shortColumns{{x.data(), 1000}, {a.data(), 1000}};
    EXPECT_EQ(EvaluateExpression(TExpression::Parse(repeat("a", "+", 100'000), names), shortColumns).values[999], 100'000);
}

// Column functions combined by operations are computed in stages: a few whole columns at a time,
// however many terms there are, and the values are those of each term on its own.
TEST(ComputeExpression, ManyColumnFunctionsHoldAFewWholeColumnsAtATime)
{
    const qsizetype n = 10'000;
    std::vector<double> t(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<double>(i);
    const std::vector<double> a(static_cast<std::size_t>(n), 1.0);  // integ(a) is t, d(t) is 1
    const QStringList names{QStringLiteral("t"), QStringLiteral("a")};
    const std::vector<TColumnSpan> columns{{t.data(), n}, {a.data(), n}};
    constexpr int k = 40;
    // Joins k copies of one term with plus signs, so the terms hang to the left: each sum is
    // complete before the next term is needed.
    const auto sum = [](const char* term) {
        QStringList terms;
        for (int i = 0; i < k; ++i)
            terms << QString::fromLatin1(term);
        return terms.join(QLatin1Char('+'));
    };
    // Wraps the text so far in parentheses behind a new term, which puts the nesting on the right.
    // Evaluated strictly from left to right, the 40 integrals would all have to wait for the
    // innermost sum; the same limit as for the flat sum shows that they do not.
    QString rightNested = QStringLiteral("integ(a)");
    for (int i = 1; i < k; ++i)
        rightNested = QStringLiteral("integ(a)+(") + rightNested + QLatin1Char(')');
    struct TCase {
        const char* name;
        QString text;
        double slope;  // the value at row i is slope * i, plus offset
        double offset;
        std::size_t held;
    };
    // In the last case the inner sum is 2t, its slope is 2, and 40 of those give the offset 80;
    // the added t gives the slope 1. It may hold one column more than the others because a column
    // function there reads the result of others.
    const std::vector<TCase> cases = {
        {"a sum", sum("integ(a)"), k, 0, 3},
        {"a sum nested to the right", rightNested, k, 0, 3},
        {"a sum of products", sum("2*integ(a)"), 2 * k, 0, 3},
        {"a sum of column functions of sums", sum("d(integ(a)+integ(a))") + QStringLiteral("+t"), 1, 2 * k, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEvaluationCost cost;
        const TComputedColumn result = EvaluateExpression(TExpression::Parse(c.text, names), columns, nullptr, &cost);
        ASSERT_EQ(result.values.size(), static_cast<std::size_t>(n));
        // Compares an early, a middle and the last row with the straight line. For the plain sum
        // row 9,999 must be 40 * 9,999 = 399,960, a whole number that a double holds exactly.
        for (qsizetype i : {qsizetype{1}, n / 2, n - 1})
            EXPECT_EQ(result.values[static_cast<std::size_t>(i)], c.slope * static_cast<double>(i) + c.offset) << i;
        EXPECT_LE(cost.wholeColumnsHeld, c.held);
    }
}

// rms(y) up to a point and the measurement table's RMS from the first point to there are one
// number: both integrate y² exactly along the straight lines between samples.
TEST(ComputeExpression, RmsIsTheMeasurementTablesRms)
{
    const QStringList names{QStringLiteral("time"), QStringLiteral("v")};
    // A coarse triangle: the trapezoids of y² would say sqrt(1/2).
    const std::vector<double> tx{0, 1, 2}, ty{0, 1, 0};
    const TComputedColumn triangle = EvaluateExpression(TExpression::Parse(QStringLiteral("rms(v)"), names),
                                                        {{tx.data(), 3}, {ty.data(), 3}});
    EXPECT_DOUBLE_EQ(triangle.values.back(), std::sqrt(1.0 / 3));
    EXPECT_DOUBLE_EQ(TMeasureColumn(MakeValueBuffer(tx), MakeValueBuffer(ty), 3).Measure(0, 2).Rms, std::sqrt(1.0 / 3));

    const std::size_t n = 5000;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> step(0.1, 3), value(-2, 2);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = i == 0 ? 0 : x[i - 1] + step(random);
        y[i] = value(random);
    }
    const TComputedColumn rms = EvaluateExpression(TExpression::Parse(QStringLiteral("rms(v)"), names),
                                                   {{x.data(), qsizetype(n)}, {y.data(), qsizetype(n)}});
    const TMeasureColumn table(MakeValueBuffer(x), MakeValueBuffer(y), n);
    // Starts at row 1 because the stretch from the first point to itself has no width. Measure
    // takes x values and not row numbers, hence x[0] and x[i].
    for (std::size_t i = 1; i < n; i += 97) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rms.values[i], table.Measure(x[0], x[i]).Rms, 1e-12 * rms.values[i]);
    }
}

// ngspice's own RMS of a triangle source (straight between its corners, which are time points of
// the run, so the curve through the written points is the signal itself) against rms(v(a)) on
// the file ngspice writes, and the table's RMS. The trapezoids of the squares on the same points
// are 4e-4 off; ngspice prints six digits.
TEST(ComputeExpression, RmsOfATriangleAsNgspiceMeasuresIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first line of the netlist is its title and not an element. The corners of the source lie
    // at 0, 1 and 2 s, and the measurement and the written file come from the same run, so both
    // describe the same points.
    ASSERT_TRUE(RunNgspice(QDir(dir.path()), "triangle\n"
                                             "V1 a 0 PWL(0 0 1 1 2 0)\n"
                                             "R1 a 0 1k\n"
                                             ".tran 0.5 2\n"
                                             ".control\n"
                                             "run\n"
                                             "meas tran rmsa RMS v(a) from=0 to=2\n"
                                             "print rmsa > rms.txt\n"
                                             "set filetype=binary\n"
                                             "write tran.raw v(a)\n"
                                             ".endc\n"
                                             ".end\n"));
    QFile printed(dir.filePath(QStringLiteral("rms.txt")));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QString line = QString::fromLatin1(printed.readAll()).trimmed();  // "rmsa = 5.773567e-01"
    // The prefix is checked first because the number is cut out by position: "rmsa = " has the
    // seven characters that mid(7) skips.
    ASSERT_TRUE(line.startsWith(QStringLiteral("rmsa = "))) << line.toStdString();
    bool ok = false;
    const double ngspice = line.mid(7).toDouble(&ok);
    ASSERT_TRUE(ok) << line.toStdString();

    const TSpiceRawResult raw = ReadSpiceRaw(dir.filePath(QStringLiteral("tran.raw")));
    ASSERT_EQ(raw.Error, QString());
    ASSERT_EQ(raw.Table.Names, (QStringList{"time", "v(a)"}));
    // References into the table that was read, so raw must stay alive as long as the spans made
    // from them. The error and the names are asserted before this, which is what makes the indexes
    // 0 and 1 valid.
    const std::vector<double>& time = *raw.Table.Columns[0];
    const std::vector<double>& v = *raw.Table.Columns[1];
    ASSERT_GT(v.size(), 10u);
    // The last value of the running rms covers the stretch up to the last sample. It can be
    // compared with the measurement from 0 to 2 just when the run ends exactly there.
    ASSERT_EQ(time.back(), 2.0);
    const TComputedColumn rms = EvaluateExpression(TExpression::Parse(QStringLiteral("rms(v(a))"), raw.Table.Names),
                                                   {{time.data(), qsizetype(v.size())}, {v.data(), qsizetype(v.size())}});
    // The bound sits between the two errors: wide enough for a number printed with six digits, and
    // eight times tighter than the 4e-4 by which the trapezoids would miss.
    EXPECT_NEAR(rms.values.back(), ngspice, 5e-5 * ngspice);
    EXPECT_NEAR(TMeasureColumn(MakeValueBuffer(time), MakeValueBuffer(v), v.size()).Measure(0, 2).Rms, rms.values.back(), 1e-14);
}

TEST(ComputeExpression, SplitDefinition)
{
    QString name, expression, reason;
    // The split is at the first '=', so a later one stays in the expression, where judging it is
    // left to the parser. Blanks around both parts are dropped.
    ASSERT_TRUE(SplitDefinition(QStringLiteral(" vr = V(a)-V(b)=1 "), name, expression, reason));
    EXPECT_EQ(name, QStringLiteral("vr"));
    EXPECT_EQ(expression, QStringLiteral("V(a)-V(b)=1"));
    EXPECT_FALSE(SplitDefinition(QStringLiteral("V(a)"), name, expression, reason));
    EXPECT_EQ(reason, QStringLiteral("'V(a)' is not NAME=EXPRESSION"));
    // An empty name is refused, and so is an expression that is empty once its blanks are gone, as
    // in the next line.
    EXPECT_FALSE(SplitDefinition(QStringLiteral("=V(a)"), name, expression, reason));
    EXPECT_FALSE(SplitDefinition(QStringLiteral("v= "), name, expression, reason));
}

}  // namespace

namespace {

TEST(ComputeExpression, StopFlagCancelsAndStaysWithItsCall)
{
    const qsizetype n = 200'000;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(i);
    const QStringList names{QStringLiteral("t"), QStringLiteral("v")};
    // Both spans show the same vector, so v equals t and the integral at t is t² / 2.
    const std::vector<TColumnSpan> columns{{x.data(), n}, {x.data(), n}};
    const TExpression e = TExpression::Parse(QStringLiteral("integ(v) + v"), names);

    // The flag is up before the evaluation starts, so the outcome does not depend on timing: the
    // call must end in the exception and give no values.
    std::atomic<bool> stop{true};
    EXPECT_THROW(EvaluateExpression(e, columns, &stop), EComputeCancelled);
    // The flag belonged to that call only.
    const TComputedColumn result = EvaluateExpression(e, columns);
    ASSERT_EQ(result.values.size(), static_cast<std::size_t>(n));
    // Row 10 has the integral 10² / 2 = 50 plus v = 10. A cancelled call that left something
    // behind would show in this second evaluation of the same parsed expression.
    EXPECT_EQ(result.values[10], 50.0 + 10.0);
    stop = false;
    // Passing a flag that stays down must change nothing in the result.
    EXPECT_EQ(EvaluateExpression(e, columns, &stop).values, result.values);
}

}  // namespace

TEST(ComputeExpression, UnwrapAndGroupDelayOfAPhaseInDegrees)
{
    // A pure delay of 1 µs on uneven frequencies: phase -360 f tau, as a simulator writes it,
    // within (-180, 180]; a NaN point in the middle. turns: jumps of two turns and more.
    const std::vector<double> f{0, 100e3, 250e3, 300e3, 600e3, 800e3, 1e6, 1.3e6};
    // At 600 kHz the true phase is -216, written as 144. The jump from -108 to 144 is more than
    // half a turn, so unwrap takes off 360 and is back at -216. After the NaN it compares with the
    // last good value: 0 against -216 becomes -360, and the final -108 becomes -468.
    const std::vector<double> wrapped{0, -36, -90, -108, 144, kNaN, 0, -108};
    const std::vector<double> turns{0, 700, -30, 1050, 1050, kNaN, 0, 170};
    const QStringList names{QStringLiteral("frequency"), QStringLiteral("ph(V(out))"), QStringLiteral("turns")};
    const qsizetype n = static_cast<qsizetype>(f.size());
    const std::vector<TColumnSpan> columns{{f.data(), n}, {wrapped.data(), n}, {turns.data(), n}};
    struct TCase {
        const char* name;
        const char* text;
        std::vector<double> expected;
    };
    const TCase cases[] = {
        {"unwrap", "unwrap(ph(V(out)))", {0, -36, -90, -108, -216, kNaN, -360, -468}},
        {"unwrap of an unwrapped phase", "unwrap(unwrap(ph(V(out))))", {0, -36, -90, -108, -216, kNaN, -360, -468}},
        // 700 is 2 turns minus 20; -30 after 700 is back to 0 turns; 1050 is 3 turns minus 30;
        // 0 after the NaN is compared with 1050; 170 after 0 is less than half a turn.
        {"several turns at once", "unwrap(turns)", {0, -20, -30, -30, -30, kNaN, 0, 170}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectColumn(EvaluateExpression(TExpression::Parse(QString::fromLatin1(c.text), names), columns).values, c.expected);
    }
    // The group delay is the delay at every point but those next to the NaN (their slope needs it).
    const TComputedColumn gd = EvaluateExpression(TExpression::Parse(QStringLiteral("gd(ph(V(out)))"), names), columns);
    ASSERT_EQ(gd.values.size(), f.size());
    // The NaN row and its two neighbours, rows 4 to 6. Elsewhere the slope is exact, as at the
    // start: -36 degrees over 100 kHz, divided by -360, is 1e-6 s.
    EXPECT_EQ(gd.nanCount, 3);
    for (std::size_t i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(i);
        if (i >= 4 && i <= 6)
            EXPECT_TRUE(std::isnan(gd.values[i])) << gd.values[i];
        else
            EXPECT_NEAR(gd.values[i], 1e-6, 1e-15);
    }
}

TEST(ComputeExpression, RealAndImaginaryPartsOfAComplexVectorReadAsDecibelsAndDegrees)
{
    // z = 1, 0.5i, -0.3 - 0.4i, -2 + 0i as a raw file gives them: db(z) and ph(z) in degrees.
    const std::vector<double> f{1, 10, 100, 1000};
    // The four points cover the awkward angles: 0, 90 and 180 degrees and one in the third
    // quadrant. The 0.5i gives about -6.02 dB at 90 degrees, from which the real part must come
    // back as 0 within the tolerance.
    const std::vector<double> re{1, 0, -0.3, -2}, im{0, 0.5, -0.4, 0};
    std::vector<double> db, ph;
    for (std::size_t i = 0; i < f.size(); ++i) {
        db.push_back(20 * std::log10(std::hypot(re[i], im[i])));
        ph.push_back(std::atan2(im[i], re[i]) * 180 / std::numbers::pi);
    }
    const QStringList names{QStringLiteral("frequency"), QStringLiteral("db(v(out))"), QStringLiteral("ph(v(out))")};
    const qsizetype n = static_cast<qsizetype>(f.size());
    const std::vector<TColumnSpan> columns{{f.data(), n}, {db.data(), n}, {ph.data(), n}};
    const auto run = [&](const char* text) {
        return EvaluateExpression(TExpression::Parse(QString::fromLatin1(text), names), columns).values;
    };
    const auto near = [](const std::vector<double>& actual, const std::vector<double>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
    };
    near(run("re(v(out))"), re);
    near(run("im( v(out) )"), im);
    // The function's name is taken in any case, and its argument may be quoted or, as in the line
    // before, have blanks around it.
    near(run("IM(\"v(out)\")"), im);
    // The squares of the parts add up to the squared magnitude, for instance 0.3² + 0.4² = 0.25 at
    // the third point. It also shows that re and im work as operands inside a longer expression.
    near(run("re(v(out))^2+im(v(out))^2"), {1, 0.25, 0.25, 4});
    // Without both vectors of a complex NAME there is nothing to take the part of.
    struct TFault {
        const char* text;
        const char* message;
    };
    // The message names the two vectors it looked for, built from the argument. In the last text
    // the one ')' closes the name v(out), so the parenthesis left open is that of re, at position
    // 3.
    const TFault faults[] = {
        {"re(v(in))", "re(v(in)) needs the vectors db(v(in)) and ph(v(in)) of a complex vector"},
        {"1+im(frequency)", "im(frequency) needs the vectors db(frequency) and ph(frequency) of a complex vector"},
        {"re(v(out)", "expected ')' to close the '(' at position 3"},
    };
    for (const TFault& c : faults) {
        SCOPED_TRACE(c.text);
        try {
            TExpression::Parse(QString::fromLatin1(c.text), names);
            ADD_FAILURE() << "no fault";
        } catch (const EExpressionError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}
