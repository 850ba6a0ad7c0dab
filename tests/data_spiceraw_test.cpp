// The raw reader on files ngspice writes at run time (transient and AC, text and binary, several
// plots), on LTspice-layout files built byte by byte, and on truncated and malformed files.
#include "data/spiceraw.h"
#include "printers.h"
#include "rawfiles.h"
#include "testfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

// Column 0 is the scale and the vectors follow from 1. With at() a missing column throws and fails
// the test instead of reading outside the table. The reference points into a column held by the
// result, so don't call this on a temporary and keep the reference.
const std::vector<double>& Column(const TSpiceRawResult& r, int c) { return *r.Table.Columns.at(static_cast<std::size_t>(c)); }

// The ngspice files of one run of the RC netlist, made once for the suite.
class NgspiceRaw : public NgspiceRunTest {};

// The ASSERT lines return from this helper alone; the calling test goes on after a mismatch. Sizes
// are compared before the values because the loops index both tables with the same c and i.
void ExpectSameTable(const TSpiceRawResult& a, const TSpiceRawResult& b)
{
    ASSERT_EQ(a.Table.Names, b.Table.Names);
    ASSERT_EQ(a.Table.Counts, b.Table.Counts);
    ASSERT_EQ(a.Table.Columns.size(), b.Table.Columns.size());
    for (std::size_t c = 0; c < a.Table.Columns.size(); ++c) {
        const auto& x = *a.Table.Columns[c];
        const auto& y = *b.Table.Columns[c];
        ASSERT_EQ(x.size(), y.size()) << "column " << c;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Text values carry 16 significant digits: the last bit of a double may differ.
            const double scale = std::max({std::fabs(x[i]), std::fabs(y[i]), 1e-300});
            // The difference is relative to the larger of the two values. The floor of 1e-300
            // keeps two zeros from giving 0/0, a NaN that would fail the comparison: they give
            // 0/1e-300 = 0. Rounding to 16 digits changes a value by at most about 5e-16 of
            // itself, well below 1e-14.
            ASSERT_LE(std::fabs(x[i] - y[i]) / scale, 1e-14) << "column " << c << " point " << i;
        }
    }
}

TEST_F(NgspiceRaw, TransientTextAndBinaryGiveTheSameVectors)
{
    const TSpiceRawResult text = ReadSpiceRaw(File("tran.txt.raw"));
    const TSpiceRawResult binary = ReadSpiceRaw(File("tran.bin.raw"));
    ASSERT_EQ(text.Error, QString());
    ASSERT_EQ(binary.Error, QString());
    EXPECT_EQ(text.Table.Names, (QStringList{"time", "v(in)", "v(out)", "i(v1)"}));
    EXPECT_EQ(text.Table.Types, (QStringList{"time", "voltage", "voltage", "current"}));
    EXPECT_EQ(binary.Table.Types, text.Table.Types);
    ASSERT_EQ(text.Plots.size(), 1u);
    EXPECT_EQ(text.Plots[0].Plotname, QStringLiteral("Transient Analysis"));
    EXPECT_FALSE(text.Plots[0].Binary);
    EXPECT_TRUE(binary.Plots[0].Binary);
    const qint64 points = text.Plots[0].Points;
    EXPECT_GT(points, 200) << "the transient runs on its own steps, more than the 201 asked for";
    // Counts has an entry for each vector but none for the scale, so four names go with three
    // counts.
    EXPECT_EQ(text.Table.Counts, (std::vector<qsizetype>(3, points)));
    ExpectSameTable(text, binary);

    // What the circuit does: time from 0 to 20 us, the pulse at the input, the capacitor follows.
    const auto& time = Column(binary, 0);
    EXPECT_EQ(time.front(), 0.0);
    EXPECT_NEAR(time.back(), 20e-6, 1e-12);
    EXPECT_TRUE(std::is_sorted(time.begin(), time.end()));
    const auto& in = Column(binary, 1);
    const auto& out = Column(binary, 2);
    const auto& current = Column(binary, 3);
    for (std::size_t i = 0; i < time.size(); ++i) {
        // The window lies well inside the flat top of the pulse, so points on its edges are not
        // compared with 1 V.
        if (time[i] > 1.5e-6 && time[i] < 5.5e-6) {
            EXPECT_DOUBLE_EQ(in[i], 1.0) << "pulse top at " << time[i];
        }
        // A capacitor charged through a resistor cannot overshoot its input, so the output stays
        // between 0 and 1 V. The 1e-9 leaves room for the solver's rounding.
        EXPECT_LE(out[i], 1.0 + 1e-9);
        EXPECT_GE(out[i], -1e-9);
        // The source's current is the resistor's, into the source.
        EXPECT_NEAR(current[i], -(in[i] - out[i]) / 1000.0, 1e-9);
    }
}

