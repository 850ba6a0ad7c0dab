// The field routines, case by case, with the single quote as both marks where marks are taken.
#include "data/errors.h"
#include "data/plotstrings.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kQ = QStringLiteral("'");

// Rows fill these structs by position, so reordering the fields would swap text and expected
// without a compile error.
struct TextCase {
    const char* name;
    QString text;
    QString expected;
};

TEST(TrimBlanks, Cases)
{
    // Only space and tab count as blanks here. QString::trimmed would not pass these rows, since
    // it also strips carriage return, line feed and the no-break space.
    const std::vector<TextCase> cases = {
        {"empty", "", ""},
        {"space tab around", " \ta b\t ", "a b"},
        {"blanks only", " \t \t", ""},
        {"carriage return stays", "a\r", "a\r"},
        {"line feed and no-break space are text", "\n a\u00A0", "\n a\u00A0"},
        {"inner blanks stay", "a  \t b", "a  \t b"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimBlanks(c.text), c.expected);
    }
}

struct CountCase {
    const char* name;
    QString text;
    QString delimiter;
    int expected;
};

TEST(CountFields, Cases)
{
    // A run of delimiters is one cut. A leading delimiter still leaves an empty first field, so
    // ",,a" counts 2 (empty, then a), while a trailing one adds nothing, so "a,b," is 2 and a lone
    // "," is 1. The whole delimiter must match: "a,b" cut by ", " stays one field.
    const std::vector<CountCase> cases = {
        {"empty", "", ",", 0},
        {"no delimiter", "abc", ",", 1},
        {"three", "a,b,c", ",", 3},
        {"leading delimiter", ",a,b", ",", 3},
        {"leading run", ",,a", ",", 2},
        {"inner run", "a,,,b", ",", 2},
        {"trailing delimiter", "a,b,", ",", 2},
        {"only a delimiter", ",", ",", 1},
        {"leading blank", " 1 2", " ", 3},
        {"trailing blank", "1 2 ", " ", 2},
        {"two-character delimiter", "a, b, c", ", ", 3},
        {"two-character run", "a, , b", ", ", 2},
        {"partial two-character delimiter is text", "a,b", ", ", 1},
        {"empty delimiter never occurs", "a,b", "", 1},
        {"surrogate pair is two code units of text", QString::fromUtf8("a😀b,c"), ",", 2},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountFields(c.text, c.delimiter), c.expected);
    }
}

struct FieldCase {
    const char* name;
    int n;
    QString text;
    QString delimiter;
    QString expected;
};

TEST(GetField, Cases)
{
    // The cuts have to agree with CountFields: " 1 2" cut at blanks has an empty field 1, so "1"
    // is field 2. An empty delimiter never cuts, which leaves the whole text as field 1 and
    // nothing as field 2.
    const std::vector<FieldCase> cases = {
        {"field 1 of empty", 1, "", ",", ""},
        {"field 1 without delimiter", 1, "abc", ",", "abc"},
        {"empty first field", 1, ",a", ",", ""},
        {"field after leading delimiter", 2, ",a", ",", "a"},
        {"run is one cut", 2, "a,,b", ",", "b"},
        {"beyond the last field", 3, "a,b", ",", ""},
        {"after a trailing delimiter", 3, "a,b,", ",", ""},
        {"field 0 is field 1", 0, "a,b", ",", "a"},
        {"negative is field 1", -5, "a,b", ",", "a"},
        {"two-character delimiter", 2, "a, b, c", ", ", "b"},
        {"last field", 3, "a,b,c", ",", "c"},
        {"blank-separated with leading blank", 2, " 1 2", " ", "1"},
        {"empty delimiter, field 1", 1, "a,b", "", "a,b"},
        {"empty delimiter, field 2", 2, "a,b", "", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetField(c.n, c.text, c.delimiter), c.expected);
    }
}

struct EnclosedCase {
    const char* name;
    QString text;
    QString open;
    QString close;
    QString expected;
};

TEST(GetEnclosed, Cases)
{
    // Both marks are needed for a result; a missing closing mark gives empty text, not the rest of
    // the line. In "<<>>a>>" the first ">>" sits at index 2, directly behind "<<", so the section
    // is empty and the later ">>" plays no part.
    const std::vector<EnclosedCase> cases = {
        {"trimmed content", "x '  ab ' y", kQ, kQ, "ab"},
        {"a single mark", "x 'ab", kQ, kQ, ""},
        {"empty section", "''", kQ, kQ, ""},
        {"no mark", "abc", kQ, kQ, ""},
        {"first section only", "'a' 'b'", kQ, kQ, "a"},
        {"different marks", "f(<< x >>)", "<<", ">>", "x"},
        {"closing mark searched after the whole opening mark", "<<>>a>>", "<<", ">>", ""},
    };
    for (const EnclosedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetEnclosed(c.text, c.open, c.close), c.expected);
    }
}

struct ReplaceCase {
    const char* name;
    QString text;
    QString open;
    QString close;
    QString expected;
};

