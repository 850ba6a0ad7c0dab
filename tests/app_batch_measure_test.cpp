// zintra-export --measure: the measurements of analytic signals written on uneven time steps,
// the window's clamping, the level, the combination with --summary and SVG output, and the exit
// codes of bad input and bad arguments.
#include "app/batch.h"
#include "app/features.h"
#include "app/plot.h"
#include "batchrun.h"
#include "cursors/cursorsfeature.h"
#include "cursors/measuretable.h"
#include "data/textfile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

// to_chars without a format writes the fewest digits that read back as the same double, whatever
// the locale. It adds no terminating zero, so the string's end is taken from the returned pointer.
// 32 characters are enough for any double in this form.
std::string Shortest(double v)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A file of time and the given vectors on uneven steps (factor up to 8 between neighbours),
// every number in its shortest round-trip form so the loaded values are the ones computed here.
QString WriteSignals(const QTemporaryDir& dir, const QString& name, double end, int points,
                     const std::vector<std::function<double(double)>>& vectors, const std::vector<double>& extraTimes = {})
{
    std::vector<double> t;
    for (int i = 0; i <= points; ++i) {
        const double u = static_cast<double>(i) / points;
        // The sine moves a point by at most 0.35 of an even step, so two neighbours stay at least
        // 0.3 of a step apart. With end = 4e-3 and 8000 points the even step is 5e-7 and the shift
        // at most 1.75e-7.
        t.push_back(end * (u + 0.35 * std::sin(u * 97.0) / points));  // uneven, still ascending
    }
    // The shift doesn't vanish at u = 1, so the last time is set to end exactly. Otherwise a
    // window up to end could be clamped to a slightly different time.
    t.front() = 0.0;
    t.back() = end;
    // Equal times are kept and not merged. A time given twice becomes two lines, which is how a
    // vertical step is written.
    t.insert(t.end(), extraTimes.begin(), extraTimes.end());
    std::sort(t.begin(), t.end());
    std::string text = "time";
    for (std::size_t v = 0; v < vectors.size(); ++v)
        text += ",v" + std::to_string(v);
    text += "\n";
    for (double x : t) {
        text += Shortest(x);
        // Each function is called once per line, in ascending time. A function with a state of its
        // own, such as the step in the first test, depends on that.
        for (const auto& f : vectors)
            text += "," + Shortest(f(x));
        text += "\n";
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Turns a JSON null into NaN, so that a measurement without a value can be told from 0. An absent
// key is undefined and not null and reads as 0.0.
double Number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isNull() ? std::nan("") : v.toDouble();
}

}  // namespace

