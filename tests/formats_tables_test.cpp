// Tab-separated tables and names from blank- and tab-separated headers, through the window's
// own load commands, with the File option off (the base rule) and on, and in zintra-export.
#include "app/batch.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "printers.h"
#include "settings_guard.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<QPointF>;

// Copies a series into one vector so that a single EXPECT_EQ checks the number of points and then
// each pair in order. QPointF compares approximately, so a tiny rounding difference in a parsed
// value does not fail a case.
Points PointsOf(const TFastLineSeries& series)
{
    Points points;
    for (int i = 0; i < series.Count(); ++i)
        points.emplace_back(series.XValues().Value(i), series.YValues().Value(i));
    return points;
}

// Looks the menu action up by its object name; findChild gives null when no action has that name,
// which the menu test below asserts against.
QAction* HeaderNamesOption(TForm1& form)
{
    return form.findChild<QAction*>(QStringLiteral("MenuItemFileHeaderNames"));
}

// One input file with what the window must hold after loading it. The cases fill it by position,
// so the order of the fields matters.
struct TableCase {
    const char* name;
    QByteArray bytes;
    bool option;
    // One entry per vector, empty where the header gives it no name; its size is also the number
    // of panels expected.
    QStringList yNames;
    // Shared by all the vectors. With the option off, a header without commas ends up here whole.
    QString xName;
    // The outer index is the vector, the inner one the row, so the x values are repeated for each
    // vector.
    std::vector<Points> points;
};

TEST(TablesFromOtherSimulators, NamesAndValues)
{
    // LTspice's text export: a tab-separated header and tab-separated lines.
    const QByteArray ltspice = "time\tV(in)\tV(out)\n0.0\t1\t2\n1e-3\t3\t-4\n2e-3\t5\t6\n";
    // ngspice's wrdata and gnucap: blank-separated with a sign blank.
    const QByteArray wrdata = "time v(in) v(out)\n 0.0 1 -2\n 1e-3 3 4\n";
    const std::vector<TableCase> cases = {
        {"tab-separated, option off: the header is one comma field", ltspice, false, {"", ""}, "time\tV(in)\tV(out)",
         {{{0, 1}, {1e-3, 3}, {2e-3, 5}}, {{0, 2}, {1e-3, -4}, {2e-3, 6}}}},
        {"tab-separated, option on", ltspice, true, {"V(in)", "V(out)"}, "time",
         {{{0, 1}, {1e-3, 3}, {2e-3, 5}}, {{0, 2}, {1e-3, -4}, {2e-3, 6}}}},
        {"blank header, option off: the base rule", wrdata, false, {"", ""}, "time v(in) v(out)",
         {{{0, 1}, {1e-3, 3}}, {{0, -2}, {1e-3, 4}}}},
        {"blank header, option on", wrdata, true, {"v(in)", "v(out)"}, "time",
         {{{0, 1}, {1e-3, 3}}, {{0, -2}, {1e-3, 4}}}},
        {"comma header: the option changes nothing", "time,\"a b\",c\n0,1,2\n", true, {"a b", "c"}, "time",
         {{{0, 1}}, {{0, 2}}}},
        {"fewer names than vectors: the rest empty", "time a\n0 1 2\n", true, {"a", ""}, "time",
         {{{0, 1}}, {{0, 2}}}},
        {"tab file: lines without tabs skipped, blanks inside fields read",
         "t\tv\n0\t1\n1 2\n\n2\t 3 \n", true, {"v"}, "t", {{{0, 1}, {2, 3}}}},
        {"tab file: a field count other than line 2's skipped", "t\ta\tb\n0\t1\t2\n1\t2\n2\t3\t4\t5\n3\t4\t5\n",
         false, {"", ""}, "t\ta\tb", {{{0, 1}, {3, 4}}, {{0, 2}, {3, 5}}}},
        {"tab file with sign blanks", "t\ta\n 0.000e+00\t 1.0e+00\n 1.0e+00\t-2.0e+00\n", true, {"a"}, "t",
         {{{0, 1}, {1, -2}}}},
        {"tab file with a sign blank before line 2", "t\ta\tb\n 0\t1\t2\n 1\t3\t4\n", true, {"a", "b"}, "t",
         {{{0, 1}, {1, 3}}, {{0, 2}, {1, 4}}}},
        {"blank line 2 with tabs elsewhere: blank rule", "t a\n0 1\n1\t2\n2 3\n", true, {"a"}, "t",
         {{{0, 1}, {2, 3}}}},
    };
    QTemporaryDir dir;
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteTestFile(dir, "table.txt", c.bytes);
        // A new window for each case, so panels and names of the case before cannot be counted.
        TForm1 form;
        form.FormCreate({});
        // Set between an empty start-up and the load, because the header is split or kept whole
        // while the file is read.
        form.SplitHeaderNames = c.option;
        form.StartupLoad(path);
        ASSERT_TRUE(WaitForLoad(form));
        EXPECT_EQ(form.YNames, c.yNames);
        EXPECT_EQ(form.XNames, QStringList(c.yNames.size(), c.xName));
        // Stops the case on a mismatch, since the loop below uses the panel index to read yNames.
        ASSERT_EQ(form.Charts.size(), c.yNames.size());
        for (qsizetype k = 0; k < form.Charts.size(); ++k)
            EXPECT_EQ(form.Charts[k]->Title().Text, QStringList{c.yNames[k] + " vs " + c.xName});
        ASSERT_EQ(form.VectorSeries.size(), static_cast<qsizetype>(c.points.size()));
        for (qsizetype l = 0; l < form.VectorSeries.size(); ++l)
            EXPECT_EQ(PointsOf(*form.VectorSeries[l]), c.points[static_cast<size_t>(l)]) << "vector " << l;
    }
}

