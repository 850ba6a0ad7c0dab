// The panel commands driven as a user drives them: releases on the real X and R buttons and the
// Graph menu's actions, with the panel invariant checked after every step.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/speedbutton.h"
#include "panels_fixture.h"
#include "printers.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

// A shown window, as the user has it: buttons get real mouse events.
class PanelCommands : public testing::Test {
protected:
    // Leaves each test with a created, visible window whose client area has settled. A failed
    // ASSERT here keeps the test body from running, so no test checks panels in a half-built
    // window.
    void SetUp() override
    {
        form.FormCreate({});
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The size settles through events, so it is waited for and not read at once. The pixel
        // rectangles expected below are worked out for 672 x 512 and would be wrong for another
        // size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClientArea->size() == QSize(672, 512); }));
    }

    void Load(int vectors) { SimulateLoad(form, MakeVectors(vectors)); }

    // Press and release the left button over a panel's button, as a click does.
    static void Click(TSpeedButton* button, Qt::MouseButton which = Qt::LeftButton)
    {
        QTest::mousePress(button, which, Qt::NoModifier, QPoint(8, 8));
        QTest::mouseRelease(button, which, Qt::NoModifier, QPoint(8, 8));
    }

    // Captions come in Charts order, so one comparison checks both which panels remain and how
    // they are ordered.
    QStringList LeftTitles() const
    {
        QStringList titles;
        for (TChart* chart : form.Charts)
            titles << chart->LeftAxis().Title.Caption;
        return titles;
    }

    // googletest builds a new fixture object for each test, so panels, series and names never
    // carry over from one test to the next.
    TForm1 form;
};

}  // namespace

// Closing is checked in two stages: what must be true as soon as the release has been handled, and
// what must be true after the deferred deletes have run.
TEST_F(PanelCommands, CloseByTheXButtonDetachesKeepsAndRelaysOut)
{
    Load(3);
    // A QPointer turns null when its object is destroyed, which lets the test tell a panel that is
    // merely hidden from one that is gone.
    QPointer<TChart> closed = form.Charts[0];
    QPointer<TSpeedButton> closeButton = form.CloseButtons[0];
    QPointer<TSpeedButton> reverseButton = form.ReverseButtons[0];
    TChart* second = form.Charts[1];
    TChart* third = form.Charts[2];
    const QColor secondColour = form.VectorSeries[1]->SeriesColor();

    Click(form.CloseButtons[0]);
    ExpectPanelInvariant(form);
    ASSERT_EQ(form.Charts.size(), 2);
    EXPECT_EQ(form.Charts[0], second);
    EXPECT_EQ(form.Charts[1], third);
    EXPECT_EQ(LeftTitles(), (QStringList{"v1", "v2"}));
    // Two panels in 672 x 512: one column of two.
    EXPECT_EQ(second->geometry(), QRect(1, 1, 671, 255));
    // This panel was third, at (337, 1) in the second column. With index 1 of two panels it takes
    // the second row of a single, wider column.
    EXPECT_EQ(third->geometry(), QRect(1, 256, 671, 255));
    // The series stays loaded, detached, with its points and colour; the others keep theirs.
    ASSERT_EQ(form.VectorSeries.size(), 3);
    // Detaching has to come before the panel's destruction, or the series would be left pointing
    // at a dead parent.
    EXPECT_EQ(form.VectorSeries[0]->ParentChart(), nullptr);
    EXPECT_EQ(form.VectorSeries[0]->Count(), 5);
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), secondColour);
    // Gone from view at once, destroyed once the event is over.
    ASSERT_FALSE(closed.isNull());
    EXPECT_TRUE(closed->isHidden());
    // The click is sent directly, without returning to the event loop, so the deletes are still
    // pending here. The X button is a child of the panel being closed, and an immediate delete
    // would destroy it inside its own release event.
    FlushDeferredDeletes();
    EXPECT_TRUE(closed.isNull());
    // Both buttons are child widgets of the panel, so Qt destroys them along with it.
    EXPECT_TRUE(closeButton.isNull());
    EXPECT_TRUE(reverseButton.isNull());
    // Read again after the panel is destroyed, to show that the points do not live or die with it.
    EXPECT_EQ(form.VectorSeries[0]->Count(), 5);
}