TEST(BatchMeasure, AnalyticSignalsOnUnevenSteps)
{
    QTemporaryDir dir;
    const double f = 1000.0, omega = 2.0 * std::numbers::pi * f;
    // v0: a sine of amplitude 2; v1: a ramp from 0 at 1 ms to 5 at 3 ms; v2: a vertical step at
    // 2 ms, written as two lines with that time (0, then 1).
    const QString path = WriteSignals(dir, "signals.csv", 4e-3, 8000,
                                      {[&](double t) { return 2.0 * std::sin(omega * t); },
                                       [](double t) { return std::clamp((t - 1e-3) * 2500.0, 0.0, 5.0); },
                                       [seen = false](double t) mutable {
                                           // The exact comparison works because 2e-3 is put in
                                           // through extraTimes as the same literal. The first
                                           // call at that time gives 0 and the second 1, so the
                                           // two lines form the vertical edge.
                                           if (t == 2e-3 && !seen) {
                                               seen = true;
                                               return 0.0;
                                           }
                                           return t < 2e-3 ? 0.0 : 1.0;
                                       }},
                                      {1e-3, 2e-3, 2e-3, 3e-3});
    const BatchRun run = RunExport({"--measure", "0:4e-3", path});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // One line only: without --summary or an output file nothing follows the object.
    EXPECT_EQ(run.out.count('\n'), 1);
    const QJsonObject m = FirstJsonLine(run);
    EXPECT_TRUE(m.value("error").isNull());
    EXPECT_EQ(Number(m, "from"), 0.0);
    EXPECT_EQ(Number(m, "to"), 4e-3);
    const QJsonArray vectors = m.value("vectors").toArray();
    ASSERT_EQ(vectors.size(), 3);

    struct TWant {
        const char* key;
        double sine, ramp, step, tolerance;  // NaN: null
    };
    const double nan = std::nan("");
    // The rise is taken from 10 to 90 % of the peak to peak. For a sine from -2 to 2 that is from
    // -1.6 to 1.6, or 0.8 of the amplitude either side of zero, which takes 2 asin(0.8) / omega,
    // about 0.295 ms.
    const double sineEdge = 2.0 * std::asin(0.8) / omega;
    // The ramp's integral is 5e-3 for the slope from 1 to 3 ms plus 5e-3 for the flat last
    // millisecond; divided by 4 ms that is a mean of 2.5. Its rise from 0.5 to 4.5 at 2500 per
    // second takes 1.6 ms. The RMS sums the squared slope, 6.25e6 * 8e-9 / 3, and the flat part,
    // 25 * 1e-3. The ramp and the step don't fall or repeat, so their fall, period and frequency
    // are null.
    const TWant rows[] = {
        {"atFrom", 0.0, 0.0, 0.0, 1e-12},
        {"min", -2.0, 0.0, 0.0, 1e-5},
        {"max", 2.0, 5.0, 1.0, 1e-5},
        {"peakToPeak", 4.0, 5.0, 1.0, 2e-5},
        {"mean", 0.0, 2.5, 0.5, 1e-5},
        {"rms", std::sqrt(2.0), std::sqrt((6.25e6 * 8e-9 / 3.0 + 25e-3) / 4e-3), std::sqrt(0.5), 1e-5},
        {"integral", 0.0, 1e-2, 2e-3, 1e-9},
        {"rise", sineEdge, 1.6e-3, 0.0, 1e-8},
        {"fall", sineEdge, nan, nan, 1e-8},
        {"period", 1e-3, nan, nan, 1e-9},
        {"frequency", 1000.0, nan, nan, 1e-3},
    };
    for (const TWant& w : rows) {
        SCOPED_TRACE(w.key);
        const double want[3] = {w.sine, w.ramp, w.step};
        for (int v = 0; v < 3; ++v) {
            const QJsonObject o = vectors[v].toObject();
            EXPECT_EQ(o.value("index").toInt(), v);
            EXPECT_EQ(o.value("name").toString(), QStringLiteral("v%1").arg(v));
            const double got = Number(o, w.key);
            // A NaN has to be handled apart, since EXPECT_NEAR fails whenever one side is NaN.
            if (std::isnan(want[v]))
                EXPECT_TRUE(o.value(QLatin1String(w.key)).isNull()) << v;
            else
                EXPECT_NEAR(got, want[v], w.tolerance) << v;
        }
    }
    // The step's edge: the curve at 2 ms is the last sample there.
    const BatchRun atEdge = RunExport({"--measure", "2e-3:4e-3", path});
    const QJsonObject step = FirstJsonLine(atEdge).value("vectors").toArray()[2].toObject();
    EXPECT_EQ(Number(step, "atFrom"), 1.0);
    // Both samples at 2 ms lie in the window, so the minimum is the 0 of the first one, although
    // the value at the window's start is the 1 of the last.
    EXPECT_EQ(Number(step, "min"), 0.0);
    EXPECT_EQ(Number(step, "minAt"), 2e-3);
}

// The ends are given in reverse, and one lies far before the data. Put in order they are -100 and
// 7, and clamping to the data, which run from 0 to 10, leaves 0 to 7. The line t / 3 passes the
// level 1 once, at 3, and a period needs more than one crossing in the same direction.
TEST(BatchMeasure, WindowOrderedAndClampedLevelGivenNumbersShortest)
{
    QTemporaryDir dir;
    const QString path = WriteSignals(dir, "line.csv", 10.0, 10, {[](double t) { return t / 3.0; }});
    const BatchRun run = RunExport({"--measure=7:-100", "--level=1", path});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject m = FirstJsonLine(run);
    EXPECT_EQ(Number(m, "from"), 0.0);
    EXPECT_EQ(Number(m, "to"), 7.0);
    // Every double in its shortest round-trip form: the value at 7 is 7/3 exactly as computed.
    EXPECT_TRUE(run.out.contains(("\"atTo\":" + Shortest(7.0 / 3.0) + ",").c_str())) << run.out.constData();
    // One upward crossing of the level only: no period.
    EXPECT_TRUE(m.value("vectors").toArray()[0].toObject().value("period").isNull());
}

