// Computed vectors in the window and the batch command: where the new vector goes, the panel
// commands on it, its dialog, NaN counts, reloads, and zintra-export --expr.
#include "app/batch.h"
#include "app/computed.h"
#include "app/computedialog.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "compute/expression.h"
#include "data/table.h"
#include "cursors/cursorsfeature.h"
#include "cursors/measuretable.h"
#include "csvfiles.h"
#include "data/textfile.h"
#include "modal.h"
#include "printers.h"
#include "waitload.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Starts from the source directory macro, so the tests do not depend on the directory they are run
// from.
QString Example(const char* name) { return QStringLiteral(ZINTRA_SOURCE_DIR "/examples/") + QString::fromLatin1(name); }

// Loads directly, so the data is there on return and no WaitForLoad is needed. Tests of F5 go
// through StartupLoad instead.
void Load(TForm1& form, const QString& path)
{
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
}

// time,NAMES with rows (r / 10, r * scale + k) for each vector k.
QByteArray Csv(const QStringList& names, double scale, int rows = 20)
{
    // With the default 20 rows the last r is 19, so at scale 3 vector 1 ends at 19 * 3 + 1 = 58.
    // The reload tests rely on that last row.
    return CsvOf(names, rows, [scale](int r, int k) { return r * scale + k; });
}

// Returns a copy, so values taken before a panel command can be compared with those after it.
std::vector<double> Ys(const TFastLineSeries& s)
{
    return {s.YValues().Data(), s.YValues().Data() + s.Count()};
}

// The X counterpart of Ys. On a reversed panel these are the vector's values and not the times.
std::vector<double> Xs(const TFastLineSeries& s)
{
    return {s.XValues().Data(), s.XValues().Data() + s.Count()};
}

// A form brought up as the program does it, with arguments as on the command line. The constructor
// returns only after a file named there has loaded, so tests can use the vectors at once.
struct TWindow {
    TForm1 form;
    explicit TWindow(const QStringList& arguments = {})
    {
        form.FormCreate(arguments);
        // Needed before the resize, because a file named in the arguments may still be loading
        // when FormCreate returns.
        EXPECT_TRUE(WaitForLoad(form));
        form.FormResize();
    }
    TComputedVectors& Computed() { return form.ComputedVectors(); }
};

TEST(ComputedMenu, ToolsMenuAfterTheBaseMenus)
{
    TWindow w;
    QStringList titles;
    for (QAction* a : w.form.MainMenu1->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"File", "Graph", "Help", "Output", "View", "Tools"}));
    QMenu* tools = w.form.MainMenu1->actions().constLast()->menu();
    // Fatal, as the next line goes through the pointer.
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->actions().contains(w.Computed().MenuItem()));
    EXPECT_EQ(w.Computed().MenuItem()->text(), QStringLiteral("Add computed vector\u2026"));
}

