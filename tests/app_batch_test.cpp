// zintra-export: its summary for the example and for every loader fixture, the options, the
// error paths with their exit codes, the SVG half, and the built program itself.
#include "app/batch.h"
#include "app/plot.h"
#include "batchrun.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/textfile.h"
#include "printers.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Tests the export command from its arguments to its printed summary, its picture files and its
// exit codes, mostly by calling RunExport inside the test process. Expected values come from the
// input file read independently, from a TForm1 loaded by WindowLoad, from small inputs written on
// the spot, or from a second run of the command. In the results checked here, exit 0 means
// success, 1 a load or write failure and 2 wrong arguments. With --summary a load error is part of
// the JSON on standard output; without it the message goes to standard error. Two tests start the
// built program itself and skip when it is not there.
QString Fixture(const QString& name) { return QStringLiteral(ZINTRA_TEST_DATA "/") + name; }
QString Example(const char* name) { return QStringLiteral(ZINTRA_SOURCE_DIR "/examples/") + QString::fromLatin1(name); }

// == would take 0 and -0 for the same number; comparing the bytes tells them apart, and accepts no
// rounding in the last place.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The load as the window's start-up does it; the error's message or empty.
QString WindowLoad(TForm1& form, const QString& path)
{
    // Only the message leaves this function. What the form had built before the exception stays in
    // it, and the fixture test compares that with the summary too.
    try {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(Batch, SummaryOfTheExample)
{
    const QString path = Example("rc_lowpass.csv");
    const BatchRun run = RunExport({"--summary", path});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.err, QByteArray());
    // Exactly one line feed: the whole summary is a single line, so a reader can split the output
    // by lines.
    EXPECT_EQ(run.out.count('\n'), 1);
    const QJsonObject s = FirstJsonLine(run);
    EXPECT_EQ(s.value("vectors").toInt(), 2);
    // Compared as a JSON value, because toBool() would also give false for an absent or null
    // member.
    EXPECT_EQ(s.value("combined"), QJsonValue(false));
    EXPECT_TRUE(s.value("error").isNull());

    // The file's own first and last data lines, read here independently.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimming first keeps the file's final line feed from adding an empty last line. The header
    // is then taken off for the row count.
    QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    const QList<QByteArray> first = lines[1].trimmed().split(',');
    const QList<QByteArray> last = lines.last().trimmed().split(',');
    const int rows = static_cast<int>(lines.size()) - 1;

    const QJsonArray panels = s.value("panels").toArray();
    ASSERT_EQ(panels.size(), 2);
    const char* names[] = {"V(in)", "V(out)"};
    // Alpha, red, green and blue, eight bits each; the summary prints them as eight upper-case
    // hexadecimal digits after "#".
    const quint32 palette[] = {0xFF8A2BE2, 0xFFDC143C};
    QRegion covered;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject p = panels[k].toObject();
        EXPECT_EQ(p.value("title").toArray(), QJsonArray{QString(names[k]) + " vs time"});
        EXPECT_EQ(p.value("leftTitle").toString(), names[k]);
        EXPECT_EQ(p.value("bottomTitle").toString(), "time");
        EXPECT_EQ(p.value("titleVisible"), QJsonValue(true));
        EXPECT_EQ(p.value("bottomTitleVisible"), QJsonValue(true));
        EXPECT_EQ(p.value("background").toString(), "#FFFFFFFF");
        const QRect g(p.value("left").toInt(), p.value("top").toInt(), p.value("width").toInt(), p.value("height").toInt());
        EXPECT_TRUE(QRect(0, 0, 672, 512).contains(g)) << g.x() << ',' << g.y() << ' ' << g.width() << 'x' << g.height();
        // The region holds the panels seen so far, so each new panel is tested against the earlier
        // ones before it is added: panels may not overlap.
        EXPECT_FALSE(covered.intersects(g));
        covered += g;
        EXPECT_GT(g.height(), 200);

        const QJsonArray series = p.value("series").toArray();
        ASSERT_EQ(series.size(), 1);
        const QJsonObject one = series[0].toObject();
        EXPECT_EQ(one.value("index").toInt(), k);
        EXPECT_EQ(one.value("name").toString(), names[k]);
        EXPECT_EQ(one.value("count").toInt(), rows);
        EXPECT_EQ(one.value("colour").toString(), QStringLiteral("#%1").arg(palette[k], 8, 16).toUpper());
        // Field 0 is the time and vector k stands in field k + 1, so panel 1 takes its values from
        // the third field.
        EXPECT_EQ(one.value("first").toArray(), (QJsonArray{first[0].toDouble(), first[k + 1].toDouble()}));
        EXPECT_EQ(one.value("last").toArray(), (QJsonArray{last[0].toDouble(), last[k + 1].toDouble()}));

        // The axes after the paint span the data (no padding on the automatic range).
        const QJsonObject bottom = p.value("bottomAxis").toObject();
        EXPECT_EQ(bottom.value("minimum").toDouble(), first[0].toDouble());
        EXPECT_EQ(bottom.value("maximum").toDouble(), last[0].toDouble());
        const QJsonObject left = p.value("leftAxis").toObject();
        EXPECT_LT(left.value("minimum").toDouble(), left.value("maximum").toDouble());
    }
}