// Beside --summary the measurements move into the key "measure" of the summary's object, so the
// output still begins with one JSON line. "vectors" is a plain count in the summary but an array
// inside "measure".
TEST(BatchMeasure, WithTheSummaryAndTheSVGFiles)
{
    QTemporaryDir dir;
    const QString path = WriteSignals(dir, "two.csv", 1.0, 50, {[](double t) { return t; }, [](double t) { return 1 - t; }});
    const BatchRun run = RunExport({"--summary", "--measure", "0.25:0.75", path, dir.filePath("out.svg")});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonObject s = FirstJsonLine(run);
    EXPECT_EQ(s.value("vectors").toInt(), 2);
    EXPECT_EQ(s.value("panels").toArray().size(), 2);
    const QJsonObject m = s.value("measure").toObject();
    EXPECT_EQ(Number(m, "from"), 0.25);
    EXPECT_EQ(m.value("vectors").toArray().size(), 2);
    EXPECT_NEAR(Number(m.value("vectors").toArray()[1].toObject(), "mean"), 0.5, 1e-15);
    // The SVG paths follow the object, one a line, and the files are there.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    // One line of JSON and one path for each of the two panels. The paths are read from the
    // output, so the test doesn't depend on how they are formed from out.svg.
    ASSERT_EQ(lines.size(), 3);
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(lines[i]))) << lines[i].constData();
}

TEST(BatchMeasure, ErrorsAndExitCodes)
{
    QTemporaryDir dir;
    const QString good = WriteSignals(dir, "good.csv", 1.0, 10, {[](double t) { return t; }});
    // The times 0, 2, 1 go backwards at the last line, which makes the file loadable but not
    // measurable.
    const QString descending = dir.filePath("descending.csv");
    {
        QFile file(descending);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("time,v\n0,1\n2,3\n1,4\n");
    }
    struct TRow {
        const char* name;
        QStringList arguments;
        int code;
        // An empty string means JSON whose "error" is null; any other text is the beginning of the
        // expected message.
        const char* error;  // in the JSON; nullptr: no JSON expected
    };
    // The band and threshold rows fix the edges of what is accepted: 0 and 0:100 pass, while -1,
    // 10:120 and a reversed pair are refused. A --delay name that isn't in the file gives 1 and
    // not 2, as it can only be checked once the file is loaded.
    const TRow rows[] = {
        {"NoWindow", {"--measure"}, 2, nullptr},
        {"OneNumber", {"--measure", "1", good}, 2, nullptr},
        {"NotNumbers", {"--measure", "a:b", good}, 2, nullptr},
        {"EmptyEnd", {"--measure", "1:", good}, 2, nullptr},
        {"LevelAlone", {"--level", "1", good}, 2, nullptr},
        {"LevelNotANumber", {"--measure", "0:1", "--level", "x", good}, 2, nullptr},
        {"MissingFile", {"--measure", "0:1", dir.filePath("missing.csv")}, 1, "Cannot open file "},
        {"NotAscending", {"--measure", "0:1", descending}, 1, "X values are not ascending"},
        {"NotAscendingWithSummary", {"--summary", "--measure", "0:1", descending}, 1, "X values are not ascending"},
        {"Good", {"--measure", "0:1", good}, 0, ""},
        {"BandAlone", {"--band", "5", good}, 2, nullptr},
        {"BandNegative", {"--measure", "0:1", "--band", "-1", good}, 2, nullptr},
        {"ThresholdsAlone", {"--thresholds", "20:80", good}, 2, nullptr},
        {"ThresholdsReversed", {"--measure", "0:1", "--thresholds", "90:10", good}, 2, nullptr},
        {"ThresholdsBeyondAll", {"--measure", "0:1", "--thresholds", "10:120", good}, 2, nullptr},
        {"ThresholdsOneNumber", {"--measure", "0:1", "--thresholds", "10", good}, 2, nullptr},
        {"DelayAlone", {"--delay", "v0", good}, 2, nullptr},
        {"DelayFromNoVector", {"--measure", "0:1", "--delay", "nope", good}, 1, "no vector named 'nope'"},
        {"DelayFromAVector", {"--measure", "0:1", "--delay", "v0", "--band", "0", "--thresholds", "0:100", good}, 0, ""},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        const BatchRun run = RunExport(r.arguments);
        EXPECT_EQ(run.code, r.code) << run.err.constData();
        // Wrong arguments print the usage on the error output and nothing on the normal one. The
        // continue also keeps the null pointer from being dereferenced below.
        if (!r.error) {
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_TRUE(run.err.contains("usage: zintra-export")) << run.err.constData();
            continue;
        }
        // The error is looked for where the measurements are, so with --summary one level deeper.
        QJsonObject m = FirstJsonLine(run);
        if (r.arguments.contains("--summary"))
            m = m.value("measure").toObject();
        if (*r.error == '\0') {
            EXPECT_TRUE(m.value("error").isNull());
        } else {
            EXPECT_TRUE(m.value("error").toString().startsWith(QLatin1String(r.error))) << run.out.constData();
            EXPECT_TRUE(m.value("vectors").toArray().isEmpty());
        }
    }
}

