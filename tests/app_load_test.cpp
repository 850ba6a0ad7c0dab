// LoadCSVFile on a real window: the file format's cases as one table of fixtures, then the
// series settings, the flags, the colour step, replacing a load, and batches of rows.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/table.h"
#include "data/textfile.h"
#include "panels/speedbutton.h"
#include "printers.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Points = std::vector<QPointF>;

// ZINTRA_TEST_DATA must be a string literal, because the compiler joins it with the "/" next to
// it. The name goes through Latin-1, so fixture names stay within that set.
QString Fixture(const char* name) { return QStringLiteral(ZINTRA_TEST_DATA "/") + QString::fromLatin1(name); }

// Loads a file as the load commands do; returns the error's message, empty when none.
QString Load(TForm1& form, const QString& path)
{
    TTextFile file;
    // Opening stands outside the try, so a file that cannot be opened fails the test instead of
    // coming back as a data error's message.
    file.Open(path);
    try {
        form.LoadCSVFile(file);
    } catch (const EInOutError&) {
        // A read error is passed on with its type, so only errors in the contents become text.
        // This handler has to stand before the general one, since handlers are tried in order.
        throw;
    } catch (const std::exception& e) {
        // The window keeps whatever the load had built up to the error, and the callers check that
        // state after getting the message.
        return QString::fromUtf8(e.what());
    }
    file.Close();
    return {};
}

// The loop is bounded by the series' own count and not by the length of its buffers, which can
// hold one more x than this series has points. Tests compare the result with ==, which for QPointF
// is an approximate comparison, so values such as 1e-3 need not match to the last bit.
Points PointsOf(const TFastLineSeries& series)
{
    Points points;
    for (int i = 0; i < series.Count(); ++i)
        points.emplace_back(series.XValues().Value(i), series.YValues().Value(i));
    return points;
}