TEST(ComputedVector, GetsAPanelOfItsOwnWithTheFilesColumns)
{
    TWindow w;
    Load(w.form, Example("rc_lowpass.csv"));
    ASSERT_EQ(w.form.Charts.size(), 2);
    const std::vector<double> in = Ys(*w.form.VectorSeries[0]);
    const std::vector<double> out = Ys(*w.form.VectorSeries[1]);

    // Add returns the index of the new vector: the file holds 0 and 1, so this one is 2.
    EXPECT_EQ(w.Computed().Add(QStringLiteral("vd"), QStringLiteral("V(in)-V(out)")), 2);
    ASSERT_EQ(w.form.VectorSeries.size(), 3);
    ASSERT_EQ(w.form.Charts.size(), 3);
    const TFastLineSeries& vd = *w.form.VectorSeries[2];
    EXPECT_EQ(vd.ParentChart(), w.form.Charts[2]);
    EXPECT_EQ(w.form.Charts[2]->Title().Text, QStringList{"vd vs time"});
    EXPECT_EQ(w.form.Charts[2]->LeftAxis().Title.Caption, QStringLiteral("vd"));
    EXPECT_EQ(w.form.Charts[2]->BottomAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(w.form.YNames.value(2), QStringLiteral("vd"));
    // The tag carries the vector's index, which here is also its panel's.
    EXPECT_EQ(vd.Tag, 2);
    // Alone on its panel the series needs no legend entry; the combined panel below does show one.
    EXPECT_FALSE(vd.ShowInLegend());
    EXPECT_EQ(vd.SeriesColor(), QColor::fromRgba(w.form.SeriesPalette[2]));
    EXPECT_EQ(w.form.CloseButtons.size(), 3);
    EXPECT_EQ(Xs(vd), Xs(*w.form.VectorSeries[0]));
    ASSERT_EQ(vd.Count(), static_cast<int>(in.size()));
    // Exact equality is meant: the expression has to do the same double subtraction as this line.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(vd.YValues().Value(static_cast<int>(i)), in[i] - out[i]) << i;
    EXPECT_EQ(w.Computed().NanCount(2), 0);
    // -1 marks a vector that came from the file, as opposed to 0 for a computed one without NaN
    // points.
    EXPECT_EQ(w.Computed().NanCount(1), -1);
    EXPECT_EQ(w.Computed().Definitions(), (QList<TComputedDefinition>{{"vd", "V(in)-V(out)"}}));

    // A computed vector is a name for the next one.
    w.Computed().Add(QStringLiteral("half"), QStringLiteral("vd/2"));
    // Halving a double of this size is exact, so the two maxima can be compared without a
    // tolerance.
    EXPECT_EQ(w.form.VectorSeries[3]->YValues().MaxValue(), vd.YValues().MaxValue() / 2);
}

// A combined panel is reached either by the -c argument or by the menu after loading, and adding a
// vector must act the same in both.
TEST(ComputedVector, CombinedPanelTakesItAsOneMoreSeries)
{
    for (const bool byOption : {true, false}) {
        SCOPED_TRACE(byOption ? "-c" : "Graph|Combine");
        TWindow w(byOption ? QStringList{"-c", Example("rc_lowpass.csv")} : QStringList{});
        if (!byOption) {
            Load(w.form, Example("rc_lowpass.csv"));
            w.form.MenuItemGraphCombineClick();
        }
        ASSERT_EQ(w.form.Charts.size(), 1);
        // Saved before the vector is added, which must leave the title alone.
        const QStringList title = w.form.Charts[0]->Title().Text;
        w.Computed().Add(QStringLiteral("vd"), QStringLiteral("V(in)-V(out)"));
        ASSERT_EQ(w.form.Charts.size(), 1);
        ASSERT_EQ(w.form.Charts[0]->SeriesCount(), 3);
        EXPECT_EQ(w.form.Charts[0]->Series(2), w.form.VectorSeries[2]);
        EXPECT_TRUE(w.form.VectorSeries[2]->ShowInLegend());
        EXPECT_EQ(w.form.Charts[0]->Title().Text, title);
    }
}

TEST(ComputedVector, PanelCommandsTreatItAsTheFilesOwn)
{
    TWindow w;
    Load(w.form, Example("rc_lowpass.csv"));
    const std::vector<double> out = Ys(*w.form.VectorSeries[1]);
    // V(out)'s panel reversed first: its column is still read the right way round.
    w.form.ReverseChart(1);
    w.Computed().Add(QStringLiteral("twice"), QStringLiteral("2*V(out)"));
    const TFastLineSeries& twice = *w.form.VectorSeries[2];
    // Every 50th point is enough to tell the right column from a swapped one.
    for (std::size_t i = 0; i < out.size(); i += 50)
        EXPECT_EQ(twice.YValues().Value(static_cast<int>(i)), 2 * out[i]);

    // Reversing swaps X and Y, so these values must turn up as X after one reversal and be back in
    // Y after the second.
    const std::vector<double> before = Ys(twice);
    w.form.ReverseChart(2);
    EXPECT_EQ(w.form.Charts[2]->BottomAxis().Title.Caption, QStringLiteral("twice"));
    EXPECT_EQ(Xs(twice), before);
    w.form.ReverseChart(2);
    EXPECT_EQ(Ys(twice), before);

    // Closing takes the series off its panel without deleting it, so the reference held in twice
    // stays usable.
    w.form.ChartCloseClick(2);
    EXPECT_EQ(w.form.Charts.size(), 2);
    EXPECT_EQ(twice.ParentChart(), nullptr);
    EXPECT_EQ(w.Computed().Count(), 1);  // closed, not gone

    // Separate gives each vector a panel again, the closed one included.
    w.form.MenuItemGraphSeparateClick();
    ASSERT_EQ(w.form.Charts.size(), 3);
    EXPECT_EQ(w.form.Charts[2]->Title().Text, QStringList{"twice vs time"});
    EXPECT_EQ(twice.ParentChart(), w.form.Charts[2]);

    w.form.MenuItemGraphCombineClick();
    ASSERT_EQ(w.form.Charts.size(), 1);
    EXPECT_EQ(w.form.Charts[0]->SeriesCount(), 3);
    EXPECT_TRUE(w.form.Charts[0]->LeftAxis().Title.Caption.endsWith(QStringLiteral(" and twice")));
}

// The same vector twice: computed in one window, read as the file's own column in the other
// (a file written from the first window's table with every digit). Whatever the panel commands,
// the read-out, the cursors' table, the SVG files and the batch measurements cannot tell them
// apart.
class ComputedLikeOwn : public ::testing::Test {
protected:
    // The computed window has to come first: the file for the other window is written from its
    // table. Each check is fatal, since the tests compare the two windows by index.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Show(computed);
        Load(computed, Example("rc_lowpass.csv"));
        ASSERT_EQ(computed.VectorSeries.size(), 2);
        ASSERT_EQ(computed.ComputedVectors().Add(QStringLiteral("vd"), QStringLiteral("V(in)-V(out)")), 2);
        const auto table = computed.Table();
        ASSERT_TRUE(table);
        ASSERT_EQ(table->Names, (QStringList{"time", "V(in)", "V(out)", "vd"}));
        // The column is the table's, and the series views it: nothing was copied on the way.
        ASSERT_EQ(computed.VectorSeries[2]->YValues().Buffer(), table->Columns[3]);
        ASSERT_EQ(computed.VectorSeries[2]->XValues().Buffer(), table->Columns[0]);

        m_ownPath = m_dir.filePath(QStringLiteral("own.csv"));
        // Written from the table and not from the series, so the file gets the column exactly as
        // the expression left it.
        WriteInPlace(m_ownPath, CsvOfTable(*table));
        Show(own);
        Load(own, m_ownPath);
        ASSERT_EQ(own.Table()->Names, table->Names);
        // Compared without tolerance, column by column. A single differing bit here would make the
        // later comparisons meaningless.
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(*own.Table()->Columns[static_cast<std::size_t>(c)], *table->Columns[static_cast<std::size_t>(c)]) << c;
    }

    // Puts each name after the first in quotes, which gives the header time,"V(in)","V(out)","vd".
    static QByteArray CsvOfTable(const TDataTable& table)
    {
        QByteArray text;
        for (qsizetype c = 0; c < table.Names.size(); ++c)
            text += (c ? ",\"" : "") + table.Names[c].toUtf8() + (c ? "\"" : "");
        text += '\n';
        for (std::size_t r = 0; r < table.Columns[0]->size(); ++r) {
            // 17 significant digits are enough to restore any double exactly, which SetUp checks
            // after loading.
            for (std::size_t c = 0; c < table.Columns.size(); ++c)
                text += (c ? "," : "") + QByteArray::number((*table.Columns[c])[r], 'g', 17);
            text += '\n';
        }
        return text;
    }
    // Both windows get the same size, so their panels have the same pixel layout and the SVG texts
    // can match line for line.
    static void Show(TForm1& form)
    {
        form.FormCreate({});
        form.resize(900, 640);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Several rounds, because handling one event can post further ones.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Paints every panel on the screen now: the SVG's grid and the read-out's hit-testing read
    // the last screen paint.
    static void Paint(TForm1& form)
    {
        Settle();
        for (TChart* chart : form.Charts) {
            // The serial is read before the repaint, so that the wait below can tell a new paint
            // from an earlier one.
            const quint64 before = chart->PaintSerial();
            chart->repaint();
            EXPECT_TRUE(QTest::qWaitFor([&] { return chart->PaintSerial() > before; }));
        }
    }
    // Both windows write to the same path in turn. The old file is removed first, so a failed
    // write gives an empty result and not the other window's picture.
    QByteArray Svg(TForm1& form, int panel)
    {
        const QString path = m_dir.filePath(QStringLiteral("panel.svg"));
        QFile::remove(path);
        EXPECT_TRUE(form.WriteChartSVGFile(panel, path));
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Both windows are painted before any SVG is written, then compared panel by panel in title
    // and SVG text.
    void ExpectSamePanels()
    {
        ASSERT_EQ(computed.Charts.size(), own.Charts.size());
        Paint(computed);
        Paint(own);
        for (int p = 0; p < computed.Charts.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(computed.Charts[p]->Title().Text, own.Charts[p]->Title().Text);
            const QList<QByteArray> lines = Svg(computed, p).split('\n');
            const QList<QByteArray> ownLines = Svg(own, p).split('\n');
            // Keeps two empty files, or two panels without a curve, from passing as equal.
            EXPECT_TRUE(lines.join().contains("<polyline"));
            ASSERT_EQ(lines.size(), ownLines.size());
            // Line by line, so that a failure names the first line that differs instead of
            // printing two whole files.
            for (qsizetype l = 0; l < lines.size(); ++l)
                ASSERT_EQ(lines[l].toStdString(), ownLines[l].toStdString()) << "line " << l;
        }
    }

    // Declared ahead of the forms, so it is destroyed after them and the directory outlasts the
    // windows.
    QTemporaryDir m_dir;
    QString m_ownPath;
    TForm1 computed;
    TForm1 own;
};

// Applies one chain of panel commands to both windows and compares them after each command.
TEST_F(ComputedLikeOwn, PanelCommandsAndSvgFiles)
{
    struct TStep {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*apply)(TForm1&);
        // The number of panels expected once the step has been applied.
        int panels;
    };
    // The order counts, since each step starts from the state the one before it left. Closing
    // takes three panels to two, Separate brings back three, and Combine leaves one, which is why
    // the reversal after it is of panel 0.
    const TStep steps[] = {
        {"as added", [](TForm1&) {}, 3},
        {"its panel reversed", [](TForm1& f) { f.ReverseChart(2); }, 3},
        {"reversed back", [](TForm1& f) { f.ReverseChart(2); }, 3},
        {"its panel closed", [](TForm1& f) { f.ChartCloseClick(2); }, 2},
        {"Separate brings it back", [](TForm1& f) { f.MenuItemGraphSeparateClick(); }, 3},
        {"Combine", [](TForm1& f) { f.MenuItemGraphCombineClick(); }, 1},
        {"the combined panel reversed", [](TForm1& f) { f.ReverseChart(0); }, 1},
        {"Separate again", [](TForm1& f) { f.MenuItemGraphSeparateClick(); }, 3},
        {"the black scheme", [](TForm1& f) { f.MenuItemGraphBlackClick(); }, 3},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(computed);
        step.apply(own);
        ASSERT_EQ(computed.Charts.size(), step.panels);
        ExpectSamePanels();
    }
}

// Points at the same sample of vd in each window and compares the three texts the read-out shows.
TEST_F(ComputedLikeOwn, ReadoutOnItsLine)
{
    QStringList texts[2];
    int k = 0;
    for (TForm1* form : {&computed, &own}) {
        // One window at a time on the screen, so that the pointer enters the one tested.
        (form == &own ? computed : own).hide();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        Paint(*form);
        QTest::mouseMove(form->MainMenu1, QPoint(400, 5));  // off every panel first
        const TFastLineSeries& vd = *form->VectorSeries[2];
        TChart* panel = form->Charts[2];
        // A point well inside the 501 of the file, away from the ends of the curve.
        const int i = 300;
        // The axes turn the sample's values into pixels of the panel, rounded to the nearest whole
        // one because the mouse position is an integer.
        const QPoint p(static_cast<int>(std::lround(panel->BottomAxis().CalcPosValue(vd.XValues()[i]))),
                       static_cast<int>(std::lround(panel->LeftAxis().CalcPosValue(vd.YValues()[i]))));
        QTest::mouseMove(panel, p);
        // Not negative means that the pointer hit the line itself.
        EXPECT_GE(vd.GetCursorValueIndex(), 0);
        EXPECT_TRUE(form->Rectangle1->isVisible());
        texts[k++] = {form->LabelVector->text(), form->LabelCoordX->text(), form->LabelCoordY->text()};
        // Leaves the panel again, so that no read-out is still up when the next window takes its
        // turn.
        QTest::mouseMove(form->MainMenu1, QPoint(400, 5));
    }
    // Checked against the literal name first, as two empty read-outs would be equal as well.
    EXPECT_EQ(texts[0].value(0), QStringLiteral("vd"));
    EXPECT_EQ(texts[0], texts[1]);
}

// Sets both cursors to the same places in the two windows and compares the rows of text in their
// measurement tables.
TEST_F(ComputedLikeOwn, CursorsAndMeasurements)
{
    std::vector<TMeasureRowText> rows[2];
    int k = 0;
    for (TForm1* form : {&computed, &own}) {
        TCursorsFeature& cursors = *form->Cursors();
        // The table is asked for before the cursors are set, and Refresh then brings its rows up
        // to date before they are read.
        cursors.ShowTable(true);
        Settle();
        cursors.Tool().Set(TCursorTool::A, 1e-3);
        cursors.Tool().Set(TCursorTool::B, 3e-3);
        cursors.Refresh();
        ASSERT_TRUE(cursors.Table());
        // The computed panel carries the cursors like the file's own panels.
        EXPECT_EQ(cursors.Tool().Panels().size(), 3);
        rows[k++] = cursors.Table()->Rows();
    }
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0][2].Name, QStringLiteral("vd"));
    const QStringList titles = TMeasureTable::ValueTitles();
    // One cell for each title, which lets the lambda below find a cell by the position of its
    // title.
    ASSERT_EQ(rows[0][2].Cells.size(), titles.size());
    // The mean of V(in) - V(out) over the window is the difference of their means.
    const auto cell = [&](int row, const char* title) {
        return rows[0][static_cast<std::size_t>(row)].Cells.value(titles.indexOf(QString::fromLatin1(title))).toDouble();
    };
    // The cells are displayed text with rounded digits, hence a tolerance where the other checks
    // ask for equality.
    EXPECT_NEAR(cell(2, "mean"), cell(0, "mean") - cell(1, "mean"), 1e-5);
    for (std::size_t r = 0; r < rows[0].size(); ++r) {
        SCOPED_TRACE(r);
        // Stops at the first missing row if the second table is shorter, before it is indexed.
        ASSERT_LT(r, rows[1].size());
        EXPECT_EQ(rows[0][r].Name, rows[1][r].Name);
        EXPECT_EQ(rows[0][r].Colour, rows[1][r].Colour);
        EXPECT_EQ(rows[0][r].Cells, rows[1][r].Cells);
    }
}