TEST_F(PanelCommands, ReleaseAloneActsAndPressAloneDoesNot)
{
    Load(2);
    QTest::mousePress(form.CloseButtons[1], Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(form.Charts.size(), 2);
    // The press changed nothing, so CloseButtons[1] is still the button that was pressed.
    QTest::mouseRelease(form.CloseButtons[1], Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(form.Charts.size(), 1);
    ExpectPanelInvariant(form);

    // No press comes first here. The caption changing from "v0" to "time" shows that the release
    // by itself swapped the axis titles.
    QTest::mouseRelease(form.ReverseButtons[0], Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(form.Charts[0]->LeftAxis().Title.Caption, QStringLiteral("time"));
    FlushDeferredDeletes();
}

TEST_F(PanelCommands, ReleaseOutsideTheButtonDoesNothing)
{
    Load(2);
    QTest::mousePress(form.CloseButtons[0], Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The release goes to the same button that took the press, but its x of 40 lies outside it.
    // The handler therefore has to look at the position and not just at who received the event.
    QTest::mouseRelease(form.CloseButtons[0], Qt::LeftButton, Qt::NoModifier, QPoint(40, 8));
    EXPECT_EQ(form.Charts.size(), 2);
    ExpectPanelInvariant(form);
}

TEST_F(PanelCommands, RightAndMiddleButtonsDoNothing)
{
    Load(2);
    // Values copies the numbers into a new vector, so this stays a snapshot of the state before
    // the clicks.
    const std::vector<double> ys = Values(form.VectorSeries[0]->YValues());
    for (Qt::MouseButton which : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "button " << which);
        Click(form.CloseButtons[0], which);
        Click(form.ReverseButtons[0], which);
        // Calling the handlers directly, on panel 1, checks that they reject the wrong mouse
        // button themselves, whatever the speed button does before passing an event on.
        form.ChartMouseUp(form.CloseButtons[1], which, Qt::NoModifier, 8, 8);
        form.ChartReverseMouseUp(form.ReverseButtons[1], which, Qt::NoModifier, 8, 8);
        ExpectPanelInvariant(form);
        EXPECT_EQ(form.Charts.size(), 2);
        EXPECT_EQ(Values(form.VectorSeries[0]->YValues()), ys);
        EXPECT_EQ(LeftTitles(), (QStringList{"v0", "v1"}));
    }
}

TEST_F(PanelCommands, DispatchFindsButtonsByIdentityOnly)
{
    Load(2);
    // It sits on a real panel like the X and R buttons but is in neither button array, so a lookup
    // by parent would wrongly match it. Being a local with a parent, it must be destroyed before
    // panel 0 is, which holds because this test closes nothing.
    TSpeedButton stranger(form.Charts[0]);
    form.ChartMouseUp(&stranger, Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.ChartMouseUp(nullptr, Qt::LeftButton, Qt::NoModifier, 1, 1);
    // An R button handed to the close dispatch is not an X button.
    form.ChartMouseUp(form.ReverseButtons[0], Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.ChartReverseMouseUp(form.CloseButtons[0], Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.ChartReverseMouseUp(&stranger, Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_EQ(form.Charts.size(), 2);
    EXPECT_EQ(LeftTitles(), (QStringList{"v0", "v1"}));
    // Out-of-range indexes are ignored.
    form.ChartCloseClick(-1);
    // With two panels the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side.
    form.ChartCloseClick(2);
    form.ReverseChart(-1);
    form.ReverseChart(2);
    EXPECT_EQ(form.Charts.size(), 2);
    ExpectPanelInvariant(form);
}

TEST_F(PanelCommands, ReverseByTheRButtonExchangesPointsInPlaceAndTitlesOnce)
{
    // X descending then ascending: the new X values keep this order, unsorted.
    SimulateLoad(form, {{"volts", {0, 1, 2, 3}, {5, -1, 7, 2}}, {"amps", {0, 1, 2, 3}, {1, 2, 3, 4}}});
    TChart* panel = form.Charts[0];
    // A copy of the text, here "volts vs time". Reversing exchanges the axis titles but leaves
    // this one alone.
    const QStringList chartTitle = panel->Title().Text;
    const QRect geometry = panel->geometry();
    const QColor colour = form.VectorSeries[0]->SeriesColor();

    Click(form.ReverseButtons[0]);
    ExpectPanelInvariant(form);
    // Sorting by X would give -1, 2, 5, 7 and draw a different line. The load sets the X list's
    // order to loNone, and the exchange must keep the points in sequence.
    EXPECT_EQ(Values(form.VectorSeries[0]->XValues()), (std::vector<double>{5, -1, 7, 2}));
    EXPECT_EQ(Values(form.VectorSeries[0]->YValues()), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(panel->LeftAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(panel->BottomAxis().Title.Caption, QStringLiteral("volts"));
    EXPECT_EQ(panel->Title().Text, chartTitle);
    EXPECT_EQ(panel->geometry(), geometry);
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), colour);
    // The other panel is untouched.
    EXPECT_EQ(Values(form.VectorSeries[1]->XValues()), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(form.Charts[1]->LeftAxis().Title.Caption, QStringLiteral("amps"));

    // Twice restores data and titles exactly.
    Click(form.ReverseButtons[0]);
    EXPECT_EQ(Values(form.VectorSeries[0]->XValues()), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(Values(form.VectorSeries[0]->YValues()), (std::vector<double>{5, -1, 7, 2}));
    EXPECT_EQ(panel->LeftAxis().Title.Caption, QStringLiteral("volts"));
    EXPECT_EQ(panel->BottomAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(panel->Title().Text, chartTitle);
}

// Two series are what makes this test work: swapping the titles once per series would swap them
// twice and put "a and b" back on the left axis, as if nothing had happened.
TEST_F(PanelCommands, ReverseOfACombinedPanelReversesEverySeriesAndSwapsTitlesOnce)
{
    SimulateLoad(form, {{"a", {0, 1}, {10, 20}}, {"b", {0, 1}, {30, 40}}});
    form.MenuItemGraphCombine->trigger();
    TChart* panel = form.Charts[0];
    ASSERT_EQ(panel->SeriesCount(), 2);
    Click(form.ReverseButtons[0]);
    EXPECT_EQ(Values(form.VectorSeries[0]->XValues()), (std::vector<double>{10, 20}));
    EXPECT_EQ(Values(form.VectorSeries[1]->XValues()), (std::vector<double>{30, 40}));
    EXPECT_EQ(Values(form.VectorSeries[1]->YValues()), (std::vector<double>{0, 1}));
    EXPECT_EQ(panel->BottomAxis().Title.Caption, QStringLiteral("a and b"));
    EXPECT_EQ(panel->LeftAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(panel->Title().Text, QStringList{"a and b vs time"});
}

TEST_F(PanelCommands, ReverseOfAPanelWithoutSeriesKeepsTitles)
{
    Load(1);
    // Leaves a listed panel with no series on it. With no points to exchange, swapping the titles
    // would only make them disagree with the data.
    form.VectorSeries[0]->SetParentChart(nullptr);
    Click(form.ReverseButtons[0]);
    EXPECT_EQ(form.Charts[0]->LeftAxis().Title.Caption, QStringLiteral("v0"));
    EXPECT_EQ(form.Charts[0]->BottomAxis().Title.Caption, QStringLiteral("time"));
}

TEST_F(PanelCommands, CombineJoinsTitlesMovesSeriesAndShowsTheLegend)
{
    Load(3);
    // These pointers are kept to show that combining reuses the first panel and its two buttons
    // and does not build a new panel.
    TChart* firstPanel = form.Charts[0];
    TSpeedButton* firstClose = form.CloseButtons[0];
    TSpeedButton* firstReverse = form.ReverseButtons[0];
    form.MenuItemGraphCombine->trigger();
    ExpectPanelInvariant(form);
    ASSERT_EQ(form.Charts.size(), 1);
    TChart* panel = form.Charts[0];
    EXPECT_EQ(panel, firstPanel);
    EXPECT_EQ(form.CloseButtons[0], firstClose);
    EXPECT_EQ(form.ReverseButtons[0], firstReverse);
    ASSERT_EQ(panel->SeriesCount(), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(panel->Series(s), form.VectorSeries[s]);
        EXPECT_TRUE(form.VectorSeries[s]->ShowInLegend());
        // The colour follows the vector's index in VectorSeries, so moving a series to another
        // panel does not change it.
        EXPECT_EQ(form.VectorSeries[s]->SeriesColor(), QColor::fromRgba(form.SeriesPalette[static_cast<size_t>(s)]));
    }
    EXPECT_EQ(panel->LeftAxis().Title.Caption, QStringLiteral("v0 and v1 and v2"));
    EXPECT_EQ(panel->BottomAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(panel->Title().Text, QStringList{"v0 and v1 and v2 vs time"});
    EXPECT_EQ(panel->geometry(), QRect(1, 1, 671, 510));
    // Discarded panels remain children of ClientArea until their deferred deletes run, so counting
    // children before this would include them.
    FlushDeferredDeletes();
    EXPECT_EQ(form.ClientArea->findChildren<TChart*>().size(), 1);
    EXPECT_EQ(form.ClientArea->findChildren<TSpeedButton*>().size(), 2);
}

TEST_F(PanelCommands, CombineAddsAPanelsTitleOncePerSeriesMoved)
{
    Load(3);
    // Panel 1 carries two series, panel 2 none.
    form.VectorSeries[2]->SetParentChart(form.Charts[1]);
    form.MenuItemGraphCombine->trigger();
    ExpectPanelInvariant(form);
    // Panel 1 holds the series of v1 and v2, so its title "v1" is joined twice. Panel 2 has no
    // series left and adds nothing, which is why "v2" does not appear.
    EXPECT_EQ(form.Charts[0]->LeftAxis().Title.Caption, QStringLiteral("v0 and v1 and v1"));
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 3);
}

TEST_F(PanelCommands, CombineAfterCloseLeavesTheClosedVectorOut)
{
    Load(3);
    // Closing detaches v1. Combining gathers series from the listed panels, not from VectorSeries,
    // so v1 is neither moved nor named.
    Click(form.CloseButtons[1]);
    form.MenuItemGraphCombine->trigger();
    ExpectPanelInvariant(form);
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 2);
    EXPECT_EQ(form.VectorSeries[1]->ParentChart(), nullptr);
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"v0 and v2 vs time"});
    FlushDeferredDeletes();
}

TEST_F(PanelCommands, CombineOfASinglePanelShowsTheLegendAndRetitles)
{
    Load(1);
    form.MenuItemGraphCombine->trigger();
    EXPECT_TRUE(form.VectorSeries[0]->ShowInLegend());
    EXPECT_EQ(form.Charts[0]->LeftAxis().Title.Caption, QStringLiteral("v0"));
    EXPECT_EQ(form.Charts[0]->BottomAxis().Title.Caption, QStringLiteral("time"));
    // The title is a list of lines and the load already put "v0 vs time" in it. Comparing with a
    // one-line list shows that combining replaces the text and does not append a second line.
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"v0 vs time"});
    ExpectPanelInvariant(form);
}

TEST_F(PanelCommands, CombineWithNoPanelsDoesNothing)
{
    Load(2);
    Click(form.CloseButtons[0]);
    // The arrays close up after the first click, so index 0 now means the panel that was second.
    Click(form.CloseButtons[0]);
    ASSERT_TRUE(form.Charts.isEmpty());
    form.MenuItemGraphCombine->trigger();
    ExpectPanelInvariant(form);
    EXPECT_TRUE(form.Charts.isEmpty());
    EXPECT_EQ(form.VectorSeries[0]->ParentChart(), nullptr);
    FlushDeferredDeletes();
}

TEST_F(PanelCommands, SeparateRebuildsEveryVectorWithUnreversedTitles)
{
    form.MenuItemGraphBlackClick();
    Load(3);
    // Vector 1 has Y values 10 + k * k, so from here on its X values are 10, 11, 14, 19, 26.
    Click(form.ReverseButtons[1]);
    Click(form.CloseButtons[2]);
    form.MenuItemGraphCombine->trigger();
    form.MenuItemGraphSeparate->trigger();
    ExpectPanelInvariant(form);
    // Three panels although vector 2 was closed: separating works from the loaded vectors and so
    // brings a closed one back.
    ASSERT_EQ(form.Charts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "panel " << i);
        TChart* panel = form.Charts[i];
        ASSERT_EQ(panel->SeriesCount(), 1);
        EXPECT_EQ(panel->Series(0), form.VectorSeries[i]);
        EXPECT_FALSE(form.VectorSeries[i]->ShowInLegend());
        EXPECT_EQ(panel->Title().Text, QStringList{QStringLiteral("v%1 vs time").arg(i)});
        // Titles are built afresh from the names, so vector 1 gets "v1" on the left axis again
        // even though its points are still exchanged.
        EXPECT_EQ(panel->LeftAxis().Title.Caption, QStringLiteral("v%1").arg(i));
        EXPECT_EQ(panel->BottomAxis().Title.Caption, QStringLiteral("time"));
        EXPECT_EQ(panel->Color(), QColor::fromRgba(0xFF000000));
        EXPECT_EQ(form.CloseButtons[i]->FontColor(), QColor::fromRgba(0xFFFFA07A));
        EXPECT_EQ(form.VectorSeries[i]->SeriesColor(), QColor::fromRgba(form.SeriesPalette[static_cast<size_t>(i)]));
    }
    // The reversed vector keeps its exchanged points.
    EXPECT_EQ(Values(form.VectorSeries[1]->XValues()), (std::vector<double>{10, 11, 14, 19, 26}));
    EXPECT_EQ(form.Charts[2]->geometry(), QRect(337, 1, 335, 255));
    FlushDeferredDeletes();
    EXPECT_EQ(form.ClientArea->findChildren<TChart*>().size(), 3);
}

TEST_F(PanelCommands, SeparateWithNothingLoadedLeavesTheWindowEmpty)
{
    form.MenuItemGraphSeparate->trigger();
    ExpectPanelInvariant(form);
    EXPECT_TRUE(form.Charts.isEmpty());
}

TEST_F(PanelCommands, ScriptedSequenceKeepsTheInvariant)
{
    Load(4);
    ExpectPanelInvariant(form);
    // Collects the panels listed before each step and keeps them over all steps, so one that
    // outlives its removal is still noticed later.
    std::vector<QPointer<TChart>> discarded;

    // A command to run, and the number of panels expected once it has run.
    struct Step {
        const char* name;
        std::function<void()> run;
        int panels;
    };
    // The lambdas look up the buttons when they run, so each index refers to the arrays as the
    // preceding steps left them. Separating returns to 4 each time, however many panels were
    // closed, because all four vectors stay loaded.
    const Step steps[] = {
        {"close panel 2", [&] { Click(form.CloseButtons[2]); }, 3},
        {"reverse panel 0", [&] { Click(form.ReverseButtons[0]); }, 3},
        {"combine", [&] { form.MenuItemGraphCombine->trigger(); }, 1},
        {"reverse combined", [&] { Click(form.ReverseButtons[0]); }, 1},
        {"separate", [&] { form.MenuItemGraphSeparate->trigger(); }, 4},
        {"close last", [&] { Click(form.CloseButtons[3]); }, 3},
        {"close first", [&] { Click(form.CloseButtons[0]); }, 2},
        {"close first", [&] { Click(form.CloseButtons[0]); }, 1},
        {"close first", [&] { Click(form.CloseButtons[0]); }, 0},
        {"combine nothing", [&] { form.MenuItemGraphCombine->trigger(); }, 0},
        {"separate", [&] { form.MenuItemGraphSeparate->trigger(); }, 4},
        {"combine", [&] { form.MenuItemGraphCombine->trigger(); }, 1},
        {"close combined", [&] { Click(form.CloseButtons[0]); }, 0},
        {"separate", [&] { form.MenuItemGraphSeparate->trigger(); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Must come before the step runs, since a panel it removes is no longer in Charts
        // afterwards.
        for (TChart* chart : form.Charts)
            discarded.emplace_back(chart);
        step.run();
        ExpectPanelInvariant(form);
        EXPECT_EQ(form.Charts.size(), step.panels);
        // Let the event loop run, as between two user actions.
        QTest::qWait(1);
        // Each panel seen so far must be either destroyed or still listed. One that was only
        // hidden and dropped from Charts fails here.
        for (const QPointer<TChart>& chart : discarded)
            EXPECT_TRUE(chart.isNull() || form.Charts.contains(chart.data()));
        // Catches the opposite leak as well: a panel created under ClientArea but never entered in
        // Charts.
        EXPECT_EQ(form.ClientArea->findChildren<TChart*>().size(), form.Charts.size());
    }
    // Every vector still has its five points.
    for (TFastLineSeries* series : form.VectorSeries)
        EXPECT_EQ(series->Count(), 5);
}
