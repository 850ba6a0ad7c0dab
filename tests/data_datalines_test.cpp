// Data lines split once: the same fields as CountFields/GetField for comma lines, blank lines
// without their leading blanks, and the vector count of line 2.
#include "data/datalines.h"
#include "data/plotstrings.h"
#include "data/textfile.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// Gives the fields and the delimiter of one call. The views SplitDataLine fills in are copied into
// owned strings before returning, so the result no longer depends on the storage behind `line` and
// can be compared with the expected lists.
Fields Split(std::string_view line, TLineDelimiter& delimiter)
{
    std::vector<std::string_view> views;
    delimiter = SplitDataLine(line, views);
    return Fields(views.begin(), views.end());
}

// One line with its expected delimiter and fields, shared by the comma/blank table and the tab
// table. The line is an owned string, so views into it stay valid while its case is checked.
struct SplitCase {
    const char* name;
    std::string line;
    TLineDelimiter delimiter;
    Fields fields;
};

TEST(SplitDataLine, Cases)
{
    using D = TLineDelimiter;
    // A comma anywhere in the line decides over blanks, and a run of either cuts once. The two
    // differ at the start of a line: ",1,2" keeps an empty first field and gives three, while "
    // 4 5" gives just "4" and "5". A trailing delimiter adds no field, and without a delimiter the
    // field list is empty, even for "1.5".
    const std::vector<SplitCase> cases = {
        {"empty", "", D::None, {}},
        {"no delimiter", "1.5", D::None, {}},
        {"tab is no delimiter", "1\t2", D::None, {}},
        {"commas", "1,2,3", D::Comma, {"1", "2", "3"}},
        {"comma run", "1,,2", D::Comma, {"1", "2"}},
        {"leading comma", ",1,2", D::Comma, {"", "1", "2"}},
        {"trailing comma", "1,2,", D::Comma, {"1", "2"}},
        {"comma only", ",", D::Comma, {""}},
        {"single field and comma", "1.0,", D::Comma, {"1.0"}},
        {"comma wins over blanks", "0.0, 1.5, 2.5", D::Comma, {"0.0", " 1.5", " 2.5"}},
        {"comma line keeps leading blanks", " 1,2", D::Comma, {" 1", "2"}},
        {"blanks", "1 2 3", D::Blank, {"1", "2", "3"}},
        {"blank run", "1   2", D::Blank, {"1", "2"}},
        {"sign blank removed", " 1.0 -2.0  3.0", D::Blank, {"1.0", "-2.0", "3.0"}},
        {"many leading blanks", "    4 5", D::Blank, {"4", "5"}},
        {"trailing blanks", "1 2  ", D::Blank, {"1", "2"}},
        {"blanks only", "   ", D::Blank, {}},
        {"tab stays in its field", "1\t 2", D::Blank, {"1\t", "2"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineDelimiter delimiter{};
        EXPECT_EQ(Split(c.line, delimiter), c.fields);
        EXPECT_EQ(delimiter, c.delimiter);
        // Choosing without splitting must give the same answer as the split itself.
        EXPECT_EQ(ChooseDelimiter(c.line), c.delimiter);
    }
}

// Takes CountFields and GetField as the reference. They work on decoded text and the split on
// bytes, so each field is decoded before the comparison. The line with the bytes C2 B5 shows that
// a two-byte UTF-8 character comes through a cut whole.
TEST(SplitDataLine, SameAsTheFieldRoutinesOnCommaLines)
{
    const std::vector<std::string> lines = {
        "a,b", ",a", ",,a", "a,,,b", "a,b,", ",", ",,", "a,,", "1.5, 2 ,3",
        " , ,", "x,\xC2\xB5,y", ",,,,a,,,,b,,,,", "1,2,3,4,5,6,7,8,9,10,11",
    };
    std::vector<std::string_view> fields;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ASSERT_EQ(SplitDataLine(line, fields), TLineDelimiter::Comma);
        const QString text = DecodeLine(line);
        const QString comma = QStringLiteral(",");
        // An assertion, because the loop below compares field by field and means nothing if the
        // counts differ. GetField numbers fields from 1, hence the i + 1.
        ASSERT_EQ(static_cast<int>(fields.size()), CountFields(text, comma));
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(DecodeLine(fields[i]), GetField(static_cast<int>(i) + 1, text, comma)) << "field " << i + 1;
        // One past the last field must be empty.
        EXPECT_EQ(GetField(static_cast<int>(fields.size()) + 1, text, comma), QString());
    }
}

// The fixed seed repeats the same lines on every run with one standard library. The distributions
// are not specified bit for bit, so another library may draw other lines.
TEST(SplitDataLine, SameAsTheFieldRoutinesOnRandomLines)
{
    // Short lines over an alphabet of delimiters and text find the corners a table misses.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(0, 12);
    // Both bounds are inclusive: 0 to 4 covers the five entries of the alphabet below, and the two
    // must be changed together.
    std::uniform_int_distribution<int> pick(0, 4);
    // The comma stands twice, so two draws in five give one. Blank lines and lines without a
    // delimiter come mainly from the short lengths: three characters have no comma in 0.6 * 0.6 *
    // 0.6, about 22 percent of cases.
    const char alphabet[] = {',', ' ', '1', 'x', ','};
    std::vector<std::string_view> fields;
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        for (int n = length(random); n > 0; --n)
            line += alphabet[pick(random)];
        // The quotes make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE("«" + line + "»");
        const TLineDelimiter delimiter = SplitDataLine(line, fields);
        // Latin-1 is enough here, since the alphabet is plain ASCII.
        QString text = QString::fromLatin1(line);
        QString cut;
        if (delimiter == TLineDelimiter::Comma) {
            cut = QStringLiteral(",");
        } else if (delimiter == TLineDelimiter::Blank) {
            // The split drops leading blanks, so the reference gets the text without them; a comma
            // line is compared unchanged.
            cut = QStringLiteral(" ");
            while (text.startsWith(u' '))
                text.remove(0, 1);
        } else {
            // The vector still held the previous line's fields before the call, so this also
            // checks that they were cleared.
            EXPECT_TRUE(fields.empty());
            continue;
        }
        ASSERT_EQ(static_cast<int>(fields.size()), CountFields(text, cut));
        for (std::size_t f = 0; f < fields.size(); ++f)
            ASSERT_EQ(DecodeLine(fields[f]), GetField(static_cast<int>(f) + 1, text, cut)) << "field " << f + 1;
    }
}

