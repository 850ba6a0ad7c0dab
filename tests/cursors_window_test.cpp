// The A/B cursors and the measurement table in a real window, offscreen: the keys at the
// pointer, dragging a line, stepping to samples, removing, a reversed panel, the table's rows
// and copies, and the zoom, read-out and panel buttons left as they were.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "cursors/cursorsfeature.h"
#include "measure/measure.h"
#include "cursors/measuretable.h"
#include "data/textfile.h"
#include "panels/speedbutton.h"
#include "settings_guard.h"
#include "view/viewoptions.h"
#include "printers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// time on uneven steps (a vertical step at 6: two lines with time 6), v0 = time, v1 = a ramp
// that climbs from 0 at 2 to 10 at 4; "a|b" tests the Markdown escape.
const char kFile[] =
    "time,v0,a|b\n"
    "0,0,0\n0.5,0.5,0\n2,2,0\n2.25,2.25,1.25\n3,3,5\n4,4,10\n5.5,5.5,10\n6,6,10\n6,7,10\n8,8,10\n10,10,10\n";
const double kTimes[] = {0, 0.5, 2, 2.25, 3, 4, 5.5, 6, 6, 8, 10};

class CursorsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        form = std::make_unique<TForm1>();
        form->FormCreate({});
        Open(kFile);
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(form->Charts.size(), 2);
        Settle();
        feature = form->Cursors();
        ASSERT_NE(feature, nullptr);
    }
    void TearDown() override { form.reset(); }

    // Loads text as the window's file, the way File|Load reads it.
    void Open(const char* text)
    {
        const QString path = m_dir.filePath(QStringLiteral("cursors%1.csv").arg(++m_files));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        TTextFile file;
        file.Open(path);
        form->LoadCSVFile(file);
    }

    // Lets the layout, the paints and the coalesced refreshes run.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    TChart* Panel(int i) const { return form->Charts[i]; }
    // The pixel of x on a panel's bottom axis, at mid height of its plot.
    QPoint At(int panel, double x) const
    {
        TChart* c = Panel(panel);
        return QPoint(RoundPixel(c->BottomAxis().Map().Transform(x)), c->ChartRect().center().y());
    }
    double ValueAtPixel(int panel, QPoint p) const { return Panel(panel)->BottomAxis().Map().Invert(p.x()); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form.get(), key, modifiers);
        Settle();
    }
    // Sets a cursor with its key with the pointer over panel at x.
    void SetWithKey(Qt::Key key, int panel, double x)
    {
        QTest::mouseMove(Panel(panel), At(panel, x));
        Key(key);
    }
    TMeasureTable* Table() const { return feature->Table(); }
    QString Cell(int row, const QString& title) const
    {
        const qsizetype c = TMeasureTable::ValueTitles().indexOf(title);
        return Table()->Rows()[static_cast<std::size_t>(row)].Cells.value(c);
    }
    QString HeaderCell(const QString& title) const
    {
        return Table()->Header().value(TMeasureTable::HeaderTitles().indexOf(title));
    }

    QTemporaryDir m_dir;
    int m_files{0};
    std::unique_ptr<TForm1> form;
    TCursorsFeature* feature{};
};

double Number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::nan("");
}

}  // namespace

