/*
 * Turns axis tick values into label text and typed text back into numbers. One formatter reads a
 * spreadsheet-like pattern once, in its constructor, and applies the resulting digit counts to
 * each value. The engineering functions work without a pattern: they round to a number of
 * significant digits, shift the exponent to a multiple of three and write it as a prefix such as k
 * or m. Reading accepts those prefixes and plain exponents, and a last step adds a unit to a
 * finished label. The conversions go through std::to_chars and std::from_chars, so the locale has
 * no effect on them.
 */
#include "chart/axisformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// Only counts matter, not the places of the marks: in "#,##0.0##" the integer part has one 0, the
// comma turns on groups of three, and the fraction gives one decimal at least and three at most.
// An exponent part as in "0.00E+00" selects the scientific layout, which uses neither the grouping
// nor the integer digits.
TAxisFormat::TAxisFormat(const QString& pattern)
{
    qsizetype exponentAt = pattern.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    m_scientific = exponentAt >= 0;
    const QString mantissa = m_scientific ? pattern.left(exponentAt) : pattern;
    m_grouping = mantissa.contains(QLatin1Char(','));
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const QString integerPart = point >= 0 ? mantissa.left(point) : mantissa;
    m_minIntegerDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));
    if (point >= 0) {
        for (qsizetype i = point + 1; i < mantissa.size(); ++i) {
            if (mantissa[i] == QLatin1Char('0')) {
                ++m_maxDecimals;
                ++m_minDecimals;
            } else if (mantissa[i] == QLatin1Char('#')) {
                ++m_maxDecimals;
            }
        }
    }
    if (m_scientific) {
        const QString exponent = pattern.mid(exponentAt + 1);
        m_exponentPlus = exponent.startsWith(QLatin1Char('+'));
        // At least one exponent digit, so that "0E+" still writes an exponent.
        m_minExponentDigits = std::max(1, static_cast<int>(exponent.count(QLatin1Char('0'))));
    }
}

namespace {

// Drops trailing zeros of the fraction down to minDecimals, and the point when none is left.
void TrimFraction(std::string& digits, int minDecimals)
{
    const size_t point = digits.find('.');
    if (point == std::string::npos)
        return;
    size_t keep = digits.size();
    // Trimming "2.500" to one decimal stops at "2.5"; "2.000" to none stops at "2." and then loses
    // the point below.
    while (keep > point + 1 + static_cast<size_t>(minDecimals) && digits[keep - 1] == '0')
        --keep;
    if (keep == point + 1)
        keep = point;
    digits.resize(keep);
}

}  // namespace

