// The number text rule. The decimal digits come from std::to_chars (exact, locale-free, no
// allocation); rounding to P digits is decided on the 18-digit decimal form, as the rule says.
//
// Cost: to_chars with 17 digits after the point takes twice the time of its shortest form, so the
// shortest form is tried first. It lies within 11.3 units of its 17th digit of the exact value
// (half an ulp, plus the 18-digit rounding), so when its tail beyond P digits is more than 16
// such units away from a half, the 18-digit form rounds the same way; mostly the first digit of
// the tail tells. Only the rare rest (a tail at a half), denormals and P above 15 take the
// 18-digit route. About 0.65 x the speed of to_chars' shortest form (bench_numbertext).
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

// Keeps the first P digits and adds one to the last; a carry out of the first digit leaves the
// single digit 1 and raises the exponent.
void KeepRoundedUp(Decimal& d, int precision)
{
    d.count = precision;
    int i = precision - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits[0] = '1';
        d.count = 1;
        ++d.exponent;
    }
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
    if (precision < kMaxDigits && d.digits[precision] >= '5')
        KeepRoundedUp(d, precision);
    DropTrailingZeros(d);
}

// The same result from the shortest form where that is provably equal; false otherwise.
bool RoundFromShortest(double magnitude, int precision, Decimal& d)
{
    // Below the normal range a double has fewer digits than 17, and the bound above fails.
    if (precision > kShortcutMaxPrecision || magnitude < std::numeric_limits<double>::min())
        return false;
    char sci[32];  // d[.ddd]e[+-]xx, at most 17 digits, no trailing zero
    const auto result = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    // The exponent has two or three digits: find the 'e' from the end, with no loop to mispredict.
    const char* e = result.ptr[-4] == 'e' ? result.ptr - 4 : result.ptr - 5;
    d.digits[0] = sci[0];
    int n = 1;
    if (e != sci + 1) {
        n = static_cast<int>(e - sci) - 1;
        std::memcpy(d.digits + 1, sci + 2, static_cast<std::size_t>(n - 1));
    }
    d.exponent = ScientificExponent(e, result.ptr) + 1;
    d.count = n;
    if (n <= precision)
        return true;  // nothing beyond P digits: the 18-digit form is within far less than a half

    // The tail beyond P digits, in units of the 17th digit, against a half of the P-th.
    bool up;
    const char first = d.digits[precision];
    if (precision <= kShortcutMaxPrecision - 1 && first <= '3') {
        up = false;  // at least 0.1 of a unit below the half: 100 units of the 17th digit or more
    } else if (precision <= kShortcutMaxPrecision - 1 && first >= '6') {
        up = true;
    } else {
        std::int64_t tail = 0;
        for (int i = precision; i < 17; ++i)
            tail = tail * 10 + (i < n ? d.digits[i] - '0' : 0);
        const std::int64_t half = 5 * kPow10[16 - precision];
        if (tail > half + kShortcutMargin)
            up = true;
        else if (tail + kShortcutMargin < half)
            up = false;
        else
            return false;  // too near a half to tell from here
    }
    if (up)
        KeepRoundedUp(d, precision);
    else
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
