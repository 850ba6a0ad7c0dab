// Number reading: the syntax is checked around std::from_chars, which does the conversion and
// stops at the first character that cannot continue the number.
#include "data/numberparse.h"
#include "data/errors.h"
#include "data/textfile.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Longest field text a message quotes: the message is shown in a box, whose layout of a
// megabyte of text (a binary file's "field") would keep the window frozen for minutes.
constexpr qsizetype kQuotedMax = 256;

}  // namespace

// The field's text for a message. A NUL would end the message where it stands (what() is a C
// string), so it is shown as the replacement character; a longer text is cut, with an ellipsis.
std::string MessageText(QString text)
{
    if (text.size() > kQuotedMax) {
        text.truncate(text[kQuotedMax - 1].isHighSurrogate() ? kQuotedMax - 1 : kQuotedMax);
        text += QChar(0x2026);
    }
    text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
    return text.toStdString();
}

// Tells the two ends apart by the decimal order of magnitude of the (already validated) number
// text: only a huge value is an error.
bool numberparse_detail::OverflowsDouble(const char* first, const char* last)
{
    // The value is 0.d1d2... x 10^(order + exponent), d1 its first significant digit.
    long long order = 0;
    bool significant = false;
    const char* p = first;
    for (; p != last && IsDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant)
            ++order;
    }
    if (p != last && *p == '.') {
        for (++p; p != last && IsDigit(*p); ++p) {
            if (!significant && *p == '0')
                --order;
            significant = significant || *p != '0';
        }
    }
    if (!significant)
        return false;
    long long exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p != last && IsDigit(*p); ++p)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

void ThrowFloatError(std::string_view text)
{
    throw EConvertError("'" + MessageText(DecodeLine(text)) + "' is not a valid floating point value");
}

bool TryStrToFloat(std::string_view text, double& value)
{
    return ParseNumberFast(text.data(), text.data() + text.size(), value);
}

double StrToFloat(std::string_view text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        ThrowFloatError(text);
    return value;
}

int StrToInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digitsStart = i;
    long long magnitude = 0;
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        if (magnitude > kLimit)
            break;
    }
    const bool fits = negative ? magnitude <= kLimit : magnitude < kLimit;
    if (i == digitsStart || i != n || !fits)
        throw EConvertError("'" + MessageText(text) + "' is not a valid integer value");
    return static_cast<int>(negative ? -magnitude : magnitude);
}
