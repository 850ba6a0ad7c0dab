#pragma once
// Splitting a data line into its fields once, with the field rule of CountFields/GetField:
// runs of the delimiter count as one, a delimiter at the start gives an empty first field, one
// at the end gives no further field. A line with a comma splits at commas; otherwise a line with
// a blank splits at blanks (its leading blanks removed first); otherwise it has no delimiter.
// Cost: one pass over the line, no allocation once the field buffer has grown.

#include <string_view>
#include <vector>

enum class TLineDelimiter { None, Comma, Blank };

TLineDelimiter ChooseDelimiter(std::string_view line);
// Fills fields (reused buffer, views of line) and returns the delimiter used; fields is empty
// for None and for a blank line that holds nothing but blanks.
TLineDelimiter SplitDataLine(std::string_view line, std::vector<std::string_view>& fields);
// The vector count of line 2: its field count less one, never negative, 0 when it has no delimiter.
int VectorCount(std::string_view line2);
