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