TEST_F(NgspiceRaw, AcSweepGivesDecibelsAndDegrees)
{
    const TSpiceRawResult text = ReadSpiceRaw(File("ac.txt.raw"));
    const TSpiceRawResult binary = ReadSpiceRaw(File("ac.bin.raw"));
    ASSERT_EQ(binary.Error, QString());
    ASSERT_EQ(text.Error, QString());
    EXPECT_TRUE(binary.Plots[0].Complex);
    // A complex vector becomes two columns, decibels then degrees, while the frequency stays one:
    // three vectors and the scale give 7 columns. Each type is repeated for both columns of its
    // pair.
    EXPECT_EQ(binary.Table.Names, (QStringList{"frequency", "db(v(in))", "ph(v(in))", "db(v(out))", "ph(v(out))",
                                               "db(i(v1))", "ph(i(v1))"}));
    EXPECT_EQ(binary.Table.Types, (QStringList{"frequency", "voltage", "voltage", "voltage", "voltage", "current", "current"}));
    ExpectSameTable(text, binary);
    const auto& f = Column(binary, 0);
    // Four decades of 5 points, and one for the end point, make 21.
    ASSERT_EQ(f.size(), 21u);  // 5 per decade from 1 kHz to 10 MHz
    EXPECT_NEAR(f.front(), 1e3, 1e-9);
    EXPECT_NEAR(f.back(), 1e7, 1e-3);
    // 1 kOhm times 1 nF is 1 us, which puts the corner near 159 kHz, inside the sweep.
    const double rc = 1e3 * 1e-9;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // w is the angular frequency times RC, so w = 1 at the corner.
        const double w = 2 * std::numbers::pi * f[i] * rc;
        EXPECT_NEAR(Column(binary, 1)[i], 0.0, 1e-9);  // the source is 1 V at 0 degrees
        EXPECT_NEAR(Column(binary, 2)[i], 0.0, 1e-9);
        // The gain is 1/sqrt(1 + w^2), and 20 log10 of it is -10 log10(1 + w^2). At w = 1 that is
        // about -3.01 dB, with a phase of -45 degrees.
        EXPECT_NEAR(Column(binary, 3)[i], -10 * std::log10(1 + w * w), 1e-6) << f[i];
        EXPECT_NEAR(Column(binary, 4)[i], -std::atan(w) * 180 / std::numbers::pi, 1e-6) << f[i];
    }
}

TEST_F(NgspiceRaw, SeveralPlotsTheLastByDefaultAnyByNumber)
{
    for (const char* name : {"both.txt.raw", "both.bin.raw"}) {
        SCOPED_TRACE(name);
        const TSpiceRawResult last = ReadSpiceRaw(File(name));
        ASSERT_EQ(last.Error, QString());
        ASSERT_EQ(last.Plots.size(), 2u);
        EXPECT_EQ(last.Plots[0].Plotname, QStringLiteral("Transient Analysis"));
        EXPECT_EQ(last.Plots[1].Plotname, QStringLiteral("AC Analysis"));
        // Plot counts from 0, so 1 is the second of the two.
        EXPECT_EQ(last.Plot, 1);
        // A plot read from a file of several must equal the same analysis read from a file of its
        // own. The text file is compared with the binary one too, within the tolerance of
        // ExpectSameTable.
        ExpectSameTable(last, ReadSpiceRaw(File("ac.bin.raw")));

        const TSpiceRawResult first = ReadSpiceRaw(File(name), 0);
        ASSERT_EQ(first.Error, QString());
        EXPECT_EQ(first.Plot, 0);
        ExpectSameTable(first, ReadSpiceRaw(File("tran.bin.raw")));
        // The number is brought into range instead of giving an error.
        EXPECT_EQ(ReadSpiceRaw(File(name), 7).Plot, 1) << "a number past the last gives the last";
    }
}

TEST_F(NgspiceRaw, RecognisedByContent)
{
    for (const char* name : {"tran.txt.raw", "tran.bin.raw", "ac.bin.raw", "both.txt.raw"})
        EXPECT_TRUE(IsSpiceRawFile(File(name))) << name;
    // Whatever the extension.
    QFile::copy(File("ac.bin.raw"), File("ac-copy.csv"));
    // The copy has the extension of another format, and its first bytes still decide.
    EXPECT_TRUE(IsSpiceRawFile(File("ac-copy.csv")));
    // A netlist, a file that is not there and a directory all give a plain false, so a caller need
    // not check first what the path is.
    EXPECT_FALSE(IsSpiceRawFile(File("circuit.cir")));
    EXPECT_FALSE(IsSpiceRawFile(File("none.raw")));
    EXPECT_FALSE(IsSpiceRawFile(s_dir->path()));
}

