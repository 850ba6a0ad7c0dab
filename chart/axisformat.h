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

#include <vector>

// Engineering labels: a mantissa from 1 to below 1000 and an SI prefix (a f p n µ m, none, k M G
// T P; beyond them "E" and the exponent, a multiple of 3). The same on every locale.
class TEngineeringFormat {
public:
    // Texts of a set of ascending tick values, all with the same count of significant digits:
    // the fewest (1 to 17) that tell every pair of neighbours apart, trailing zeros kept so the
    // set reads evenly (0.8, 1.0, 1.2 -> 800m 1.0 1.2; 1000 ... 1000.001 in steps of 0.0002 ->
    // 1.0000000k 1.0000002k ...). A mantissa keeps its integer digits (20k needs 2). Exact zero
    // reads "0". O(ticks) per digit tried.
    static std::vector<QString> Labels(const std::vector<double>& ticks);
    // One value with at most `significant` significant digits, trailing zeros dropped (1.5k, 20m).
    static QString Text(double value, int significant);
    // A typed number: a plain number (1.5, -2e-3, surrounding blanks allowed) or a mantissa
    // without exponent and one prefix of those Text writes or a netlist uses: a f p n u (µ) m
    // (milli) k K M meg (mega, any case) G T P. The value is the nearest double of the decimal
    // written ("2.5m" is exactly what 2.5e-3 reads). False for anything else, and for a result
    // that is not finite.
    static bool Read(QStringView text, double& value);
};

// A tick label followed by its unit: an engineering label's prefix joins the unit after a blank
// (5m V -> "5 mV", 200µ A -> "200 µA"), any other number gets a blank and the unit ("0.005 V",
// "1.5E21 V"); degrees follow without the blank ("90°"). NaN and infinities, and any label when
// unit is empty, stay as they are.
QString AxisLabelWithUnit(const QString& label, const QString& unit, bool engineering);