// The same comparison without a window: one run computes vd, the other reads it from the file
// SetUp wrote.
TEST_F(ComputedLikeOwn, BatchMeasurementsAndSummary)
{
    QByteArray computedOut, ownOut, err;
    ASSERT_EQ(RunBatch({"--expr", "vd=V(in)-V(out)", "--measure", "1e-3:3e-3", Example("rc_lowpass.csv")}, computedOut, err), 0)
        << err.constData();
    ASSERT_EQ(RunBatch({"--measure", "1e-3:3e-3", m_ownPath}, ownOut, err), 0) << err.constData();
    // Only the vectors arrays are compared, because the two runs name different input files.
    const QJsonArray computedVectors = QJsonDocument::fromJson(computedOut).object()["vectors"].toArray();
    ASSERT_EQ(computedVectors.size(), 3);
    EXPECT_EQ(computedVectors[2].toObject()["name"].toString(), QStringLiteral("vd"));
    EXPECT_EQ(computedVectors, QJsonDocument::fromJson(ownOut).object()["vectors"].toArray());
}

// With both of the file's panels reversed, no series has the times along X any more, so Add cannot
// take them from there.
TEST(ComputedVector, EveryPanelReversedStillGivesTheFilesColumns)
{
    TWindow w;
    Load(w.form, Example("rc_lowpass.csv"));
    // These copies have to be taken before the reversals, which swap the X and Y values of the
    // series.
    const std::vector<double> in = Ys(*w.form.VectorSeries[0]);
    const std::vector<double> out = Ys(*w.form.VectorSeries[1]);
    const std::vector<double> time = Xs(*w.form.VectorSeries[0]);
    w.form.ReverseChart(0);
    w.form.ReverseChart(1);
    w.Computed().Add(QStringLiteral("vd"), QStringLiteral("V(in)-V(out)"));
    const TFastLineSeries& vd = *w.form.VectorSeries[2];
    EXPECT_EQ(Xs(vd), time);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(vd.YValues().Value(static_cast<int>(i)), in[i] - out[i]) << i;
}

