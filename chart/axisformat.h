#pragma once
// Axis label texts from a value format, the same on every locale (full stop, no grouping by
// the user's settings). Two pattern families:
//   scientific "#.##E-0": one digit before the point, up to as many decimals as there are
//     '#'/'0' after it (trailing zeros dropped down to the count of '0'), 'E', a sign in the
//     exponent only when negative ("E+0" always signs), at least as many exponent digits as
//     '0' after the 'E': 0.00125 -> 1.25E-3, 1500 -> 1.5E3, 0 -> 0E0.
//   fixed "#,##0.###": decimals as above, ',' in the pattern groups thousands with ','.
//     From 1e15 on it writes the shortest of 4 significant digits in E form (1.5E20).
// NaN and infinities give "NaN", "INF" and "-INF".

#include <QString>

class TAxisFormat {
public:
    explicit TAxisFormat(const QString& pattern);
    QString Format(double value) const;

private:
    bool m_scientific{false};
    bool m_grouping{false};
    bool m_exponentPlus{false};
    int m_maxDecimals{0};
    int m_minDecimals{0};
    int m_minIntegerDigits{1};
    int m_minExponentDigits{1};
};