TEST_F(CursorsWindow, KeysPutTheCursorsAtThePointerOnEveryPanelAndTheTableNarrowsTheClientArea)
{
    const int clientWidth = form->ClientArea->width();
    const int panelWidth = Panel(0)->width();
    EXPECT_EQ(Table(), nullptr);  // nothing shown until asked for

    const QPoint pa = At(0, 3.0);
    const double a = ValueAtPixel(0, pa);
    QTest::mouseMove(Panel(0), pa);
    Key(Qt::Key_A);
    ASSERT_TRUE(feature->Tool().Position(TCursorTool::A));
    EXPECT_DOUBLE_EQ(*feature->Tool().Position(TCursorTool::A), a);
    ASSERT_NE(Table(), nullptr);
    EXPECT_TRUE(Table()->isVisible());
    EXPECT_TRUE(feature->CursorsAction()->isChecked());
    // The dock takes its width from the client area and the grid lays out again.
    EXPECT_LT(form->ClientArea->width(), clientWidth);
    EXPECT_LT(Panel(0)->width(), panelWidth);
    EXPECT_EQ(Panel(0)->width(), Panel(1)->width());

    // B with the pointer over the other panel: both cursors on both panels.
    const double b = ValueAtPixel(1, At(1, 5.0));
    SetWithKey(Qt::Key_B, 1, 5.0);
    ASSERT_TRUE(feature->Tool().Position(TCursorTool::B));
    EXPECT_DOUBLE_EQ(*feature->Tool().Position(TCursorTool::B), b);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(Panel(p)->Markers().size(), 2u);
        EXPECT_EQ(Panel(p)->Markers()[0].X, *feature->Tool().Position(TCursorTool::A));
        EXPECT_EQ(Panel(p)->Markers()[1].X, b);
    }
    // The lines are drawn: the A colour at the cursor's pixel of the plot.
    const QImage image = Panel(0)->grab().toImage();
    const QPoint line(RoundPixel(Panel(0)->BottomAxis().Map().Transform(a)), Panel(0)->ChartRect().center().y() + 20);
    EXPECT_EQ(image.pixelColor(line), Panel(0)->Markers()[0].Color);

    // The header and the rows over A ... B.
    const double sa = *feature->Tool().Position(TCursorTool::A);
    EXPECT_EQ(HeaderCell("A"), TCursorsFeature::Number(sa));
    EXPECT_EQ(HeaderCell("B"), TCursorsFeature::Number(b));
    EXPECT_EQ(HeaderCell("Δx = B − A"), TCursorsFeature::Number(b - sa));
    EXPECT_EQ(HeaderCell("1/Δx"), TCursorsFeature::Number(1.0 / (b - sa)));
    ASSERT_EQ(Table()->Rows().size(), 2u);
    EXPECT_EQ(Table()->Rows()[0].Name, QStringLiteral("v0"));
    EXPECT_EQ(Table()->Rows()[1].Name, QStringLiteral("a|b"));
    EXPECT_EQ(Table()->Rows()[1].Colour, form->VectorSeries[1]->SeriesColor());
    EXPECT_NEAR(Number(Cell(0, "y(A)")), sa, 1e-5 * std::fabs(sa));  // v0 = time
    EXPECT_NEAR(Number(Cell(0, "Mean")), (sa + b) / 2, 1e-5);
    const double ramp = std::clamp((sa - 2.0) * 5.0, 0.0, 10.0);
    EXPECT_NEAR(Number(Cell(1, "y(A)")), ramp, 1e-5);
    EXPECT_EQ(Cell(1, "y(B)"), QStringLiteral("10"));
    EXPECT_EQ(Cell(1, "Max"), QStringLiteral("10"));
    EXPECT_EQ(Cell(1, "Frequency"), QStringLiteral("—"));
    EXPECT_EQ(Table()->Table()->rowCount(), 2);
    EXPECT_EQ(Table()->Table()->item(1, 0)->text(), QStringLiteral("a|b"));
}

TEST_F(CursorsWindow, DraggingALineMovesItAndStartsNoZoomWhileOtherDragsStillZoom)
{
    SetWithKey(Qt::Key_A, 0, 2.0);
    SetWithKey(Qt::Key_B, 0, 4.0);
    const double xMin = Panel(0)->BottomAxis().Minimum(), xMax = Panel(0)->BottomAxis().Maximum();
    const QPoint from(RoundPixel(Panel(0)->BottomAxis().Map().Transform(*feature->Tool().Position(TCursorTool::B))) + 2,
                      Panel(0)->ChartRect().center().y());
    const QPoint to = At(0, 7.0) + QPoint(0, 30);
    QTest::mousePress(Panel(0), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Panel(0), (from + to) / 2);
    QTest::mouseMove(Panel(0), to);
    QTest::mouseRelease(Panel(0), Qt::LeftButton, Qt::NoModifier, to);
    Settle();
    EXPECT_DOUBLE_EQ(*feature->Tool().Position(TCursorTool::B), ValueAtPixel(0, to));
    EXPECT_TRUE(Panel(0)->BottomAxis().Automatic());
    EXPECT_EQ(Panel(0)->BottomAxis().Minimum(), xMin);
    EXPECT_EQ(Panel(0)->BottomAxis().Maximum(), xMax);
    EXPECT_NEAR(Number(HeaderCell("B")), ValueAtPixel(0, to), 1e-5);

    // Away from both lines a drag to the right zooms as before.
    const QPoint z1 = At(0, 5.0) + QPoint(0, -40), z2 = At(0, 6.5) + QPoint(0, 20);
    QTest::mousePress(Panel(0), Qt::LeftButton, Qt::NoModifier, z1);
    QTest::mouseMove(Panel(0), z2);
    QTest::mouseRelease(Panel(0), Qt::LeftButton, Qt::NoModifier, z2);
    Settle();
    EXPECT_FALSE(Panel(0)->BottomAxis().Automatic());
    EXPECT_LT(Panel(0)->BottomAxis().Maximum() - Panel(0)->BottomAxis().Minimum(), 2.0);
    // A cursor never leaves the data: dragged far right it stops at the last sample.
    QTest::mouseMove(Panel(1), At(1, 9.0));
    Key(Qt::Key_B);
    const QPoint onB(RoundPixel(Panel(1)->BottomAxis().Map().Transform(*feature->Tool().Position(TCursorTool::B))),
                     Panel(1)->ChartRect().center().y());
    QTest::mousePress(Panel(1), Qt::LeftButton, Qt::NoModifier, onB);
    QTest::mouseMove(Panel(1), QPoint(Panel(1)->width() - 2, onB.y()));
    QTest::mouseRelease(Panel(1), Qt::LeftButton, Qt::NoModifier, QPoint(Panel(1)->width() - 2, onB.y()));
    Settle();
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 10.0);
}