TEST(LooksLikeSpiceRaw, Cases)
{
    // The mark looked for is Title with its colon, in any case of letters, in 8-bit text or
    // UTF-16, with or without a byte order mark. A head too short to hold all of it, like Title or
    // Titl in UTF-16, is not taken for a raw file.
    const struct {
        QByteArray head;
        bool raw;
    } cases[] = {
        {"Title: rc\nDate:", true},
        {"title: lower case", true},
        {"\xEF\xBB\xBFTitle: after a UTF-8 mark", true},
        {Utf16("Title: * rc.asc\n"), true},
        {"\xFF\xFE" + Utf16("Title: x"), true},
        {"Title", false},
        {"time,v(out)\n0,1\n", false},
        {"Plotname: no title", false},
        {"", false},
        {Utf16("Titl"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeSpiceRaw(c.head), c.raw) << c.head.toStdString();
}

// --- LTspice's layout, byte by byte ---

TEST(LTspiceLayout, Utf16HeaderDoubleScaleFloatValues)
{
    // The header alone is UTF-16. The values are appended afterwards as plain bytes and must not
    // go through Utf16.
    QByteArray bytes = Utf16(LTspiceHeader(4));
    const double times[] = {0.0, 1e-6, -2e-6, 3e-6};  // LTspice marks points by the sign of their time
    const float volts[] = {0.5f, 0.75f, -1.25f, 2.0f};
    const float amps[] = {1e-3f, -2.5e-4f, 0.0f, 0.125f};
    // Each point takes 16 bytes: a double for the time, then a float for each of the two vectors.
    for (int p = 0; p < 4; ++p) {
        AppendLittleEndian(bytes, times[p]);
        AppendLittleEndian(bytes, volts[p]);
        AppendLittleEndian(bytes, amps[p]);
    }
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "rc.raw", bytes);
    ASSERT_TRUE(IsSpiceRawFile(path));
    const TSpiceRawResult r = ReadSpiceRaw(path);
    ASSERT_EQ(r.Error, QString());
    EXPECT_EQ(r.Table.Names, (QStringList{"time", "V(out)", "I(R1)"}));
    EXPECT_EQ(r.Table.Types, (QStringList{"time", "voltage", "device_current"}));
    EXPECT_EQ(r.Plots.at(0).Title, QStringLiteral("* C:\\sim\\rc.asc"));
    // The third time is stored as -2e-6 and must be read as 2e-6. Just the scale loses its sign:
    // the -1.25 in the next column keeps it.
    EXPECT_EQ(Column(r, 0), (std::vector<double>{0.0, 1e-6, 2e-6, 3e-6}));
    EXPECT_EQ(Column(r, 1), (std::vector<double>{0.5, 0.75, -1.25, 2.0}));
    // 1e-3f is not exactly 0.001, so the expected value is the float widened to double. The volts
    // above are exact in a float and can be written as double literals.
    EXPECT_EQ(Column(r, 2), (std::vector<double>{double(1e-3f), double(-2.5e-4f), 0.0, 0.125}));
}

TEST(LTspiceLayout, DoubleFlagFastAccessAndComplex)
{
    QTemporaryDir dir;
    {
        SCOPED_TRACE("double flag: every value a double");
        QByteArray bytes = Utf16(LTspiceHeader(2, "real forward double"));
        // Point after point: 0.0, 0.1, 0.2 and then 1e-6, 0.3, 0.4. Column 1 therefore takes the
        // second value of each group, 0.1 and 0.3.
        for (const double v : {0.0, 0.1, 0.2, 1e-6, 0.3, 0.4})
            AppendLittleEndian(bytes, v);
        const TSpiceRawResult r = ReadSpiceRaw(WriteTestFile(dir, "double.raw", bytes));
        ASSERT_EQ(r.Error, QString());
        EXPECT_EQ(Column(r, 1), (std::vector<double>{0.1, 0.3}));
        EXPECT_EQ(Column(r, 2), (std::vector<double>{0.2, 0.4}));
    }
    {
        SCOPED_TRACE("fast access: variable by variable");
        // With this flag the values lie column after column: three times as doubles (24 bytes),
        // then three floats of V(out) and three of I(R1), 12 bytes each.
        QByteArray bytes = Utf16(LTspiceHeader(3, "real forward fastaccess"));
        for (const double t : {0.0, 1.0, 2.0})
            AppendLittleEndian(bytes, t);
        for (const float v : {10.f, 11.f, 12.f, 20.f, 21.f, 22.f})
            AppendLittleEndian(bytes, v);
        const TSpiceRawResult r = ReadSpiceRaw(WriteTestFile(dir, "fast.raw", bytes));
        ASSERT_EQ(r.Error, QString());
        EXPECT_EQ(Column(r, 0), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(Column(r, 1), (std::vector<double>{10, 11, 12}));
        EXPECT_EQ(Column(r, 2), (std::vector<double>{20, 21, 22}));
        // Cut inside the last variable: the points every variable has stay.
        const QString cut = WriteTestFile(dir, "fast-cut.raw", bytes.left(bytes.size() - 6));
        // The last variable had 12 bytes and has 6 now, which is one whole float and half of the
        // next.
        const TSpiceRawResult c = ReadSpiceRaw(cut);
        // The place named is the start of the first incomplete value: 4 of the last 12 bytes were
        // read, so it lies 8 bytes before the full size.
        EXPECT_TRUE(c.Error.startsWith(cut + QStringLiteral(": byte %1: the file ends after 1 of the 3 points").arg(bytes.size() - 8)))
            << c.Error.toStdString();
        // V(out) still has its three values in the file, but it is cut to the one point that all
        // the columns share.
        EXPECT_EQ(c.Table.Counts, (std::vector<qsizetype>{1, 1}));
        EXPECT_EQ(Column(c, 0), std::vector<double>{0});
    }
    {
        SCOPED_TRACE("complex: pairs of doubles, the scale's real part");
        QByteArray header = LTspiceHeader(2, "complex forward log");
        // The shared header describes a transient, so its plot name and the name and type of its
        // scale are swapped for those of an AC plot.
        header.replace("Transient Analysis", "AC Analysis").replace("\ttime\ttime", "\tfrequency\tfrequency");
        QByteArray bytes = Utf16(header);
        // A point is three pairs of real and imaginary part: frequency, V(out), I(R1). The
        // imaginary part of the frequency is 0 and gives no column.
        const double values[][6] = {{100, 0, 1, 0, 0, -2}, {1000, 0, 0, 0.5, -1e-3, 0}};
        for (const auto& point : values)
            for (const double v : point)
                AppendLittleEndian(bytes, v);
        const TSpiceRawResult r = ReadSpiceRaw(WriteTestFile(dir, "ac.raw", bytes));
        ASSERT_EQ(r.Error, QString());
        EXPECT_TRUE(r.Plots.at(0).LogScale);
        EXPECT_EQ(r.Table.Names, (QStringList{"frequency", "db(V(out))", "ph(V(out))", "db(I(R1))", "ph(I(R1))"}));
        EXPECT_EQ(Column(r, 0), (std::vector<double>{100, 1000}));
        EXPECT_NEAR(Column(r, 1)[0], 0.0, 1e-12);
        EXPECT_NEAR(Column(r, 1)[1], 20 * std::log10(0.5), 1e-12);
        EXPECT_NEAR(Column(r, 2)[0], 0.0, 1e-12);
        // The second V(out) is 0 + 0.5i, straight up the imaginary axis: 90 degrees and about
        // -6.02 dB.
        EXPECT_NEAR(Column(r, 2)[1], 90.0, 1e-12);
        EXPECT_NEAR(Column(r, 3)[0], 20 * std::log10(2.0), 1e-12);
        // The first I(R1) is 0 - 2i, so its phase is -90 degrees and its size about 6.02 dB.
        EXPECT_NEAR(Column(r, 4)[0], -90.0, 1e-12);
        // The second I(R1) is -1e-3 + 0i: a size of 0.001 is -60 dB, and a negative real value has
        // a phase of 180 degrees.
        EXPECT_NEAR(Column(r, 3)[1], -60.0, 1e-12);
        EXPECT_NEAR(Column(r, 4)[1], 180.0, 1e-12);
    }
}

TEST(LTspiceLayout, TextValuesInUtf16)
{
    // LTspice's text raw file: the whole file in UTF-16LE, CR LF line ends.
    QByteArray text = LTspiceHeader(2).replace("Binary:\n", "Values:\n");
    text += "0\t0.000000000000000e+000\n\t5.000000000000000e-001\n\t1.000000000000000e-003\n"
            "1\t1.000000000000000e-006\n\t7.500000000000000e-001\n\t-2.000000000000000e-003\n";
    // This has to come after the values are added, so that they get CR LF too, and before Utf16.
    // On the converted bytes it would insert single CR bytes and shift all that follows by one.
    text.replace("\n", "\r\n");
    QTemporaryDir dir;
    // Unlike the binary cases, the values are converted together with the header.
    const TSpiceRawResult r = ReadSpiceRaw(WriteTestFile(dir, "text.raw", Utf16(text)));
    ASSERT_EQ(r.Error, QString());
    EXPECT_EQ(r.Table.Names, (QStringList{"time", "V(out)", "I(R1)"}));
    EXPECT_EQ(Column(r, 0), (std::vector<double>{0, 1e-6}));
    EXPECT_EQ(Column(r, 1), (std::vector<double>{0.5, 0.75}));
    EXPECT_EQ(Column(r, 2), (std::vector<double>{1e-3, -2e-3}));
}

// --- broken files ---

QByteArray TextHeader(const QByteArray& flags, int variables, const QByteArray& points, const QByteArray& data)
{
    QByteArray text = "Title: t\nDate: today\nPlotname: Transient Analysis\nFlags: " + flags + "\nNo. Variables: "
        + QByteArray::number(variables) + "\n";
    // A null points leaves the whole line out, which is how the case without a point count is
    // made. An empty but non-null array would still write the line, with no number.
    if (!points.isNull())
        text += "No. Points: " + points + "\n";
    text += "Variables:\n";
    // There are names for three variables, so variables must not be more than 3.
    const char* names[] = {"time\ttime", "v(a)\tvoltage", "v(b)\tvoltage"};
    for (int v = 0; v < variables; ++v)
        text += "\t" + QByteArray::number(v) + "\t" + names[v] + "\n";
    return text + data;
}

// The bytes of a data section where every value is a double, the scale included.
QByteArray Doubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double v : values)
        AppendLittleEndian(bytes, v);
    return bytes;
}