TEST(ComputedVector, NothingIsAddedForABadNameOrExpression)
{
    TWindow w;
    // Without a loaded file even a constant expression is refused, since there is no first column
    // to compute along.
    EXPECT_THROW(w.Computed().Add(QStringLiteral("v"), QStringLiteral("1")), EComputedName);  // no file
    Load(w.form, Example("rc_lowpass.csv"));
    struct TCase {
        const char* name;
        QString vectorName;
        QString expression;
        QString message;
    };
    // Positions count from 1 within the expression. In V(in)-V(ou) the first name takes 1 to 5 and
    // the minus 6, so the fault is at 7; in the shift case the second argument starts at 14.
    const std::vector<TCase> cases = {
        {"taken name", "V(out)", "V(in)*2", "a vector named 'V(out)' exists already"},
        {"the first column's name", "time", "V(in)", "a vector named 'time' exists already"},
        {"fault in the expression", "vd", "V(in)-V(ou)", "position 7: unknown vector or function 'V(ou)'"},
        {"shift along a first column that never goes back is fine, a bad delay is not", "s",
         "shift(V(in), V(out))", "position 14: the delay of shift must be a constant"},
    };
    // The cases share one window, so each refusal must leave it as it was for the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            w.Computed().Add(c.vectorName, c.expression);
            // Reached only if Add did not throw.
            ADD_FAILURE() << "added";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
        // The name, the series and the panel are checked apart, so that a half-finished addition
        // would show.
        EXPECT_EQ(w.form.VectorSeries.size(), 2);
        EXPECT_EQ(w.form.Charts.size(), 2);
        EXPECT_EQ(w.form.YNames.size(), 2);
    }
    // No name: the expression names it.
    w.Computed().Add(QString(), QStringLiteral(" V(in) * 2 "));
    // Blanks around the expression are dropped from the name while those inside it stay.
    EXPECT_EQ(w.form.YNames.value(2), QStringLiteral("V(in) * 2"));
}