// --units: the combined panel's Y axes by unit, each with its unit in the summary and in the
// picture's labels, a third unit on an extra axis; without it the summary has none of them.
TEST(Batch, UnitsPutEachUnitOnItsOwnAxis)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("va.csv");
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three units follow from the names alone: v() gives V, i() gives A and db() gives dB.
        // The ranges differ widely, so an axis that took in another vector's values would show a
        // wrong end.
        file.write("time,v(out),i(v1),db(g)\n0,0,0,-40\n1,1,-0.002,-20\n2,2,0.004,-6\n");
    }
    const QString svg = dir.filePath("va.svg");
    const BatchRun units = RunExport({"-c", "--units", "--engineering", "--summary", input, svg});
    ASSERT_EQ(units.code, 0) << units.err.constData();
    const QJsonObject panel = FirstJsonLine(units)["panels"][0].toObject();
    EXPECT_EQ(panel["leftAxis"]["unit"].toString(), "V");
    // The top of v(out) alone. The current and the decibel values are checked on their own axes
    // below in the same way.
    EXPECT_EQ(panel["leftAxis"]["maximum"].toDouble(), 2.0);
    EXPECT_EQ(panel["rightAxis"]["unit"].toString(), "A");
    EXPECT_EQ(panel["rightAxis"]["minimum"].toDouble(), -0.002);
    EXPECT_EQ(panel["rightAxis"]["maximum"].toDouble(), 0.004);
    const QJsonArray extra = panel["extraAxes"].toArray();
    ASSERT_EQ(extra.size(), 1) << units.out.constData();
    EXPECT_EQ(extra[0]["unit"].toString(), "dB");
    EXPECT_EQ(extra[0]["minimum"].toDouble(), -40.0);
    EXPECT_EQ(extra[0]["maximum"].toDouble(), -6.0);
    const QList<QByteArray> lines = units.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << units.out.constData();  // the summary, then the picture written
    QFile picture(QString::fromUtf8(lines[1]));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << lines[1].constData();
    const QByteArray drawn = picture.readAll();
    // Engineering labels scale the value and put the prefix before the unit, so 0.002 on the
    // current axis reads 2.0 mA.
    EXPECT_TRUE(drawn.contains(">2.0 mA</text>")) << drawn.constData();
    EXPECT_TRUE(drawn.contains(">1.0 V</text>"));
    // The third axis: its line left of the frame, its labels left of that line.
    EXPECT_TRUE(drawn.contains("viewBox=\"-200 -100 1300 1200\"")) << drawn.left(400).constData();
    // The y position and the digits are left open and only the column, the right alignment and the
    // unit are fixed, so the check does not depend on which ticks are chosen between -40 and -6.
    const QRegularExpression dB(QStringLiteral("<text x=\"-110\" y=\"[-0-9.]+\" text-anchor=\"end\"[^>]*>-[0-9.]+ dB</text>"));
    EXPECT_GE(QString::fromUtf8(drawn).count(dB), 3) << drawn.constData();

    const BatchRun plain = RunExport({"-c", "--engineering", "--summary", input});
    ASSERT_EQ(plain.code, 0) << plain.err.constData();
    // Searching the whole output shows that the members are left out altogether; a lookup could
    // not tell a missing member from one with a default value.
    EXPECT_FALSE(plain.out.contains("\"unit\""));
    EXPECT_FALSE(plain.out.contains("\"rightAxis\""));
    EXPECT_FALSE(plain.out.contains("\"extraAxes\""));
    // All three vectors share the left axis here, and the largest value among them is again the 2
    // of v(out).
    EXPECT_EQ(FirstJsonLine(plain)["panels"][0]["leftAxis"]["maximum"].toDouble(), 2.0);
}

TEST(Batch, NumbersReadBackToTheSameDouble)
{
    const BatchRun run = RunExport({"--summary", Fixture("load_round_trip.csv")});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // -0 keeps its sign, which a reader of the number can only see in the text.
    EXPECT_TRUE(run.out.contains("\"first\":[0.1,-0]")) << run.out.constData();
    const QJsonObject series = FirstJsonLine(run)["panels"][0]["series"][0].toObject();
    const QJsonArray last = series.value("last").toArray();
    // This is the double next above 0.3, the result of 0.1 + 0.2. It takes 17 digits to write;
    // with 16 it would read back as 0.3.
    EXPECT_TRUE(SameBits(last[0].toDouble(), 0.30000000000000004));
    // The largest finite double: text rounded up in its last digit could read back as infinity.
    EXPECT_TRUE(SameBits(last[1].toDouble(), std::numeric_limits<double>::max()));
    const QJsonObject left = FirstJsonLine(run)["panels"][0]["leftAxis"].toObject();
    EXPECT_TRUE(SameBits(left.value("maximum").toDouble(), std::numeric_limits<double>::max()));
    // Far below the first and last x, 0.1 and 0.30000000000000004, so the axis minimum cannot have
    // been taken from the end points.
    EXPECT_TRUE(SameBits(FirstJsonLine(run)["panels"][0]["bottomAxis"]["minimum"].toDouble(), 1e-300));
}