TEST(SplitDataLine, SameAsTheFieldRoutinesOnBlankLinesWithoutTheirLeadingBlanks)
{
    const std::vector<std::string> lines = {"1 2", "1  2 ", "  1 2", " -1 2  3", "a", " "};
    std::vector<std::string_view> fields;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        SplitDataLine(line, fields);
        QString text = DecodeLine(line);
        while (text.startsWith(u' '))
            text.remove(0, 1);
        const QString blank = QStringLiteral(" ");
        if (line.find(' ') == std::string::npos)
            continue;  // no delimiter: not split at all
        // For the line " " the text is empty by now, and both sides must count no field.
        ASSERT_EQ(static_cast<int>(fields.size()), CountFields(text, blank));
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(DecodeLine(fields[i]), GetField(static_cast<int>(i) + 1, text, blank));
    }
}

// The vector belongs to the caller and is meant to serve line after line. Eight fields come first
// so that the two of the next line fit the existing capacity; an unchanged data pointer then
// proves that nothing was allocated anew.
TEST(SplitDataLine, ReusesTheFieldBuffer)
{
    std::vector<std::string_view> fields;
    SplitDataLine("1,2,3,4,5,6,7,8", fields);
    const auto capacity = fields.capacity();
    const auto* storage = fields.data();
    SplitDataLine("9,8", fields);
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields.data(), storage);
    EXPECT_EQ(fields.capacity(), capacity);
    // A line that is not split must still empty the vector, or the caller would read the previous
    // line's fields.
    SplitDataLine("no-delimiter", fields);
    EXPECT_TRUE(fields.empty());
}