TEST(ComputedVector, NaNPointsAreCountedAndNoted)
{
    TWindow w;
    Load(w.form, Example("rc_lowpass.csv"));
    qsizetype nonPositive = 0;
    // Zero is counted with the negative values: ln is expected to give NaN there too, where
    // std::log would return minus infinity.
    for (double v : Ys(*w.form.VectorSeries[1]))
        nonPositive += v <= 0 ? 1 : 0;
    // Without such a point the checks on the count and the note would have nothing to find.
    ASSERT_GT(nonPositive, 0);  // the output starts at 0 V
    w.Computed().Add(QStringLiteral("lg"), QStringLiteral("ln(V(out))"));
    EXPECT_EQ(w.Computed().NanCount(2), nonPositive);
    qsizetype nans = 0;
    // Counts in the series itself, so that the number NanCount reports is checked against the data
    // and not only against the input.
    for (double v : Ys(*w.form.VectorSeries[2]))
        nans += std::isnan(v) ? 1 : 0;
    EXPECT_EQ(nans, nonPositive);
    EXPECT_TRUE(w.Computed().NoteText().startsWith(QStringLiteral("lg: %1 of 501 points are not numbers").arg(nonPositive)))
        << w.Computed().NoteText().toStdString();
    EXPECT_FALSE(w.form.Notes().isHidden());
    // A click on the note's text dismisses it.
    QTest::mouseClick(w.form.Notes().Label(), Qt::LeftButton);
    EXPECT_TRUE(w.form.Notes().isHidden());

    // The vector's row in the measurement table says it too; the file's own rows say nothing.
    TCursorsFeature& cursors = *w.form.Cursors();
    cursors.ShowTable(true);
    cursors.Refresh();
    ASSERT_TRUE(cursors.Table());
    const std::vector<TMeasureRowText>& rows = cursors.Table()->Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("V(in)"));
    EXPECT_EQ(rows[1].Name, QStringLiteral("V(out)"));
    EXPECT_EQ(rows[2].Name, QStringLiteral("lg (%1 NaN)").arg(nonPositive));
    // The newline before and the tab after tie the match to the name cell at the start of a row.
    EXPECT_TRUE(cursors.Table()->TabSeparated().contains(QStringLiteral("\nlg (%1 NaN)\t").arg(nonPositive)));
}

