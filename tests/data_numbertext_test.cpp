// The number text rule: every example of the rule and of the read-out and SVG tables, the
// special values, the rounding on the 18-digit decimal form, and locale independence.
#include "data/numbertext.h"
#include "printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {

// Checks the text made from doubles by running one shared table, Cases(), through the three ways
// of getting it: a returned QString, a caller's buffer and an appended std::string. Further tests
// guard the buffer bound kNumberTextMax and compare NumberTextTo with NumberTextToDirect over a
// large set of awkward values. The CommaLocale fixture then switches the process-wide locales,
// runs the table again expecting the same full stops, and restores what it found.
struct TextCase {
    const char* name;
    double value;
    int precision;
    int exponentDigits;
    const char* expected;
};

// The rows are built on the first call and live until the program ends, so the returned reference
// stays valid and both table tests use the same data.
const std::vector<TextCase>& Cases()
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Rounding to P digits comes before the choice of form. With P 3, 999.6 becomes 1000, which
    // has four digits before the stop, more than P, so it turns into 1E03; 99.95 becomes 100, with
    // three, and stays fixed.
    static const std::vector<TextCase> cases = {
        // The rule's own examples.
        {"rule 1000", 1000, 3, 2, "1E03"},
        {"rule 0.000012", 0.000012, 3, 2, "1.2E-05"},
        {"rule 1234567", 1234567, 6, 6, "1.23457E6"},
        // The read-out table (P 6, D 6).
        {"readout 0.5", 0.5, 6, 6, "0.5"},
        {"readout pi", 3.14159265, 6, 6, "3.14159"},
        {"readout 100", 100, 6, 6, "100"},
        {"readout 123456", 123456, 6, 6, "123456"},
        {"readout -0.000375", -0.000375, 6, 6, "-0.000375"},
        {"readout 0.00009", 0.00009, 6, 6, "9E-5"},
        {"readout 1.5e-9", 1.5e-9, 6, 6, "1.5E-9"},
        {"readout 1234567", 1234567, 6, 6, "1.23457E6"},
        {"readout 999999.7", 999999.7, 6, 6, "1E6"},
        {"readout 6.02e23", 6.02e23, 6, 6, "6.02E23"},
        // The SVG table (P 3/5, D 2/3).
        {"svg 1000", 1000, 3, 2, "1E03"},
        {"svg 1020", 1020, 3, 2, "1.02E03"},
        {"svg 999.6", 999.6, 3, 2, "1E03"},
        {"svg 523.456", 523.456, 3, 2, "523"},
        {"svg 99.95", 99.95, 3, 2, "100"},
        {"svg -50", -50, 3, 2, "-50"},
        {"svg 0.5", 0.5, 3, 2, "0.5"},
        {"svg 0.00012", 0.00012, 3, 2, "0.00012"},
        {"svg 0.000012", 0.000012, 3, 2, "1.2E-05"},
        {"svg 1E-11", 1E-11, 3, 2, "1E-11"},
        {"svg 123.456", 123.456, 5, 2, "123.46"},
        {"svg 123456", 123456, 5, 2, "1.2346E05"},
        {"svg -1.1368683772161603E-13", -1.1368683772161603E-13, 5, 2, "-1.1369E-13"},
        {"svg -100", -100, 5, 3, "-100"},
        {"svg 1200", 1200, 5, 3, "1200"},
        // Special values.
        {"zero", 0.0, 3, 2, "0"},
        {"negative zero", -0.0, 6, 6, "0"},
        {"infinity", kInf, 3, 2, "INF"},
        {"negative infinity", -kInf, 5, 3, "-INF"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 6, 6, "NAN"},
        {"negative not a number", -std::numeric_limits<double>::quiet_NaN(), 6, 6, "NAN"},
        // Where the forms meet: E = P is fixed, E = P + 1 scientific; E = -3 fixed, -4 scientific.
        {"E equals P", 999, 3, 2, "999"},
        {"E above P", 1234, 3, 2, "1.23E03"},
        {"E is -3", 0.000999, 3, 2, "0.000999"},
        {"carry into scientific", 0.00099999, 3, 2, "0.001"},
        {"E is -4", 0.0000999, 3, 2, "9.99E-05"},
        {"fixed with zeros to fill", 1e5, 6, 6, "100000"},
        {"fixed with fraction", 12.5, 6, 6, "12.5"},
        // Exponent padding: up to 4 digits padded, more pads nothing.
        {"D 4 pads", 1e10, 3, 4, "1E0010"},
        {"D 5 pads nothing", 1e10, 3, 5, "1E10"},
        {"D 1", 1e10, 3, 1, "1E10"},
        {"three exponent digits", 1.5e-300, 3, 2, "1.5E-300"},
        {"largest double", std::numeric_limits<double>::max(), 5, 2, "1.7977E308"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), 3, 2, "4.94E-324"},
        // Halves upward, decided on the 18-digit decimal form.
        {"half up 0.125", 0.125, 2, 2, "0.13"},
        {"half up 2.5", 2.5, 1, 2, "3"},
        {"half up negative", -2.5, 1, 2, "-3"},
        {"below half stays", 0.1249, 2, 2, "0.12"},
        // 0.1 is 0.1000000000000000055511 in binary, 1.00000000000000006e-1 to 18 digits.
        {"0.1 to 16 digits", 0.1, 16, 2, "0.1"},
        {"0.1 to 17 digits", 0.1, 17, 2, "0.10000000000000001"},
        // 5.06093413460084384780657... is below the half at 17 digits, but its 18-digit form
        // 5.06093413460084385 is a half, so it goes up.
        {"half on the 18-digit form", 5.0609341346008438478065727395005524158478, 17, 2, "5.0609341346008439"},
        {"precision 18", 0.30000000000000004, 18, 2, "0.300000000000000044"},
        {"precision above 18 is 18", 0.30000000000000004, 30, 2, "0.300000000000000044"},
        {"precision 1", 149, 1, 2, "1E02"},
        {"precision below 1 is 1", 151, 0, 2, "2E02"},
        // 2.675 is 2.67499999999999982236431605997495353221893310546875 in binary.
        {"binary just below half", 2.675, 3, 2, "2.67"},
        // 0.45 is 0.450000000000000011102 in binary.
        {"binary just above half", 0.45, 1, 2, "0.5"},
    };
    return cases;
}

