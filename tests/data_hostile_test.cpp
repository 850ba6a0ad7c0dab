// The text reader and the number reading on hostile input, below the window: files that change
// under the reader, things that are not files, lines far longer than the reader's block, and
// numbers at the edges of the doubles.
#include "data/datalines.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// rows fixed-width lines "NNNNNNNN,V" (11 bytes with the line feed), V the version's digit.
QByteArray Rows(int rows, char version)
{
    QByteArray bytes;
    bytes.reserve(rows * 11);
    char line[16];
    for (int k = 0; k < rows; ++k) {
        std::snprintf(line, sizeof line, "%08d,%c\n", k, version);
        bytes.append(line, 11);
    }
    return bytes;
}

std::vector<std::string> ReadAll(TTextFile& file)
{
    std::vector<std::string> lines;
    while (!file.Eof())
        lines.emplace_back(file.ReadLine());
    return lines;
}

// A line of the Rows layout, from either version.
bool IsRow(const std::string& line, int k)
{
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08d,", k);
    return line.size() == 10 && line.compare(0, 9, expected) == 0 && (line[9] == '1' || line[9] == '2');
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(HostileReader, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList names{dir.path(), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), QStringLiteral("/dev/urandom"),
                      dir.filePath(QStringLiteral("missing.csv"))};
#ifdef Q_OS_UNIX
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    names << pipe;
#endif
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        if (!QFileInfo::exists(name) && !name.endsWith(QStringLiteral("missing.csv")))
            continue;
        TTextFile file;
        try {
            file.Open(name);
            ADD_FAILURE() << "opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + name.toStdString());
        }
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.Eof());
    }
}

// A file shrunk under the reader: what was read stays, the rest is simply not there.
TEST(HostileReader, FileShrunkWhileRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shrinks.csv"));
    constexpr int kRows = 1'500'000;  // 16.5 MB: several blocks
    WriteFile(path, Rows(kRows, '1'));
    TTextFile file;
    file.Open(path);
    ASSERT_EQ(file.ReadLine(), "00000000,1");
    ASSERT_TRUE(QFile::resize(path, 110));  // ten rows remain on disk
    std::vector<std::string> lines = ReadAll(file);
    ASSERT_LT(lines.size(), static_cast<std::size_t>(kRows));
    ASSERT_FALSE(lines.empty());
    // The rows of the block read before the cut, then at most the start of the row it cut.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(IsRow(lines[i], static_cast<int>(i) + 1)) << i << ": " << lines[i];
    char next[16];
    std::snprintf(next, sizeof next, "%08d,1", static_cast<int>(lines.size()));
    EXPECT_TRUE(std::string(next).starts_with(lines.back())) << lines.back();
    // From the start again: exactly what the file now holds.
    file.Reset();
    lines = ReadAll(file);
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsRow(lines[i], static_cast<int>(i)));
}

// Rewritten in place with other values of the same layout: every line read is a line of one
// of the two versions, in order, and none is lost or doubled.
TEST(HostileReader, FileRewrittenInPlaceWhileRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rewritten.csv"));
    constexpr int kRows = 1'500'000;
    WriteFile(path, Rows(kRows, '1'));
    TTextFile file;
    file.Open(path);
    file.ReadLine();
    {
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadWrite));
        ASSERT_EQ(again.write(Rows(kRows, '2')), kRows * 11);
    }
    const std::vector<std::string> lines = ReadAll(file);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows) - 1);
    bool sawNew = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(IsRow(lines[i], static_cast<int>(i) + 1)) << i << ": " << lines[i];
        sawNew = sawNew || lines[i].back() == '2';
    }
    EXPECT_TRUE(sawNew) << "the later blocks come from the new contents";
}

// Replaced by a new file under the same name (how editors save): the open file reads on as it
// was, Reset included.
TEST(HostileReader, FileReplacedUnderItsNameWhileRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("replaced.csv"));
    WriteFile(path, "a,b\n1,2\n");
    TTextFile file;
    file.Open(path);
    ASSERT_EQ(file.ReadLine(), "a,b");
    const QString other = dir.filePath(QStringLiteral("new.csv"));
    WriteFile(other, "x\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_EQ(file.ReadLine(), "1,2");
    EXPECT_TRUE(file.Eof());
    file.Reset();
    EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a,b", "1,2"}));
}