// n vectors of r rows where vector v at row k is k * 100 + v + 0.5 (the wide fixtures).
std::vector<Points> Grid(int n, int rows)
{
    // For example, vector 10 at row 2 is the point (2, 210.5). Each vector and row gives a
    // different y, so a swapped column or row shows up in the comparison.
    std::vector<Points> grid(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
        for (int k = 0; k < rows; ++k)
            grid[static_cast<size_t>(v)].emplace_back(k, k * 100 + v + 0.5);
    return grid;
}

// Numbering starts at 0: Names("v", 3) gives v0, v1, v2.
QStringList Names(const char* prefix, int n)
{
    QStringList names;
    for (int v = 0; v < n; ++v)
        names << QString::fromLatin1(prefix) + QString::number(v);
    return names;
}

// One fixture and the state the window must have after loading it, whether or not the load
// completes. Names, panels and points are separate because they can differ in number: eleven
// vectors share one panel, and a header error leaves a name with neither panel nor series.
struct LoadCase {
    const char* name;
    const char* file;
    QString error;                 // empty: the load completes
    QStringList yNames;            // also the number of vectors
    QString xName;                 // XNames holds it once per vector
    int panels;
    // An inner list may be shorter than the ones before it, when a bad number stops the load in
    // the middle of a line.
    std::vector<Points> points;    // per vector, in file order
};

// The colour the first series has after a complete load on the white background; the "white" row
// of ColourStep expects the same value.
const TAlphaColor kWhitePalette0 = 0xFF8A2BE2;

std::vector<LoadCase> Cases()
{
    // Shared by the UTF-8 and the Windows-1252 rows: both encodings of the header must decode to
    // the same text.
    const QString u8 = QString::fromUtf8("Zeit (\u00b5s)");
    return {
        {"ten vectors, ten panels", "load_10_vectors.csv", {}, Names("v", 10), "time", 10, Grid(10, 3)},
        {"eleven vectors, one panel", "load_11_vectors.csv", {}, Names("v", 11), "time", 1, Grid(11, 3)},
        {"quoted names may hold commas", "load_quoted_commas.csv", {}, {"V(a,b)", "I(L1)"}, "time", 2,
         {{{0, 1}, {1e-3, 3}}, {{0, 2}, {1e-3, 4}}}},
        {"blank-separated header: one name", "load_blank_header.dat", {}, {"", ""}, "time v1 v2", 2,
         {{{0, 1}, {1, 3}}, {{0, 2}, {1, 4}}}},
        {"fewer names than vectors", "load_fewer_names.csv", {}, {"a", "", ""}, "time", 3,
         {{{0, 1}, {1, 4}}, {{0, 2}, {1, 5}}, {{0, 3}, {1, 6}}}},
        {"more names than vectors", "load_more_names.csv", {}, {"a", "b"}, "time", 2,
         {{{0, 1}, {1, 3}}, {{0, 2}, {1, 4}}}},
        {"commas and blanks in line 2", "load_comma_blank_line2.csv", {}, {"x", "y"}, "t", 2,
         {{{0, 1.5}, {1, -1.5}}, {{0, 2.5}, {1, 3.5}}}},
        {"blank-separated lines beginning with a blank", "load_leading_blank.dat", {}, {"v1", "v2"}, "time", 2,
         {{{0, 1}, {1e-3, -1}}, {{0, -2}, {1e-3, 2}}}},
        {"DC sweep through zero with sign blanks", "load_dc_sweep.dat", {}, {"i(vd)"}, "v-sweep", 1,
         {{{-2, -2e-3}, {-1, -1e-3}, {0, 0}, {1, 1e-3}, {2, 2e-3}}}},
        {"byte-order mark skipped", "load_bom.csv", {}, {"v"}, "time", 1, {{{0, 1}, {1, 2}}}},
        {"trailing delimiter adds no field", "load_trailing_delimiter.csv", {}, {"v"}, "time", 1,
         {{{0, 1}, {1, 2}}}},
        {"truncated, empty and blank lines skipped", "load_truncated_empty.csv", {}, {"a", "b"}, "time", 2,
         {{{0, 1}, {1, 3}}, {{0, 2}, {1, 4}}}},
        {"each line its own delimiter", "load_mixed_delimiters.csv", {}, {"a", "b"}, "time", 2,
         {{{0, 1}, {1, 3}, {4, 9}}, {{0, 2}, {1, 4}, {4, 10}}}},
        {"bad number mid-line: the vectors before it have the line", "load_bad_number.csv",
         "'1.2.3' is not a valid floating point value", {"a", "b", "c"}, "time", 3,
         {{{0, 1}, {1, 4}}, {{0, 2}, {1, 5}}, {{0, 3}}}},
        {"bad x: no vector has the line", "load_bad_x.csv", "'1x' is not a valid floating point value",
         {"a", "b"}, "time", 2, {{{0, 1}}, {{0, 2}}}},
        {"empty first field", "load_empty_field.csv", "'' is not a valid floating point value", {"a"}, "time", 1,
         {{{0, 1}}}},
        {"value too large for a double", "load_too_large.csv", "'1e999' is not a valid floating point value",
         {"a"}, "time", 1, {{{0, 1}}}},
        {"header marker without a number", "load_section_marker.csv", "header field 2, '%!%abc', is not a valid name: '%!%' without a number after it",
         {""}, "", 0, {}},
        {"line 2 of a single field: no panel", "load_one_field.csv", {}, {}, "", 0, {}},
        {"CRLF line ends", "load_crlf.csv", {}, {"a"}, "time", 1, {{{0, 1}, {1, 2}}}},
        {"0x1A ends the file", "load_eof_marker.csv", {}, {"a"}, "time", 1, {{{0, 1}, {1, 2}}}},
        {"UTF-8 names", "load_utf8_name.csv", {}, {QString::fromUtf8("Spannung \u20ac"), QString::fromUtf8("I(L1) \u03a9")},
         u8, 2, {{{0, 1}}, {{0, 2}}}},
        {"Windows-1252 names", "load_cp1252_name.csv", {}, {QString::fromUtf8("Spannung \u20ac")}, u8, 1, {{{0, 1}}}},
        {"empty line 2: no vectors", "load_empty_line2.csv", {}, {}, "", 0, {}},
        {"line 2 of blanks only: no vectors, never a negative count", "load_blank_line2.dat", {}, {}, "", 0, {}},
        {"empty file", "load_empty.csv", {}, {}, "", 0, {}},
        {"header only", "load_header_only.csv", {}, {}, "", 0, {}},
        {"tab-separated: the header is one comma field", "load_tab.dat", {}, {""}, "time\ta", 1, {{{0, 1}, {1, 2}}}},
    };
}

TEST(LoadCSVFile, FixtureTable)
{
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new window for each row, because the combine flag set by the eleven-vector file would
        // otherwise stay on for the rows after it.
        TForm1 form;
        form.FormCreate({});
        // The window is not shown in this test; it is given a definite size before the load
        // because the panels' geometry is checked below.
        form.resize(672, 512 + 30);
        const QString error = Load(form, Fixture(c.file));
        EXPECT_EQ(error, c.error);

        const int n = static_cast<int>(c.yNames.size());
        EXPECT_EQ(form.YNames, c.yNames);
        // With n = 0 this is an empty list, so the xName of a row without vectors is not compared.
        EXPECT_EQ(form.XNames, QStringList(n, c.xName));
        // The checks below index Charts by panel, so a wrong size has to end the test here.
        ASSERT_EQ(form.Charts.size(), c.panels);
        EXPECT_EQ(form.CloseButtons.size(), c.panels);
        EXPECT_EQ(form.ReverseButtons.size(), c.panels);
        // The limit lies between the first two rows of the table: ten vectors keep a panel each,
        // eleven go into one.
        const bool combined = n > 10;
        EXPECT_EQ(form.CombineVectors, combined);
        for (int k = 0; k < c.panels; ++k) {
            const TChart* chart = form.Charts[k];
            // A combined panel is named after its first vector, so the eleven-vector file expects
            // "v0 vs time". A vector without a name leaves the part before " vs " empty.
            EXPECT_EQ(chart->Title().Text, QStringList{c.yNames[k] + " vs " + c.xName});
            EXPECT_EQ(chart->BottomAxis().Title.Caption, c.xName);
            EXPECT_EQ(chart->LeftAxis().Title.Caption, c.yNames[k]);
            EXPECT_EQ(chart->parentWidget(), form.ClientArea);
            EXPECT_FALSE(chart->geometry().isEmpty()) << "panels are laid out";
        }

        // Compared with the points and not with n, since the row with the bad header marker has
        // one name but no series.
        ASSERT_EQ(form.VectorSeries.size(), static_cast<qsizetype>(c.points.size()));
        for (int l = 0; l < form.VectorSeries.size(); ++l) {
            SCOPED_TRACE(l);
            const TFastLineSeries* series = form.VectorSeries[l];
            EXPECT_EQ(PointsOf(*series), c.points[static_cast<size_t>(l)]);
            EXPECT_EQ(series->ParentChart(), combined ? form.Charts[0] : form.Charts[l]);
            EXPECT_EQ(series->LegendTitle(), c.yNames[l]);
        }
        // Every series is a view of the file's table: the first column, shared by all, its own
        // column, and its own count (which may be one less than the first column's).
        const std::shared_ptr<const TDataTable> table = form.Table();
        // Without series there is no table at all, not an empty one; this also holds when the load
        // stopped in the header.
        if (form.VectorSeries.isEmpty()) {
            EXPECT_EQ(table, nullptr);
        } else {
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->Counts.size(), c.points.size());
            // One column more than there are vectors: column 0 is x, so vector l is found in
            // column l + 1 but in Counts at l.
            ASSERT_EQ(table->Columns.size(), c.points.size() + 1);
            EXPECT_EQ(table->Names, QStringList{c.xName} + c.yNames);
            for (int l = 0; l < form.VectorSeries.size(); ++l) {
                const TFastLineSeries* series = form.VectorSeries[l];
                EXPECT_EQ(series->XValues().Buffer(), table->Columns[0]) << l;
                EXPECT_EQ(series->YValues().Buffer(), table->Columns[static_cast<size_t>(l) + 1]) << l;
                EXPECT_EQ(series->Count(), table->Counts[static_cast<size_t>(l)]) << l;
            }
        }
        // The colour step runs only after a complete load.
        if (!form.VectorSeries.isEmpty()) {
            // Compares two truth values, so both directions are checked: a complete load must give
            // this colour, and a load that failed after creating series must not.
            EXPECT_EQ(form.VectorSeries[0]->SeriesColor().rgba() == kWhitePalette0, c.error.isEmpty());
        }
    }
}

