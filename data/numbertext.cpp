// The number text rule. The decimal digits come from std::to_chars (exact, locale-free, no
// allocation); rounding to P digits is decided on the 18-digit decimal form, as the rule says.
//
// Cost: to_chars with 17 digits after the point takes twice the time of its shortest form, so the
// shortest form is tried first. It lies within 11.3 units of its 17th digit of the exact value
// (half an ulp, plus the 18-digit rounding), so when its tail beyond P digits is more than 16
// such units away from a half, the 18-digit form rounds the same way. Only the rare rest, and
// P above 15, take the 18-digit route.
#include "data/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxDigits = 18;
constexpr int kShortcutMaxPrecision = 15;
constexpr std::int64_t kShortcutMargin = 16;  // in units of the 17th significant digit

constexpr std::int64_t kPow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                   100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                                   1000000000000LL, 10000000000000LL, 100000000000000LL,
                                   1000000000000000LL, 10000000000000000LL, 100000000000000000LL};

// The digits d1..dk (no trailing zeros) and E of magnitude = 0.d1..dk x 10^E.
struct Decimal {
    char digits[kMaxDigits];
    int count;
    int exponent;
};

// A 64-bit division by a variable costs tens of cycles, more than the rest of the shortcut;
// by a constant it is a multiplication.
std::int64_t DivideByPowerOfTen(std::int64_t value, int power)
{
    const auto v = static_cast<std::uint64_t>(value);
    std::uint64_t q = 0;
    switch (power) {
    case 2: q = v / 100u; break;
    case 3: q = v / 1000u; break;
    case 4: q = v / 10000u; break;
    case 5: q = v / 100000u; break;
    case 6: q = v / 1000000u; break;
    case 7: q = v / 10000000u; break;
    case 8: q = v / 100000000u; break;
    case 9: q = v / 1000000000u; break;
    case 10: q = v / 10000000000u; break;
    case 11: q = v / 100000000000u; break;
    case 12: q = v / 1000000000000u; break;
    case 13: q = v / 10000000000000u; break;
    case 14: q = v / 100000000000000u; break;
    case 15: q = v / 1000000000000000u; break;
    case 16: q = v / 10000000000000000u; break;
    default: q = v / static_cast<std::uint64_t>(kPow10[power]); break;
    }
    return static_cast<std::int64_t>(q);
}

// Reads the exponent of to_chars' scientific form, from its 'e' to end.
int ScientificExponent(const char* e, const char* end)
{
    const bool negative = e[1] == '-';
    int exponent = 0;
    for (const char* p = e + 2; p != end; ++p)
        exponent = exponent * 10 + (*p - '0');
    return negative ? -exponent : exponent;
}

void DropTrailingZeros(Decimal& d)
{
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

// The rule itself: 18 significant digits, rounded half up to P.
void RoundFromEighteenDigits(double magnitude, int precision, Decimal& d)
{
    char sci[32];  // d.ddddddddddddddddde[+-]xxx
    const auto result = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific,
                                      kMaxDigits - 1);
    d.digits[0] = sci[0];
    std::memcpy(d.digits + 1, sci + 2, kMaxDigits - 1);
    d.exponent = ScientificExponent(sci + kMaxDigits + 1, result.ptr) + 1;
    d.count = precision;
    if (precision < kMaxDigits && d.digits[precision] >= '5') {
        int i = precision - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {  // a carry out of the first digit
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        }
    }
    DropTrailingZeros(d);
}

// The same result from the shortest form where that is provably equal; false otherwise.
bool RoundFromShortest(double magnitude, int precision, Decimal& d)
{
    // Below the normal range a double has fewer digits than 17, and the bound above fails.
    if (precision > kShortcutMaxPrecision || magnitude < std::numeric_limits<double>::min())
        return false;
    char sci[32];  // d[.ddd]e[+-]xx, at most 17 digits
    const auto result = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    std::int64_t s = sci[0] - '0';  // the digits as a 17-digit integer
    int n = 1;
    const char* p = sci + 1;
    if (*p == '.')
        for (++p; *p != 'e'; ++p, ++n)
            s = s * 10 + (*p - '0');
    s *= kPow10[17 - n];
    const std::int64_t unit = kPow10[17 - precision];
    const std::int64_t half = unit / 2;
    std::int64_t kept = DivideByPowerOfTen(s, 17 - precision);
    const std::int64_t tail = s - kept * unit;
    if (tail > half + kShortcutMargin)
        ++kept;
    else if (tail + kShortcutMargin >= half)
        return false;  // too near a half to tell from here
    d.exponent = ScientificExponent(p, result.ptr) + 1;
    if (kept == kPow10[precision]) {
        kept = kPow10[precision - 1];
        ++d.exponent;
    }
    for (int i = precision - 1; i >= 0; --i, kept /= 10)
        d.digits[i] = static_cast<char>('0' + kept % 10);
    d.count = precision;
    DropTrailingZeros(d);
    return true;
}

char* WriteUnsigned(char* out, int value, int minDigits)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < minDigits; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

std::size_t Write(char* out, double value, int precision, int exponentDigits, bool shortcut)
{
    char* p = out;
    if (std::isnan(value)) {
        std::memcpy(p, "NAN", 3);
        return 3;
    }
    if (value == 0) {  // -0 too
        *p = '0';
        return 1;
    }
    if (std::signbit(value))
        *p++ = '-';
    if (std::isinf(value)) {
        std::memcpy(p, "INF", 3);
        return static_cast<std::size_t>(p + 3 - out);
    }
    const int digitsWanted = std::clamp(precision, 1, kMaxDigits);
    Decimal d;
    if (!shortcut || !RoundFromShortest(std::fabs(value), digitsWanted, d))
        RoundFromEighteenDigits(std::fabs(value), digitsWanted, d);
    const int k = d.count;
    const int e = d.exponent;

    if (e > digitsWanted || e < -3) {
        *p++ = d.digits[0];
        if (k > 1) {
            *p++ = '.';
            std::memcpy(p, d.digits + 1, static_cast<std::size_t>(k - 1));
            p += k - 1;
        }
        *p++ = 'E';
        int shown = e - 1;
        if (shown < 0) {
            *p++ = '-';
            shown = -shown;
        }
        p = WriteUnsigned(p, shown, exponentDigits <= 4 ? exponentDigits : 0);
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e; ++i)
            *p++ = '0';
        std::memcpy(p, d.digits, static_cast<std::size_t>(k));
        p += k;
    } else {
        for (int i = 0; i < e; ++i)
            *p++ = i < k ? d.digits[i] : '0';
        if (k > e) {
            *p++ = '.';
            std::memcpy(p, d.digits + e, static_cast<std::size_t>(k - e));
            p += k - e;
        }
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t NumberTextTo(char* out, double value, int precision, int exponentDigits)
{
    return Write(out, value, precision, exponentDigits, true);
}

std::size_t NumberTextToDirect(char* out, double value, int precision, int exponentDigits)
{
    return Write(out, value, precision, exponentDigits, false);
}

void AppendNumberText(std::string& out, double value, int precision, int exponentDigits)
{
    char buffer[kNumberTextMax];
    out.append(buffer, NumberTextTo(buffer, value, precision, exponentDigits));
}

QString NumberText(double value, int precision, int exponentDigits)
{
    char buffer[kNumberTextMax];
    return QString::fromLatin1(buffer, static_cast<qsizetype>(NumberTextTo(buffer, value, precision, exponentDigits)));
}
