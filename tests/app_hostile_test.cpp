// Files that are not what the loader hopes for, loaded the way the load commands load them, as
// one table: each row makes its input (big ones at test time, in a temporary folder) and says
// what a user sees. Whatever the row, the window stays consistent, every panel draws, and the
// SVG export writes only finite coordinates.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/textfile.h"
#include "printers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// ZINTRA_TEST_DATA has to be a string literal, since the preprocessor joins it with "/" before
// QStringLiteral sees the result.
QString Fixture(const char* name) { return QStringLiteral(ZINTRA_TEST_DATA "/") + QString::fromLatin1(name); }

// A committed fixture, loaded where it stands.
std::function<QString(const QString&)> File(const char* name)
{
    // The temporary folder is ignored. Only the pointer is captured, so name must outlive the
    // table, as a string literal does.
    return [name](const QString&) { return Fixture(name); };
}

// What a load of one file ended in: the error of opening it, or of loading it, or none.
struct TOutcome {
    // At most one of the two texts is filled, because a failed open returns before the loader is
    // called.
    QString openError;
    QString loadError;
};

// Opening and loading are caught separately, so that a row can tell a refused file from one that
// failed part-way. Only EInOutError is expected from Open; the load may end in any std::exception.
// The form is left as the loader left it, which lets the rows check what was read before an error.
TOutcome LoadLikeTheCommands(TForm1& form, const QString& path)
{
    TOutcome outcome;
    TTextFile file;
    try {
        file.Open(path);
    } catch (const EInOutError& e) {
        outcome.openError = QString::fromUtf8(e.what());
        return outcome;
    }
    try {
        form.LoadCSVFile(file);
    } catch (const std::exception& e) {
        // Decoding as UTF-8 is what lets the expected messages hold U+FFFD and the ellipsis. There
        // is no return here, so the file is closed after a failed load too.
        outcome.loadError = QString::fromUtf8(e.what());
    }
    file.Close();
    return outcome;
}

// A failed ASSERT leaves this function only: the test is marked as failed, but the caller goes on
// with whatever is on disk.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One line of count fields: prefix0, prefix1, ... (or the numbers 0, 1, ... without a prefix).
QByteArray FieldLine(int count, const char* prefix = "")
{
    QByteArray line;
    // Eight bytes a field is enough for the largest header here, since "v199998" and its comma
    // take exactly eight.
    line.reserve(count * 8);
    for (int i = 0; i < count; ++i) {
        // The comma goes before each field but the first, so the line has exactly count fields and
        // no empty one at its end: FieldLine(3, "v") gives "v0,v1,v2" and a line end.
        if (i > 0)
            line += ',';
        line += prefix;
        line += QByteArray::number(i);
    }
    return line + '\n';
}

// Copied out as a vector so that one EXPECT_EQ checks the number of points and their values
// together. That comparison takes 0.0 and -0.0 as equal; SameBits is for rows where the sign
// matters.
std::vector<double> Ys(const TFastLineSeries& series)
{
    std::vector<double> ys;
    for (int i = 0; i < series.Count(); ++i)
        ys.push_back(series.YValues().Value(i));
    return ys;
}

std::vector<double> Xs(const TFastLineSeries& series)
{
    std::vector<double> xs;
    for (int i = 0; i < series.Count(); ++i)
        xs.push_back(series.XValues().Value(i));
    return xs;
}

// Compares the representation, not the value: 0.0 == -0.0 is true, yet their sign bits differ and
// this returns false.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The pixels of one colour in an image.
int CountColour(const QImage& image, QRgb colour)
{
    // The mask drops the alpha byte, so only red, green and blue have to match. A pixel blended
    // with the background at the edge of a line has another colour and is not counted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return count;
}

// One row of the table. make runs first and its result is the path for the load; meanwhile, if
// set, runs on its own thread during the load; expect runs on the test's thread once that thread
// has been joined. The name is what a failure is traced to.
struct THostileCase {
    const char* name;
    // Makes the input in dir; returns the name given to the load.
    std::function<QString(const QString& dir)> make;
    // A failed ASSERT in here ends this function only, so the checks common to all the rows still
    // run after it.
    std::function<void(const TForm1& form, const TOutcome& outcome)> expect;
    // Runs beside the load, from just before it starts until it ends (stop is set then).
    std::function<void(const QString& path, const std::atomic<bool>& stop)> meanwhile = {};
};