// Every loader fixture: the summary says what the window's own load built, and the exit code
// follows the error.
TEST(Batch, EveryFixtureMatchesTheWindow)
{
    const QStringList files = QDir(QStringLiteral(ZINTRA_TEST_DATA)).entryList({"load_*"}, QDir::Files, QDir::Name);
    // Without this a wrong folder would give an empty list, and the loop would pass without having
    // tested a file.
    ASSERT_GE(files.size(), 20);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        TForm1 form;
        form.FormCreate({});
        form.ReadOptions.NoVectorIsError = true;  // the batch command's one difference: a read of nothing is an error
        const QString error = WindowLoad(form, Fixture(name));

        const BatchRun run = RunExport({"--summary", Fixture(name)});
        // A load that stopped still has to print its summary; only the exit code and the "error"
        // member differ from a good one.
        EXPECT_EQ(run.code, error.isEmpty() ? 0 : 1);
        const QJsonObject s = FirstJsonLine(run);
        EXPECT_EQ(s.value("error").toString(), error);
        EXPECT_EQ(s.value("error").isNull(), error.isEmpty());
        // The file's vector count, also where a header name stopped the load before any series.
        EXPECT_EQ(s.value("vectors").toInt(), form.YNames.size());
        EXPECT_EQ(s.value("combined").toBool(), form.CombineVectors);
        const QJsonArray panels = s.value("panels").toArray();
        ASSERT_EQ(panels.size(), form.Charts.size());
        for (int k = 0; k < panels.size(); ++k) {
            const QJsonObject p = panels[k].toObject();
            EXPECT_EQ(p.value("title").toArray().first().toString(), form.Charts[k]->Title().Text.value(0));
            const QJsonArray series = p.value("series").toArray();
            ASSERT_EQ(series.size(), form.Charts[k]->SeriesCount());
            for (int j = 0; j < series.size(); ++j) {
                const TFastLineSeries& expected = *form.Charts[k]->Series(j);
                const QJsonObject got = series[j].toObject();
                // The index counts through the vectors of the whole file, not within a panel: with
                // one vector per panel, the only series of the second panel has index 1.
                EXPECT_EQ(got.value("index").toInt(), form.VectorSeries.indexOf(&expected));
                EXPECT_EQ(got.value("name").toString(), expected.LegendTitle());
                EXPECT_EQ(got.value("count").toInt(), expected.Count());
                // A series without points has null as its first point, not an empty array or
                // zeros.
                EXPECT_EQ(got.value("first").isNull(), expected.Count() == 0);
                // The fill character keeps eight digits even if the colour's leading digits are
                // zero.
                EXPECT_EQ(got.value("colour").toString(),
                          QStringLiteral("#%1").arg(expected.SeriesColor().rgba(), 8, 16, QChar(u'0')).toUpper());
            }
        }
    }
}