TEST_F(CursorsWindow, ArrowsStepTheLastMovedCursorThroughTheSamplesAndEscRemovesBoth)
{
    SetWithKey(Qt::Key_B, 0, 5.0);
    SetWithKey(Qt::Key_A, 0, 1.0);  // A moved last
    const double b = *feature->Tool().Position(TCursorTool::B);
    struct TStep {
        Qt::Key key;
        double a;
    };
    // From about 1: up to 2, 2.25; back to 2, 0.5, 0 and no further.
    const TStep steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 2.25}, {Qt::Key_Left, 2},
                           {Qt::Key_Left, 0.5}, {Qt::Key_Left, 0},    {Qt::Key_Left, 0}};
    for (const TStep& s : steps) {
        Key(s.key);
        EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), s.a);
        EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), b);
    }
    // B moved last now: the vertical step at 6 is one step (two samples, one X).
    feature->Tool().Set(TCursorTool::B, 5.5);
    Key(Qt::Key_Right);
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 6.0);
    EXPECT_EQ(Cell(0, "y(B)"), QStringLiteral("7"));  // at the step, the last sample
    Key(Qt::Key_Right);
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 8.0);

    Key(Qt::Key_Escape);
    EXPECT_EQ(feature->Tool().CursorCount(), 0);
    EXPECT_TRUE(Panel(0)->Markers().empty());
    EXPECT_TRUE(Panel(1)->Markers().empty());
    EXPECT_EQ(HeaderCell("A"), QStringLiteral("—"));
    // With no cursor the rows measure the view of the panel under the pointer.
    EXPECT_EQ(Cell(0, "Min"), QStringLiteral("0"));
    EXPECT_EQ(Cell(0, "Max"), QStringLiteral("10"));
    Key(Qt::Key_Right);  // nothing to step
    EXPECT_EQ(feature->Tool().CursorCount(), 0);
}

TEST_F(CursorsWindow, FewerThanTwoCursorsMeasureTheViewUnderThePointer)
{
    feature->ShowTable(true);
    Settle();
    Panel(1)->BottomAxis().SetMinMax(2.0, 4.0);
    Settle();
    // From elsewhere first: Qt drops a move to where an earlier test may have left the pointer.
    QTest::mouseMove(form->ClientArea, QPoint(1, 1));
    QTest::mouseMove(Panel(1), Panel(1)->ChartRect().center());
    Settle();
    EXPECT_EQ(HeaderCell("Window"), QStringLiteral("view 2 … 4"));
    const TMeasureColumn column(form->VectorSeries[1]->XValues().Buffer(), form->VectorSeries[1]->YValues().Buffer(),
                                static_cast<std::size_t>(form->VectorSeries[1]->Count()));
    const TMeasurements m = column.Measure(2.0, 4.0);
    EXPECT_EQ(Cell(1, "Mean"), TCursorsFeature::Number(m.Mean));
    EXPECT_EQ(Cell(1, "Rise"), TCursorsFeature::Number(m.Rise));
    EXPECT_EQ(Cell(1, "RMS"), TCursorsFeature::Number(m.Rms));
    EXPECT_EQ(Cell(1, "y(A)"), QStringLiteral("—"));
}

TEST_F(CursorsWindow, AReversedPanelShowsNoCursorAndItsVectorIsStillMeasuredOverTime)
{
    SetWithKey(Qt::Key_A, 0, 2.5);
    SetWithKey(Qt::Key_B, 0, 3.5);
    const QString rampAtA = Cell(1, "y(A)");
    form->ReverseChart(1);
    Settle();
    EXPECT_EQ(Panel(0)->Markers().size(), 2u);
    EXPECT_TRUE(Panel(1)->Markers().empty());
    EXPECT_EQ(Cell(1, "y(A)"), rampAtA);
    // A on the reversed panel: no panel of the cursors under the pointer, nothing moves.
    const double a = *feature->Tool().Position(TCursorTool::A);
    QTest::mouseMove(Panel(1), Panel(1)->ChartRect().center());
    Key(Qt::Key_A);
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), a);
    form->ReverseChart(1);
    Settle();
    EXPECT_EQ(Panel(1)->Markers().size(), 2u);
}

TEST_F(CursorsWindow, CtrlCCopiesTabSeparatedTextAndTheButtonMarkdown)
{
    SetWithKey(Qt::Key_A, 0, 2.0);
    SetWithKey(Qt::Key_B, 0, 8.0);
    QApplication::clipboard()->clear();
    // Ctrl+C is the table's once a click gave it the focus (over a panel it copies the panel).
    QTest::mouseClick(Table()->Table()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table()->Table()->hasFocus(); }));
    Key(Qt::Key_C, Qt::ControlModifier);
    const QString tsv = QApplication::clipboard()->text();
    EXPECT_EQ(tsv, Table()->TabSeparated());
    const QStringList lines = tsv.split(u'\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], TMeasureTable::HeaderTitles().join(u'\t'));
    EXPECT_EQ(lines[1].split(u'\t').size(), TMeasureTable::HeaderTitles().size());
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Vector\ty(A)\ty(B)\tΔy\tMin")));
    EXPECT_EQ(lines[5].split(u'\t').size(), 1 + TMeasureTable::ValueTitles().size());
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("a|b\t")));

    QTest::mouseClick(Table()->MarkdownButton(), Qt::LeftButton);
    const QString md = QApplication::clipboard()->text();
    EXPECT_EQ(md, Table()->Markdown());
    EXPECT_TRUE(md.startsWith(QStringLiteral("| A | B | Δx = B − A | 1/Δx | Window |\n| --- | --- | --- | --- | --- |\n")));
    EXPECT_TRUE(md.contains(QStringLiteral("\n| a\\|b | ")));  // the bar escaped, the row intact
    EXPECT_EQ(md.count(u'\n'), 3 + 1 + 2 + 2);
}

