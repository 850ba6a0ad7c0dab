#pragma once
// The number text rule: precision P significant digits, D exponent digits, full stop, no
// grouping, locale-independent. Allocation-free core, for writing millions of numbers.

#include <QString>

#include <cstddef>
#include <string>

inline constexpr std::size_t kNumberTextMax = 40;  // longest text NumberTextTo writes

// Writes the text of value into out (at least kNumberTextMax chars); returns its length.
std::size_t NumberTextTo(char* out, double value, int precision, int exponentDigits);
// The same text by the 18-digit route alone, without the shortcut through the shortest form;
// slower, kept to cross-check NumberTextTo.
std::size_t NumberTextToDirect(char* out, double value, int precision, int exponentDigits);
void AppendNumberText(std::string& out, double value, int precision, int exponentDigits);
QString NumberText(double value, int precision, int exponentDigits);
