// The View menu's axis options on the window: the menu and its keys, linked X through real mouse
// events on several panels, lined-up plots, logarithmic Y from a right click, the read-out in
// engineering style, and the options remembered between runs.
#include "app/keyslist.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "panels_fixture.h"
#include "pointer.h"
#include "printers.h"
#include "settings_guard.h"
#include "waitload.h"
#include "view/viewoptions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Searches the form's whole object tree by object name and gives null when no action has it. The
// menu tests check for that; the others use the result at once, so a renamed item crashes them
// instead of failing an expectation.
QAction* Item(const TForm1& form, const char* name)
{
    return form.findChild<QAction*>(QString::fromLatin1(name));
}

// Three vectors against the same first column "freq" (1 ... 1000): wide labels on the first,
// narrow ones on the second, so their plots start at different places unless lined up.
std::vector<TVectorData> ThreeVectors()
{
    std::vector<TVectorData> vectors(3);
    const char* names[] = {"big", "small", "third"};
    for (int v = 0; v < 3; ++v) {
        vectors[v].name = QString::fromLatin1(names[v]);
        for (int k = 0; k <= 60; ++k) {
            // Twenty points per decade: k = 0 gives 1, k = 20 gives 10, k = 60 gives 1000, so each
            // vector has 61 points.
            const double x = std::pow(10.0, k / 20.0);
            vectors[v].xs.push_back(x);
            // The tests rely on these shapes: "big" falls from 0 to -7407360 and has no value > 0,
            // "small" cycles through 0 ... 6 and is 0 at each k divisible by 7, "third" falls from
            // 1 to 0.001 and stays > 0.
            vectors[v].ys.push_back(v == 0 ? -123456.0 * k : v == 1 ? k % 7 : 1.0 / x);
        }
    }
    return vectors;
}

// Googletest builds a new fixture for each test, so menu states, ranges and reversed panels of one
// test don't reach the next.
class ViewOptions : public ::testing::Test {
protected:
    // The window has to be exposed and painted before a test asks for plot rectangles or pixel
    // positions. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        SimulateLoad(form, ThreeVectors(), QStringLiteral("freq"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Paint();
    }
    // grab() renders each chart at once, without waiting for the window system; processEvents()
    // then delivers what those paints have posted. Call it after a change and before reading
    // ChartRect(), tick labels or log notes.
    void Paint()
    {
        // Two rounds: a lined-up plot may ask its neighbours for one more paint.
        for (int round = 0; round < 2; ++round) {
            for (TChart* chart : form.Charts)
                chart->grab();
            QCoreApplication::processEvents();
        }
    }
    // Takes points in the chart's own coordinates. The stop half way makes it a drag with
    // intermediate movement, not a jump, and the closing Paint() lets callers read the new ranges
    // straight away.
    void Drag(TChart* chart, Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(chart, button, {}, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, button, {}, to);
        Paint();
    }
    // Sends the event directly, so it is handled before the call returns. Ctrl is held, and a
    // delta of 120 is one notch of a usual wheel. Unlike Drag it doesn't paint; the caller does
    // that.
    static void Wheel(TChart* chart, QPoint at, int delta)
    {
        QWheelEvent event(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &event);
    }
    // The pairs are compared with == and !=, so linked panels must hold exactly the same limits,
    // not merely close ones.
    static std::pair<double, double> XRange(const TChart* chart)
    {
        return {chart->BottomAxis().Minimum(), chart->BottomAxis().Maximum()};
    }

    TForm1 form;
};

}  // namespace