TEST_F(CursorsWindow, ReadOutAndPanelButtonsWorkWithCursorsSet)
{
    SetWithKey(Qt::Key_A, 0, 2.0);
    SetWithKey(Qt::Key_B, 0, 8.0);
    // The read-out still follows the pointer onto a line (v0 = time: the point (5.5, 5.5)).
    const TScaleMap y = Panel(0)->LeftAxis().Map();
    const QPoint onLine(RoundPixel(Panel(0)->BottomAxis().Map().Transform(5.5)), RoundPixel(y.Transform(5.5)));
    QTest::mouseMove(Panel(0), onLine + QPoint(0, 1));
    QTest::mouseMove(Panel(0), onLine);
    Settle();
    EXPECT_TRUE(form->Rectangle1->isVisible());
    EXPECT_EQ(form->LabelVector->text(), QStringLiteral("v0"));
    // The X button closes its panel; the cursors stay on the other.
    TSpeedButton* close = form->CloseButtons[0];
    QTest::mouseClick(close, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    ASSERT_EQ(form->Charts.size(), 1);
    EXPECT_EQ(form->Charts[0]->Markers().size(), 2u);
    ASSERT_EQ(Table()->Rows().size(), 1u);
    EXPECT_EQ(Table()->Rows()[0].Name, QStringLiteral("a|b"));
}

TEST_F(CursorsWindow, ClosingTheDockGivesTheClientAreaBack)
{
    const int clientWidth = form->ClientArea->width();
    feature->CursorsAction()->trigger();
    Settle();
    ASSERT_NE(Table(), nullptr);
    EXPECT_TRUE(Table()->isVisible());
    EXPECT_LT(form->ClientArea->width(), clientWidth);
    Table()->close();
    Settle();
    EXPECT_FALSE(feature->CursorsAction()->isChecked());
    EXPECT_EQ(form->ClientArea->width(), clientWidth);
    EXPECT_FALSE(feature->CopyAction()->isEnabled());
}

// However wide the dock is dragged and however narrow the window gets, the panels keep 320 px.
TEST_F(CursorsWindow, ThePanelsKeepTheirWidthBeforeTheDock)
{
    const int menu = form->MainMenu1->sizeHint().height();
    form->resize(672, 512 + menu);
    Settle();
    feature->CursorsAction()->trigger();
    Settle();
    ASSERT_NE(Table(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table()->isVisible(); }));
    const int minimum = TCursorsFeature::kPanelsMinimumWidth;
    EXPECT_GE(form->ClientArea->width(), minimum) << "at the default size";
    EXPECT_GT(Table()->width(), 200);
    form->resizeDocks({Table()}, {2000}, Qt::Horizontal);  // the splitter dragged all the way
    Settle();
    EXPECT_GE(form->ClientArea->width(), minimum);
    for (const int width : {560, 400}) {
        SCOPED_TRACE(width);
        form->resize(width, 512 + menu);
        Settle();
        EXPECT_GE(form->ClientArea->width(), minimum);
        EXPECT_GE(Panel(0)->width(), minimum - 1);
    }
    // Without the dock the window narrows as before.
    Table()->close();
    Settle();
    form->resize(300, 512 + menu);
    Settle();
    EXPECT_LT(form->width(), minimum);
}