TEST(NumberText, Table)
{
    for (const TextCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberText(c.value, c.precision, c.exponentDigits), QString::fromLatin1(c.expected));
        char buffer[kNumberTextMax];
        // The text is taken by the returned length, so the test does not depend on a closing NUL
        // in the buffer.
        const std::size_t n = NumberTextTo(buffer, c.value, c.precision, c.exponentDigits);
        EXPECT_EQ(std::string(buffer, n), c.expected);
        // Starting with "x=" shows that the call adds to the string and keeps what was there.
        std::string appended = "x=";
        AppendNumberText(appended, c.value, c.precision, c.exponentDigits);
        EXPECT_EQ(appended, std::string("x=") + c.expected);
    }
}

TEST(NumberText, LongestTextFitsTheBuffer)
{
    // All values are negative to include the sign, and they cover both long forms: three-digit
    // exponents, and a fixed text such as -0.000123... with zeros ahead of the digits.
    const double values[] = {-1.2345678901234567e-300, -0.00012345678901234567, -1.2345678901234567e17,
                             -std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max()};
    for (const double v : values) {
        // P runs past 18, where it stops having an effect, and D past 4, where padding ends, so
        // the limits themselves are tried too.
        for (int p = 1; p <= 20; ++p) {
            for (int d = 0; d <= 6; ++d) {
                // The eight extra bytes give an overrun somewhere to land, and '#' cannot occur in
                // a number's text. The byte at kNumberTextMax is the first one beyond the allowed
                // size.
                char buffer[kNumberTextMax + 8];
                std::fill(std::begin(buffer), std::end(buffer), '#');
                const std::size_t n = NumberTextTo(buffer, v, p, d);
                EXPECT_LE(n, kNumberTextMax);
                EXPECT_EQ(buffer[kNumberTextMax], '#');
            }
        }
    }
}

