// The block reader on real files: line ends, stray CRs, 0x1A, the BOM, lines across blocks,
// Reset, and the errors; and the decoding of header lines.
#include "data/errors.h"
#include "data/textfile.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// 4 MiB, or 4194304 bytes. The cases below place line ends, CRs and 0x1A around this offset,
// taking it as the reader's block size; with another size in the reader they would no longer hit a
// block boundary.
constexpr std::size_t kBlock = std::size_t{4} << 20;

// Tests write their bytes to a real file in a temporary directory, which is removed with the
// fixture, and read them back through TTextFile. ReadFile collects lines with ReadLine, and
// ExpectReadLinesGives holds ReadLines to the same expected list, so both ways of reading must
// agree.
class TextFileTest : public ::testing::Test {
protected:
    // The file is opened without QIODevice::Text, so CR, LF and 0x1A reach the disk unchanged. A
    // second call with the same name replaces the file. The checks are EXPECT because ASSERT needs
    // a function returning void. QFile closes on return, so the bytes are on disk before a reader
    // opens the path.
    QString Write(const std::string& bytes, const QString& name = QStringLiteral("f.txt"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
        return path;
    }
    static Lines ReadAll(TTextFile& file)
    {
        Lines lines;
        // Eof has to be asked first: ReadLine gives an empty string both for an empty line and at
        // the end, so its result alone cannot end the loop.
        while (!file.Eof()) {
            lines.emplace_back(file.ReadLine());
            if (lines.size() > 20'000'000)
                break;  // a reader that never ends fails instead of hanging
        }
        return lines;
    }
    Lines ReadFile(const std::string& bytes)
    {
        TTextFile file;
        file.Open(Write(bytes));
        return ReadAll(file);
    }
    // ReadLines with a limit of upTo bytes, up to the end: must be the lines of ReadLine, each
    // ended by LF, however the limit cuts them.
    void ExpectReadLinesGives(const std::string& bytes, const Lines& expected)
    {
        // What ReadLines must give is the cleaned text, not the file's bytes: for "a\r\nb" it is
        // "a\nb\n", with the CR gone and an LF added to the last line.
        std::string joined;
        for (const std::string& line : expected)
            joined += line + '\n';
        // The limits run from less than one line to more than a block; the file is opened anew for
        // each, so no reading position carries over.
        for (std::size_t upTo : {std::size_t{1}, std::size_t{3}, std::size_t{100}, kBlock / 2, 2 * kBlock}) {
            SCOPED_TRACE("upTo " + std::to_string(upTo));
            TTextFile file;
            file.Open(Write(bytes, QStringLiteral("lines.txt")));
            std::string all;
            for (int calls = 0; !file.Eof() && calls < 10'000'000; ++calls) {
                std::string part;
                // A part must end in LF even when the limit is shorter than the line: with upTo 1
                // the line "a\n" still has to come whole, as 2 bytes.
                const std::size_t got = file.ReadLines(part, upTo);
                EXPECT_EQ(got, part.size());
                EXPECT_TRUE(!part.empty() && part.back() == '\n');
                all += part;
            }
            // At the end ReadLines must return 0 and leave the string as it is; passing the
            // collected text here lets the next comparison check that too.
            EXPECT_EQ(file.ReadLines(all, upTo), 0u);
            EXPECT_TRUE(all == joined);
        }
    }
    QTemporaryDir m_dir;
};

struct LinesCase {
    const char* name;
    std::string bytes;
    Lines expected;
};

TEST_F(TextFileTest, LineEnds)
{
    // A byte before the end makes a line even if it is then dropped, so a lone CR gives one empty
    // line, while a BOM alone or a leading 0x1A gives none. Literals are split after some hex
    // escapes because a following hex digit such as b would be read as part of the escape, and the
    // case with a nul needs an explicit length.
    const std::vector<LinesCase> cases = {
        {"empty file", "", {}},
        {"one line with LF", "a\n", {"a"}},
        {"last line without LF", "a\nb", {"a", "b"}},
        {"empty last line", "a\n\n", {"a", ""}},
        {"only LF", "\n", {""}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"CR inside dropped", "a\rb\n", {"ab"}},
        {"CRs before LF dropped", "a\r\r\n", {"a"}},
        {"CR ending the file", "a\nb\r", {"a", "b"}},
        {"CR alone", "\r", {""}},
        {"CR only ends no line", "a\rb\rc", {"abc"}},
        {"0x1A ends the file", "a\x1A" "b\n", {"a"}},
        {"0x1A after a line", "a\n\x1A\nb\n", {"a"}},
        {"0x1A first", "\x1A" "a\n", {}},
        {"nul is a byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"BOM skipped", "\xEF\xBB\xBFtime,x\n1,2\n", {"time,x", "1,2"}},
        {"BOM only", "\xEF\xBB\xBF", {}},
        {"BOM and LF", "\xEF\xBB\xBF\n", {""}},
        {"BOM later kept", "a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
        {"partial BOM kept", "\xEF\xBB", {"\xEF\xBB"}},
        {"8-bit bytes as they are", "\xB5s\n", {"\xB5s"}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFile(c.bytes), c.expected);
        ExpectReadLinesGives(c.bytes, c.expected);
    }
}

TEST_F(TextFileTest, LinesAcrossBlocks)
{
    const std::string big(kBlock + 1000, 'x');
    const std::string upToBoundary(kBlock - 1, 'y');   // its LF is the block's last byte
    const std::string crAtBoundary(kBlock - 1, 'z');   // its CR is the block's last byte, LF the next
    // In the 0x1A case the long line, its LF and "ab" take 4195307 bytes, so the end mark sits
    // 1003 bytes into the second block.
    const std::vector<LinesCase> cases = {
        {"line longer than a block", big + "\nend\n", {big, "end"}},
        {"long line with CRLF", big + "\r\nend", {big, "end"}},
        {"long line with inner CR", "a\r" + big + "\n", {"a" + big}},
        {"LF at the block end", upToBoundary + "\nnext\n", {upToBoundary, "next"}},
        {"CRLF across the block end", crAtBoundary + "\r\nnext\n", {crAtBoundary, "next"}},
        {"0x1A in the second block", big + "\nab\x1A" "cd\n", {big, "ab"}},
        {"long last line without LF", "a\n" + big, {"a", big}},
        {"three blocks in one line", std::string(3 * kBlock + 7, 'w'), {std::string(3 * kBlock + 7, 'w')}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines lines = ReadFile(c.bytes);
        // A wrong count must stop the test here, since the loop indexes both lists. The contents
        // are compared inside EXPECT_TRUE so that a failure does not print megabytes.
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.expected[i].size()) << "line " << i;
            EXPECT_TRUE(lines[i] == c.expected[i]) << "line " << i;
        }
        ExpectReadLinesGives(c.bytes, c.expected);
    }
}

TEST_F(TextFileTest, ManyLinesAcrossSeveralBlocks)
{
    std::string bytes;
    const int count = 1'000'000;
    // Line ends are mixed, with CRLF after each number divisible by 3. The text comes to 7222224
    // bytes, so the 4 MiB boundary falls among the six-digit numbers.
    for (int i = 0; i < count; ++i)
        bytes += std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    TTextFile file;
    file.Open(Write(bytes));
    int i = 0;
    bool allMatch = true;
    for (; !file.Eof(); ++i)
        allMatch = allMatch && file.ReadLine() == std::to_string(i);
    EXPECT_EQ(i, count);
    EXPECT_TRUE(allMatch);
}

TEST_F(TextFileTest, EofAndReadLineAtTheEnd)
{
    TTextFile file;
    file.Open(Write("a\n"));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.ReadLine(), "a");
    // Eof must turn true as soon as the last line is taken, without a further read, and stay true
    // after a ReadLine past the end.
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.ReadLine(), "");
    EXPECT_TRUE(file.Eof());
}

