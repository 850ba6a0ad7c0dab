#pragma once
// Splitting a data line into its fields once, with the field rule of CountFields/GetField:
// runs of the delimiter count as one, a delimiter at the start gives an empty first field, one
// at the end gives no further field. A line with a comma splits at commas; otherwise a line with
// a blank splits at blanks (its leading blanks removed first); otherwise it has no delimiter.
// A file whose line 2 has a tab and no comma is tab-separated (blanks beside the tabs are sign
// blanks, part of their fields): each of its lines splits at tabs, with the blank rule (leading
// tabs removed), and a line without a tab has no delimiter. Cost: one pass over the line, no allocation once the field buffer has grown.

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

enum class TLineDelimiter { None, Comma, Blank, Tab };

// How the lines of one file are split, fixed by its line 2.
enum class TFileDelimiters { CommaOrBlank, Tab };
TFileDelimiters ChooseFileDelimiters(std::string_view line2);

TLineDelimiter ChooseDelimiter(std::string_view line, TFileDelimiters rule = TFileDelimiters::CommaOrBlank);
// Fills fields (reused buffer, views of line) and returns the delimiter used; fields is empty
// for None and for a line that holds nothing but its delimiter.
TLineDelimiter SplitDataLine(std::string_view line, std::vector<std::string_view>& fields,
                             TFileDelimiters rule = TFileDelimiters::CommaOrBlank);
// The vector count of line 2: its field count less one, never negative, 0 when it has no
// delimiter. A tab-separated line 2 counts its tab-separated fields.
int VectorCount(std::string_view line2);

// The names of a header without commas and double quotes, split like a data line of the file:
// at tabs in a tab-separated file, otherwise at blanks (at tabs when it has no blank but a tab),
// leading delimiters removed. Empty when the header has a comma or a double quote, whose names
// the comma rule reads. Element 0 names the first column, element k + 1 vector k.
std::optional<QStringList> SplitHeaderNames(const QString& header, TFileDelimiters rule);