// Under the tab rule nothing but a tab cuts. Blanks and commas stay in their fields, and a line
// without a tab is not split at all. Leading tabs vanish as leading blanks do under the other
// rule.
TEST(SplitDataLine, TabSeparatedFile)
{
    using D = TLineDelimiter;
    const std::vector<SplitCase> cases = {
        {"tabs", "1\t2\t3", D::Tab, {"1", "2", "3"}},
        {"tab run", "1\t\t2", D::Tab, {"1", "2"}},
        {"leading tabs removed", "\t\t1\t2", D::Tab, {"1", "2"}},
        {"trailing tab", "1\t2\t", D::Tab, {"1", "2"}},
        {"blanks stay in their fields", " 1 \t 2", D::Tab, {" 1 ", " 2"}},
        {"a comma is no delimiter here", "1,5\t2", D::Tab, {"1,5", "2"}},
        {"no tab: no delimiter", "1 2 3", D::None, {}},
        {"no tab, comma: no delimiter", "1,2", D::None, {}},
        {"tabs only", "\t\t", D::Tab, {}},
        {"empty", "", D::None, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> views;
        EXPECT_EQ(SplitDataLine(c.line, views, TFileDelimiters::Tab), c.delimiter);
        EXPECT_EQ(Fields(views.begin(), views.end()), c.fields);
        EXPECT_EQ(ChooseDelimiter(c.line, TFileDelimiters::Tab), c.delimiter);
    }
}

// The tab rule needs a tab and no comma in the line; everything else, the empty line included,
// falls to the comma or blank rule.
TEST(ChooseFileDelimiters, LineTwoDecides)
{
    const std::vector<std::pair<std::string, TFileDelimiters>> cases = {
        {"0\t1\t2", TFileDelimiters::Tab},
        {"\t0\t1", TFileDelimiters::Tab},
        {" 0\t 1.0e+00\t-2", TFileDelimiters::Tab},  // blanks beside tabs are sign blanks
        {"0\t1 2", TFileDelimiters::Tab},
        {"0\t1,2", TFileDelimiters::CommaOrBlank},  // comma files keep their rule
        {"0 1 2", TFileDelimiters::CommaOrBlank},
        {"0,1,2", TFileDelimiters::CommaOrBlank},
        {"42", TFileDelimiters::CommaOrBlank},
        {"", TFileDelimiters::CommaOrBlank},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ChooseFileDelimiters(line), expected);
    }
}

TEST(SplitHeaderNames, Cases)
{
    using R = TFileDelimiters;
    struct Case {
        const char* name;
        QString header;
        R rule;
        // No value means the names must be cut by the comma rule instead. That differs from an
        // empty list, which is the valid result for an empty header.
        std::optional<QStringList> names;
    };
    // The file's own delimiter is tried first and the other one serves only when it is absent:
    // "time\ta b" in a blank file is cut at the blank, giving "time\ta" and "b", while "time\ta"
    // is cut at the tab.
    const std::vector<Case> cases = {
        {"blanks", "time v(in) v(out)", R::CommaOrBlank, QStringList{"time", "v(in)", "v(out)"}},
        {"blank runs and leading blanks", "  time   v(in)  ", R::CommaOrBlank, QStringList{"time", "v(in)"}},
        {"tabs in a tab file", "time\tV(n001)\tI(R1)", R::Tab, QStringList{"time", "V(n001)", "I(R1)"}},
        {"names with blanks in a tab file", "time\tV(a) [V]\tI", R::Tab, QStringList{"time", "V(a) [V]", "I"}},
        {"blanks in a tab file without tabs", "time a b", R::Tab, QStringList{"time", "a", "b"}},
        {"tabs only in a blank file", "time\ta", R::CommaOrBlank, QStringList{"time", "a"}},
        {"blanks win in a blank file", "time\ta b", R::CommaOrBlank, QStringList{"time\ta", "b"}},
        {"one name", "time", R::CommaOrBlank, QStringList{"time"}},
        {"empty", "", R::CommaOrBlank, QStringList{}},
        {"a comma: the comma rule", "time a,b", R::CommaOrBlank, std::nullopt},
        {"a quote: the comma rule", "\"time\" a", R::CommaOrBlank, std::nullopt},
        {"UTF-8 kept", QString::fromUtf8("Zeit Spannung\u20ac"), R::CommaOrBlank, QStringList{"Zeit", QString::fromUtf8("Spannung\u20ac")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitHeaderNames(c.header, c.rule), c.names);
    }
}

// The count is the number of fields less the first, and not below 0. "1,2," has two fields and
// gives 1; ",1,2" has three, the first one empty, and gives 2; "42" is not split and gives 0. A
// comma decides before a tab, and a tab before a blank, so "1\t2,3" is the two fields "1\t2" and
// "3".
TEST(VectorCount, Cases)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"0,1,2", 2},
        {"0.0, 1.5, 2.5", 2},
        {"1.0,", 0},
        {"1,2,", 1},
        {",1,2", 2},
        {"0 1 2 3", 3},
        {" 0 1 2", 2},  // the sign blank is no field
        {"   ", 0},
        {"", 0},
        {"42", 0},
        {"1\t2\t3", 2},  // tab-separated
        {"\t1\t2", 1},    // a leading tab is no field, as a leading blank
        {"1\t\t2\t", 1},
        {" 0\t1\t2", 2},  // a tab decides over blanks: they are sign blanks
        {" 0.000e+00\t 1.0e+00", 1},
        {"1\t2,3", 1},    // a comma decides: comma-separated
        {"t,a,b,c,d,e,f,g,h,i,j,k", 11},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(VectorCount(line), expected);
    }
}

}  // namespace