// An empty counts marks an error in the header, after which no column is looked at. Vector 0 is
// the first one after the scale, so it is column 1 of the table.
struct BrokenCase {
    const char* name;
    QByteArray bytes;
    QString error;                     // the part after the file's name
    std::vector<qsizetype> counts;     // points of each vector that stay
    std::vector<double> lastOfVector0; // the values of vector 0 that stay
};

TEST(SpiceRawErrors, NameTheFilePlaceAndCauseAndKeepWhatWasRead)
{
    const QByteArray values = "Values:\n 0\t0.0\n\t1.0\n\t2.0\n\n 1\t1.0\n\t3.0\n\t4.0\n\n";
    const QByteArray header3 = TextHeader("real", 3, "3", {});
    // The offset of the first data byte for a header with a point count of one digit. A longer
    // count moves it: 1000000000000 has 13 digits, hence the + 12 in that case.
    const qsizetype dataAt = (header3 + "Binary:\n").size();
    // How some cases come about. In the shifted one, point 0 lacks its third value, so the reader
    // takes the index 1 for it and then finds 10 where an index should be. The binary cut leaves 8
    // of 9 values: two whole points are 48 bytes, but the first vector still keeps its third
    // value, hence {3, 2}. In the overflowing one, 4611684918915760128 points of 8 bytes are about
    // 3.7e19 bytes, more than 64 bits can hold.
    const std::vector<BrokenCase> cases = {
        {"text: fewer points than said", TextHeader("real", 3, "3", values),
         "line 19: the file ends after 2 of the 3 points 'No. Points:' says", {2, 2}, {1, 3}},
        {"text: a bad value keeps the vectors before it", TextHeader("real", 3, "2", values.left(values.size() - 5) + "x\n\n"),
         "line 18: 'x' is not a valid floating point value", {2, 1}, {1, 3}},
        {"text: no index", TextHeader("real", 3, "1", "Values:\nabc\t1\n"), "line 12: 'abc' is no point index", {0, 0}, {}},
        {"text: a point a value short shifts the next index", TextHeader("real", 3, "3", "Values:\n0\t0\n\t5\n1\t10\n\t0\n\t6\n2\t20\n\t0\n\t7\n"),
         "line 14: '10' is not the index of point 1", {1, 1}, {5}},
        {"text: complex value without its comma", TextHeader("complex", 2, "1", "Values:\n 0\t1,0\n\t0.5\n"),
         "line 12: '0.5' is no complex value (real,imaginary)", {0, 0}, {}},
        {"binary: cut inside a point", TextHeader("real", 3, "3", "Binary:\n" + Doubles({0, 1, 2, 1, 3, 4, 2, 5})),
         QStringLiteral("byte %1: the file ends after 2 of the 3 points 'No. Points:' says").arg(dataAt + 48), {3, 2}, {1, 3, 5}},
        {"binary: a point count far beyond the file", TextHeader("real", 3, "1000000000000", "Binary:\n" + Doubles({0, 1, 2})),
         QStringLiteral("byte %1: the file ends after 1 of the 1000000000000 points 'No. Points:' says").arg(dataAt + 12 + 24), {1, 1}, {1}},
        {"binary: no data", TextHeader("real", 3, "2", "Binary:\n"),
         QStringLiteral("byte %1: the file ends after 0 of the 2 points 'No. Points:' says").arg(dataAt), {0, 0}, {}},
        {"unknown flag", TextHeader("real weird", 3, "1", "Values:\n"), "line 4: unknown flag 'weird'", {}, {}},
        {"no point count", TextHeader("real", 3, QByteArray(), "Binary:\n"), "line 10: 'Binary:' before 'No. Points:'", {}, {}},
        {"bad point count", TextHeader("real", 3, "-4", "Values:\n"), "line 6: '-4' is no valid count for 'No. Points:'", {}, {}},
        {"fewer variables listed", TextHeader("real", 2, "1", "Values:\n").replace("No. Variables: 2", "No. Variables: 3"),
         "line 10: only 2 of 3 variables are listed", {}, {}},
        {"a second variable list", TextHeader("real", 2, "1", "Variables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\nValues:\n 0\t0\n\t1\n"),
         "line 10: 'Variables:' comes twice in one plot's header", {}, {}},
        {"a variable count after the list", TextHeader("real", 2, "1", "No. Variables: 40\nValues:\n 0\t0\n\t1\n"),
         "line 10: 'No. Variables:' comes after 'Variables:'", {}, {}},
        {"binary by variable: a point count whose byte size overflows",
         TextHeader("real fastaccess", 2, "4611684918915760128", "Binary:\n" + Doubles({0, 1})),
         QStringLiteral("byte %1: the file ends after 2 of the 4611684918915760128 points 'No. Points:' says, in variable time")
             .arg((TextHeader("real fastaccess", 2, "4611684918915760128", "Binary:\n")).size() + 16),
         {0}, {}},
        {"header cut short", TextHeader("real", 3, "1", {}).left(40), "line 3: the file ends inside the header, before 'Values:' or 'Binary:'", {}, {}},
        {"not a plot", "Title: x\n", "line 1: the file ends inside the header, before 'Values:' or 'Binary:'", {}, {}},
    };
    QTemporaryDir dir;
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteTestFile(dir, "broken.raw", c.bytes);
        const TSpiceRawResult r = ReadSpiceRaw(path);
        // The whole text is compared, path included, so a changed wording in the reader has to be
        // followed here.
        EXPECT_EQ(r.Error, path + QStringLiteral(": ") + c.error);
        // The line the message names, for the details; none after binary data.
        EXPECT_EQ(r.ErrorLine, c.error.startsWith(QStringLiteral("line ")) ? c.error.section(u' ', 1, 1).chopped(1).toLongLong() : 0);
        EXPECT_EQ(r.Table.Counts, c.counts);
        // After a header error the table may have no columns, and Column would throw.
        if (!c.counts.empty()) {
            EXPECT_EQ(Column(r, 1), c.lastOfVector0);
            // The scale has a value wherever a vector has one (and may have one more of the failing point).
            const auto most = static_cast<std::size_t>(*std::max_element(c.counts.begin(), c.counts.end()));
            EXPECT_GE(Column(r, 0).size(), most);
            EXPECT_LE(Column(r, 0).size(), most + 1);
        }
    }
}