TEST_F(CursorsWindow, NumbersFollowTheEngineeringLabelsOptionInTheDockAndTheCopies)
{
    TSettingsGuard settings;
    feature->ShowTable(true);
    feature->Tool().Set(TCursorTool::A, 0.5);
    feature->Tool().Set(TCursorTool::B, 2.25);
    Settle();
    ASSERT_NE(Table(), nullptr);
    QAction* engineering = form->findChild<QAction*>(QStringLiteral("MenuItemViewEngineering"));
    ASSERT_NE(engineering, nullptr);
    struct TRow {
        const char* name;
        bool on;
        const char* a;       // A = 0.5
        const char* dx;      // 1.75
        const char* inverse; // 1 / 1.75
        const char* integral;
    };
    // v0 = time: its integral over 0.5 ... 2.25 is (2.25² - 0.5²) / 2 = 2.40625.
    const TRow rows[] = {{"Off", false, "0.5", "1.75", "0.571429", "2.40625"},
                         {"On", true, "500m", "1.75", "571.429m", "2.40625"},
                         {"OffAgain", false, "0.5", "1.75", "0.571429", "2.40625"}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        if (engineering->isChecked() != r.on)
            engineering->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return HeaderCell("A") == QLatin1String(r.a); }, 2000)) << HeaderCell("A").toStdString();
        EXPECT_EQ(HeaderCell("Δx = B − A"), QLatin1String(r.dx));
        EXPECT_EQ(HeaderCell("1/Δx"), QString::fromUtf8(r.inverse));
        EXPECT_EQ(Cell(0, "y(A)"), QLatin1String(r.a));
        EXPECT_EQ(Cell(0, "Integral"), QLatin1String(r.integral));
        EXPECT_EQ(Cell(0, "Min"), QLatin1String(r.a));
        EXPECT_EQ(Cell(0, "Min at"), QLatin1String(r.a));
        EXPECT_EQ(HeaderCell("Window"), QStringLiteral("A … B"));
        // What the cells show is what both copies carry.
        EXPECT_EQ(Table()->Table()->item(0, 1)->text(), QLatin1String(r.a));
        const QStringList tsv = Table()->TabSeparated().split(u'\n');
        ASSERT_GE(tsv.size(), 5);
        EXPECT_TRUE(tsv[1].startsWith(QLatin1String(r.a) + u'\t')) << tsv[1].toStdString();
        EXPECT_TRUE(tsv[4].startsWith(QStringLiteral("v0\t") + QLatin1String(r.a) + u'\t')) << tsv[4].toStdString();
        EXPECT_TRUE(Table()->Markdown().contains(QStringLiteral("| v0 | ") + QLatin1String(r.a) + QStringLiteral(" | ")));
    }
    // The same texts as the number routine gives them.
    EXPECT_EQ(TCursorsFeature::Number(0.5, true), QStringLiteral("500m"));
    EXPECT_EQ(TCursorsFeature::Number(std::nan(""), true), QStringLiteral("—"));
}

TEST_F(CursorsWindow, AVectorEqualToTimeOnXIsNoFirstColumn)
{
    // "same" holds exactly the values of time: reversed, its panel's X reads like time but is
    // that vector, and gets no cursor.
    Open("time,same,v\n0,0,1\n1,1,4\n2,2,9\n4,4,16\n5,5,25\n");
    Settle();
    ASSERT_EQ(form->Charts.size(), 2);
    feature->ShowTable(true);
    feature->Tool().Set(TCursorTool::A, 1.0);
    feature->Tool().Set(TCursorTool::B, 4.0);
    Settle();
    EXPECT_EQ(Panel(0)->Markers().size(), 2u);
    EXPECT_EQ(Panel(1)->Markers().size(), 2u);
    form->ReverseChart(0);
    Settle();
    EXPECT_TRUE(Panel(0)->Markers().empty());
    EXPECT_EQ(Panel(1)->Markers().size(), 2u);
    // Its row is still read against time.
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Cell(0, "y(A)"), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, "y(B)"), QStringLiteral("4"));
    EXPECT_EQ(Cell(1, "y(B)"), QStringLiteral("16"));
}

TEST_F(CursorsWindow, MeasurementsWaitForSumsBuiltOffTheWindowsThreadAndStaleOnesAreDropped)
{
    feature->Cache().SetBuildHereLimit(0);  // every vector to the builder, as a large one goes
    feature->Tool().Set(TCursorTool::A, 2.0);
    feature->Tool().Set(TCursorTool::B, 8.0);
    feature->ShowTable(true);
    // Straight after the refresh: the values at the cursors, the measurements pending.
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Cell(1, "y(A)"), QStringLiteral("0"));
    EXPECT_EQ(Cell(1, "Max"), TCursorsFeature::PendingText());
    EXPECT_EQ(Table()->Table()->item(1, 4)->text(), TCursorsFeature::PendingText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(1, "Max") != TCursorsFeature::PendingText(); }, 5000));
    const TMeasureColumn column(form->VectorSeries[1]->XValues().Buffer(), form->VectorSeries[1]->YValues().Buffer(),
                                static_cast<std::size_t>(form->VectorSeries[1]->Count()));
    const TMeasurements m = column.Measure(2.0, 8.0);
    EXPECT_EQ(Cell(1, "Max"), TCursorsFeature::Number(m.Max));
    EXPECT_EQ(Cell(1, "Rise"), TCursorsFeature::Number(m.Rise));

    // A walk too long for the window's thread: the crossing-based values come after the others.
    feature->Cache().SetWalkHereBudget(0);
    feature->Tool().Set(TCursorTool::A, 1.0);
    EXPECT_EQ(Cell(1, "Max"), TCursorsFeature::Number(column.Measure(1.0, 8.0).Max));
    EXPECT_EQ(Cell(1, "Rise"), TCursorsFeature::PendingText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(1, "Rise") != TCursorsFeature::PendingText(); }, 5000));
    EXPECT_EQ(Cell(1, "Rise"), TCursorsFeature::Number(column.Measure(1.0, 8.0).Rise));

    // Another file while the sums of the last one are being built: the table shows the new one's.
    Open(kFile);
    feature->Refresh();
    Open("time,w\n0,3\n1,3\n2,5\n");
    feature->Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feature->Cache().Pending() && Cell(0, "Max") != TCursorsFeature::PendingText(); }, 5000));
    ASSERT_EQ(Table()->Rows().size(), 1u);
    EXPECT_EQ(Table()->Rows()[0].Name, QStringLiteral("w"));
    EXPECT_EQ(Cell(0, "Max"), QStringLiteral("5"));
}