TEST(LoadCSVFile, SeriesSettings)
{
    for (const bool combine : {false, true}) {
        SCOPED_TRACE(combine ? "combined" : "one panel each");
        TForm1 form;
        form.FormCreate({});
        // Set before the load, which reads it. The file has only two vectors, so nothing but this
        // flag can combine them.
        form.CombineVectors = combine;
        ASSERT_EQ(Load(form, Fixture("load_quoted_commas.csv")), QString());
        ASSERT_EQ(form.Charts.size(), combine ? 1 : 2);
        ASSERT_EQ(form.VectorSeries.size(), 2);
        for (int l = 0; l < 2; ++l) {
            SCOPED_TRACE(l);
            TFastLineSeries* series = form.VectorSeries[l];
            // The tag is the vector's index in file order, also when all series share one panel.
            EXPECT_EQ(series->Tag, l);
            EXPECT_EQ(series->XValues().Order, loNone);
            // Owned by the window (through the load's series holder).
            EXPECT_TRUE(series->parent() && series->parent()->parent() == &form);
            EXPECT_EQ(series->ParentChart(), form.Charts[combine ? 0 : l]);
            // The legend lists a series only when it shares its panel; a panel of its own already
            // names it in the title.
            EXPECT_EQ(series->ShowInLegend(), combine);
            EXPECT_FALSE(series->DrawAllPoints);
            // disconnect() is true only for a connection that existed.
            EXPECT_TRUE(QObject::disconnect(series, &TFastLineSeries::OnMouseEnter, &form, &TForm1::SeriesMouseEnter));
            // The check removes the connection it looks for, so it comes last for each series; the
            // window is discarded after the pass.
            EXPECT_TRUE(QObject::disconnect(series, &TFastLineSeries::OnMouseLeave, &form, &TForm1::SeriesMouseExit));
        }
        if (combine) {
            EXPECT_EQ(form.Charts[0]->SeriesCount(), 2);
            EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"V(a,b) vs time"});
        }
    }
}