TEST(SpiceRawErrors, TextPointsReserveForTheDataNotForTheCountOrTheFileSize)
{
    // 10^9 points said, two there, then a long run of zero bytes (a sparse file, no line end).
    QTemporaryDir dir;
    // The header promises 10^9 points while the text holds two, each with a scale value and one
    // vector.
    const QByteArray bytes = TextHeader("real", 2, "1000000000", "Values:\n 0\t0\n\t1\n 1\t1\n\t2\n");
    const QString path = WriteTestFile(dir, "sparse.raw", bytes);
    {
        QFile file(path);
        // Growing the file by 256 MiB fills it with zero bytes without writing them from here. The
        // block around it closes the file before the reader opens it.
        ASSERT_TRUE(file.resize(bytes.size() + (qint64{256} << 20)));
    }
    const TSpiceRawResult r = ReadSpiceRaw(path);
    // The zeros hold no line end, so the reader would gather them as one endless line if it had no
    // limit.
    EXPECT_TRUE(r.Error.endsWith(QStringLiteral("a line longer than 1 MiB, which no raw file holds"))) << r.Error.toStdString();
    EXPECT_EQ(r.Table.Counts, (std::vector<qsizetype>{2}));
    // Room for 10^9 doubles would be 8 GB a column, and room judged by the 256 MiB of the file
    // would also be far above 1024 entries.
    for (int c = 0; c < 2; ++c)
        EXPECT_LE(Column(r, c).capacity(), 1024u) << "column " << c;
}