// The shortcut through the shortest form must give exactly what the 18-digit route gives: random
// values of every magnitude, decimal halves (the values nearest to the rounding decision),
// and the neighbours of powers of ten.
TEST(NumberText, ShortcutEqualsTheDirectRoute)
{
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937_64 random(7);
    std::vector<double> values;
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 300);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // The division is between ints, so the powers run from -32 to 30; the raw bit patterns
        // below reach the rest of the range.
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random) / 10));
        double anyBits;
        const std::uint64_t b = bits(random);
        // Copying the bytes gives a double of any kind, NaN and infinity included; those are
        // skipped in the comparison loop.
        std::memcpy(&anyBits, &b, sizeof anyBits);
        values.push_back(anyBits);
    }
    std::uniform_int_distribution<int> digitCount(1, 16);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> smallExponent(-30, 30);
    for (int i = 0; i < 40000; ++i) {  // d.ddd5 x 10^e: a half at some precision
        // The first digit is 1 to 9, never 0, because a leading zero would shift the precision at
        // which the final 5 is dropped.
        std::string text = std::to_string(1 + digit(random) % 9) + ".";
        // With digitCount 3 the text is d.dd5, a half at precision 3; with 1 the loop adds nothing
        // and d.5 is a half at precision 1.
        for (int n = digitCount(random); n > 1; --n)
            text += static_cast<char>('0' + digit(random));
        text += "5e" + std::to_string(smallExponent(random));
        const double half = std::strtod(text.c_str(), nullptr);
        values.push_back(half);  // and its neighbours, whose shortest forms end in ...4999 or ...5000x
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, HUGE_VAL));
    }
    // Tripling walks from the smallest denormal up into the normal range in a few dozen steps. The
    // neighbour below the first value is zero, so zero is compared as well.
    for (double denormal = std::numeric_limits<double>::denorm_min(); denormal < 1e-300; denormal *= 3) {
        values.push_back(denormal);
        values.push_back(std::nextafter(denormal, 0.0));
    }
    // Just below a power of ten the digits are nines, so rounding carries into a new leading digit
    // and can change the form chosen.
    for (int e = -300; e <= 300; ++e) {
        const double power = std::pow(10.0, e);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(std::nextafter(power, HUGE_VAL));
    }
    int mismatches = 0;
    for (const double v : values) {
        if (!std::isfinite(v))
            continue;
        // 18 is the last precision that matters, as the table shows for 30.
        for (int p = 1; p <= 18; ++p) {
            char fast[kNumberTextMax];
            char direct[kNumberTextMax];
            // The call fills the buffer while the arguments are evaluated, before the constructor
            // copies from it.
            const std::string a(fast, NumberTextTo(fast, v, p, 2));
            const std::string b(direct, NumberTextToDirect(direct, v, p, 2));
            // The counter goes up on each mismatch, but only the first ten are printed; the total
            // is checked at the end.
            if (a != b && ++mismatches <= 10)
                ADD_FAILURE() << "value " << std::hexfloat << v << " P " << p << ": " << a << " vs " << b;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Restores the locales a test changed, so other tests see what they started with.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All three locales are saved before any of them is changed. The C name is copied because
        // setlocale may reuse its storage.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        m_cppLocale = std::locale();
        m_qtLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // French also has a decimal comma, so it serves where no German locale is installed.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_cCommaLocale = true;
                // The C++ library may reject a name that setlocale accepted. The test then goes on
                // with the C locale changed and the C++ one as it was.
                try {
                    std::locale::global(std::locale(name));
                } catch (const std::runtime_error&) {
                }
                break;
            }
        }
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_cLocale.c_str());
        std::locale::global(m_cppLocale);
        QLocale::setDefault(m_qtLocale);
    }
    // True only when a listed C locale could be set. It is protected, not private, because the
    // test body is a derived class and reads it.
    bool m_cCommaLocale = false;

private:
    std::string m_cLocale;
    std::locale m_cppLocale;
    QLocale m_qtLocale;
};

TEST_F(CommaLocale, SameTextUnderACommaDecimalLocale)
{
    // Without a comma in the Qt default the comparisons below would prove nothing, so the test
    // stops here.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    if (m_cCommaLocale)
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    else
        std::printf("No comma-decimal C locale installed: only the Qt default locale is German here.\n");
    // The expected texts keep their full stops, so a formatter that followed the locale would show
    // up as 3,14159 against 3.14159.
    for (const TextCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberText(c.value, c.precision, c.exponentDigits), QString::fromLatin1(c.expected));
    }
}

}  // namespace