TEST(LoadCSVFile, ElevenVectorsCombineEveryLaterLoad)
{
    TForm1 form;
    form.FormCreate({});
    ASSERT_EQ(Load(form, Fixture("load_10_vectors.csv")), QString());
    EXPECT_EQ(form.Charts.size(), 10);
    EXPECT_FALSE(form.CombineVectors);
    ASSERT_EQ(Load(form, Fixture("load_11_vectors.csv")), QString());
    EXPECT_EQ(form.Charts.size(), 1);
    EXPECT_TRUE(form.CombineVectors);
    // The same ten-vector file that gave ten panels above now gives one, because the eleven-vector
    // load turned the flag on and a smaller file does not turn it off.
    ASSERT_EQ(Load(form, Fixture("load_10_vectors.csv")), QString());
    EXPECT_TRUE(form.CombineVectors);
    ASSERT_EQ(form.Charts.size(), 1);
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 10);
    EXPECT_TRUE(form.VectorSeries[9]->ShowInLegend());
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"v0 vs time"});
}

TEST(LoadCSVFile, SecondLoadReplacesEverything)
{
    // A complete load, one that makes no panel, and one that stops with an error: the old contents
    // must be gone in each case.
    const char* second[] = {"load_quoted_commas.csv", "load_one_field.csv", "load_bad_x.csv"};
    for (const char* file : second) {
        SCOPED_TRACE(file);
        TForm1 form;
        form.FormCreate({});
        ASSERT_EQ(Load(form, Fixture("load_fewer_names.csv")), QString());
        // A QPointer becomes null when its object is destroyed, so the old objects can be checked
        // after the load without touching freed memory.
        QVector<QPointer<QObject>> old;
        for (TChart* chart : form.Charts)
            old << chart;
        for (TSpeedButton* button : form.CloseButtons + form.ReverseButtons)
            old << button;
        for (TFastLineSeries* series : form.VectorSeries)
            old << series;
        // Three vectors give 3 panels, 3 close buttons, 3 reverse buttons and 3 series.
        ASSERT_EQ(old.size(), 12);

        // The message is ignored because load_bad_x.csv is expected to give one. No event loop
        // runs between this call and the checks, so a deletion put off with deleteLater() would be
        // noticed.
        Load(form, Fixture(file));
        for (const QPointer<QObject>& object : old)
            EXPECT_TRUE(object.isNull()) << "destroyed at once";
        EXPECT_EQ(form.CloseButtons.size(), form.Charts.size());
        EXPECT_EQ(form.ReverseButtons.size(), form.Charts.size());
        EXPECT_LE(form.VectorSeries.size(), 2);
        for (TChart* chart : form.Charts)
            EXPECT_EQ(chart->Title().Text.size(), 1);
    }
}