TEST(SpiceRawErrors, CompressedPlotsAreRefusedWithTheWayOut)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "compressed.raw", Utf16(LTspiceHeader(4, "real forward compressed")) + QByteArray(40, '\x11'));
    const TSpiceRawResult r = ReadSpiceRaw(path);
    EXPECT_TRUE(r.Error.startsWith(path + QStringLiteral(": line 4: the plot is compressed"))) << r.Error.toStdString();
    // The message has to name the setting that makes the simulator write a plot this reader can
    // read.
    EXPECT_TRUE(r.Error.contains(QStringLiteral(".options plotwinsize=0"))) << r.Error.toStdString();
    EXPECT_TRUE(r.Table.Columns.empty());
}

TEST(SpiceRawErrors, ABrokenPlotAfterAWholeOneKeepsTheWholeOne)
{
    QTemporaryDir dir;
    // One point of two doubles, 16 bytes. From the count the reader knows where this plot ends and
    // expects the next Title: right there, at first.size().
    const QByteArray first = TextHeader("real", 2, "1", "Binary:\n" + Doubles({0.5, 7}));
    const QString path = WriteTestFile(dir, "two.raw", first + "garbage\n");
    const TSpiceRawResult r = ReadSpiceRaw(path);
    EXPECT_EQ(r.Error, path + QStringLiteral(": byte %1: 'garbage' is no start of a raw file's plot ('Title:' expected)").arg(first.size()));
    // The broken second plot is not chosen, although the last plot is the default; the first stays
    // with its values next to the error.
    ASSERT_EQ(r.Plot, 0);
    EXPECT_EQ(Column(r, 0), std::vector<double>{0.5});
    EXPECT_EQ(Column(r, 1), std::vector<double>{7});
}

}  // namespace