TEST_F(CursorsWindow, ANewLoadFindsTheLastFilesColumnsFreed)
{
    feature->Tool().Set(TCursorTool::A, 2.0);
    feature->Tool().Set(TCursorTool::B, 8.0);
    feature->ShowTable(true);
    ASSERT_NE(Cell(1, "Max"), TCursorsFeature::PendingText());
    const std::weak_ptr<const std::vector<double>> time = form->Table()->Columns[0];
    const std::weak_ptr<const std::vector<double>> ramp = form->Table()->Columns[2];
    // The load discards the file before it reads the next: nothing may keep its columns.
    Open("time,w\n0,3\n1,3\n2,5\n");
    EXPECT_TRUE(time.expired());
    EXPECT_TRUE(ramp.expired());
    Settle();
    ASSERT_EQ(Table()->Rows().size(), 1u);
    EXPECT_EQ(Table()->Rows()[0].Name, QStringLiteral("w"));
}

TEST_F(CursorsWindow, AStepRightAfterALoadWalksTheNewFilesSamples)
{
    feature->Tool().Set(TCursorTool::A, 2.0);
    // Longer than the last file, and on other times: 0, 1.5, 3, ...
    std::string text = "time,v\n";
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 1.5) + ',' + std::to_string(i) + '\n';
    Open(text.c_str());
    // The key comes before anything posted runs: the tool already walks the new column.
    QTest::keyClick(form.get(), Qt::Key_Right);
    ASSERT_TRUE(feature->Tool().Position(TCursorTool::A).has_value());
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), 3.0);
    feature->Tool().Set(TCursorTool::A, 1e9);
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), 19999 * 1.5);
}

// At the default size with the dock open, the header table shows every column whole and the
// rows' table the name and the values at the cursors without scrolling; a narrowed text keeps
// its full text as tooltip.
TEST_F(CursorsWindow, TheDocksColumnsNarrowToFitTheDock)
{
    // Long names and numbers of many digits, as a simulation's are.
    QByteArray text = "time,V(output_of_the_second_amplifier_stage),I(Rsense_of_the_load)\n";
    for (int i = 0; i <= 20; ++i)
        text += QByteArray::number(i * 1.2345678e-9, 'g', 17) + ',' + QByteArray::number(-0.98765432 + i * 1.1e-7, 'g', 17) +
                ',' + QByteArray::number(i * -3.3333333e-6, 'g', 17) + '\n';
    Open(text.constData());
    Settle();
    const int menu = form->MainMenu1->sizeHint().height();
    form->resize(672, 512 + menu);
    Settle();
    feature->CursorsAction()->trigger();
    Settle();
    ASSERT_NE(Table(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Table()->isVisible(); }));
    SetWithKey(Qt::Key_A, 0, 3.7e-9);
    SetWithKey(Qt::Key_B, 0, 2.1e-8);
    Settle();
    ASSERT_EQ(Table()->Rows().size(), 2u);
    struct TCase {
        const char* Name;
        QTableWidget* Table;
        int Columns;  // that must show whole
    };
    const TCase cases[] = {{"header", Table()->HeaderTable(), Table()->HeaderTable()->columnCount()},
                           {"rows", Table()->Table(), TMeasureTable::CommonColumns}};
    auto check = [&] {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            QTableWidget& table = *c.Table;
            ASSERT_EQ(table.horizontalScrollBar()->value(), 0);
            const int last = c.Columns - 1;
            EXPECT_LE(table.columnViewportPosition(last) + table.columnWidth(last), table.viewport()->width());
            for (int col = 0; col < table.columnCount(); ++col) {
                EXPECT_GT(table.columnWidth(col), 0) << col;
                EXPECT_EQ(table.horizontalHeaderItem(col)->toolTip(), table.horizontalHeaderItem(col)->text()) << col;
                for (int row = 0; row < table.rowCount(); ++row)
                    if (const QTableWidgetItem* item = table.item(row, col))
                        EXPECT_EQ(item->toolTip(), item->text()) << row << " " << col;
            }
        }
    };
    {
        SCOPED_TRACE("as opened");
        check();
    }
    // As narrow as the dock goes: its settings rows under the table set its least width.
    const int opened = Table()->width();
    const int narrow = std::max(200, Table()->minimumSizeHint().width());
    form->resizeDocks({Table()}, {narrow}, Qt::Horizontal);
    Settle();
    ASSERT_LE(Table()->width(), narrow + 10);
    ASSERT_LT(Table()->width(), opened);
    SCOPED_TRACE("the dock dragged narrow");
    check();
}

