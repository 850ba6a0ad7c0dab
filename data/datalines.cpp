// One pass over a data line with memchr; the fields are views of the line.
#include "data/datalines.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends to fields without clearing them. Only the run after a cut is skipped, so a delimiter at
// the start yields an empty field while one at the end yields none: ",1,,2," gives "", "1" and
// "2".
void SplitAt(std::string_view line, char delimiter, std::vector<std::string_view>& fields)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end) {
        const auto* at = static_cast<const char*>(std::memchr(p, delimiter, static_cast<std::size_t>(end - p)));
        if (!at) {
            fields.emplace_back(p, static_cast<std::size_t>(end - p));
            return;
        }
        fields.emplace_back(p, static_cast<std::size_t>(at - p));
        p = at + 1;
        while (p != end && *p == delimiter)  // a run of delimiters is one cut
            ++p;
    }
}

// Simulators write a blank for a plus sign: such a blank (and a leading tab) is no empty first field.
void SplitWithoutLeading(std::string_view line, char delimiter, std::vector<std::string_view>& fields)
{
    // A line of nothing but delimiters makes the search return npos; the min caps that at the
    // line's size, leaving an empty line and so no fields.
    line.remove_prefix(std::min(line.find_first_not_of(delimiter), line.size()));
    SplitAt(line, delimiter, fields);
}

}  // namespace

TFileDelimiters ChooseFileDelimiters(std::string_view line2)
{
    // Blanks beside tabs are sign blanks (" 1.0e+00\t-2.0e+00"), not the file's delimiter.
    const bool tabs = line2.find(',') == std::string_view::npos && line2.find('\t') != std::string_view::npos;
    return tabs ? TFileDelimiters::Tab : TFileDelimiters::CommaOrBlank;
}

TLineDelimiter ChooseDelimiter(std::string_view line, TFileDelimiters rule)
{
    // Under the tab rule commas and blanks are not looked at, so a line holding only those counts
    // as undelimited.
    if (rule == TFileDelimiters::Tab)
        return line.find('\t') != std::string_view::npos ? TLineDelimiter::Tab : TLineDelimiter::None;
    // A comma outranks blanks: "1, 2" is cut at the comma and its second field keeps the blank.
    if (line.find(',') != std::string_view::npos)
        return TLineDelimiter::Comma;
    if (line.find(' ') != std::string_view::npos)
        return TLineDelimiter::Blank;
    return TLineDelimiter::None;
}

TLineDelimiter SplitDataLine(std::string_view line, std::vector<std::string_view>& fields, TFileDelimiters rule)
{
    // The buffer is reused and the splitting only appends, so the previous line's fields must go
    // first.
    fields.clear();
    const TLineDelimiter delimiter = ChooseDelimiter(line, rule);
    switch (delimiter) {
    case TLineDelimiter::Comma: SplitAt(line, ',', fields); break;
    case TLineDelimiter::Blank: SplitWithoutLeading(line, ' ', fields); break;
    case TLineDelimiter::Tab: SplitWithoutLeading(line, '\t', fields); break;
    case TLineDelimiter::None: break;
    }
    return delimiter;
}

int VectorCount(std::string_view line2)
{
    std::vector<std::string_view> fields;
    SplitDataLine(line2, fields, ChooseFileDelimiters(line2));
    // The first field is the x column: "0 1.5 2.5" has three fields and two vectors. The empty
    // case is kept apart so that it gives 0, not -1.
    return fields.empty() ? 0 : static_cast<int>(fields.size()) - 1;
}

std::optional<QStringList> SplitHeaderNames(const QString& header, TFileDelimiters rule)
{
    if (header.contains(u',') || header.contains(u'"'))
        return std::nullopt;
    const bool blank = header.contains(u' ');
    const bool tab = header.contains(u'\t');
    // The file's own delimiter wins unless the header has only the other one: in a tab-separated
    // file "time v1" is still cut at its blank.
    const QChar cut = (rule == TFileDelimiters::Tab ? tab || !blank : !blank && tab) ? QChar(u'\t') : QChar(u' ');
    QStringView rest(header);
    while (!rest.isEmpty() && rest.front() == cut)
        rest = rest.sliced(1);
    QStringList names;
    // Skipping empty parts treats a run of delimiters as one cut, as for data lines, so names stay
    // in step with their columns.
    for (const QStringView name : rest.split(cut, Qt::SkipEmptyParts))
        names.append(name.toString());
    return names;
}