namespace {

// Columns of several hundred thousand points have their stats taken in pieces on several
// threads: the joined stats must be those of one pass, whatever falls on a join (a descending
// step, a NaN, -0 tied with 0, the extremes).
TEST(SpiceRawStats, PiecewiseStatsEqualOnePass)
{
    // 3 * 2^17 is 393216 points, so there are joins at 131072 and 262144.
    constexpr int kPoints = 3 << 17;  // several pieces, joins at multiples of 2^17 among them
    std::vector<double> time(kPoints), a(kPoints), b(kPoints);
    for (int p = 0; p < kPoints; ++p) {
        time[p] = p * 1e-9;
        a[p] = p;          // ascending but for one step down right at a join
        b[p] = (p % 7) - 3.0;
    }
    // The value becomes 131070.5 after 131071, and the next one is 131073 again. Both pieces are
    // ascending on their own, so the step down shows only when the last value of one is compared
    // with the first of the next.
    a[1 << 17] = a[(1 << 17) - 1] - 0.5;
    b[(1 << 17) - 1] = -0.0;
    b[1 << 17] = 0.0;
    // The first value of a later piece. It must clear AllFinite for the whole column and still
    // leave Min and Max as one pass gives them.
    b[1 << 18] = std::numeric_limits<double>::quiet_NaN();
    // The other values of b lie between -3 and 3, apart from the NaN, so the minimum comes from
    // the very last point and a lost tail would show.
    b[kPoints - 1] = -1e300;
    QByteArray data = "Binary:\n";
    for (int p = 0; p < kPoints; ++p)
        for (const double v : {time[p], a[p], b[p]})
            AppendLittleEndian(data, v);
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "big.raw", TextHeader("real", 3, QByteArray::number(kPoints), data));
    const TSpiceRawResult r = ReadSpiceRaw(path);
    ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    ASSERT_EQ(r.Table.Columns.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const std::vector<double>& column = *r.Table.Columns[c];
        // The reference: the same values in one call, with no joins.
        const TValueStats whole = TValueStats::Of(column.data(), column.size());
        const TValueStats& stats = r.Table.ColumnStats[c];
        EXPECT_EQ(stats.Ascending, whole.Ascending);
        EXPECT_EQ(stats.AllFinite, whole.AllFinite);
        EXPECT_EQ(stats.Min, whole.Min);
        EXPECT_EQ(stats.Max, whole.Max);
        // -0 and 0 compare equal, so the check of Min above cannot tell them apart and the sign is
        // compared on its own.
        EXPECT_EQ(std::signbit(stats.Min), std::signbit(whole.Min));
    }
    // Fixed answers, so that the joined stats and the single pass cannot agree on the same wrong
    // result.
    EXPECT_TRUE(r.Table.ColumnStats[0].Ascending);
    EXPECT_FALSE(r.Table.ColumnStats[1].Ascending);
    EXPECT_FALSE(r.Table.ColumnStats[2].AllFinite);
    EXPECT_EQ(r.Table.ColumnStats[2].Min, -1e300);
    // These stats cover the first column without its last point: the maximum is time[393214], not
    // time[393215].
    const TValueStats shortStats = TValueStats::Of(r.Table.Columns[0]->data(), kPoints - 1);
    EXPECT_EQ(r.Table.FirstColumnShortStats.Max, shortStats.Max);
    EXPECT_EQ(r.Table.FirstColumnShortStats.Min, shortStats.Min);
}

}  // namespace