TEST(LoadCSVFile, ColourStep)
{
    struct Row {
        const char* name;
        bool startBlack;
        bool blackChosenBefore;
        // Kept apart from the series colours, since the last row expects the black palette's
        // colours on panels that are still white.
        TAlphaColor background;
        std::vector<TAlphaColor> series;
    };
    const Row rows[] = {
        {"white", false, false, 0xFFFFFFFF, {0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32}},
        {"-b: the black scheme", true, false, 0xFF000000, {0xFFFFD700, 0xFFFFA07A, 0xFF90EE90}},
        {"black palette chosen before, panels keep their look", false, true, 0xFFFFFFFF,
         {0xFFFFD700, 0xFFFFA07A, 0xFF90EE90}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TForm1 form;
        form.FormCreate({});
        // Set directly, after FormCreate has run without arguments and before the load that uses
        // it.
        form.StartBlack = row.startBlack;
        if (row.blackChosenBefore)
            form.MenuItemGraphBlackClick();
        ASSERT_EQ(Load(form, Fixture("load_fewer_names.csv")), QString());
        ASSERT_EQ(form.VectorSeries.size(), 3);
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(form.VectorSeries[l]->SeriesColor().rgba(), row.series[static_cast<size_t>(l)]) << l;
            EXPECT_EQ(form.Charts[l]->Color().rgba(), row.background) << l;
        }
    }
}

// More rows than one batch holds, with a line 2 much longer than the rest (so the row guess is
// far too low), and a bad value after several batches: every row before it is kept.
TEST(LoadCSVFile, ManyRowsAcrossBatches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRows = 300000;
    for (const bool bad : {false, true}) {
        SCOPED_TRACE(bad ? "bad value near the end" : "clean");
        const QString path = dir.filePath(bad ? "bad.csv" : "good.csv");
        {
            // The inner block destroys the file object, which flushes and closes it, before the
            // window loads the same path.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            QByteArray text = "t,a,b\n0" + QByteArray(4000, ' ') + ",0,0\n";
            for (int r = 1; r < kRows; ++r) {
                // Row 299990 has a good x and a good first value but a bad second one. The nine
                // rows after it are well formed and must not be loaded.
                if (bad && r == kRows - 10)
                    text += QByteArray::number(r) + ",1,x\n";
                else
                    text += QByteArray::number(r) + ',' + QByteArray::number(r * 2) + ',' + QByteArray::number(-r) + '\n';
            }
            out.write(text);
        }
        TForm1 form;
        form.FormCreate({});
        const QString error = Load(form, path);
        EXPECT_EQ(error, bad ? QStringLiteral("'x' is not a valid floating point value") : QString());
        ASSERT_EQ(form.VectorSeries.size(), 2);
        const int kept = bad ? kRows - 10 : kRows;
        const TFastLineSeries& a = *form.VectorSeries[0];
        const TFastLineSeries& b = *form.VectorSeries[1];
        // The first vector took its value from the bad line before the second one failed, so it
        // has 299991 points and the second has 299990.
        ASSERT_EQ(a.Count(), bad ? kept + 1 : kept);
        ASSERT_EQ(b.Count(), kept);
        // Mismatches are summed and checked once, so a broken load gives one failure and not one
        // for each of 300000 rows.
        int wrong = 0;
        for (int r = 0; r < kept; ++r)
            wrong += a.XValues().Value(r) != r || a.YValues().Value(r) != 2 * r || b.XValues().Value(r) != r ||
                     b.YValues().Value(r) != -r;
        EXPECT_EQ(wrong, 0);
        if (bad) {
            EXPECT_EQ(a.XValues().Value(kept), kept);
            // The value written in the bad line, not the 2 * r of the regular rows, which would be
            // 599980 here.
            EXPECT_EQ(a.YValues().Value(kept), 1);
        }
    }
}

