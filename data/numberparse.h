#pragma once
// Reading numbers with the file's syntax: optional spaces around, optional sign, digits with
// at most one full stop and at least one digit, optional exponent E/e with optional sign and
// at least one digit. Full stop whatever the locale.

#include <QString>

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

// Throws EConvertError "'%s' is not a valid floating point value" (the field's text decoded
// for the message) for anything else and for a value too large for a double.
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);  // no throw; false where StrToFloat throws
// Signed whole number with optional leading blanks; throws "'%s' is not a valid integer value".
int StrToInt(const QString& text);

// The loader's hot path: one pass over [first, last), no allocation, no throw. Returns false
// (value untouched) exactly where StrToFloat throws. A value too small for a double reads as the
// nearest denormal or as zero with its sign. Inline: it runs once per field of the file.
inline bool ParseNumberFast(const char* first, const char* last, double& value);
// The conversion error for a field that ParseNumberFast refused.
[[noreturn]] void ThrowFloatError(std::string_view text);
// A field's text as a message quotes it: at most 256 characters then an ellipsis, a NUL shown
// as the replacement character.
std::string MessageText(QString text);

namespace numberparse_detail {
// from_chars gives result_out_of_range without a value at both ends of the range: true for a
// value too large, false for one too small (which then reads as zero). Rare, so not inline.
bool OverflowsDouble(const char* first, const char* last);
}  // namespace numberparse_detail

inline bool ParseNumberFast(const char* first, const char* last, double& value)
{
    while (first != last && *first == ' ')
        ++first;
    while (last != first && last[-1] == ' ')
        --last;
    if (first == last)
        return false;
    // from_chars takes no '+'; it would also take "inf", "nan" and a second sign, which the
    // syntax refuses: a digit or the full stop must follow the sign.
    const char* number = first;
    if (*number == '+')
        first = ++number;
    else if (*number == '-')
        ++number;
    if (number == last || !((*number >= '0' && *number <= '9') || *number == '.'))
        return false;
    double result;
    const auto [end, ec] = std::from_chars(first, last, result, std::chars_format::general);
    if (end != last)
        return false;  // a character of no number, or an exponent without digits ("1e", "1e+")
    if (ec == std::errc::result_out_of_range) [[unlikely]] {
        if (numberparse_detail::OverflowsDouble(number, last))
            return false;
        result = *first == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return false;  // a lone full stop
    }
    value = result;
    return true;
}