namespace {

// The pixel of (x, y) on a panel's plot.
QPoint PixelOf(TChart* panel, double x, double y)
{
    return QPoint(RoundPixel(panel->BottomAxis().Map().Transform(x)), RoundPixel(panel->LeftAxis().Map().Transform(y)));
}

}  // namespace

TEST_F(CursorsWindow, TheValuesOnTheTracesFollowTheCursorsInEachTracesColourWhileTheOptionIsOn)
{
    TSettingsGuard settings;
    form->RestoreOptions();
    QAction* option = feature->ValueLabelsAction();
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->isChecked());  // off by default
    SetWithKey(Qt::Key_A, 0, 3.0);
    SetWithKey(Qt::Key_B, 1, 5.0);
    EXPECT_TRUE(Panel(0)->ValueLabels().empty());
    option->trigger();
    Settle();
    EXPECT_TRUE(OpenZintraSettings()->value(QStringLiteral("Tools/CursorValuesOnTraces")).toBool());
    const double a = *feature->Tool().Position(TCursorTool::A), b = *feature->Tool().Position(TCursorTool::B);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const TFastLineSeries& s = *form->VectorSeries[p];
        const auto& labels = Panel(p)->ValueLabels();
        ASSERT_EQ(labels.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const double x = k == 0 ? a : b;
            const double y = MeasureValueAt(s.XValues().Data(), s.YValues().Data(), std::size_t(s.Count()), x);
            EXPECT_EQ(labels[k].X, x);
            EXPECT_EQ(labels[k].Y, y);
            EXPECT_EQ(labels[k].Color, s.SeriesColor());
            EXPECT_EQ(labels[k].Text, TCursorsFeature::Number(y));
        }
    }
    // The dot is drawn where the cursor crosses the trace, in the trace's colour.
    const QImage image = Panel(1)->grab().toImage();
    const TChartValueLabel& onRamp = Panel(1)->ValueLabels()[0];
    EXPECT_EQ(image.pixelColor(PixelOf(Panel(1), onRamp.X, onRamp.Y) + QPoint(0, 1)), onRamp.Color);
    // A cursor that moves takes its labels along.
    Key(Qt::Key_Right);
    EXPECT_EQ(Panel(0)->ValueLabels()[1].X, *feature->Tool().Position(TCursorTool::B));
    EXPECT_NE(*feature->Tool().Position(TCursorTool::B), b);
    option->trigger();
    Settle();
    EXPECT_TRUE(Panel(0)->ValueLabels().empty());
    EXPECT_TRUE(Panel(1)->ValueLabels().empty());
}

TEST_F(CursorsWindow, LevelCursorsOnThePanelUnderThePointerShowTheirValuesAndCrossingsAndTheCursorsSnapToThem)
{
    SetWithKey(Qt::Key_A, 1, 1.0);
    SetWithKey(Qt::Key_B, 1, 9.0);
    const double a = *feature->Tool().Position(TCursorTool::A);
    // yA at about 5 and yB at about 8 on the ramp's panel, placed with Shift+A and Shift+B.
    QTest::mouseMove(Panel(1), PixelOf(Panel(1), 7.0, 5.0));
    Key(Qt::Key_A, Qt::ShiftModifier);
    QTest::mouseMove(Panel(1), PixelOf(Panel(1), 7.0, 8.0));
    Key(Qt::Key_B, Qt::ShiftModifier);
    ASSERT_TRUE(feature->Tool().Level(TCursorTool::A) && feature->Tool().Level(TCursorTool::B));
    const double la = *feature->Tool().Level(TCursorTool::A), lb = *feature->Tool().Level(TCursorTool::B);
    EXPECT_NEAR(la, 5.0, 0.2);
    EXPECT_NEAR(lb, 8.0, 0.2);
    EXPECT_EQ(feature->Tool().LevelPanel(), Panel(1));
    // The vertical cursors did not move.
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), a);
    // Horizontal lines on that panel only.
    ASSERT_EQ(Panel(1)->Markers().size(), 4u);
    EXPECT_TRUE(Panel(1)->Markers()[2].Horizontal);
    EXPECT_EQ(Panel(1)->Markers()[2].X, la);
    EXPECT_EQ(Panel(1)->Markers()[3].X, lb);
    EXPECT_EQ(Panel(0)->Markers().size(), 2u);
    const QImage image = Panel(1)->grab().toImage();
    EXPECT_EQ(image.pixelColor(PixelOf(Panel(1), 8.5, la)), Panel(1)->Markers()[2].Color);

    // The header's second line: yA, yB, dy; the ramp's row: where it crosses each level.
    ASSERT_EQ(Table()->Levels().size(), TMeasureTable::HeaderTitles().size());
    EXPECT_EQ(Table()->Levels()[0], TCursorsFeature::Number(la));
    EXPECT_EQ(Table()->Levels()[1], TCursorsFeature::Number(lb));
    EXPECT_EQ(Table()->Levels()[2], TCursorsFeature::Number(lb - la));
    EXPECT_EQ(Table()->HeaderTable()->rowCount(), 2);
    // The ramp climbs 5 a unit from 2: level L is crossed at 2 + L / 5.
    const auto levelCell = [&](int row, int level) { return Table()->Rows()[std::size_t(row)].LevelCells.value(level); };
    EXPECT_NEAR(Number(levelCell(1, 0)), 2.0 + la / 5.0, 1e-5);
    EXPECT_NEAR(Number(levelCell(1, 1)), 2.0 + lb / 5.0, 1e-5);
    EXPECT_EQ(levelCell(0, 0), QStringLiteral("—"));  // not on the levels' panel
    EXPECT_EQ(Table()->Table()->columnCount(), 1 + TMeasureTable::ValueTitles().size() + 2);
    EXPECT_TRUE(Table()->TabSeparated().contains(TCursorsFeature::Number(lb - la)));

    // B (moved last) to the previous crossing of yB (placed last), then no further either way.
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NEAR(*feature->Tool().Position(TCursorTool::B), 2.0 + lb / 5.0, 1e-12);
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(*feature->Tool().Position(TCursorTool::B), 2.0 + lb / 5.0, 1e-12);
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(*feature->Tool().Position(TCursorTool::B), 2.0 + lb / 5.0, 1e-12);

    // A level is typed into its cell of the second line, as a cursor's X into the first.
    QTableWidget* header = Table()->HeaderTable();
    header->editItem(header->item(1, 0));
    auto* editor = header->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(*feature->Tool().Level(TCursorTool::A), 7.5);
    EXPECT_EQ(feature->Tool().LevelPanel(), Panel(1));
    EXPECT_EQ(levelCell(1, 0), TCursorsFeature::Number(3.5));

    // Esc removes them with the cursors; the header has one line again.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(feature->Tool().Level(TCursorTool::A));
    EXPECT_TRUE(Panel(1)->Markers().empty());
    EXPECT_TRUE(Table()->Levels().isEmpty());
    EXPECT_EQ(Table()->HeaderTable()->rowCount(), 1);
    EXPECT_EQ(Table()->Table()->columnCount(), 1 + TMeasureTable::ValueTitles().size());
}