TEST_F(TextFileTest, ResetReadsFromTheStartAgain)
{
    TTextFile file;
    // The first Reset comes in mid-file and the second after 0x1A has ended the reading. Both must
    // clear that state and skip the BOM again, or the first line would not be "h1".
    file.Open(Write("\xEF\xBB\xBFh1\r\nd1\nd2\x1Ajunk\n"));
    EXPECT_EQ(file.ReadLine(), "h1");
    EXPECT_EQ(file.ReadLine(), "d1");
    file.Reset();
    EXPECT_EQ(ReadAll(file), (Lines{"h1", "d1", "d2"}));
    file.Reset();
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.ReadLine(), "h1");
}

TEST_F(TextFileTest, ResetAfterALongLine)
{
    // This line does not fit in one block, so the reader has to put it together from two; nothing
    // of it may be left over when "head" is read after Reset.
    const std::string big(kBlock + 10, 'q');
    TTextFile file;
    file.Open(Write("head\n" + big + "\n"));
    EXPECT_EQ(ReadAll(file).size(), 2u);
    file.Reset();
    EXPECT_EQ(file.ReadLine(), "head");
    EXPECT_EQ(file.ReadLine().size(), big.size());
    EXPECT_TRUE(file.Eof());
}

TEST_F(TextFileTest, CloseAndReset)
{
    TTextFile file;
    const QString path = Write("x\ny\n");
    file.Open(path);
    EXPECT_EQ(file.FileName(), path);
    EXPECT_EQ(file.ReadLine(), "x");
    // A closed file counts as being at its end. Its name must outlive Close, because Reset gets no
    // path.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.ReadLine(), "");
    file.Reset();  // opens it again, from the start
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(ReadAll(file), (Lines{"x", "y"}));
}