// The table stays the one the series view through every panel command, and goes with them.
TEST(LoadCSVFile, TableFollowsCommandsAndLoads)
{
    TForm1 form;
    form.FormCreate({});
    // This file is used because its error leaves the third vector one point short, so the steps
    // below also show that a view's own count survives them.
    ASSERT_EQ(Load(form, Fixture("load_bad_number.csv")), QStringLiteral("'1.2.3' is not a valid floating point value"));
    // The test holds its own reference, so the old table outlives the next load. It can then be
    // compared with the new one and its remaining owners counted.
    const std::shared_ptr<const TDataTable> table = form.Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Counts, (std::vector<qsizetype>{2, 2, 1}));
    // Run after each command. An ASSERT in here leaves only the lambda, so the test goes on with
    // its next step.
    auto expectViews = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(form.Table(), table);
        ASSERT_EQ(form.VectorSeries.size(), 3);
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(form.VectorSeries[l]->XValues().Buffer(), table->Columns[0]) << l;
            EXPECT_EQ(form.VectorSeries[l]->YValues().Buffer(), table->Columns[static_cast<size_t>(l) + 1]) << l;
        }
    };
    form.MenuItemGraphCombineClick();
    expectViews("combined");
    form.MenuItemGraphSeparateClick();
    expectViews("separated");
    // Closing a panel does not remove its series: the check that follows still expects all three.
    form.ChartCloseClick(1);
    expectViews("one panel closed");

    // Reverse exchanges the two references of each series on the panel, twice gives them back;
    // the one-point-shorter view keeps its own count and its own range.
    const int last = static_cast<int>(form.Charts.size()) - 1;
    TFastLineSeries* shortSeries = form.VectorSeries[2];
    // Makes sure that reversing the last panel acts on the short series, whichever index that
    // panel has after the closing.
    ASSERT_EQ(shortSeries->ParentChart(), form.Charts[last]);
    form.ReverseChart(last);
    // The third vector's own column, number 2 + 1, now serves as x and the shared first column as
    // y, so its point (0, 3) reads as (3, 0).
    EXPECT_EQ(shortSeries->XValues().Buffer(), table->Columns[3]);
    EXPECT_EQ(shortSeries->YValues().Buffer(), table->Columns[0]);
    EXPECT_EQ(PointsOf(*shortSeries), (Points{{3, 0}}));
    // The one value 0 widened on both sides; with the first column's x = 1 in the view it would be 0 to 1.
    EXPECT_EQ(form.Charts[last]->LeftAxis().Minimum(), -1);
    EXPECT_EQ(form.Charts[last]->LeftAxis().Maximum(), 1) << "the first column's x = 1 is not in the view";
    form.ReverseChart(last);
    expectViews("reversed twice");
    EXPECT_EQ(PointsOf(*shortSeries), (Points{{0, 3}}));

    // A new load lets the old table go with its series.
    ASSERT_EQ(Load(form, Fixture("load_quoted_commas.csv")), QString());
    EXPECT_NE(form.Table(), table);
    // The one reference left is the local variable; the lambda captured it by reference and adds
    // none.
    EXPECT_EQ(table.use_count(), 1) << "nothing of the window holds the old columns";
    ASSERT_EQ(Load(form, Fixture("load_one_field.csv")), QString());
    EXPECT_EQ(form.Table(), nullptr);
}

TEST(LoadCSVFile, ReadErrorKeepsWhatWasRead)
{
    // A file whose reading fails at once: the old contents are gone, the error passes on.
    if (!QFile::exists(QStringLiteral("/proc/self/mem")))
        GTEST_SKIP() << "needs a file that cannot be read";
    TForm1 form;
    form.FormCreate({});
    // A good load comes first, so that the empty lists at the end show that the old contents were
    // discarded.
    ASSERT_EQ(Load(form, Fixture("load_fewer_names.csv")), QString());
    TTextFile file;
    // Outside the EXPECT_THROW, so the expected error has to come from reading and not from
    // opening.
    file.Open(QStringLiteral("/proc/self/mem"));
    EXPECT_THROW(form.LoadCSVFile(file), EInOutError);
    // Nothing was read before the error, so nothing is there to keep: no panels, no series and no
    // table.
    EXPECT_TRUE(form.Charts.isEmpty());
    EXPECT_TRUE(form.VectorSeries.isEmpty());
    EXPECT_EQ(form.Table(), nullptr);
}

}  // namespace