// The menu item opens a modal dialog, so the checks run in a handler registered beforehand, while
// trigger() is still waiting for the dialog to close.
TEST(ComputedDialog, FaultShownAtItsPositionThenTheVectorIsAdded)
{
    TWindow w;
    Load(w.form, Example("opamp_ac.csv"));
    const qsizetype vectors = w.form.VectorSeries.size();
    // Set at the end of the handler. If the dialog never opened, its checks would be skipped
    // unnoticed without this flag.
    bool checked = false;
    OnModal<TComputeDialog>([&](TComputeDialog* d) {
        EXPECT_EQ(d->NamesList->count(), vectors + 1);  // the first column too
        EXPECT_EQ(d->NamesList->item(1)->text(), QStringLiteral("mag(V(out))"));
        d->NameEdit->setText(QStringLiteral("gain"));
        // Read as typed: a fault shows at once and goes once mended.
        d->ExpressionEdit->setText(QStringLiteral("db(V(ou))"));
        // No click is needed for the message. The faulty name follows the three characters of db(
        // and so is at position 4.
        EXPECT_FALSE(d->ErrorLabel->isHidden());
        EXPECT_TRUE(d->ErrorLabel->text().startsWith(QStringLiteral("position 4: unknown vector or function 'V(ou)'")));
        d->ExpressionEdit->setText(QStringLiteral("db(x)"));
        EXPECT_TRUE(d->ErrorLabel->isHidden());
        d->ExpressionEdit->setText(QStringLiteral("db("));
        // Add with a faulty expression must keep the dialog open and the window unchanged. The
        // caret under the text stands at position 4, just past its end.
        QTest::mouseClick(d->AddButton, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->ErrorLabel->isHidden());
        EXPECT_TRUE(d->ErrorLabel->text().startsWith(
            QStringLiteral("position 4: the expression ends where a value is expected\ndb(\n   ^")))
            << d->ErrorLabel->text().toStdString();
        EXPECT_EQ(w.form.VectorSeries.size(), vectors);

        // A name from the list goes in at the cursor.
        emit d->NamesList->itemActivated(d->NamesList->item(1));
        // The edit still held db( with the cursor at its end, so the name lands there and the
        // closing bracket has to be inserted separately.
        EXPECT_EQ(d->ExpressionEdit->text(), QStringLiteral("db(mag(V(out))"));
        d->ExpressionEdit->insert(QStringLiteral(")"));
        QTest::mouseClick(d->AddButton, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
        checked = true;
    });
    w.Computed().MenuItem()->trigger();
    ASSERT_TRUE(checked);
    ASSERT_EQ(w.form.VectorSeries.size(), vectors + 1);
    EXPECT_EQ(w.form.YNames.constLast(), QStringLiteral("gain"));
    // db of the magnitude is the file's own db column.
    const TFastLineSeries& gain = *w.form.VectorSeries.constLast();
    const TFastLineSeries& db = *w.form.VectorSeries[1];
    // Samples every 37th point. The file's column was read from decimal text, so it agrees with
    // the computed one only within a tolerance.
    for (int i = 0; i < gain.Count(); i += 37)
        EXPECT_NEAR(gain.YValues().Value(i), db.YValues().Value(i), 1e-6);
}

// Typing goes where the eye starts: the name first, Tab on to the expression.
TEST(ComputedDialog, FocusStartsInNameAndTabGoesDown)
{
    TWindow w;
    Load(w.form, Example("opamp_ac.csv"));
    bool checked = false;
    // Keys go to whichever widget has the focus, not to a named one, so a wrong tab order would
    // put the text in the wrong field.
    OnModal<TComputeDialog>([&](TComputeDialog* d) {
        EXPECT_EQ(d->focusWidget(), d->NameEdit);
        QTest::keyClicks(d->focusWidget(), QStringLiteral("gain"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->ExpressionEdit);
        QTest::keyClicks(d->focusWidget(), QStringLiteral("db(x)"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->NamesList);
        EXPECT_EQ(d->NameEdit->text(), QStringLiteral("gain"));
        EXPECT_EQ(d->ExpressionEdit->text(), QStringLiteral("db(x)"));
        // Closes the dialog without adding anything, which lets trigger() return.
        d->reject();
        checked = true;
    });
    w.Computed().MenuItem()->trigger();
    EXPECT_TRUE(checked);
}

TEST(ComputedDialog, NamesGoInQuotesOnlyWhereTheyMust)
{
    // Names are matched as written, blanks and quotes included; only a name that reads as a
    // number needs quotes.
    const QStringList names{"time", "V(out)", "a b", "2", "1k", "a", "ab", "say \"x\""};
    EXPECT_EQ(NameForExpression(QStringLiteral("V(out)"), names), QStringLiteral("V(out)"));
    EXPECT_EQ(NameForExpression(QStringLiteral("ab"), names), QStringLiteral("ab"));
    EXPECT_EQ(NameForExpression(QStringLiteral("a b"), names), QStringLiteral("a b"));
    EXPECT_EQ(NameForExpression(QStringLiteral("say \"x\""), names), QStringLiteral("say \"x\""));
    EXPECT_EQ(NameForExpression(QStringLiteral("2"), names), QStringLiteral("\"2\""));
    EXPECT_EQ(NameForExpression(QStringLiteral("1k"), names), QStringLiteral("\"1k\""));
    // What it gives reads back as that column.
    for (qsizetype k = 0; k < names.size(); ++k) {
        const TExpression e = TExpression::Parse(NameForExpression(names[k], names), names);
        EXPECT_EQ(e.Nodes()[static_cast<std::size_t>(e.Root())].column, k) << names[k].toStdString();
    }
}

// run.csv (vectors a and b at scale 1) loaded as at start-up, so that F5 and the watch follow
// it, with the computed vectors given added in order.
struct TComputedFile {
    // The order of the members counts: path is made from dir, and the window is destroyed before
    // the directory its file lies in.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("run.csv"));
    TWindow w;
    explicit TComputedFile(const QList<TComputedDefinition>& computed)
    {
        // The file has to exist before StartupLoad is given its path.
        Rewrite({"a", "b"}, 1.0);
        w.form.StartupLoad(path);
        EXPECT_TRUE(WaitForLoad(w.form));
        EXPECT_EQ(w.form.VectorSeries.size(), 2);
        // Added one after another, so that a later definition may use an earlier one.
        for (const TComputedDefinition& c : computed)
            w.Computed().Add(c.name, c.expression);
    }
    void Rewrite(const QStringList& names, double scale) { WriteInPlace(path, Csv(names, scale)); }
    // Triggers the window's own reload action, found by its object name, and returns once the load
    // has ended, so the caller can check the result directly.
    void F5()
    {
        auto* reload = w.form.findChild<QAction*>(QStringLiteral("ActionReload"));
        ASSERT_TRUE(reload);
        reload->trigger();
        ASSERT_TRUE(WaitForLoad(w.form));
    }
};

TEST(ComputedReload, F5ComputesThemAgainFromTheNewData)
{
    TComputedFile file({TComputedDefinition{"s", "a+b"}});
    TWindow& w = file.w;
    // The reload by F5 brings this closed panel back, hence three panels below. The live reload
    // test expects a closed panel to stay closed.
    w.form.ChartCloseClick(0);

    file.Rewrite({"a", "b"}, 3.0);
    file.F5();
    ASSERT_EQ(w.form.VectorSeries.size(), 3);
    EXPECT_EQ(w.form.YNames.value(2), QStringLiteral("s"));
    // In the last row a is 19 * 3 = 57 and b is 58, so s must be 115; the old data would give 39.
    EXPECT_EQ(w.form.VectorSeries[2]->YValues().Value(19), 19 * 3.0 + 19 * 3.0 + 1);
    EXPECT_EQ(w.form.Charts.size(), 3);
    EXPECT_EQ(w.Computed().Definitions(), (QList<TComputedDefinition>{{"s", "a+b"}}));
    EXPECT_TRUE(w.form.Notes().isHidden());
    // A column of the new file's table, not of the old one.
    ASSERT_TRUE(w.form.Table());
    EXPECT_EQ(w.form.Table()->Names, (QStringList{"time", "a", "b", "s"}));
    EXPECT_EQ(w.form.VectorSeries[2]->YValues().Buffer(), w.form.Table()->Columns[3]);
}

// A reload that fails must leave the old data in place, computed column included, and show no note
// about dropped vectors.
TEST(ComputedReload, F5OnAFileThatIsGoneKeepsThemAsTheyAre)
{
    TComputedFile file({TComputedDefinition{"s", "a+b"}});
    TWindow& w = file.w;
    ASSERT_TRUE(QFile::remove(file.path));
    file.F5();
    EXPECT_EQ(w.form.YNames, (QStringList{"a", "b", "s"}));
    EXPECT_EQ(w.Computed().Count(), 1);
    EXPECT_TRUE(w.form.Notes().isHidden());
    ASSERT_TRUE(w.form.Table());
    EXPECT_EQ(w.form.Table()->Names, (QStringList{"time", "a", "b", "s"}));
}

TEST(ComputedReload, NamesThatNoLongerFitAreDroppedWithANote)
{
    // Only s needs b, which the rewritten file no longer has; twice needs just a and must survive,
    // moving from index 3 to 2.
    TComputedFile file({{"s", "a+b"}, {"twice", "2*a"}});
    TWindow& w = file.w;

    file.Rewrite({"a", "c"}, 1.0);
    file.F5();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no error box
    EXPECT_EQ(w.form.YNames, (QStringList{"a", "c", "twice"}));
    ASSERT_TRUE(w.form.Table());
    EXPECT_EQ(w.form.Table()->Names, (QStringList{"time", "a", "c", "twice"}));
    EXPECT_EQ(w.Computed().Definitions(), (QList<TComputedDefinition>{{"twice", "2*a"}}));
    // The note gives the definition along with the fault. In a+b the missing name is the third
    // character.
    EXPECT_EQ(w.Computed().NoteText(),
              QStringLiteral("The reloaded file does not fit these computed vectors, so they were dropped:\n"
                             "s = a+b: position 3: unknown vector 'b'"));
    EXPECT_FALSE(w.form.Notes().isHidden());
}

TEST(ComputedReload, AnotherFileLeavesThemBehind)
{
    TComputedFile file({TComputedDefinition{"s", "a+b"}});
    TWindow& w = file.w;
    const QString second = file.dir.filePath(QStringLiteral("two.csv"));
    // Has the same names as the first file, so a+b could be computed here. It must still go,
    // because another file was opened and not the same one reloaded.
    WriteInPlace(second, Csv({"a", "b"}, 2.0));
    w.form.StartupLoad(second);
    ASSERT_TRUE(WaitForLoad(w.form));
    EXPECT_EQ(w.Computed().Count(), 0);
    // F5 now reloads the second file, and that must not bring the old definition back.
    file.F5();
    EXPECT_EQ(w.form.VectorSeries.size(), 2);
    EXPECT_EQ(w.Computed().Count(), 0);
    EXPECT_EQ(w.form.Table()->Names, (QStringList{"time", "a", "b"}));
}

// Here nobody triggers the reload: the file named on the command line is rewritten and the window
// has to notice by itself.
TEST(ComputedReload, LiveReloadKeepsThemWithTheirPanels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    WriteInPlace(path, Csv({"a", "b"}, 1.0));
    TWindow w({path});
    w.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.form));
    w.Computed().Add(QStringLiteral("s"), QStringLiteral("a+b"));
    w.Computed().Add(QStringLiteral("d"), QStringLiteral("a-b"));
    // The last panel is closed first, so s keeps panel index 2 for the reversal.
    w.form.ChartCloseClick(3);  // d's panel
    w.form.ReverseChart(2);     // s's panel
    QTest::qWait(20);

    WriteInPlace(path, Csv({"a", "b"}, 5.0));
    // Waits for the number of vectors and the new maximum of a, 19 * 5 = 95, together, so that a
    // state halfway through the reload does not end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w.form.VectorSeries.size() == 4 && w.form.VectorSeries[0]->YValues().MaxValue() == 19 * 5.0;
    }, 5000));
    EXPECT_EQ(w.Computed().Definitions(), (QList<TComputedDefinition>{{"s", "a+b"}, {"d", "a-b"}}));
    ASSERT_EQ(w.form.Charts.size(), 3);
    EXPECT_EQ(w.form.VectorSeries[3]->ParentChart(), nullptr);  // still closed
    // Still reversed: the new values of s lie along X.
    EXPECT_EQ(w.form.Charts[2]->BottomAxis().Title.Caption, QStringLiteral("s"));
    // The last row of s is 95 + 96 = 191, found along X because the panel stays reversed.
    EXPECT_EQ(w.form.VectorSeries[2]->XValues().MaxValue(), 19 * 5.0 * 2 + 1);
    // Columns of the reloaded file's table, viewed the other way round by the reversed panel.
    const auto table = w.form.Table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Names, (QStringList{"time", "a", "b", "s", "d"}));
    EXPECT_EQ(w.form.VectorSeries[2]->XValues().Buffer(), table->Columns[3]);
    EXPECT_EQ(w.form.VectorSeries[3]->YValues().Buffer(), table->Columns[4]);
    // a - b is -1 in any row at any scale, since b is a plus 1.
    EXPECT_EQ((*table->Columns[4])[19], -1.0);
}