namespace {

// A plot of three vectors over `points` points, binary or as text.
QByteArray LargePlot(int points, bool binary)
{
    QByteArray data = binary ? "Binary:\n" : "Values:\n";
    // 24 bytes are exactly three doubles. 48 is an estimate for a text point, and the array grows
    // if it is too small.
    data.reserve(static_cast<qsizetype>(points) * (binary ? 24 : 48));
    for (int p = 0; p < points; ++p) {
        const double values[] = {p * 1e-9, std::sin(p * 1e-3), (p % 11) - 5.0};
        if (binary) {
            for (const double v : values)
                AppendLittleEndian(data, v);
        } else {
            // 17 significant digits are enough to get the same double back from the text. The
            // index stands on the line of the first value, as in the files above.
            data += QByteArray::number(p) + '\t' + QByteArray::number(values[0], 'g', 17) + "\n\t"
                    + QByteArray::number(values[1], 'g', 17) + "\n\t" + QByteArray::number(values[2], 'g', 17) + '\n';
        }
    }
    return TextHeader("real", 3, QByteArray::number(points), data);
}

// The threads of this process now (0 where the system does not list them).
int ThreadsNow()
{
    // Linux lists each thread of a process as a directory there.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

TEST(SpiceRawLoad, ProgressGoesUpToTheFileSizeAndACancelStopsTheReadAtOnce)
{
    struct Case {
        const char* name;
        int points;
        bool binary;
    };
    // 4194304 binary points of 24 bytes are 96 MiB. The text plot has an eighth of the points, but
    // each value has to be parsed.
    const Case cases[] = {{"binary", 4 << 20, true}, {"text", 1 << 19, false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteTestFile(dir, "large.raw", LargePlot(c.points, c.binary));
        const qint64 size = QFileInfo(path).size();

        TReadOptions options;
        std::vector<std::pair<qint64, qint64>> reports;
        int threads = 0;
        // The callback changes reports and threads without a lock, so it relies on no two reports
        // running at the same time.
        options.Progress = [&](qint64 done, qint64 total) {
            reports.emplace_back(done, total);
            threads = std::max(threads, ThreadsNow());
        };
        const TSpiceRawResult whole = ReadSpiceRaw(path, -1, options);
        ASSERT_TRUE(whole.Error.isEmpty()) << whole.Error.toStdString();
        EXPECT_FALSE(whole.Cancelled);
        ASSERT_EQ(whole.Table.Counts, (std::vector<qsizetype>{c.points, c.points}));
        // Enough to show that progress comes during the read and not just at its end.
        ASSERT_GE(reports.size(), 3u);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, size);
            // Equal neighbours are allowed: done may stand still but must not go back.
            if (i > 0) {
                EXPECT_GE(reports[i].first, reports[i - 1].first);
            }
        }
        // The last report reaches the full size, so a progress bar that follows it ends full.
        EXPECT_EQ(reports.back().first, size);
        // The pool's threads and this one: the read starts none of its own.
        EXPECT_LE(threads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 2);

        // Cancelled at its first report, the read returns within a fraction of its whole time.
        std::atomic<bool> cancel{false};
        std::chrono::steady_clock::time_point cancelledAt;
        int after = 0;
        // The options hold a pointer to the flag, so cancel has to live until the read returns.
        options.Cancel = &cancel;
        // exchange returns the old value: the first report finds false, sets the flag and notes
        // the time, and the later ones just count.
        options.Progress = [&](qint64, qint64) {
            if (!cancel.exchange(true))
                cancelledAt = std::chrono::steady_clock::now();
            else
                ++after;
        };
        const TSpiceRawResult stopped = ReadSpiceRaw(path, -1, options);
        const auto late = std::chrono::steady_clock::now() - cancelledAt;
        EXPECT_TRUE(stopped.Cancelled);
        // A cancelled read gives no columns at all, unlike a read that fails on broken data, which
        // keeps the values before the error.
        EXPECT_TRUE(stopped.Table.Columns.empty());
        // The time runs from the first report to the return, so it includes stopping the work on
        // all threads and freeing what was read.
        EXPECT_LT(late, std::chrono::milliseconds(100));
        EXPECT_LT(after, 64);  // a block at most on each thread of the read
        // The conversion carries a cancel as a stored exception and not as a table. The caller
        // learns of it by rethrowing, and ECancelled tells it from a read error.
        const TTableRead read = SpiceRawAsRead(stopped);
        ASSERT_TRUE(read.Error);
        EXPECT_THROW(std::rethrow_exception(read.Error), ECancelled);
        EXPECT_FALSE(read.Table);
    }
}