TEST(Batch, Options)
{
    // One command line and what its summary must show. The input has three vectors, so -c turns
    // three panels into one.
    struct Row {
        const char* name;
        QStringList options;
        QSize client;
        int panels;
        bool combined;
        const char* background;
        const char* firstColour;
    };
    const Row rows[] = {
        {"defaults", {}, {672, 512}, 3, false, "#FFFFFFFF", "#FF8A2BE2"},
        {"-c: one panel", {"-c"}, {672, 512}, 1, true, "#FFFFFFFF", "#FF8A2BE2"},
        {"-b: the black scheme", {"-b"}, {672, 512}, 3, false, "#FF000000", "#FFFFD700"},
        {"--size", {"--size", "1000x300"}, {1000, 300}, 3, false, "#FFFFFFFF", "#FF8A2BE2"},
        {"--size=", {"--size=320x900", "-c", "-b"}, {320, 900}, 1, true, "#FF000000", "#FFFFD700"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BatchRun run = RunExport(row.options + QStringList{"--summary", Fixture("load_fewer_names.csv")});
        ASSERT_EQ(run.code, 0) << run.err.constData();
        const QJsonObject s = FirstJsonLine(run);
        EXPECT_EQ(s.value("combined").toBool(), row.combined);
        const QJsonArray panels = s.value("panels").toArray();
        ASSERT_EQ(panels.size(), row.panels);
        QRegion covered;
        for (const QJsonValue& v : panels) {
            const QJsonObject p = v.toObject();
            const QRect g(p["left"].toInt(), p["top"].toInt(), p["width"].toInt(), p["height"].toInt());
            EXPECT_TRUE(QRect(QPoint(0, 0), row.client).contains(g));
            covered += g;
            EXPECT_EQ(p["background"].toString(), row.background);
        }
        // The grid is laid out in this client area: it takes up most of it.
        qint64 area = 0;
        // The rectangles of a QRegion do not overlap, so no pixel is counted twice, even if panels
        // did.
        for (const QRect& r : covered)
            area += qint64{r.width()} * r.height();
        // At least half of the client area: for 672x512 that is 172032 of 344064 pixels. A grid
        // still laid out for the default size would fail this or the containment check above for a
        // larger or smaller --size.
        EXPECT_GE(area * 2, qint64{row.client.width()} * row.client.height());
        EXPECT_EQ(panels[0]["series"][0]["colour"].toString(), row.firstColour);
    }
}

TEST(Batch, LoadErrors)
{
    struct Row {
        const char* name;
        QStringList arguments;
        QByteArray out;  // without --summary: exactly this; with it: the summary
        QByteArray err;
        QString error;
        int vectors;
    };
    const QString missing = Fixture("no such file.csv");
    const QString bad = Fixture("load_bad_number.csv");
    const QString badName = Fixture("summary_bad_header_name.csv");  // time,"abc"def,v then 0,1,2
    // The same failures with and without --summary: with it the message belongs in the JSON and
    // standard error stays empty, without it the message is the only output.
    const Row rows[] = {
        {"missing input", {"--summary", missing}, {}, {}, "Cannot open file " + missing, 0},
        {"missing input, no summary", {missing}, {}, ("Cannot open file " + missing + "\n").toUtf8(), {}, 0},
        {"bad number", {"--summary", bad}, {}, {}, "'1.2.3' is not a valid floating point value", 3},
        {"bad number, no summary", {bad}, {}, "'1.2.3' is not a valid floating point value\n", {}, 0},
        // Stopped at a header name, before any series exists: still the file's two vectors.
        {"bad header name", {"--summary", badName}, {}, {}, "header field 2, '\"abc\"def', is not a valid name: text follows its closing quote", 2},
        // Data after the header, and no row of it read.
        {"no vectors from line 2", {"--summary", Fixture("load_one_field.csv")}, {}, {},
         "no data line read: line 2 '1.0,' holds a single value, and it fixes the vector count (values are separated by commas, blanks or tabs)", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BatchRun run = RunExport(row.arguments);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, row.err);
        // An empty error marks the rows without --summary. Their output is compared as it stands,
        // as there is no JSON to read.
        if (row.error.isEmpty()) {
            EXPECT_EQ(run.out, row.out);
            continue;
        }
        const QJsonObject s = FirstJsonLine(run);
        EXPECT_EQ(s.value("error").toString(), row.error);
        EXPECT_EQ(s.value("vectors").toInt(), row.vectors);
        // Values join their series one by one as a line is parsed. The bad value is the third
        // vector of the second data line, so the second vector already has two points while the
        // third still has only (0, 3).
        if (row.vectors == 3) {  // what was built up to the error
            const QJsonArray panels = s.value("panels").toArray();
            ASSERT_EQ(panels.size(), 3);
            EXPECT_EQ(panels[1]["series"][0]["count"].toInt(), 2);
            EXPECT_EQ(panels[2]["series"][0]["count"].toInt(), 1);
            EXPECT_EQ(panels[2]["series"][0]["last"].toArray(), (QJsonArray{0, 3}));
        }
    }
}

// Which file an error is about and at which line, beside the message.
TEST(Batch, ErrorsNameTheirFileAndLine)
{
    QTemporaryDir dir;
    const QString good = Fixture("load_crlf.csv");
    const QString bad = Fixture("load_bad_number.csv");  // '1.2.3' on line 3
    const QString badName = Fixture("summary_bad_header_name.csv");
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    const QString raw = dir.filePath(QStringLiteral("bad.raw"));
    {
        QFile file(raw);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Title: t\nPlotname: p\nFlags: real\nNo. Variables: 2\nNo. Points: 2\nVariables:\n\t0\ttime\ttime\n"
                   "\t1\tv\tvoltage\nValues:\n0\t0\n\t1\n1\t1\n\tabc\n");
    }
    const struct {
        const char* name;
        QStringList arguments;
        const char* member;     // the object that holds the error: "" the top, else that member
        QJsonValue file, line;  // null when not known
    } rows[] = {
        {"no error", {"--summary", good}, "", QJsonValue(), QJsonValue()},
        {"bad value", {"--summary", bad}, "", bad, 3},
        {"bad header name", {"--summary", badName}, "", badName, 1},
        {"missing file", {"--summary", missing}, "", missing, QJsonValue()},
        {"raw file", {"--summary", raw}, "", raw, 13},
        {"measure", {"--measure", "0:1", bad}, "", bad, 3},
        {"measure in the summary", {"--summary", "--measure", "0:1", bad}, "measure", bad, 3},
        {"compare: the first file", {"--compare", good, bad}, "", bad, 3},
        {"compare: the other file", {"--compare", bad, good}, "", bad, 3},
        {"added file", {"--summary", "--add", missing, good}, "", missing, QJsonValue()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BatchRun run = RunExport(row.arguments);
        QJsonObject object = FirstJsonLine(run);
        // An empty string marks an error at the top level. Otherwise the error is looked up inside
        // the named member, as --measure in a summary keeps its own.
        if (*row.member)
            object = object.value(QLatin1String(row.member)).toObject();
        // The key must be there even when nothing failed. A value that is not known is null, such
        // as the line of a file that could not be opened.
        ASSERT_TRUE(object.contains("errorFile")) << run.out.toStdString();
        EXPECT_EQ(object.value("error").isNull(), row.file.isNull()) << run.out.toStdString();
        EXPECT_EQ(object.value("errorFile"), row.file);
        EXPECT_EQ(object.value("errorLine"), row.line);
    }
}

TEST(Batch, WrongArguments)
{
    // Covers no input at all, too many names, an unknown option, an option that swallows the input
    // as its value or stands last, and sizes and thread counts that are malformed, zero, negative
    // or too large.
    const QList<QStringList> rows = {
        {},
        {"--summary"},
        {"a.csv", "b.svg", "c"},
        {"-x", "a.csv"},
        {"--size", "a.csv"},
        {"a.csv", "--size"},
        {"--size", "0x100", "a.csv"},
        {"--size", "100x", "a.csv"},
        {"--size=-5x5", "a.csv"},
        {"--size", "20000x100", "a.csv"},
        {"--threads", "0", "a.csv"},
        {"--threads", "x", "a.csv"},
        {"a.csv", "--threads"},
    };
    for (const QStringList& arguments : rows) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const BatchRun run = RunExport(arguments);
        EXPECT_EQ(run.code, 2);
        // Nothing goes to standard output on wrong arguments, so a script that reads JSON there
        // gets no stray text.
        EXPECT_EQ(run.out, QByteArray());
        // The usage line, whatever options it lists, from its start to its end.
        const QByteArray usage = BatchUsage().toUtf8() + '\n';
        EXPECT_TRUE(usage.startsWith("usage: zintra-export [-b] [-c] [--size WIDTHxHEIGHT] [--summary] "));
        EXPECT_TRUE(usage.endsWith(" INPUT [OUTPUT.svg]\n"));
        // Contained rather than equal, since a message about the particular mistake may come
        // before the usage line.
        EXPECT_TRUE(run.err.contains(usage)) << run.err.constData();
    }
}