// A file with the given text in dir.
std::function<QString(const QString&)> Text(QByteArray bytes)
{
    // The bytes are captured by value because the argument is often a temporary that is gone by
    // the time the table runs. The file is written only when make is called.
    return [bytes](const QString& dir) {
        const QString path = dir + QStringLiteral("/input.csv");
        WriteFile(path, bytes);
        return path;
    };
}

// For input that is accepted without a word but holds nothing to plot: neither an error nor an
// empty panel may appear.
void ExpectNothingLoaded(const TForm1& form, const TOutcome& outcome)
{
    EXPECT_EQ(outcome.openError, QString());
    EXPECT_EQ(outcome.loadError, QString());
    EXPECT_TRUE(form.Charts.isEmpty());
    EXPECT_TRUE(form.VectorSeries.isEmpty());
}

// The open is refused with the load commands' message for the name; nothing of the old
// contents is touched, since the loader never ran.
std::function<void(const TForm1&, const TOutcome&)> RefusedToOpen(QString name)
{
    // The whole message is compared, so this suits only names known beforehand, such as a device
    // path. Rows whose path lies in the temporary folder check the start of the message instead.
    return [name](const TForm1& form, const TOutcome& outcome) {
        EXPECT_EQ(outcome.openError, QStringLiteral("Cannot open file ") + name);
        EXPECT_EQ(outcome.loadError, QString());
        EXPECT_TRUE(form.Charts.isEmpty());
    };
}

// 2,000,000 fixed-width lines whose y reads 1 in one version of the file and 2 in the other.
QByteArray VersionedRows(char y)
{
    constexpr int kRows = 2'000'000;
    QByteArray bytes = "time,v\n";
    bytes.reserve(kRows * 13 + 16);
    char line[32];
    for (int k = 0; k < kRows; ++k) {
        // Eight digits, a comma, "1.0" and a line end make 13 bytes, as in "00000042,1.0". Row k
        // thus starts at byte 7 + 13 * k in both versions, and a reader that gets blocks from each
        // still sees well-formed rows. The highest row, 1999999, fits the eight digits.
        std::snprintf(line, sizeof line, "%08d,%c.0\n", k, y);
        // The length is given so that the terminating NUL of snprintf stays out of the file.
        bytes.append(line, 13);
    }
    return bytes;
}