// Lines far longer than a block come back whole, byte for byte.
TEST(HostileReader, LinesLongerThanTheBlock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QByteArray first(9 << 20, 'x');  // 9 MiB, spans three blocks
    for (qsizetype i = 0; i < first.size(); i += 4099)
        first[i] = static_cast<char>('a' + i % 26);
    const QByteArray second = QByteArray("1,").repeated(3 << 20);
    WriteFile(path, first + "\r\n" + second + "\n" + "end");
    TTextFile file;
    file.Open(path);
    const std::string line1(file.ReadLine());
    EXPECT_TRUE(line1 == first.toStdString()) << "first line: " << line1.size() << " bytes";
    const std::string line2(file.ReadLine());
    EXPECT_EQ(line2.size(), static_cast<std::size_t>(second.size()));
    std::vector<std::string_view> fields;
    EXPECT_EQ(SplitDataLine(line2, fields), TLineDelimiter::Comma);
    EXPECT_EQ(fields.size(), static_cast<std::size_t>(3 << 20));
    EXPECT_EQ(file.ReadLine(), "end");
    EXPECT_TRUE(file.Eof());
}

// NUL bytes are ordinary text; CR is dropped; 0x1A ends the file, inside a line too.
TEST(HostileReader, BinaryBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("binary.csv"));
    WriteFile(path, QByteArray("\0a\r\0\n\xff\xfe,\0\n12\x1a" "34\nlost\n", 19));
    TTextFile file;
    file.Open(path);
    EXPECT_EQ(ReadAll(file), (std::vector<std::string>{std::string("\0a\0", 3), std::string("\xff\xfe,\0", 4), "12"}));
}

TEST(HostileNumbers, AtTheEdgesOfTheDoubles)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},  // just above half: rounds up
        {"2.2250738585072009e-308", 2.2250738585072009e-308},                    // largest denormal
        {"-1e-310", -1e-310},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.000000000000000000000000000000000000000000000000000000000000001e-340", 0.0},
        {"1e308", 1e308},
        {"-1e308", -1e308},
        {"1.7976931348623157e308", kMax},
        {"1e-99999999999999999999", 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        double value = 1;
        ASSERT_TRUE(TryStrToFloat(row.text, value));
        EXPECT_TRUE(SameBits(value, row.value)) << value;
    }
    // The largest double written out in full: 309 digits.
    const std::string written = "17976931348623157" + std::string(292, '0');
    double value = 0;
    ASSERT_TRUE(TryStrToFloat(written, value));
    EXPECT_EQ(value, kMax);
    EXPECT_FALSE(TryStrToFloat(written + "0", value)) << "ten times that is too large";
    for (const char* tooLarge : {"1e309", "-1e309", "1.7976931348623159e308", "1e99999999999999999999"}) {
        SCOPED_TRACE(tooLarge);
        try {
            StrToFloat(tooLarge);
            ADD_FAILURE() << "read a value too large for a double";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + tooLarge + "' is not a valid floating point value");
        }
    }
}

TEST(HostileNumbers, NulInAFieldKeepsTheWholeMessage)
{
    try {
        StrToFloat(std::string_view("1\0x", 3));
        ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'1\xEF\xBF\xBDx' is not a valid floating point value");
    }
    try {
        StrToInt(QString(QChar(u'\0')) + QStringLiteral("7"));
        ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'\xEF\xBF\xBD" "7' is not a valid integer value");
    }
}

// A message quotes at most 256 characters of the field, then an ellipsis, never half a
// surrogate pair.
TEST(HostileNumbers, LongFieldsAreQuotedShort)
{
    const struct {
        const char* name;
        std::string field;
        std::string quoted;
    } rows[] = {
        {"256 characters: whole", std::string(256, 'x'), std::string(256, 'x')},
        {"257 characters: cut", std::string(257, 'x'), std::string(256, 'x') + "\u2026"},
        {"a pair across the cut", std::string(255, 'x') + "\U0001F600" + "yy", std::string(255, 'x') + "\u2026"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            StrToFloat(row.field);
            ADD_FAILURE() << "read";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + row.quoted + "' is not a valid floating point value");
        }
    }
}