// The usage line whole, and the message of every option given without its value.
TEST(Batch, UsageAndOptionsWithoutTheirValue)
{
    // The text is fixed here word for word, so any new or changed option has to be entered here as
    // well.
    EXPECT_EQ(BatchUsage(), QStringLiteral(
                                "usage: zintra-export [-b] [-c] [--size WIDTHxHEIGHT] [--summary] [--threads N] [--log-x] "
                                "[--log-y] [--engineering] [--units] [--png FILE.png [--scale S]] [--pdf FILE.pdf] [--measure A:B "
                                "[--level L] [--band PCT] [--thresholds LOW:HIGH] [--delay REF]] [--stats [--limits NAME.MEASURE=LO,HI]... "
                                "[--percentiles P,...]] [--run FILE]... [--expr NAME=EXPRESSION]... [--split-header] [--plot N] [--signals FILE] [--view VIEW.json] [--compare OTHER "
                                "[--abs A] [--rel R] [--tol NAME=A,R]... [--allow-partial]] [--add OTHER]... "
                                "[--differences] [--envelope] [--bands P,...] [--spectrum A:B --vector NAME [--window W[,BETA]] [--points N] "
                                "[--fundamental F] [--harmonics K] [--linear]] [--margins [--vector NAME]] [--meas FILE] [--out DIR [--formats svg,png,pdf] [--jobs N] FILE...] INPUT [OUTPUT.svg]"));
    // Each option with the words that must follow "needs" in its message. An option that takes a
    // value belongs in this list too.
    const std::pair<const char*, const char*> rows[] = {
        {"--size", "WIDTHxHEIGHT"},    {"--threads", "a count from 1 to 1024"}, {"--png", "a value"},
        {"--scale", "a value"},        {"--pdf", "a value"},                   {"--measure", "A:B"},
        {"--level", "a number"},       {"--expr", "NAME=EXPRESSION"},          {"--plot", "a plot number"},
        {"--compare", "a file name"},  {"--abs", "a number"},                  {"--rel", "a number"},
        {"--tol", "NAME=A,R"},         {"--add", "a file name"},               {"--spectrum", "A:B"},
        {"--vector", "NAME"},          {"--window", "W[,BETA]"},               {"--points", "a count"},
        {"--fundamental", "a frequency"}, {"--harmonics", "a count"}, {"--signals", "a file name"},
        {"--meas", "a file name"},
        {"--limits", "NAME.MEASURE=LO,HI"}, {"--percentiles", "P,..."}, {"--run", "a file name"},
        {"--bands", "PERCENTILES"},
        {"--view", "a file name"},     {"--out", "a directory"},               {"--formats", "a list of svg, png and pdf"},
        {"--jobs", "a count from 1 to 1024"},
    };
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        // The option stands last, after a valid input, so the missing value is the only thing
        // wrong.
        const BatchRun run = RunExport({"a.csv", name});
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(QByteArray("zintra-export: ") + name + " needs " + value + '\n'))
            << run.err.constData();
    }
    // Only options with a value take it after "=", and only those written so before.
    for (const char* joined : {"--add=a.csv", "--compare=a.csv", "--threads=2", "--summary=1", "--abs=1"}) {
        SCOPED_TRACE(joined);
        EXPECT_TRUE(RunExport({joined, "a.csv"}).err.startsWith(QByteArray("zintra-export: unknown option '") + joined + "'\n"));
    }
}