// NaN and the infinities leave first, because the steps below search the text for an exponent or a
// point. The rest takes one of three layouts: the pattern's scientific one, a short scientific one
// for huge values, or the fixed one.
QString TAxisFormat::Format(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    char buffer[400];
    std::string text;
    if (m_scientific) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                          m_maxDecimals);
        std::string all(buffer, result.ptr);
        const size_t e = all.find('e');
        std::string mantissa = all.substr(0, e);
        int exponent = 0;
        // std::from_chars takes a minus sign but no plus, so the plus that std::to_chars writes is
        // skipped.
        std::from_chars(all.data() + e + 1 + (all[e + 1] == '+' ? 1 : 0), all.data() + all.size(), exponent);
        // Zero loses its decimals and the sign of a negative zero: "0.00E+00" writes it as
        // "0E+00".
        if (value == 0.0) {
            exponent = 0;
            mantissa = "0";
        }
        TrimFraction(mantissa, m_minDecimals);
        std::string exponentDigits = std::to_string(exponent < 0 ? -exponent : exponent);
        if (static_cast<int>(exponentDigits.size()) < m_minExponentDigits)
            exponentDigits.insert(0, static_cast<size_t>(m_minExponentDigits) - exponentDigits.size(), '0');
        text = mantissa + 'E' + (exponent < 0 ? "-" : (m_exponentPlus ? "+" : "")) + exponentDigits;
    } else if (std::fabs(value) >= 1e15) {
        // Beyond 15 digits a fixed layout only shows rounding noise and ever wider labels.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 3);
        std::string all(buffer, result.ptr);
        const size_t e = all.find('e');
        std::string mantissa = all.substr(0, e);
        TrimFraction(mantissa, 0);
        int exponent = 0;
        std::from_chars(all.data() + e + 1 + (all[e + 1] == '+' ? 1 : 0), all.data() + all.size(), exponent);
        text = mantissa + 'E' + std::to_string(exponent);
    } else {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                          m_maxDecimals);
        text.assign(buffer, result.ptr);
        TrimFraction(text, m_minDecimals);
        // The sign is set aside so that padding and grouping count digits only; it returns at the
        // end.
        const bool negative = !text.empty() && text[0] == '-';
        if (negative)
            text.erase(0, 1);
        size_t integerEnd = text.find('.');
        if (integerEnd == std::string::npos)
            integerEnd = text.size();
        // "#" alone writes nothing for a zero integer part; "0" keeps one digit.
        if (integerEnd == 1 && text[0] == '0' && m_minIntegerDigits == 0 && integerEnd < text.size()) {
            text.erase(0, 1);
            integerEnd = 0;
        }
        while (static_cast<int>(integerEnd) < m_minIntegerDigits) {
            text.insert(0, 1, '0');
            ++integerEnd;
        }
        if (m_grouping) {
            // Commas go in from the right, so the positions still to come stay valid: 1234567
            // becomes 1234,567 and then 1,234,567. Stopping at three digits keeps a comma from
            // leading the number.
            for (size_t i = integerEnd; i > 3; i -= 3)
                text.insert(i - 3, 1, ',');
        }
        // A negative value that rounds to zero shows no sign: -0.001 with two decimals is "0" or
        // "0.00", not "-0.00".
        const bool allZero = text.find_first_not_of("0.,") == std::string::npos;
        if (negative && !allZero)
            text.insert(0, 1, '-');
        if (text.empty())
            text = "0";
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// The decimal exponent and the digits of |value| rounded to `significant` significant digits.
int ScientificDigits(double value, int significant, std::string& digits)
{
    char buffer[64];
    // At most 40 digits, which with point and exponent fit the buffer.
    const int precision = std::clamp(significant, 1, 40) - 1;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                                      precision);
    const std::string all(buffer, result.ptr);
    const size_t e = all.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (all[i] != '.')
            digits += all[i];
    // The exponent is read after rounding, so a carry is included: 999.9 to three digits gives
    // "100" and exponent 3, not 2.
    int exponent = 0;
    std::from_chars(all.data() + e + 1 + (all[e + 1] == '+' ? 1 : 0), all.data() + all.size(), exponent);
    return exponent;
}

// Rounds down to a multiple of three. Integer division truncates toward zero, so negative
// exponents need the added 2: -4 gives -6, and -3 stays -3.
int FloorDiv3(int e) { return e >= 0 ? e / 3 * 3 : -((-e + 2) / 3) * 3; }

// value to `significant` digits around its engineering exponent; trim drops trailing zeros.
QString EngineeringText(double value, int significant, bool trim)
{
    // Expects a finite value other than zero; the callers handle the rest. For 0.000015 to two
    // digits the digits are "15" and the exponent -5, so e3 is -6, two digits stand before the
    // point, and the text is "15µ".
    std::string digits;
    const int exponent = ScientificDigits(value, significant, digits);
    const int e3 = FloorDiv3(exponent);
    const size_t integerDigits = static_cast<size_t>(exponent - e3 + 1);  // 1 to 3
    // Few significant digits may not reach the point: 120 to one digit is "1" with exponent 2,
    // filled up to "100".
    while (digits.size() < integerDigits)
        digits += '0';
    std::string text = digits.substr(0, integerDigits);
    std::string fraction = digits.substr(integerDigits);
    if (trim) {
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    }
    if (!fraction.empty())
        text += '.' + fraction;
    if (value < 0)
        text.insert(0, 1, '-');
    static const char* const prefixes[] = {"a", "f", "p", "n", "\xC2\xB5", "m", "", "k", "M", "G", "T", "P"};
    // Slot 0 is exponent -18 and slot 6 is no prefix; outside the table the exponent is written
    // out, as in "1E18".
    const int slot = e3 / 3 + 6;
    if (slot >= 0 && slot < static_cast<int>(std::size(prefixes)))
        text += prefixes[slot];
    else
        text += 'E' + std::to_string(e3);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Raises the digits for all ticks together until no two neighbours read the same: 1000, 1500 and
// 2000 collide at one digit and become "1.0k", "1.5k" and "2.0k" at two. Zeros are kept so that
// the labels share one precision. Only neighbours are compared, so the ticks should come in order;
// equal neighbours never differ and end at 17 digits, enough to tell any two doubles apart.
std::vector<QString> TEngineeringFormat::Labels(const std::vector<double>& ticks)
{
    const size_t n = ticks.size();
    std::vector<QString> texts(n);
    for (int significant = 1; significant <= 17; ++significant) {
        for (size_t i = 0; i < n; ++i) {
            const double v = ticks[i];
            if (std::isnan(v))
                texts[i] = QStringLiteral("NaN");
            else if (std::isinf(v))
                texts[i] = v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
            else if (v == 0.0)
                texts[i] = QStringLiteral("0");
            else
                texts[i] = EngineeringText(v, significant, false);
        }
        bool distinct = true;
        for (size_t i = 1; i < n && distinct; ++i)
            distinct = texts[i] != texts[i - 1];
        if (distinct)
            break;
    }
    return texts;
}

QString TEngineeringFormat::Text(double value, int significant)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    return EngineeringText(value, significant, true);
}

