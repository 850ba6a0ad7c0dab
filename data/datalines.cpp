// One pass over a data line with memchr; the fields are views of the line.
#include "data/datalines.h"

#include <algorithm>
#include <cstring>

namespace {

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

}  // namespace

TLineDelimiter ChooseDelimiter(std::string_view line)
{
    if (line.find(',') != std::string_view::npos)
        return TLineDelimiter::Comma;
    if (line.find(' ') != std::string_view::npos)
        return TLineDelimiter::Blank;
    return TLineDelimiter::None;
}

TLineDelimiter SplitDataLine(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    const TLineDelimiter delimiter = ChooseDelimiter(line);
    if (delimiter == TLineDelimiter::Comma) {
        SplitAt(line, ',', fields);
    } else if (delimiter == TLineDelimiter::Blank) {
        // Simulators write a blank for a plus sign: such a blank is no empty first field.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        SplitAt(line, ' ', fields);
    }
    return delimiter;
}

int VectorCount(std::string_view line2)
{
    std::vector<std::string_view> fields;
    SplitDataLine(line2, fields);
    return fields.empty() ? 0 : static_cast<int>(fields.size()) - 1;
}
