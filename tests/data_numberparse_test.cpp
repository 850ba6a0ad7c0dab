// Number reading: the accepted syntax, what it refuses with the exact message, the ends of the
// double range, and whole numbers for the section markers.
#include "data/errors.h"
#include "data/numberparse.h"
#include "printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <charconv>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks StrToFloat and TryStrToFloat first against tables of accepted and refused texts, then on
// random texts against a second judge built from MatchesSyntax and strtod. Both forms run on the
// same rows, so the throwing one and the one returning a flag cannot drift apart. StrToInt gets
// tables of its own, with the message compared in full. The tests share no data, but one changes
// the process-wide locales and has to put them back, because strtod in the random test reads its
// decimal sign from the C locale.
struct GoodCase {
    const char* name;
    std::string text;
    double expected;
};

TEST(StrToFloat, Accepted)
{
    // Results are compared exactly, with no tolerance, so each row also pins the rounding. The
    // smallest denormal is about 4.94e-324 and half of it about 2.47e-324, so 2.5e-324 lies above
    // the half and rounds up instead of becoming zero.
    const std::vector<GoodCase> cases = {
        {"integer", "42", 42},
        {"fraction", "3.25", 3.25},
        {"negative", "-0.25", -0.25},
        {"plus sign", "+7", 7},
        {"no digit before the stop", ".5", 0.5},
        {"no digit after the stop", "5.", 5},
        {"signed stop first", "-.5", -0.5},
        {"exponent", "1.5e-3", 1.5e-3},
        {"capital exponent with plus", "1E+05", 1e5},
        {"exponent after the stop", "2.e2", 200},
        {"spaces around", "  1.5  ", 1.5},
        {"space before the sign", " -2", -2},
        {"simulator form", "1.000000000e-09", 1e-9},
        {"leading zeros", "007", 7},
        {"zero", "0", 0},
        {"huge exponent of zero", "0e999999", 0},
        {"largest double", "1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"denormal exactly", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"denormal 1e-310", "1e-310", 1e-310},
        {"rounds up to the smallest denormal", "2.5e-324", std::numeric_limits<double>::denorm_min()},
        {"underflow to zero", "1e-400", 0},
        {"underflow with many zeros", "0.000000000000000000001e-400", 0},
        {"underflow of a huge negative exponent", "1e-99999999999999999999", 0},
        {"long mantissa", "123456789012345678901234567890", 1.2345678901234568e29},
        {"exact round trip", "0.1", 0.1},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrToFloat(c.text), c.expected);
        // No row expects -1, so a call that returned true without storing a result would fail the
        // comparison below.
        double value = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST(StrToFloat, UnderflowKeepsTheSign)
{
    // -0.0 == 0.0 holds, so the equality check passes for either zero and only signbit tells them
    // apart.
    const double negative = StrToFloat("-1e-400");
    EXPECT_EQ(negative, 0.0);
    EXPECT_TRUE(std::signbit(negative));
    EXPECT_FALSE(std::signbit(StrToFloat("1e-400")));
}

struct BadCase {
    const char* name;
    std::string text;
};

TEST(StrToFloat, Refused)
{
    // Several rows are texts that strtod would take: infinities, nan, hex and a leading tab. Too
    // large is refused, while too small is accepted as zero in the table above. In the long
    // mantissa row neither part is out of range alone, only their product. The NUL row passes its
    // length, since a plain literal would end at the NUL.
    const std::vector<BadCase> cases = {
        {"empty", ""},
        {"spaces only", "   "},
        {"sign only", "-"},
        {"stop only", "."},
        {"sign and stop", "+."},
        {"two stops", "1.2.3"},
        {"exponent without digits", "1e"},
        {"exponent sign without digits", "1e+"},
        {"exponent without mantissa", "e5"},
        {"stop and exponent only", ".e5"},
        {"fractional exponent", "1e2.5"},
        {"two signs", "+-1"},
        {"two minus signs", "--1"},
        {"space after the sign", "- 1"},
        {"inner space", "1 2"},
        {"tab before", "\t1"},
        {"tab after", "1\t"},
        {"comma decimal", "1,5"},
        {"thousands separator", "1,000"},
        {"infinity", "inf"},
        {"signed infinity", "-inf"},
        {"word infinity", "Infinity"},
        {"not a number", "nan"},
        {"hex", "0x1A"},
        {"hex float", "0x1p3"},
        {"letter after", "1.5V"},
        {"overflow", "1e309"},
        {"overflow just above the largest", "1.7976931348623159e308"},
        {"negative overflow", "-1.8e308"},
        {"overflow of a long mantissa", "1000000000000000000000e300"},
        {"carriage return", "1\r"},
        {"nul inside", std::string("1\0", 2)},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        double value = -1;
        EXPECT_FALSE(TryStrToFloat(c.text, value));
        // A refusal, overflow included, must leave the caller's variable as it was.
        EXPECT_EQ(value, -1);
        EXPECT_THROW(StrToFloat(c.text), EConvertError);
    }
}

TEST(StrToFloat, Message)
{
    // The message quotes the field untrimmed, so the spaces around x stay. The last two rows
    // expect the same text: a lone B5 byte is converted, while bytes that already are UTF-8 pass
    // through and are not encoded twice.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2.3", "'1.2.3' is not a valid floating point value"},
        {"", "'' is not a valid floating point value"},
        {" x ", "' x ' is not a valid floating point value"},
        {"\xB5s", "'\xC2\xB5s' is not a valid floating point value"},  // Windows-1252 text shown as UTF-8
        {"\xC2\xB5s", "'\xC2\xB5s' is not a valid floating point value"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(StrToFloat, ReadsOnlyItsField)
{
    // The field is a view into a longer line: nothing beyond its end may be looked at.
    const std::string line = "1.5,2e3";
    // Three characters, "1.5"; the comma right after them would make the text invalid if it were
    // read.
    const std::string_view first(line.data(), 3);
    EXPECT_EQ(StrToFloat(first), 1.5);
    // Reading one character too far would find the 3 and return 2000 instead of throwing.
    const std::string_view exponentCut(line.data() + 4, 2);  // "2e" of "2e3"
    EXPECT_THROW(StrToFloat(exponentCut), EConvertError);
}

TEST(StrToFloat, FullStopUnderACommaLocale)
{
    const QLocale saved;
    // With a null name setlocale only reports the current locale. The text is copied because later
    // setlocale calls may overwrite it.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Locale names differ between systems, so the first one that is installed wins. With none
    // installed the C locale stays as it is and only the Qt default is German.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            break;
    EXPECT_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(saved);
}

TEST(StrToFloat, RoundTripsShortestText)
{
    const double values[] = {0.1, 1.0 / 3, -2.718281828459045, 6.02214076e23, 1e-300, 123456789.125};
    for (const double v : values) {
        char buffer[64];
        // Without a format argument to_chars writes the shortest text that reads back to the same
        // double, so exact equality is required. It writes no closing NUL, hence the length taken
        // from r.ptr.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        EXPECT_EQ(StrToFloat(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer))), v);
    }
}

// The syntax written out as a grammar, the reference for the random texts below:
// spaces, [sign], (digits [. [digits]] | . digits), [(E|e) [sign] digits], spaces.
bool MatchesSyntax(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Moves i past a run of digits and returns its length, 0 when there is none; the callers
    // decide whether that is allowed.
    auto digits = [&] {
        const std::size_t start = i;
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold.
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - start;
    };
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the stop are added up, so "5." counts 1 + 0 and ".5" counts 0 + 1,
    // while "." counts 0 and is refused.
    std::size_t mantissaDigits = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return false;
    // Once an e is seen, exponent digits are required: "1e" is refused as a whole, not read as 1
    // with a rest.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    while (i < n && text[i] == ' ')
        ++i;
    // Anything left over refuses the text: "1 2" stops at i = 2 with n = 3.
    return i == n;
}

TEST(StrToFloat, RandomTextsFollowTheSyntax)
{
    // Random short texts over the characters of numbers: accepted exactly when they match the
    // syntax, and then read as strtod reads them (the C locale's full stop is in force here).
    const char alphabet[] = "0123456789.+-eE x";
    std::mt19937 random(3);
    std::uniform_int_distribution<int> length(0, 9);
    // sizeof counts the closing NUL, so the last valid index is sizeof - 2, here the x.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        double value = 0;
        const bool ok = TryStrToFloat(text, value);
        const bool matches = MatchesSyntax(text);
        // strtod is asked only after the syntax matched, since on its own it would accept a valid
        // beginning such as the 1 of "1x".
        const bool fits = matches && !std::isinf(std::strtod(text.c_str(), nullptr));  // 6E20003 overflows
        if (ok != fits) {
            ADD_FAILURE() << "«" << text << "» accepted " << ok << ", syntax " << matches << ", fits " << fits;
            // One mismatch is enough; going on could flood the output with thousands of the same
            // kind.
            break;
        }
        if (ok) {
            ++accepted;
            EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << "«" << text << "»";
        }
    }
    EXPECT_GT(accepted, 1000);  // the alphabet does reach the accepted texts
}

TEST(StrToInt, Accepted)
{
    // Unlike StrToFloat, a leading tab is accepted here. The lowest int is written as a difference
    // because 2147483648 does not fit an int.
    const std::vector<std::pair<QString, int>> cases = {
        {"0", 0},
        {"7", 7},
        {"-2", -2},
        {"+3", 3},
        {"  12", 12},
        {"\t5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"000000000000000000042", 42},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToInt(text), expected);
    }
}

TEST(StrToInt, Refused)
{
    // Spaces are allowed in front but not behind, so "1 " is refused. The two long neighbours of
    // the int range are each one beyond its ends, and U+0661 is a digit to Unicode but not an
    // ASCII one.
    const std::vector<QString> cases = {
        "", " ", "-", "+", "0def", "1 ", "1.5", "2147483648", "-2147483649",
        "99999999999999999999", "x", "--1", "- 1", "0x10", "1e3", QString::fromUtf8("\u0661"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text.toStdString() + "' is not a valid integer value");
        }
    }
}

}  // namespace