// On failure value is left untouched. The whole text must be used up, so "5kV" and "1.5 k" are
// refused.
bool TEngineeringFormat::Read(QStringView text, double& value)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return false;
    // The mantissa: sign, digits, one point, then an exponent or a prefix (not both).
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    if (trimmed[i] == u'-' || trimmed[i] == u'+')
        ++i;
    qsizetype digits = 0;
    // isDigit() also accepts digits of other scripts, which std::from_chars cannot read.
    while (i < n && trimmed[i].isDigit() && trimmed[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && trimmed[i] == u'.') {
        ++i;
        while (i < n && trimmed[i].isDigit() && trimmed[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    std::string number = trimmed.left(i).toStdString();
    if (number.front() == '+')
        number.erase(0, 1);  // from_chars takes no plus sign
    const QString rest = trimmed.mid(i);
    int exponent = 0;
    if (!rest.isEmpty() && (rest.front() == u'e' || rest.front() == u'E')) {
        // Anything after the exponent is caught by the end check below, so "1e3k" fails there.
        number += rest.toStdString();
    } else if (!rest.isEmpty()) {
        // Case counts here: m is -3 but M is 6. Both code points for the micro sign are accepted,
        // and "meg" in any case means 6.
        static const struct {
            const char16_t* prefix;
            int exponent;
        } prefixes[] = {{u"a", -18}, {u"f", -15}, {u"p", -12}, {u"n", -9}, {u"u", -6}, {u"\u00b5", -6},
                        {u"\u03bc", -6}, {u"m", -3}, {u"k", 3}, {u"K", 3}, {u"M", 6}, {u"G", 9}, {u"g", 9},
                        {u"T", 12}, {u"t", 12}, {u"P", 15}};
        bool known = false;
        if (rest.compare(QLatin1String("meg"), Qt::CaseInsensitive) == 0) {
            exponent = 6;
            known = true;
        }
        for (const auto& p : prefixes)
            if (!known && rest == QStringView(p.prefix)) {
                exponent = p.exponent;
                known = true;
            }
        if (!known)
            return false;
        // The prefix becomes an exponent in the text instead of a factor, so "4.7u" is read as
        // "4.7e-6" and rounded only once.
        number += 'e' + std::to_string(exponent);
    }
    double read = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), read);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

QString AxisLabelWithUnit(const QString& label, const QString& unit, bool engineering)
{
    if (unit.isEmpty() || label.isEmpty() || label == QLatin1String("NaN") || label.endsWith(QLatin1String("INF")))
        return label;
    // A degree unit follows the number without a blank, as in "20°C".
    const bool degrees = unit.startsWith(QChar(0x00B0));
    const QString gap = degrees ? QString() : QStringLiteral(" ");
    static const QString prefixes = QString::fromUtf8("afpn\xC2\xB5mkMGTP");
    // The prefix moves over to the unit: "1.5k" with "V" becomes "1.5 kV".
    if (engineering && prefixes.contains(label.back()))
        return label.left(label.size() - 1) + gap + label.back() + unit;
    return label + gap + unit;
}