// Parses only the first line of the output, which is where the summary stands.
QJsonObject SummaryOf(const QByteArray& out)
{
    const QJsonDocument doc = QJsonDocument::fromJson(out.left(out.indexOf('\n')));
    EXPECT_TRUE(doc.isObject()) << out.constData();
    return doc.object();
}

// Gives --expr in both its forms, as two arguments and joined by an equals sign. The second
// definition has blanks around its own equals sign, and they must not end up in the name.
TEST(ComputedBatch, ExprAddsVectorsBeforeTheSummaryAndTheSvgFiles)
{
    QTemporaryDir dir;
    QByteArray out, err;
    const int code = RunBatch({"--expr", "vd=V(in)-V(out)", "--expr=lg = ln(V(out))", "--summary",
                               Example("rc_lowpass.csv"), dir.filePath(QStringLiteral("g.svg"))},
                              out, err);
    ASSERT_EQ(code, 0) << err.constData();
    const QJsonObject summary = SummaryOf(out);
    EXPECT_EQ(summary["vectors"].toInt(), 4);
    EXPECT_EQ(summary["panels"].toArray().size(), 4);
    EXPECT_EQ(summary["panels"].toArray()[2].toObject()["leftTitle"].toString(), QStringLiteral("vd"));
    const QJsonArray computed = summary["computed"].toArray();
    ASSERT_EQ(computed.size(), 2);
    EXPECT_EQ(computed[0].toObject()["name"].toString(), QStringLiteral("vd"));
    EXPECT_EQ(computed[0].toObject()["expression"].toString(), QStringLiteral("V(in)-V(out)"));
    EXPECT_EQ(computed[0].toObject()["nanCount"].toInt(), 0);
    EXPECT_EQ(computed[1].toObject()["index"].toInt(), 3);
    EXPECT_GT(computed[1].toObject()["nanCount"].toInt(), 0);
    // The file name is made of the given base, the panel's index and its title without blanks: "vd
    // vs time" on panel 2 gives g-2-vdvstime.svg.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("g-2-vdvstime.svg"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("g-3-lgvstime.svg"))));

    // Without --expr the summary has no such key.
    out.clear();
    ASSERT_EQ(RunBatch({"--summary", Example("rc_lowpass.csv")}, out, err), 0);
    EXPECT_FALSE(SummaryOf(out).contains(QStringLiteral("computed")));
}

