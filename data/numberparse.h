#pragma once
// Reading numbers with the file's syntax: optional spaces around, optional sign, digits with
// at most one full stop and at least one digit, optional exponent E/e with optional sign and
// at least one digit. Full stop whatever the locale.

#include <QString>

#include <string_view>

// Throws EConvertError "'%s' is not a valid floating point value" (the field's text decoded
// for the message) for anything else and for a value too large for a double.
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);  // no throw; false where StrToFloat throws
// Signed whole number with optional leading blanks; throws "'%s' is not a valid integer value".
int StrToInt(const QString& text);

// The loader's hot path: one pass over [first, last), no allocation, no throw. Returns false
// (value untouched) exactly where StrToFloat throws. A value too small for a double reads as the
// nearest denormal or as zero with its sign.
bool ParseNumberFast(const char* first, const char* last, double& value);
// The conversion error for a field that ParseNumberFast refused.
[[noreturn]] void ThrowFloatError(std::string_view text);
