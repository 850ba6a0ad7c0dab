// The number text rule. The decimal digits come from std::to_chars (exact, locale-free, no
// allocation); rounding to P digits is done on that 18-digit string, so halves are decided on the
// same decimal form a reader sees, not on the binary value.
#include "data/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxDigits = 18;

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

}  // namespace

std::size_t NumberTextTo(char* out, double value, int precision, int exponentDigits)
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
    const int precisionDigits = std::clamp(precision, 1, kMaxDigits);

    // d.ddddddddddddddddde[+-]xxx: 18 significant digits of the magnitude.
    char sci[32];
    const auto result = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                      std::chars_format::scientific, kMaxDigits - 1);
    char digits[kMaxDigits + 1];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, kMaxDigits - 1);
    int exponent = 0;  // of the form 0.d1d2... x 10^exponent
    for (const char* e = sci + kMaxDigits + 3; e != result.ptr; ++e)  // after "e+" or "e-"
        exponent = exponent * 10 + (*e - '0');
    if (sci[kMaxDigits + 2] == '-')
        exponent = -exponent;
    ++exponent;

    // Round half up to P digits; a carry out of the first digit leaves the single digit 1.
    int k = precisionDigits;
    if (k < kMaxDigits && digits[k] >= '5') {
        int i = k - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            k = 1;
            ++exponent;
        }
    }
    while (k > 1 && digits[k - 1] == '0')
        --k;

    if (exponent > precisionDigits || exponent < -3) {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<std::size_t>(k - 1));
            p += k - 1;
        }
        *p++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *p++ = '-';
            shown = -shown;
        }
        p = WriteUnsigned(p, shown, exponentDigits <= 4 ? exponentDigits : 0);
    } else if (exponent <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent; ++i)
            *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(k));
        p += k;
    } else {
        for (int i = 0; i < exponent; ++i)
            *p++ = i < k ? digits[i] : '0';
        if (k > exponent) {
            *p++ = '.';
            std::memcpy(p, digits + exponent, static_cast<std::size_t>(k - exponent));
            p += k - exponent;
        }
    }
    return static_cast<std::size_t>(p - out);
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