TEST(ComputedBatch, BadExpressionExitsOneWithTheMessage)
{
    struct TCase {
        QString definition;
        QString error;
    };
    // The position counts within the expression, not the whole definition: V(in)- has six
    // characters, so its end is at 7. The third definition is cut at its first equals sign, which
    // makes V(out) the name.
    const std::vector<TCase> cases = {
        {"vd=V(in)-", "--expr 'vd=V(in)-': position 7: the expression ends where a value is expected"},
        {"V(in)", "--expr: 'V(in)' is not NAME=EXPRESSION"},
        {"V(out)=2*V(in)", "--expr 'V(out)=2*V(in)': a vector named 'V(out)' exists already"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.definition.toStdString());
        QTemporaryDir dir;
        QByteArray out, err;
        EXPECT_EQ(RunBatch({"--expr", c.definition, "--summary", Example("rc_lowpass.csv"), dir.filePath("g.svg")}, out, err), 1);
        // The message also reaches the summary on the output, so a script reading it can learn why
        // the run failed.
        EXPECT_EQ(SummaryOf(out)["error"].toString(), c.error);
        // A refused expression must stop the run before any SVG file is written.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
    QByteArray out, err;
    // An --expr with nothing after it is a fault in the command line itself and exits with 2,
    // apart from the 1 for a definition that cannot be used.
    EXPECT_EQ(RunBatch({Example("rc_lowpass.csv"), "--expr"}, out, err), 2);
}

}  // namespace