// The thread count changes how the data lines are parsed, never what the command prints, on a
// good file and on one whose bad value stops the load.
TEST(Batch, ThreadCountGivesTheSameOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.csv");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bad value is on the third data line and a good line follows it. When the lines are
    // shared among threads, that last line may be parsed without trouble, yet it must not change
    // the output.
    file.write("t,a,b\n0,1,2\n1,2,3\n2,3,x\n3,4,5\n");
    // Closing writes out the buffered text; the command opens the same path next.
    file.close();
    for (const QString& input : {Example("rc_lowpass.csv"), bad}) {
        const BatchRun one = RunExport({"--summary", "--threads", "1", input});
        // Seven threads are more than the four data lines of the bad file, so some threads have
        // nothing to do.
        for (const char* threads : {"2", "7"}) {
            const BatchRun run = RunExport({"--summary", "--threads", threads, input});
            EXPECT_EQ(run.code, one.code);
            EXPECT_EQ(run.out, one.out);
            EXPECT_EQ(run.err, one.err);
        }
        // Two empty outputs would be equal as well, so the reference run must have printed
        // something.
        EXPECT_FALSE(one.out.isEmpty() && one.err.isEmpty());
    }
}

TEST(Batch, SvgFilesAfterTheSummary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BatchRun run = RunExport({"--summary", Example("rc_lowpass.csv"), dir.filePath("run.svg")});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.err, QByteArray());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    // The summary, then one path for each of the two panels. The loop below starts at 1 to pass
    // over the JSON.
    ASSERT_EQ(lines.size(), 3);
    FirstJsonLine(run);
    for (int k = 1; k < 3; ++k) {
        const QString path = QString::fromUtf8(lines[k]);
        // The given name serves as a base: each panel adds its own part after "run-" and keeps the
        // .svg ending, so the panels do not overwrite each other.
        EXPECT_TRUE(path.startsWith(dir.filePath("run-"))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(".svg"));
        QFile svg(path);
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(svg.readAll().contains("<svg"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.svg"}, QDir::Files).size(), 2);

    // Without the summary only the paths are printed.
    const BatchRun quiet = RunExport({Example("rc_lowpass.csv"), dir.filePath("again.svg")});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.out.count('\n'), 2);
    EXPECT_TRUE(quiet.out.startsWith(dir.filePath("again-").toUtf8()));
}

TEST(Batch, SvgFileThatCannotBeCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BatchRun run = RunExport({"--summary", Example("rc_lowpass.csv"), dir.filePath("missing folder/run.svg")});
    EXPECT_EQ(run.code, 1);
    // One message per panel: the first failure does not keep the second file from being tried.
    EXPECT_EQ(run.err, QByteArray("Error writing SVG file.\nError writing SVG file.\n"));
    EXPECT_EQ(run.out.count('\n'), 1) << "the summary only";
    // "error" speaks of the load, which succeeded. A picture that cannot be written shows only on
    // standard error and in the exit code.
    EXPECT_TRUE(FirstJsonLine(run).value("error").isNull());
}

// The program itself: exit codes and streams as a script sees them.
TEST(Batch, TheProgram)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../zintra-export";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "zintra-export is not built next to the tests";
    struct Row {
        QStringList arguments;
        int code;
        bool json;
    };
    const Row rows[] = {
        {{"--summary", Example("rc_lowpass.csv")}, 0, true},
        {{"-c", "--summary", Fixture("load_bad_x.csv")}, 1, true},
        {{"--summary", Fixture("no such file.csv")}, 1, true},
        {{"--bogus"}, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");  // the program picks offscreen itself
        // Without a display the program would fail to start if it still needed a screen, so this
        // covers use on a machine without one.
        env.remove("DISPLAY");
        process.setProcessEnvironment(env);
        process.start(program, row.arguments);
        // A program that hangs fails here after 30 seconds instead of stopping the whole test run.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), row.code);
        const QByteArray out = process.readAllStandardOutput();
        if (row.json) {
            // All of standard output must parse as one object, so one extra printed line would
            // fail the check.
            EXPECT_TRUE(QJsonDocument::fromJson(out.trimmed()).isObject()) << out.constData();
        } else {
            EXPECT_EQ(out, QByteArray());
            EXPECT_TRUE(process.readAllStandardError().contains("usage: zintra-export"));
        }
    }
}

// The program ends without taking its window apart: what it prints and the files it writes
// are still whole, byte for byte those of the same command run in this process.
TEST(Batch, TheProgramWritesWhatTheCommandWrites)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../zintra-export";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "zintra-export is not built next to the tests";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("program") && QDir(dir.path()).mkpath("here"));
    // The two runs differ only in the output folder. The file name is the same in both, so the
    // files can be paired by name afterwards.
    const auto arguments = [&](const char* folder) {
        return QStringList{"--summary", "--measure", "0:1", Example("rc_lowpass.csv"), dir.filePath(folder) + "/g.svg"};
    };
    QProcess process;
    process.start(program, arguments("program"));
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const BatchRun here = RunExport(arguments("here"));
    EXPECT_EQ(process.exitCode(), here.code);
    QByteArray printed = process.readAllStandardOutput();
    // The printed paths contain the folder, the only expected difference. It is replaced before
    // the comparison so that everything else must match exactly.
    printed.replace(dir.filePath("program").toUtf8(), dir.filePath("here").toUtf8());
    EXPECT_EQ(printed, here.out);
    const QStringList files = QDir(dir.filePath("here")).entryList(QDir::Files);
    // Two empty folders would match each other, so at least one file must exist for the comparison
    // to mean something.
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(QDir(dir.filePath("program")).entryList(QDir::Files), files);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile a(dir.filePath("program/" + name));
        QFile b(dir.filePath("here/" + name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
    }
}

// The batch's window has the screen window's menus and commands but no file dialogs; the
// commands that would ask for a file do nothing there.
TEST(Batch, WindowWithoutFileDialogs)
{
    TForm1 screen;
    TForm1 batch(nullptr, TForm1::TUse::Batch);
    // The menus with their items, and the window's own shortcuts.
    const auto actions = [](const TForm1& form) {
        QStringList names;
        for (const QAction* top : form.MainMenu1->actions()) {
            names << top->text();
            if (top->menu())
                for (const QAction* item : top->menu()->actions())
                    names << item->objectName() + u'|' + item->text();
        }
        for (const QAction* action : form.actions())
            names << action->objectName() + u'|' + action->shortcut().toString();
        return names;
    };
    EXPECT_EQ(actions(batch), actions(screen));
    // Shows that the search does find the dialogs where they exist; without this the empty result
    // for the batch window would prove little.
    EXPECT_EQ(screen.findChildren<QFileDialog*>().size(), 4);
    EXPECT_TRUE(batch.findChildren<QFileDialog*>().isEmpty());
    // These pointers stay null in batch use, so code that opens a dialog must test them first.
    EXPECT_EQ(batch.OpenDialogCSV, nullptr);
    EXPECT_EQ(batch.SaveDialogSVG, nullptr);
    batch.FormCreate({});
    for (const char* name : {"MenuItemFileLoad", "MenuItemOutputSVG", "MenuItemOutputPNG", "MenuItemOutputPDF"}) {
        SCOPED_TRACE(name);
        QAction* action = batch.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        // trigger() runs the connected code before it returns, so the check for a modal window
        // comes after the command has done its work.
        action->trigger();  // would wait in a dialog's exec() if one were made
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Looked up again after the commands ran, as a dialog could also have been created on first
    // use.
    EXPECT_TRUE(batch.findChildren<QFileDialog*>().isEmpty());
}

}  // namespace

// --log-x, --log-y and --engineering: the summary's "logarithmic" per axis and the SVG files,
// through the window's own options; without them the files are those of the plain run.
TEST(Batch, AxisOptions)
{
    struct Row {
        const char* name;
        QStringList options;
        bool bottom;
        std::vector<bool> left;  // per panel of the AC example
    };
    const Row rows[] = {
        {"defaults", {}, false, {false, false, false, false}},
        {"--log-x", {"--log-x"}, true, {false, false, false, false}},
        // ph(V(out)) is negative throughout: it stays linear.
        {"--log-y", {"--log-y"}, false, {true, true, false, true}},
        {"both and engineering", {"--engineering", "--log-y", "--log-x"}, true, {true, true, false, true}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Filled by the first row, the one without options, and compared with by the later ones, so
    // that row has to stay first.
    QByteArray plainFirst;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes under its own name, with blanks replaced, so no row can read a picture
        // left by another.
        const QString base = dir.filePath(QString::fromLatin1(row.name).replace(u' ', u'_') + ".svg");
        const BatchRun run = RunExport(row.options + QStringList{"--summary", Example("opamp_ac.csv"), base});
        ASSERT_EQ(run.code, 0) << run.err.constData();
        const QJsonArray panels = FirstJsonLine(run).value("panels").toArray();
        ASSERT_EQ(panels.size(), 4);
        for (qsizetype i = 0; i < panels.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject p = panels[i].toObject();
            // toBool() gives false for an absent member too, so its presence is checked first;
            // otherwise the linear cases would pass without it.
            ASSERT_TRUE(p["bottomAxis"].toObject().contains("logarithmic"));
            EXPECT_EQ(p["bottomAxis"]["logarithmic"].toBool(), row.bottom);
            EXPECT_EQ(p["leftAxis"]["logarithmic"].toBool(), row.left[static_cast<size_t>(i)]);
            if (row.bottom) {
                // On a logarithmic axis the range is still the sweep itself, from 1 Hz to 10 MHz,
                // and is not given as exponents.
                EXPECT_EQ(p["bottomAxis"]["minimum"].toDouble(), 1.0);
                EXPECT_EQ(p["bottomAxis"]["maximum"].toDouble(), 1e7);
            }
        }
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        // The summary and one path for each of the four panels. The picture examined is the first
        // panel's.
        ASSERT_EQ(lines.size(), 5);
        QFile first(QString::fromUtf8(lines[1]));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        const QByteArray svg = first.readAll();
        if (row.options.isEmpty())
            plainFirst = svg;
        else
            EXPECT_NE(svg, plainFirst);
        // Engineering labels as the panel showed them; the plain ones in number text.
        EXPECT_EQ(svg.contains(">10k</text>"), row.options.contains("--engineering"));
    }
}

// A raw file as a simulator writes it: "No. Points:" says `said` (0 while running), and `points`
// points follow, the last one cut `cut` bytes short.
TEST(Batch, SummaryOfARawFileStillBeingWrittenSaysSo)
{
    struct TRow {
        const char* name;
        bool binary;
        int said;
        int points;
        int cut;
        bool complete;
        int count;  // the points read
    };
    // A binary point is two doubles, 16 bytes, so a cut of 3 leaves four whole points and 13 bytes
    // that must not count. A cut of 12 in text leaves only "2" of "2.000000e+00": still a number,
    // even the right one, but without its line end it cannot be known to be finished.
    const TRow rows[] = {
        {"running", true, 0, 5, 3, false, 4},
        {"running at a point's end", true, 0, 4, 0, false, 4},
        {"count above the data", true, 9, 5, 0, false, 5},
        {"done", true, 5, 5, 0, true, 5},
        {"text running, its last number cut", false, 0, 5, 2, false, 4},
        {"text running, its last line without its end", false, 0, 5, 1, false, 4},
        {"text running, a point short of a value", false, 0, 5, 12, false, 4},
        {"text running at a point's end", false, 0, 5, 0, false, 5},
        {"text done", false, 5, 5, 0, true, 5},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray bytes = "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: "
                           + QByteArray::number(row.said) + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\n"
                           + (row.binary ? "Binary:\n" : "Values:\n");
        for (int p = 0; p < row.points; ++p) {
            const double values[2] = {p * 1e-6, 0.5 * p};
            if (row.binary)
                bytes.append(reinterpret_cast<const char*>(values), sizeof values);
            else
                bytes += QByteArray::number(p) + "\t" + QByteArray::number(values[0], 'e', 6) + "\n\t" + QByteArray::number(values[1], 'e', 6) + "\n";
        }
        // Only the end of the data is cut and the header stays whole, as in a file whose writer
        // has not finished the last point.
        bytes.chop(row.cut);
        const QString path = dir.filePath(QString::fromLatin1(row.name) + ".raw");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        const BatchRun run = RunExport({"--summary", path});
        const QJsonObject s = FirstJsonLine(run);
        ASSERT_TRUE(s.contains("complete")) << run.out.constData();
        EXPECT_EQ(s.value("complete").toBool(), row.complete);
        // Only a count above the data is an error, as with 9 announced and 5 present; the points
        // that were read are still shown. A count of 0 means not yet known: it gives no error, but
        // the file is not complete either.
        EXPECT_EQ(s.value("error").isNull(), row.said <= row.points) << run.out.constData();
        const QJsonArray series = s.value("panels").toArray().at(0).toObject().value("series").toArray();
        ASSERT_EQ(series.size(), 1) << run.out.constData();
        EXPECT_EQ(series.at(0).toObject().value("count").toInt(), row.count);
        // Point p has the value 0.5 * p, so four points must end at 1.5. A cut point that slipped
        // in would change this value or the count.
        EXPECT_EQ(series.at(0).toObject().value("last").toArray().at(1).toDouble(), 0.5 * (row.count - 1));
    }
}