// The third line fails at its last field, after a's value 3 was taken. So a ends with two points,
// (0,1) and (1,3), and the line after the bad one adds nothing; had reading gone on, a would have
// three.
TEST(TablesFromOtherSimulators, TabFileStopsAtABadValueKeepingWhatWasRead)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "bad.txt", "t\ta\tb\n0\t1\t2\n1\t3\tx\n2\t5\t6\n");
    TForm1 form;
    form.FormCreate({});
    QByteArray out, err;
    const int code = RunBatch({QStringLiteral("--summary"), path}, out, err);
    // The failure shows in the exit code, yet the summary is still written to out with the error
    // and the points read so far.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.contains("\"error\":\"'x' is not a valid floating point value\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"count\":2")) << "vector a has the failing line's point";
}

TEST(HeaderNamesOption, LastInTheFileMenuAfterASeparatorOffByDefault)
{
    TForm1 form;
    QAction* option = HeaderNamesOption(form);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), QStringLiteral("Names from blank-separated headers"));
    EXPECT_TRUE(option->isCheckable());
    EXPECT_FALSE(option->isChecked());
    EXPECT_FALSE(form.SplitHeaderNames);
    // The base item, the separator that ends the base items, the extras, the option last.
    const QList<QAction*> items = form.MenuItemFile->actions();
    // Guards the fixed indices below: the load item, the separator and the option make at least
    // three.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0], form.MenuItemFileLoad);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items.constLast(), option);
}

TEST(HeaderNamesOption, TogglingReadsTheShownFileAgain)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "run.dat", "time v(in) v(out)\n0 1 2\n1 3 4\n");
    TForm1 form;
    form.FormCreate({path});
    EXPECT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.YNames, (QStringList{"", ""}));
    // Triggering flips the check mark and starts a new load of the same path, so the names may be
    // read only after the wait.
    HeaderNamesOption(form)->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_TRUE(form.SplitHeaderNames);
    EXPECT_EQ(form.YNames, (QStringList{"v(in)", "v(out)"}));
    EXPECT_EQ(form.Charts.value(1)->Title().Text, QStringList{"v(out) vs time"});
    EXPECT_EQ(PointsOf(*form.VectorSeries.value(1)), (Points{{0, 2}, {1, 4}}));
    HeaderNamesOption(form)->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_FALSE(form.SplitHeaderNames);
    EXPECT_EQ(form.YNames, (QStringList{"", ""}));
}

TEST(HeaderNamesOption, RememberedBetweenRuns)
{
    TSettingsGuard guard;
    {
        // The inner block destroys the first window before the second exists, so the choice can
        // reach the second only through the stored settings.
        TForm1 first;
        first.RestoreOptions();
        HeaderNamesOption(first)->trigger();
    }
    TForm1 second;
    EXPECT_FALSE(second.SplitHeaderNames) << "off until the viewer restores its options";
    second.RestoreOptions();
    EXPECT_TRUE(HeaderNamesOption(second)->isChecked());
    EXPECT_TRUE(second.SplitHeaderNames);
}

TEST(HeaderNamesOption, BatchFlag)
{
    QTemporaryDir dir;
    const QString path = WriteTestFile(dir, "run.dat", "time v(in)\n0 1\n");
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        QStringList arguments{QStringLiteral("--summary")};
        if (flag)
            arguments << QStringLiteral("--split-header");
        arguments << path;
        QByteArray out, err;
        EXPECT_EQ(RunBatch(arguments, out, err), 0) << err.toStdString();
        // Without the flag the y name is empty and the whole header is the x name, so the title is
        // "" + " vs " + "time v(in)" and begins with a blank.
        const QByteArray title = flag ? "\"title\":[\"v(in) vs time\"]" : "\"title\":[\" vs time v(in)\"]";
        EXPECT_TRUE(out.contains(title)) << out.toStdString();
    }
    // The batch command never reads the viewer's remembered options.
    TSettingsGuard guard;
    // Stores the option as on and then runs without the flag; the title must still be the unsplit
    // one. This proves something only while the key is the one the menu option is stored under.
    OpenZintraSettings()->setValue(QStringLiteral("File/NamesFromBlankHeaders"), true);
    QByteArray out, err;
    EXPECT_EQ(RunBatch({QStringLiteral("--summary"), path}, out, err), 0);
    EXPECT_TRUE(out.contains("\"title\":[\" vs time v(in)\"]")) << out.toStdString();
}

}  // namespace
