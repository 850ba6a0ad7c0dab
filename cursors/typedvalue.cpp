/*
 * Turns typed text into a double in three steps: a suffix is cut off and remembered as a power of
 * ten, the rest is parsed as a plain number, and the two are combined.
 */
#include "cursors/typedvalue.h"

#include "data/numberparse.h"

#include <cmath>
#include <string>

std::optional<double> ReadTypedValue(const QString& text)
{
    QString t = text.trimmed();
    int exponent = 0;
    // Must come before the single letters: "3MEG" would otherwise lose its G as giga and leave
    // "3ME", which is no number.
    if (t.endsWith(QLatin1String("meg"), Qt::CaseInsensitive)) {
        exponent = 6;
        t.chop(3);
    } else if (!t.isEmpty()) {
        struct TPrefix {
            char16_t letter;
            int exponent;
        };
        static constexpr TPrefix kPrefixes[] = {{u'f', -15}, {u'p', -12}, {u'n', -9}, {u'u', -6}, {u'µ', -6},
                                                {u'm', -3},  {u'k', 3},   {u'M', 6},  {u'G', 9},  {u'T', 12}};
        for (const TPrefix& p : kPrefixes) {
            if (t.back() == QChar(p.letter)) {
                exponent = p.exponent;
                t.chop(1);
                break;
            }
        }
    }
    // The second trim allows "2.5 m"; a lone "k" leaves nothing and is refused.
    const std::string number = t.trimmed().toStdString();
    double value = 0.0;
    if (number.empty() || !TryStrToFloat(number, value))
        return std::nullopt;
    // One correctly rounded operation with an exact power of ten: "2.5m" is the double 0.0025.
    const double power = std::pow(10.0, std::abs(exponent));
    value = exponent < 0 ? value / power : value * power;
    // Scaling can overflow: "1e308k" becomes infinite and gives no value.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}