TEST(ReplaceEnclosed, Cases)
{
    // An opening mark without a partner cuts the text there and nothing is inserted: "a'bc"
    // becomes "a", not "a#". With marks "<<" and "<" in "a<<b", the opening is at index 1 and the
    // closing at index 2, so just "<<" is replaced, giving "a#b".
    const std::vector<ReplaceCase> cases = {
        {"section replaced", "a'b'c", kQ, kQ, "a#c"},
        {"unclosed section dropped", "a'bc", kQ, kQ, "a"},
        {"no mark unchanged", "abc", kQ, kQ, "abc"},
        {"first section only", "'a','b'", kQ, kQ, "#,'b'"},
        {"empty section", "x''y", kQ, kQ, "x#y"},
        // The closing search starts inside a longer opening mark: «<<» is found at its own
        // second character when the closing mark is «<».
        {"longer opening mark", "a<<b>>c", "<<", ">>", "a#c"},
        {"closing found inside the opening mark", "a<<b", "<<", "<", "a#b"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because ReplaceEnclosed edits its argument in place and the rows are const.
        QString text = c.text;
        ReplaceEnclosed(text, c.open, c.close, "#");
        EXPECT_EQ(text, c.expected);
    }
}

TEST(GetQuotedField, Cases)
{
    // Quoted sections are swapped for numbered markers before the text is cut, so delimiters
    // inside them don't count. "time,'V(1,2)',x" turns into "time,%!%0,x"; field 2 is %!%0 and
    // section 0 gives V(1,2). Text other than blanks before the marker leaves the marker in the
    // result, as x%!%0 shows. An empty section ends the swapping, so "t,'','a,b'" is cut at each
    // comma and field 3 is 'a.
    const std::vector<FieldCase> cases = {
        {"quoted field with delimiter", 2, "time,'V(1,2)',x", ",", "V(1,2)"},
        {"field after it", 3, "time,'V(1,2)',x", ",", "x"},
        {"quoted content trimmed", 1, "'  a b  ',c", ",", "a b"},
        {"blank before the mark (mended)", 2, "t, 'v'", ",", "v"},
        {"blanks on both sides of the mark", 2, "t,  'v'  ,u", ",", "v"},
        {"header with blanks after commas", 3, "time, 'V(in)', 'V(out)'", ",", "V(out)"},
        {"unquoted field keeps its blanks", 2, "t, v ", ",", " v "},
        {"empty section stops the protection", 2, "t,'','a,b'", ",", "''"},
        {"after the stopped protection", 3, "t,'','a,b'", ",", "'a"},
        {"beyond the last field", 5, "a,b,c", ",", ""},
        {"text before the mark keeps the marker", 1, "x'v'", ",", "x%!%0"},
        {"negative marker gives its number", 1, "%!%-2", ",", "-2"},
        {"marker of no section gives the field as written", 2, "a,%!%7,'b'", ",", "%!%7"},
        {"marker of no section keeps its blanks", 2, "a, %!%3 ", ",", " %!%3 "},
        {"marker text in the input may name a section", 1, "%!%0,'b'", ",", "b"},
        {"second section", 3, "'a','b','c'", ",", "c"},
        {"blank-separated", 2, "t 'a b' c", " ", "a b"},
        {"field 0 is field 1", 0, "'x',y", ",", "x"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetQuotedField(c.n, c.text, c.delimiter, kQ, kQ), c.expected);
    }
}

TEST(GetQuotedField, DoubleQuoteMarks)
{
    const QString dq = QStringLiteral("\"");
    EXPECT_EQ(GetQuotedField(2, "time,\"V(1)\",\"I(L1)\"", ",", dq, dq), "V(1)");
    EXPECT_EQ(GetQuotedField(3, "time,\"V(1)\",\"I(L1)\"", ",", dq, dq), "I(L1)");
    EXPECT_EQ(GetQuotedField(1, "time,\"V(1)\",\"I(L1)\"", ",", dq, dq), "time");
}

struct ErrorCase {
    const char* name;
    QString text;
    int n;
    const char* message;
};

TEST(GetQuotedField, MarkerWithoutNumberIsConversionError)
{
    // What follows %!% must read as an integer. "'v'def" becomes %!%0def, hence the 0def in the
    // message; the mended row shows that blanks around the field are dropped before the
    // conversion.
    const std::vector<ErrorCase> cases = {
        {"text after the closing mark", "'v'def", 1, "'0def' is not a valid integer value"},
        {"text after the mark, mended field", "t, 'v'def ", 2, "'0def' is not a valid integer value"},
        {"bare marker", "a,%!%", 2, "'' is not a valid integer value"},
        {"marker with words", "%!%x", 1, "'x' is not a valid integer value"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            GetQuotedField(c.n, c.text, ",", kQ, kQ);
            // Reached only when the call returns normally; without it a missing exception would
            // let the row pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(GetQuotedField, MarksInsideTheMarkerTextStop)
{
    // With «%» as the mark every marker holds marks again; protection must still end.
    const QString percent = QStringLiteral("%");
    // "%a%" is replaced by "%!%0", which itself encloses "!" in the marks, so replacing until no
    // section is left would never finish. What matters for field 1 is that the call returns; its
    // text is left open.
    const QString result = GetQuotedField(1, "%a%,b", ",", percent, percent);
    EXPECT_FALSE(result.isNull());
    EXPECT_EQ(GetQuotedField(2, "%a%,b", ",", percent, percent), "b");
}

TEST(KeepNameChars, Cases)
{
    // Kept are ASCII letters, digits and ( ) + - _ and nothing else. Both halves of a surrogate
    // pair lie above U+007F, so the emoji goes without leaving half a character behind.
    const std::vector<TextCase> cases = {
        {"blanks removed", "V(1) vs time", "V(1)vstime"},
        {"full stop removed", "P(XI1.B01)", "P(XI1B01)"},
        {"brackets, blank and bang removed", "time [s]!", "times"},
        {"trailing outsiders", "a!!", "a"},
        {"only outsiders", "!!", ""},
        {"empty", "", ""},
        {"above U+007F removed", QString::fromUtf8("\u00C4_x"), "_x"},
        {"all kept classes", "(+-)09AZ_az", "(+-)09AZ_az"},
        {"surrogate pair removed", QString::fromUtf8("a😀b"), "ab"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepNameChars(c.text), c.expected);
    }
}

}  // namespace