TEST_F(CursorsWindow, CtrlArrowsSnapTheLastMovedCursorToTheTracesPeaksAndTroughs)
{
    // Peaks at 1 and 3, a trough at 2, on uneven steps.
    Open("time,tri\n0,0\n0.4,0.4\n1,1\n1.25,0.75\n2,0\n3,1\n3.5,0.5\n4,0\n");
    Settle();
    ASSERT_EQ(form->Charts.size(), 1);
    SetWithKey(Qt::Key_A, 0, 0.5);
    const double steps[][2] = {{Qt::Key_Right, 1.0}, {Qt::Key_Right, 2.0}, {Qt::Key_Right, 3.0},
                               {Qt::Key_Right, 3.0}, {Qt::Key_Left, 2.0},  {Qt::Key_Left, 1.0}, {Qt::Key_Left, 1.0}};
    for (const auto& [key, x] : steps) {
        Key(static_cast<Qt::Key>(key), Qt::ControlModifier);
        EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), x);
    }
    // Without a level the crossing keys leave it.
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), 1.0);
}

TEST_F(CursorsWindow, ACursorsXIsTypedIntoTheHeader)
{
    feature->ShowTable(true);
    Settle();
    QTableWidget* header = Table()->HeaderTable();
    const auto type = [&](int column, const QString& text) {
        header->editItem(header->item(0, column));
        auto* editor = header->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    };
    type(0, QStringLiteral("2.5m"));
    ASSERT_TRUE(feature->Tool().Position(TCursorTool::A));
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::A), 0.0025);
    EXPECT_EQ(HeaderCell("A"), TCursorsFeature::Number(0.0025));
    type(1, QStringLiteral("7.5"));
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 7.5);
    EXPECT_EQ(Table()->Header().value(TMeasureTable::HeaderTitles().indexOf(QStringLiteral("Window"))),
              QStringLiteral("A … B"));
    // Text that is no value leaves the cursor, and the cell shows it again.
    type(1, QStringLiteral("late"));
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 7.5);
    EXPECT_EQ(header->item(0, 1)->text(), TCursorsFeature::Number(7.5));
    // Past the data: at its end.
    type(1, QStringLiteral("1k"));
    EXPECT_EQ(*feature->Tool().Position(TCursorTool::B), 10.0);
    // The other cells are read only.
    EXPECT_FALSE(header->item(0, 2)->flags() & Qt::ItemIsEditable);
}

// A window destroyed while shown, its focus in a field of the measurement table: the field's
// last edit is taken while the window is still whole, not from inside its destruction.
TEST_F(CursorsWindow, AWindowDestroyedWithTheFocusInATableFieldGoesQuietly)
{
    feature->ShowTable(true);
    Settle();
    auto* level = form->findChild<QLineEdit*>(QStringLiteral("MeasureLevel"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->isVisible());
    level->setFocus();
    QTest::keyClicks(level, QStringLiteral("0.5"));
    ASSERT_TRUE(level->hasFocus());
    form.reset();  // crashed here: the field's edit refreshed a table half destroyed
}