TEST(ViewMenu, ItemsAfterTheBaseMenusOffWithTheirKeys)
{
    TForm1 form;
    QStringList bar;
    for (QAction* a : form.MainMenu1->actions())
        bar << a->text();
    // Only the first five titles and their order are fixed; menus after "View" may come and go
    // without breaking the test.
    EXPECT_EQ(bar.mid(0, 5), (QStringList{"File", "Graph", "Help", "Output", "View"}));
    const struct {
        const char* name;
        const char* text;
        const char* keys;
    } rows[] = {
        {"MenuItemViewLogX", "Logarithmic X axis", "Ctrl+L"},
        {"MenuItemViewLogY", "Logarithmic Y axis", "Ctrl+Shift+L"},
        {"MenuItemViewEngineering", "Engineering labels", "Ctrl+E"},
        {"MenuItemViewLinkX", "Link X axes", "Ctrl+K"},
    };
    auto* view = form.MainMenu1->findChild<QMenu*>(QStringLiteral("MenuView"));
    ASSERT_NE(view, nullptr);
    // The path comes from a macro set by the build, so the test finds the file whatever directory
    // it runs in.
    QFile readme(QStringLiteral(ZINTRA_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString readmeText = QString::fromUtf8(readme.readAll());
    // Each key is written down in three places besides this table: the item's shortcut, the
    // KeysAndMouse() list and the README. Changing a key means changing them together, or one of
    // the checks below fails.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* item = Item(form, row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(view->actions().contains(item));
        EXPECT_EQ(item->text(), QString::fromLatin1(row.text));
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(item->shortcut().toString(), QString::fromLatin1(row.keys));
        bool listed = false;
        for (const TKeyEntry& entry : KeysAndMouse())
            listed = listed || QString::fromLatin1(entry.keys) == QString::fromLatin1(row.keys);
        EXPECT_TRUE(listed);
        // The README must show the key in bold, for instance **Ctrl+L**; a plain mention isn't
        // enough.
        EXPECT_TRUE(readmeText.contains(QStringLiteral("**%1**").arg(QString::fromLatin1(row.keys))));
    }
}

TEST_F(ViewOptions, LinkedXFollowsZoomPanWheelAndDoubleClickButNotAReversedPanel)
{
    ASSERT_EQ(form.Charts.size(), 3);
    TChart* first = form.Charts[0];
    TChart* second = form.Charts[1];
    TChart* third = form.Charts[2];
    // Reversed before any range is noted, so thirdRange is the range of the reversed panel and
    // must survive every step below.
    form.ReverseChart(2);
    Paint();
    const auto thirdRange = XRange(third);

    // Unlinked: a zoom stays on its panel.
    const QRect plot = first->ChartRect();
    Drag(first, Qt::LeftButton, plot.topLeft() + QPoint(20, 10), plot.center());
    EXPECT_NE(XRange(first), XRange(second));
    // Back to the full range, so that linking starts with both panels showing the same X and the
    // next zoom is what sets them apart or not.
    DoubleClick(first, Qt::LeftButton, {}, plot.center());

    Item(form, "MenuItemViewLinkX")->trigger();
    EXPECT_TRUE(form.ViewOptions().LinkX());
    // The rectangle was measured before linking, which may shift the plot. That does no harm here:
    // the checks compare panels with each other and expect no particular limits.
    Drag(first, Qt::LeftButton, plot.topLeft() + QPoint(20, 10), plot.center());
    EXPECT_FALSE(first->BottomAxis().Automatic());
    EXPECT_EQ(XRange(second), XRange(first));
    EXPECT_EQ(XRange(third), thirdRange);  // reversed: its bottom is a vector, not linked

    const QPoint middle = second->ChartRect().center();
    // This time the change starts on the second panel, so the link has to work in both directions.
    Wheel(second, middle, 120);
    Paint();
    EXPECT_EQ(XRange(first), XRange(second));
    const auto wheeled = XRange(first);

    Drag(first, Qt::RightButton, plot.center(), plot.center() + QPoint(40, 0));
    // Without this check the next one would also pass if the drag had done nothing, as the panels
    // were equal before it.
    EXPECT_NE(XRange(first), wheeled);
    EXPECT_EQ(XRange(second), XRange(first));

    DoubleClick(second, Qt::LeftButton, {}, middle);
    Paint();
    // Equal limits wouldn't be enough: both axes must be automatic again, not fixed at the full
    // range.
    EXPECT_TRUE(first->BottomAxis().Automatic());
    EXPECT_TRUE(second->BottomAxis().Automatic());
    EXPECT_EQ(XRange(third), thirdRange);
}

TEST_F(ViewOptions, LinkedPanelsOfOneColumnLineTheirPlotsUp)
{
    TChart* first = form.Charts[0];
    TChart* second = form.Charts[1];
    ASSERT_EQ(first->x(), second->x());  // one grid column
    // The plots must start at different places, or the equality after linking would prove nothing.
    ASSERT_NE(first->ChartRect().left(), second->ChartRect().left());

    Item(form, "MenuItemViewLinkX")->trigger();
    Paint();
    EXPECT_EQ(first->ChartRect().left(), second->ChartRect().left());
    EXPECT_EQ(first->ChartRect().right(), second->ChartRect().right());
    // Equal X at equal screen position.
    const double x = 31.6;
    // CalcPosValue gives a position inside its own chart, so both are mapped to the screen before
    // comparing. QPointF keeps the fractions; whole pixels would hide a shift of less than one.
    EXPECT_NEAR(first->mapToGlobal(QPointF(first->BottomAxis().CalcPosValue(x), 0)).x(),
                second->mapToGlobal(QPointF(second->BottomAxis().CalcPosValue(x), 0)).x(), 1e-9);

    Item(form, "MenuItemViewLinkX")->trigger();  // off: each panel as its labels ask
    Paint();
    EXPECT_NE(first->ChartRect().left(), second->ChartRect().left());
}

TEST_F(ViewOptions, LogYFromARightClickThatDoesNotMoveAndLogXEverywhere)
{
    TChart* first = form.Charts[0];
    TChart* third = form.Charts[2];
    auto* context = form.findChild<QMenu*>(QStringLiteral("MenuViewContext"));
    ASSERT_NE(context, nullptr);

    // A right drag pans and opens nothing.
    const QPoint at = third->ChartRect().center();
    // The drag moves 30 pixels across and 20 down; the vertical part is what takes the left axis
    // out of automatic.
    Drag(third, Qt::RightButton, at, at + QPoint(30, 20));
    EXPECT_FALSE(context->isVisible());
    EXPECT_FALSE(third->LeftAxis().Automatic());

    QTest::mousePress(third, Qt::RightButton, {}, at);
    QTest::mouseRelease(third, Qt::RightButton, {}, at);
    // The menu may open only after the release has been handled, so the event loop runs until it
    // is visible or the wait times out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->isVisible(); }));
    QAction* logY = Item(form, "MenuItemViewLogY");
    // The context menu holds the very action of the View menu, so there is one check mark, and it
    // must show the state of the panel that was clicked.
    EXPECT_TRUE(context->actions().contains(logY));
    EXPECT_FALSE(logY->isChecked());
    logY->trigger();
    // Triggering an action from code doesn't close the menu that shows it, so it is hidden by hand
    // before going on.
    context->hide();
    EXPECT_TRUE(third->LeftAxis().Logarithmic());
    // Logarithmic() is what was asked for, LogarithmicShown() what the axis really uses. They
    // agree here because 1 / x is > 0 at every point.
    EXPECT_TRUE(third->LeftAxis().LogarithmicShown());
    EXPECT_FALSE(first->LeftAxis().Logarithmic());

    // Logarithmic X is one option for all panels, whereas logarithmic Y belongs to a single panel.
    Item(form, "MenuItemViewLogX")->trigger();
    for (TChart* chart : form.Charts)
        EXPECT_TRUE(chart->BottomAxis().Logarithmic());
    // The second panel's Y is 0 at every 7th point: the note counts what is left out.
    TChart* second = form.Charts[1];
    form.ViewOptions().SetLogY(second, true);
    Paint();
    EXPECT_TRUE(second->LeftAxis().LogarithmicShown());
    // k % 7 is 0 for k = 0, 7, ... 56, which makes 56 / 7 + 1 = 9 points.
    EXPECT_EQ(second->HiddenPoints(), 9);
    EXPECT_EQ(second->LogNote(), QStringLiteral("9 points \u2264 0 not shown"));
    // The first panel's Y has nothing > 0: it stays linear and says so.
    form.ViewOptions().SetLogY(first, true);
    Paint();
    EXPECT_FALSE(first->LeftAxis().LogarithmicShown());
    // All 61 values are ≤ 0, yet none counts as hidden, because the linear axis still draws them.
    EXPECT_EQ(first->HiddenPoints(), 0);
    EXPECT_EQ(first->LogNote(), QStringLiteral("no y > 0: linear Y"));
}

TEST_F(ViewOptions, ReadOutFollowsEngineeringLabels)
{
    TChart* third = form.Charts[2];
    // x = 10^(40/20) = 100, y = 1 / x = 0.01 on the third panel.
    auto pointTo = [&] {
        // Computed anew on each call, since new labels can change the width of the margin and so
        // the pixel of the same point.
        const QPoint on(static_cast<int>(std::lround(third->BottomAxis().CalcPosValue(100.0))),
                        static_cast<int>(std::lround(third->LeftAxis().CalcPosValue(0.01))));
        // Leaves the panel first. Otherwise the second call could end on the pixel where the
        // pointer already is, and no movement would refresh the read-out.
        QTest::mouseMove(form.ClientArea, QPoint(1, 1));
        QTest::mouseMove(third, on);
    };
    pointTo();
    ASSERT_EQ(form.LabelCoordX->text(), QStringLiteral("x=100"));
    ASSERT_EQ(form.LabelCoordY->text(), QStringLiteral("y=0.01"));

    Item(form, "MenuItemViewEngineering")->trigger();
    // Tick labels are made while painting, so the loop over TickText below needs this paint, and
    // so does the pixel position.
    Paint();
    pointTo();
    // 100 needs no prefix and reads the same in both styles; 0.01 is 10 thousandths and becomes
    // 10m.
    EXPECT_EQ(form.LabelCoordX->text(), QStringLiteral("x=100"));
    EXPECT_EQ(form.LabelCoordY->text(), QStringLiteral("y=10m"));
    // The tick labels too.
    for (const QString& text : third->LeftAxis().TickText)
        EXPECT_FALSE(text.contains(u'E')) << text.toStdString();
}

TEST(ViewRemembered, OptionsAndLogYPanelsComeBackInTheNextRun)
{
    // Declared before the forms, so it is destroyed after them and still stands while they close.
    TSettingsGuard guard;
    {
        // The inner block ends the first run: this form is destroyed before the next one is built,
        // so nothing can pass between them in memory.
        TForm1 form;
        form.RestoreOptions();
        SimulateLoad(form, ThreeVectors(), QStringLiteral("freq"));
        Item(form, "MenuItemViewLogX")->trigger();
        Item(form, "MenuItemViewEngineering")->trigger();
        form.ViewOptions().SetLogY(form.Charts[2], true);
    }
    {
        TForm1 next;
        next.RestoreOptions();
        SimulateLoad(next, ThreeVectors(), QStringLiteral("freq"));
        EXPECT_TRUE(Item(next, "MenuItemViewLogX")->isChecked());
        EXPECT_TRUE(Item(next, "MenuItemViewEngineering")->isChecked());
        // Never touched in the first run, so it must come back off; restoring must not switch on
        // everything.
        EXPECT_FALSE(Item(next, "MenuItemViewLinkX")->isChecked());
        EXPECT_TRUE(next.Charts[0]->BottomAxis().Logarithmic());
        EXPECT_EQ(next.Charts[0]->LeftAxis().LabelStyle, TLabelStyle::Engineering);
        EXPECT_FALSE(next.Charts[0]->LeftAxis().Logarithmic());
        EXPECT_TRUE(next.Charts[2]->LeftAxis().Logarithmic());  // remembered by its vector's name
    }
    // Without RestoreOptions (tests, the batch command) everything starts off.
    TForm1 plain;
    SimulateLoad(plain, ThreeVectors(), QStringLiteral("freq"));
    EXPECT_FALSE(Item(plain, "MenuItemViewLogX")->isChecked());
    EXPECT_FALSE(plain.Charts[0]->BottomAxis().Logarithmic());
    EXPECT_FALSE(plain.Charts[2]->LeftAxis().Logarithmic());
    EXPECT_EQ(plain.Charts[0]->LeftAxis().LabelStyle, TLabelStyle::Format);
}

TEST(ViewMenu, LogYKeyBeforeAnyPanelStillWorksAfterALoad)
{
    TForm1 form;  // not shown: no panel can be under the pointer
    QAction* logY = Item(form, "MenuItemViewLogY");
    logY->trigger();  // nothing to act on
    // A disabled action ignores trigger() and its shortcut, so the key has to stay enabled even
    // with no panel loaded.
    EXPECT_TRUE(logY->isEnabled());
    SimulateLoad(form, ThreeVectors(), QStringLiteral("freq"));
    logY->trigger();  // the first panel, with no panel under the pointer
    EXPECT_TRUE(form.Charts[0]->LeftAxis().Logarithmic());
    // Two triggers alone would flip the mark on and off again. It must tell the state of the
    // panel's axis, not the number of triggers.
    EXPECT_TRUE(logY->isChecked());
    EXPECT_FALSE(form.Charts[1]->LeftAxis().Logarithmic());
}

TEST(ViewFileLogX, ARawFileWhoseFlagsSayLogOpensWithLogarithmicXUntilTheItemIsToggled)
{
    TSettingsGuard settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a small text raw file with one complex vector over 10, 100 and 1000. Only the flags
    // differ between files, so a difference in the axes can come from nothing else. The QFile
    // closes on return, so the caller gets the path of a complete file.
    const auto write = [&](const char* name, const QByteArray& flags) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning a path can't do.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Title: t\nPlotname: AC Analysis\nFlags: " + flags +
                "\nNo. Variables: 2\nNo. Points: 3\nVariables:\n\t0\tfrequency\tfrequency\n\t1\tv(out)\tvoltage\n"
                "Values:\n0\t10,0\t1,0\n1\t100,0\t0.5,-0.5\n2\t1000,0\t0.1,-0.2\n");
        return path;
    };
    const QString logFile = write("log.raw", "complex log");
    const QString linearFile = write("linear.raw", "complex");
    TForm1 form;
    form.FormCreate({logFile});
    ASSERT_TRUE(WaitForLoad(form));
    const auto bottoms = [&] {
        QVector<bool> log;
        for (TChart* chart : form.Charts)
            log << chart->BottomAxis().Logarithmic();
        return log;
    };
    // The single complex vector gives two panels, which is why the expected lists below have two
    // entries.
    ASSERT_EQ(form.Charts.size(), 2);  // db() and ph()
    QAction* logX = Item(form, "MenuItemViewLogX");
    EXPECT_EQ(bottoms(), QVector<bool>({true, true}));
    EXPECT_FALSE(logX->isChecked());  // the file's own flag, not the option
    // The item toggled on and off again: the user's word, linear.
    logX->trigger();
    // Switching the option on changes nothing to see, as the file's flag already made the axes
    // logarithmic.
    EXPECT_EQ(bottoms(), QVector<bool>({true, true}));
    logX->trigger();
    // Switching it off overrules the flag too; otherwise the user could never get linear axes for
    // this file.
    EXPECT_EQ(bottoms(), QVector<bool>({false, false}));
    // A file without the flag is linear; the one with it is logarithmic again when loaded.
    const struct {
        const QString* file;
        bool log;
    } loads[] = {{&linearFile, false}, {&logFile, true}};
    // The order matters: the last load shows that the user's choice of linear held only for the
    // file open at that time.
    for (const auto& load : loads) {
        SCOPED_TRACE(load.file->toStdString());
        form.LoadFileFromMenu(*load.file);
        ASSERT_TRUE(WaitForLoad(form));
        EXPECT_EQ(bottoms(), QVector<bool>({load.log, load.log}));
    }
}