std::vector<THostileCase> Cases()
{
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const double doubleMax = std::numeric_limits<double>::max();
    return {
        {"a 100 MB file of one line: a header and nothing else",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/one-line.csv");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             const QByteArray chunk = QByteArray("1.25,").repeated(1 << 18);  // 1.25 MiB
             // A chunk is 1,310,720 bytes, so the loop ends after 77 of them, at 100,925,440
             // bytes. No line end is ever written. The file is closed when the lambda returns,
             // before the load opens it.
             for (qint64 written = 0; written < 100'000'000; written += chunk.size())
                 file.write(chunk);
             return path;
         },
         ExpectNothingLoaded},
        {"a line of 200,000 fields: 199,999 vectors on one panel",
         Text("time," + FieldLine(199'999, "v") + FieldLine(200'000) + FieldLine(200'000)),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 199'999);
             ASSERT_EQ(form.Charts.size(), 1);
             EXPECT_TRUE(form.CombineVectors);
             EXPECT_EQ(form.Charts[0]->SeriesCount(), 199'999);
             EXPECT_EQ(form.YNames.value(0), QStringLiteral("v0"));
             EXPECT_EQ(form.YNames.value(199'998), QStringLiteral("v199998"));
             EXPECT_EQ(form.XNames.value(199'998), QStringLiteral("time"));
             // A data row counts 0, 1, 2 and so on with time in field 0, so vector k holds k + 1:
             // the last one, v199998, reads 199,999 in both rows. A column shifted by one would
             // show here.
             EXPECT_EQ(Ys(*form.VectorSeries[199'998]), (std::vector<double>{199'999, 199'999}));
         }},
        {"100,000 vectors: one panel, every series coloured in turn",
         [](const QString& dir) {
             QByteArray bytes = "t," + FieldLine(100'000, "s");
             // One field more than there are vectors, for the t column.
             for (int row = 0; row < 3; ++row)
                 bytes += FieldLine(100'001);
             return Text(bytes)(dir);
         },
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 100'000);
             ASSERT_EQ(form.Charts.size(), 1);
             EXPECT_EQ(form.Charts[0]->SeriesCount(), 100'000);
             // The palette repeats after 11 colours: 0 and 10 are its ends, 11 is the first to
             // wrap round to colour 0, and 99,999 lands on colour 9.
             for (int l : {0, 1, 10, 11, 99'999}) {
                 SCOPED_TRACE(l);
                 EXPECT_EQ(form.VectorSeries[l]->SeriesColor().rgba(), form.SeriesPalette[static_cast<size_t>(l % 11)]);
                 EXPECT_EQ(form.VectorSeries[l]->Count(), 3);
             }
         }},
        {"NUL bytes only: no delimiter, nothing to show", Text(QByteArray(4096, '\0')), ExpectNothingLoaded},
        {"NUL bytes in a value: the message shows the whole field",
         File("hostile_nul_value.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             // The message travels through what(), a C string that ends at its first NUL. Raw NULs
             // would cut it short, so they have to arrive as U+FFFD for the x and the closing
             // quote to be seen.
             EXPECT_EQ(outcome.loadError, QString::fromUtf8("'\uFFFD\uFFFDx' is not a valid floating point value"));
             ASSERT_EQ(form.VectorSeries.size(), 1);
             EXPECT_EQ(Ys(*form.VectorSeries[0]), std::vector<double>{1});
         }},
        {"a 10 MB field that is no number: the message quotes its start only",
         [](const QString& dir) { return Text("time,a\n0,1\n1," + QByteArray(10'000'000, 'z') + "\n")(dir); },
         [](const TForm1& form, const TOutcome& outcome) {
             // Of the ten million characters, 256 are quoted and an ellipsis stands for the rest,
             // which keeps the message fit to show.
             EXPECT_EQ(outcome.loadError, QStringLiteral("'") + QString(256, u'z') + QChar(0x2026) +
                                              QStringLiteral("' is not a valid floating point value"));
             ASSERT_EQ(form.VectorSeries.size(), 1);
             EXPECT_EQ(Ys(*form.VectorSeries[0]), std::vector<double>{1});
         }},
        {"random bytes: a conversion error or what could be read, never more",
         [](const QString& dir) {
             // The seed is fixed and mt19937 gives the same sequence everywhere, so a failure can
             // be repeated with the same 65,536 bytes.
             std::mt19937 random(9);
             QByteArray bytes(1 << 16, '\0');
             for (char& c : bytes)
                 c = static_cast<char>(random() & 0xFF);
             return Text(bytes)(dir);
         },
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.openError, QString());
             // The result depends on where the bytes happen to hold commas, quotes and line ends,
             // so each of these endings is accepted: no error, a bad value, a bad header field, or
             // no data line. Any other text fails.
             EXPECT_TRUE(outcome.loadError.isEmpty() || outcome.loadError.endsWith(QStringLiteral("' is not a valid floating point value")) ||
                         outcome.loadError.startsWith(QStringLiteral("header field "))
                         || outcome.loadError.startsWith(QStringLiteral("no data line read: ")))
                 << outcome.loadError.toStdString();
             EXPECT_EQ(form.CloseButtons.size(), form.Charts.size());
         }},
        {"truncated in the middle of a number: the load stops at it, what came before stays",
         File("hostile_truncated_number.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QStringLiteral("'6.02e' is not a valid floating point value"));
             ASSERT_EQ(form.VectorSeries.size(), 2);
             // The two series differ in length because the values of a row are stored one by one:
             // 5 was already added when the next field, 6.02e, failed.
             EXPECT_EQ(Ys(*form.VectorSeries[0]), (std::vector<double>{1, 3, 5}));
             EXPECT_EQ(Ys(*form.VectorSeries[1]), (std::vector<double>{2, 4}));
         }},
        {"truncated before its last field: the short line is skipped", File("hostile_truncated_line.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             // Unlike a bad number, a line with too few fields is no error.
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 2);
             EXPECT_EQ(Ys(*form.VectorSeries[1]), (std::vector<double>{2, 4}));
         }},
        {"a folder given as the file", [](const QString& dir) { return dir; },
         [](const TForm1& form, const TOutcome& outcome) {
             // Only the start is compared, since the temporary folder has another name in every
             // run.
             EXPECT_TRUE(outcome.openError.startsWith(QStringLiteral("Cannot open file "))) << outcome.openError.toStdString();
             EXPECT_TRUE(form.Charts.isEmpty());
         }},
        {"/dev/zero: refused at once, never read", [](const QString&) { return QStringLiteral("/dev/zero"); },
         RefusedToOpen(QStringLiteral("/dev/zero"))},
        {"/dev/null: a device, not a file", [](const QString&) { return QStringLiteral("/dev/null"); },
         RefusedToOpen(QStringLiteral("/dev/null"))},
#ifdef Q_OS_UNIX
        {"a named pipe: refused without waiting for a writer",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/pipe.csv");
             // Nobody opens this pipe for writing, so a plain blocking open for reading would hang
             // the test instead of failing it. encodeName gives mkfifo the path in the bytes the
             // file system uses.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_TRUE(outcome.openError.startsWith(QStringLiteral("Cannot open file "))) << outcome.openError.toStdString();
             EXPECT_TRUE(form.Charts.isEmpty());
         }},
#endif
        {"denormals read exactly", File("hostile_denormals.csv"),
         [denormMin](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 1);
             const std::vector<double> ys = Ys(*form.VectorSeries[0]);
             ASSERT_EQ(ys.size(), 3u);
             // The smallest denormal, then the largest, then a negative one; compared bit by bit,
             // so a flush to zero or a last digit rounded differently is noticed.
             EXPECT_TRUE(SameBits(ys[0], denormMin));
             EXPECT_TRUE(SameBits(ys[1], 2.2250738585072009e-308));
             EXPECT_TRUE(SameBits(ys[2], -1e-310));
         }},
        {"1e-400 reads as 0, with its sign", File("hostile_underflow.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 1);
             const std::vector<double> ys = Ys(*form.VectorSeries[0]);
             ASSERT_EQ(ys.size(), 3u);
             EXPECT_TRUE(SameBits(ys[0], 0.0));
             // An ordinary comparison would pass with the sign lost, since -0.0 equals 0.0.
             EXPECT_TRUE(SameBits(ys[1], -0.0));
         }},
        {"1e308 and -1e308 on one axis: a finite range", File("hostile_opposite_extremes.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.Charts.size(), 1);
             // The distance between the ends, 2e308, is itself beyond the largest double, about
             // 1.8e308, so code that subtracts them gets infinity. The ends have to be exact all
             // the same.
             EXPECT_EQ(form.Charts[0]->LeftAxis().Minimum(), -1e308);
             EXPECT_EQ(form.Charts[0]->LeftAxis().Maximum(), 1e308);
         }},
        {"the largest doubles on both axes", File("hostile_largest_doubles.csv"),
         [doubleMax](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.Charts.size(), 1);
             EXPECT_EQ(form.Charts[0]->BottomAxis().Minimum(), -doubleMax);
             EXPECT_EQ(form.Charts[0]->BottomAxis().Maximum(), doubleMax);
         }},
        {"1e309 is too large for a double", File("hostile_too_large.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             // Too large is an error, while too small, as 1e-400 in the row above, is read as
             // zero.
             EXPECT_EQ(outcome.loadError, QStringLiteral("'1e309' is not a valid floating point value"));
             ASSERT_EQ(form.VectorSeries.size(), 1);
             EXPECT_EQ(Ys(*form.VectorSeries[0]), std::vector<double>{1});
         }},
        // Inputs the fuzzers found, kept as they were reduced.
        {"fuzz: a NUL as the whole value", File("fuzz_nul_in_value.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.loadError, QString::fromUtf8("'\uFFFD' is not a valid floating point value"));
             ASSERT_EQ(form.VectorSeries.size(), 1);
             // The series exists but is empty: the header was accepted before the first value
             // failed.
             EXPECT_EQ(form.VectorSeries[0]->Count(), 0);
         }},
        {"fuzz: a NUL right after a quoted name", File("fuzz_nul_after_quote.csv"),
         [](const TForm1& form, const TOutcome& outcome) {
             // A bad header stops the load before any panel or series is made, unlike a bad value,
             // which leaves them in place.
             EXPECT_EQ(outcome.loadError, QString::fromUtf8("header field 2, '\"v\"\uFFFD', is not a valid name: text follows its closing quote"));
             EXPECT_TRUE(form.Charts.isEmpty());
             EXPECT_TRUE(form.VectorSeries.isEmpty());
         }},
        {"rewritten and shrunk while it is read: only values the file held",
         Text(VersionedRows('1')),
         [](const TForm1& form, const TOutcome& outcome) {
             EXPECT_EQ(outcome.openError, QString());
             EXPECT_EQ(outcome.loadError, QString());
             ASSERT_EQ(form.VectorSeries.size(), 1);
             const TFastLineSeries& series = *form.VectorSeries[0];
             // Only an upper bound can be given, since the number of rows read depends on when the
             // other thread shrinks the file.
             EXPECT_LE(series.Count(), 2'000'000);
             const std::vector<double> xs = Xs(series);
             const std::vector<double> ys = Ys(series);
             for (std::size_t i = 0; i < ys.size(); ++i) {
                 // y may come from either version, and x must be a whole row number below
                 // 2,000,000. A value pieced together from two places would most likely break one
                 // of these. NaN fails too, as it equals neither 1 nor 2.
                 if (!(ys[i] == 1 || ys[i] == 2) || xs[i] != std::floor(xs[i]) || xs[i] < 0 || xs[i] >= 2'000'000) {
                     ADD_FAILURE() << "point " << i << " (" << xs[i] << ", " << ys[i] << ") was never in the file";
                     // One wrong point is enough; otherwise up to two million failures could be
                     // printed.
                     break;
                 }
             }
         },
         [](const QString& path, const std::atomic<bool>& stop) {
             const QByteArray other = VersionedRows('2');
             // The rounds go: shrink, write the 2s, shrink, write the 1s, and again. stop is
             // looked at between rounds only, so a round under way is finished before the thread
             // can be joined.
             for (int round = 0; !stop; ++round) {
                 QFile file(path);
                 // ReadWrite does not truncate, so the old contents stay until this round changes
                 // them.
                 if (!file.open(QIODevice::ReadWrite))
                     return;
                 if (round % 2 == 0) {
                     // A third of 26,000,007 bytes is 8,666,669, which is 666,666 whole rows and 4
                     // bytes of the next, so the file now ends inside a row.
                     file.resize(other.size() / 3);  // shrinks under the reader
                 } else {
                     file.seek(0);
                     // Writing the full length also brings the file back to its full size after
                     // the shrink of the round before.
                     file.write(round % 4 == 1 ? other : VersionedRows('1'));  // rewritten in place
                 }
             }
         }},
    };
}

// Every number in the documents' coordinates is finite: no NAN or INF reached them.
void ExpectFiniteSvg(TForm1& form, const QString& dir)
{
    // One document for each panel; a form without panels must write none, and the loop below then
    // has nothing to check.
    const QStringList written = form.WriteAllChartsSVG(dir + QStringLiteral("/out.svg"));
    EXPECT_EQ(written.size(), form.Charts.size());
    // Static, so the pattern is compiled once and not for each row of the table.
    static const QRegularExpression attribute(QStringLiteral(R"re((?:x|y|x1|y1|x2|y2|points|viewBox)="([^"]*)")re"));
    for (const QString& name : written) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = attribute.globalMatch(text); match.hasNext();) {
            const QString value = match.next().captured(1);
            if (value.contains(QStringLiteral("NAN")) || value.contains(QStringLiteral("INF"))) {
                ADD_FAILURE() << "not finite in " << name.toStdString() << ": " << value.left(200).toStdString();
                return;
            }
        }
        QFile::remove(name);
    }
}

}  // namespace

// Each row gets its own folder and window, so nothing is carried over from the row before. After
// the row's own checks come those that hold for any input: a button of each kind for each panel, a
// chart that paints, finite axes and finite SVG coordinates.
TEST(HostileInput, Table)
{
    for (const THostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString input = c.make(dir.path());

        TForm1 form;
        form.FormCreate({});
        form.resize(672, 512);
        std::atomic<bool> stop{false};
        std::thread meanwhile;
        if (c.meanwhile)
            meanwhile = std::thread(c.meanwhile, input, std::cref(stop));
        const TOutcome outcome = LoadLikeTheCommands(form, input);
        // Set before the join, or the loop in meanwhile would never end. With the thread gone,
        // nothing else touches the input while the results are checked.
        stop = true;
        // Rows without meanwhile leave the thread empty, and join on an empty thread throws.
        if (meanwhile.joinable())
            meanwhile.join();
        c.expect(form, outcome);

        // Whatever happened, the window is whole and draws.
        EXPECT_EQ(form.CloseButtons.size(), form.Charts.size());
        EXPECT_EQ(form.ReverseButtons.size(), form.Charts.size());
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        for (TChart* chart : std::as_const(form.Charts)) {
            image.fill(Qt::white);
            QPainter painter(&image);
            chart->Draw(painter, image.rect());
            painter.end();
            EXPECT_TRUE(std::isfinite(chart->LeftAxis().Minimum()) && std::isfinite(chart->LeftAxis().Maximum()));
            EXPECT_TRUE(std::isfinite(chart->BottomAxis().Minimum()) && std::isfinite(chart->BottomAxis().Maximum()));
            // Strictly less, even where the data has no extent: in the row of 100,000 vectors t is
            // 0 in all three lines, and the bottom axis still needs a width to divide by.
            EXPECT_LT(chart->LeftAxis().Minimum(), chart->LeftAxis().Maximum());
            EXPECT_LT(chart->BottomAxis().Minimum(), chart->BottomAxis().Maximum());
        }
        ExpectFiniteSvg(form, dir.path());

        // Series first, in the order they were made, as a second load discards them: the window's
        // own teardown of hundreds of thousands of attached series costs seconds inside Qt (each
        // one looks itself up in the owner's list of children).
        const QVector<TFastLineSeries*> series = form.VectorSeries;
        // The copy taken above keeps the pointers, whatever this call does to form.VectorSeries;
        // the loop below deletes through the copy.
        form.Panels().ClearVectors();
        for (TFastLineSeries* s : series)
            delete s;
    }
}

// A line from the largest value to the smallest is drawn across the plot, not lost to an
// overflow: the painted chart and the document both hold it.
TEST(HostileInput, OppositeExtremesAreDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("extremes.csv"));
    // Down and up again: each stroke covers 2e308, more than a double can hold, so a difference of
    // neighbouring values taken directly would be infinite.
    WriteFile(path, "time,a\n0,1e308\n1,-1e308\n2,1e308\n");
    TForm1 form;
    form.FormCreate({});
    form.resize(672, 512);
    ASSERT_EQ(LoadLikeTheCommands(form, path).loadError, QString());
    ASSERT_EQ(form.Charts.size(), 1);
    TChart& chart = *form.Charts[0];
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Draw(painter, image.rect());
    painter.end();
    const QRgb colour = form.VectorSeries[0]->SeriesColor().rgb();
    // Two steep strokes from the top of the plot to its bottom and back.
    EXPECT_GT(CountColour(image, colour), chart.ChartRect().height());
    // A tick step worked out from an infinite span would leave the axis without ticks.
    EXPECT_FALSE(chart.LeftAxis().Tick.isEmpty());

    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("x.svg")));
    ASSERT_EQ(written.size(), 1);
    QFile file(written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    const qsizetype at = svg.indexOf("points=\"");
    // indexOf gives -1 when there is no polyline, and the slice below would then start at a
    // meaningless place.
    ASSERT_GE(at, 0);
    // The 8 is the length of the searched text, points=" with its quote; the slice runs from there
    // up to the closing quote.
    const QByteArray points = svg.mid(at + 8, svg.indexOf('"', at + 8) - at - 8);
    // x 0, 500, 1000; y 0 (top), 1000 (bottom), 0.
    EXPECT_EQ(points, QByteArray("0,0 500,1000 1000,0 "));
}