TEST_F(TextFileTest, OpenAgainStartsOver)
{
    TTextFile file;
    // The unread "2" of the first file must not show up after the second Open, and the BOM has to
    // be skipped for the second file as well.
    const QString first = Write("\xEF\xBB\xBF" "1\n2\n", "one.txt");
    const QString second = Write("\xEF\xBB\xBF" "3\n", "two.txt");
    file.Open(first);
    EXPECT_EQ(file.ReadLine(), "1");
    file.Open(second);
    EXPECT_EQ(ReadAll(file), (Lines{"3"}));
}

TEST_F(TextFileTest, CannotOpen)
{
    const std::vector<std::pair<const char*, QString>> cases = {
        {"missing file", m_dir.filePath(QStringLiteral("missing.csv"))},
        {"directory", m_dir.path()},
        {"empty name", QString()},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        TTextFile file;
        try {
            file.Open(path);
            // ADD_FAILURE does not leave the test, so IsOpen is still checked below. For the empty
            // name the expected message ends in the blank after "file".
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path.toStdString());
        }
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(TextFileTest, FileShrinkingWhileReadIsTheEnd)
{
    std::string bytes;
    while (bytes.size() < kBlock + kBlock / 2)
        bytes += "0123456789\n";
    const QString path = Write(bytes);
    TTextFile file;
    file.Open(path);
    EXPECT_EQ(file.ReadLine(), "0123456789");
    // The first ReadLine has already loaded a block, so cutting the file to 1000 bytes affects the
    // next read, which must count as the end and not as an error.
    ASSERT_TRUE(QFile::resize(path, 1000));
    std::size_t count = 1;
    EXPECT_NO_THROW(count += ReadAll(file).size());
    EXPECT_TRUE(file.Eof());
    // 381300 lines of 11 bytes take 4194300 bytes of the first block. The 4 bytes left may count
    // as one more, cut line, hence the range of 381300 to 381301.
    EXPECT_LE(count, kBlock / 11 + 1);  // nothing beyond the first block
    EXPECT_GE(count, kBlock / 11);
}

#ifdef Q_OS_LINUX
TEST_F(TextFileTest, ReadErrorIsAnInOutError)
{
    // Reading a process's memory at address 0 fails with an I/O error: a real failing read.
    TTextFile file;
    try {
        // Where the system refuses to open this file, there is no failing read to test, so the
        // test is skipped.
        file.Open(QStringLiteral("/proc/self/mem"));
    } catch (const EInOutError&) {
        GTEST_SKIP() << "cannot open the test file here";
    }
    try {
        // Either of the two calls may be the one that reads and throws, so both stand in the try
        // block.
        file.Eof();
        file.ReadLine();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Error reading file /proc/self/mem");
    }
}
#endif

struct DecodeCase {
    const char* name;
    std::string bytes;
    QString expected;
};

TEST(DecodeLine, Cases)
{
    // A line is UTF-8 if its bytes are valid as a whole, otherwise Windows-1252 as a whole. C3 A4
    // alone would be one UTF-8 character, but the stray B5 after it turns the result into three
    // Windows-1252 characters. 0x80 gives the euro sign, which tells Windows-1252 from Latin-1. A
    // BOM is kept, as skipping it belongs to reading the file.
    const std::vector<DecodeCase> cases = {
        {"empty", "", QString()},
        {"ASCII", "time,\"V(1)\"", QStringLiteral("time,\"V(1)\"")},
        {"UTF-8", "I(\xC2\xB5" "A)", QString::fromUtf8("I(\u00B5A)")},
        {"UTF-8 beyond the BMP", "\xF0\x9F\x98\x80", QString::fromUtf8("\U0001F600")},
        {"Windows-1252 micro", "I(\xB5" "A)", QString::fromUtf8("I(\u00B5A)")},
        {"Windows-1252 euro", "\x80", QString::fromUtf8("\u20AC")},
        {"Windows-1252 umlaut", "Spannung \xC4", QString::fromUtf8("Spannung \u00C4")},
        {"cut UTF-8 sequence at the end", "a\xC3", QString::fromUtf8("a\u00C3")},
        {"invalid UTF-8 is all Windows-1252", "\xC3\xA4\xB5", QString::fromUtf8("\u00C3\u00A4\u00B5")},
        {"BOM inside the bytes kept", "\xEF\xBB\xBF" "a", QChar(0xFEFF) + QStringLiteral("a")},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeLine(c.bytes), c.expected);
    }
}

}  // namespace
