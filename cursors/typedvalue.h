#pragma once
// A value as a user types it into a field: a number in the file's syntax (full stop, optional
// exponent), optionally followed by an SI prefix as the engineering labels write them (f p n
// u µ m k M G T, or "meg" as circuit decks write mega): "2.5m", "-40u", "1.2e-3", "3meg".
// Spaces around are allowed; nothing else may follow.

#include <QString>

#include <optional>

std::optional<double> ReadTypedValue(const QString& text);