// The table, with a level, a band and a delay reference set in it, shows what --measure writes
// with the same options: every column, every row.
TEST(BatchMeasure, TheSameAsTheTable)
{
    // The form is set up by hand and its table's cells are compared with the JSON of a separate
    // run on the same file.
    QTemporaryDir dir;
    const double omega = 2.0 * std::numbers::pi * 1000.0;
    // The tanh flattens a 1 kHz sine into pulses between 0 and 1 with steep edges. The third
    // vector is the same train 1.3e-4 later, so the delay to expect is known.
    const auto pulses = [omega](double t) { return 0.5 + 0.5 * std::tanh(20.0 * std::sin(omega * t)); };
    const QString path = WriteSignals(dir, "shapes.csv", 4e-3, 4000,
                                      {[](double t) { return 1.0 - std::exp(-t / 4e-4) * std::cos(t * 1e4); }, pulses,
                                       [&](double t) { return pulses(t - 1.3e-4); }},
                                      {0.5e-3, 3.5e-3});
    // The settings this test remembers go when it ends, so the other tests see the defaults.
    struct TForget {
        // Removing the group takes all its keys along. The object is declared before the forms and
        // so is destroyed after them, which also covers anything they store while closing, and it
        // runs even when an ASSERT leaves the test early.
        ~TForget() { OpenZintraSettings()->remove(QStringLiteral("measure")); }
    } forget;
    TForm1 form;
    form.FormCreate({});
    form.FormResize();
    {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    }
    TCursorsFeature& cursors = *form.Cursors();
    // The table is shown before Table() is dereferenced, and the waiting events are handled before
    // its fields are filled in.
    cursors.ShowTable(true);
    QCoreApplication::processEvents();
    TMeasureTable& table = *cursors.Table();
    table.LevelEdit()->setText(QStringLiteral("0.4"));
    table.BandEdit()->setText(QStringLiteral("5"));
    table.ThresholdsEdit()->setText(QStringLiteral("20:80"));
    // setText doesn't emit editingFinished, which comes only from a user's editing, so it is
    // emitted by hand, once, after all three texts are in place.
    emit table.BandEdit()->editingFinished();
    ASSERT_EQ(table.DelayFrom()->count(), 3);
    table.DelayFrom()->setCurrentIndex(1);
    // Changing the index from code doesn't emit activated either. Index 1 is v1, the reference
    // given to --delay below.
    emit table.DelayFrom()->activated(1);
    cursors.Tool().Set(TCursorTool::A, 0.5e-3);
    cursors.Tool().Set(TCursorTool::B, 3.5e-3);
    // The cursors stand at the two ends of the --measure window. The refresh comes after every
    // setting and before the rows are read, so that they show all of them.
    cursors.Refresh();
    const std::vector<TMeasureRowText> rows = table.Rows();

    const BatchRun run = RunExport({"--measure", "0.5e-3:3.5e-3", "--level", "0.4", "--band", "5", "--thresholds", "20:80", "--delay", "v1", path});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonArray vectors = FirstJsonLine(run).value("vectors").toArray();
    ASSERT_EQ(vectors.size(), 3);
    ASSERT_EQ(rows.size(), 3u);
    const std::pair<const char*, const char*> columns[] = {
        {"y(A)", "atFrom"},          {"y(B)", "atTo"},         {"Δy", "delta"},           {"Min", "min"},
        {"Min at", "minAt"},         {"Max", "max"},           {"Max at", "maxAt"},       {"Peak to peak", "peakToPeak"},
        {"Mean", "mean"},            {"RMS", "rms"},           {"Integral", "integral"},  {"Rise", "rise"},
        {"Fall", "fall"},            {"Period", "period"},     {"Frequency", "frequency"}, {"Overshoot %", "overshoot"},
        {"Undershoot %", "undershoot"}, {"Settling", "settling"}, {"Duty cycle", "dutyCycle"}, {"Slew rise", "slewRise"},
        {"Slew fall", "slewFall"},   {"Crossings", "crossings"}, {"Delay", "delay"}};
    const QStringList titles = TMeasureTable::ValueTitles();
    // A column added to the table makes this fail until its JSON key is entered above, so no
    // column can go uncompared.
    ASSERT_EQ(static_cast<qsizetype>(std::size(columns)), titles.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QJsonObject o = vectors[static_cast<qsizetype>(r)].toObject();
        ASSERT_EQ(rows[r].Cells.size(), titles.size());
        for (const auto& [title, key] : columns) {
            SCOPED_TRACE(std::string(title) + " " + std::to_string(r));
            const QString cell = rows[r].Cells.value(titles.indexOf(QString::fromUtf8(title)));
            // The JSON number goes through the table's own formatting, so the two are compared as
            // displayed and digits beyond that don't count. A null becomes NaN and has to match
            // the cell of a measurement without a value.
            EXPECT_EQ(cell, TCursorsFeature::Number(Number(o, key)));
        }
    }
    // The values are there: the delay between the pulses at 0.4, the settled response.
    EXPECT_NEAR(Number(vectors[2].toObject(), "delay"), 1.3e-4, 1e-6);
    // Two missing values would agree in the loop above, so some are checked to be there. The
    // window holds three periods of the pulses with two crossings each, well above 4.
    EXPECT_FALSE(std::isnan(Number(vectors[0].toObject(), "settling")));
    EXPECT_GT(Number(vectors[1].toObject(), "crossings"), 4.0);

    // What was set in the table is there again in the next window's table.
    TForm1 next;
    next.FormCreate({});
    next.Cursors()->ShowTable(true);
    TMeasureTable& again = *next.Cursors()->Table();
    EXPECT_EQ(again.LevelEdit()->text(), QStringLiteral("0.4"));
    EXPECT_EQ(again.BandEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(again.ThresholdsEdit()->text(), QStringLiteral("20:80"));
    const TMeasureOptions options = again.Options();
    EXPECT_EQ(options.Level, std::optional<double>(0.4));
    // The fields hold percentages and the options fractions: 5 becomes 0.05, and 20:80 becomes 0.2
    // and 0.8.
    EXPECT_EQ(options.Band, 0.05);
    EXPECT_EQ(options.Low, 0.2);
    EXPECT_EQ(options.High, 0.8);
    {
        TTextFile file;
        file.Open(path);
        next.LoadCSVFile(file);
    }
    // The delay reference is a vector's name, so it is checked only after a file that has v1 is
    // loaded and the cursors are refreshed.
    next.Cursors()->Refresh();
    EXPECT_EQ(again.DelayReference(), QStringLiteral("v1"));
}
