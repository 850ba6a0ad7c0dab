// A panel's right-click items (typed axis ranges, a trace's style, the legend, moving traces
// between panels), View|Back and View|Forward through the zoom history, and a panel dragged by
// its title to another place of the grid, on the window.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "csvfiles.h"
#include "modal.h"
#include "panels/paneldialogs.h"
#include "panels/paneldrag.h"
#include "panels/panelmenu.h"
#include "panels/zoomhistory.h"
#include "panels_fixture.h"
#include "pointer.h"
#include "printers.h"
#include "view/viewoptions.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <utility>

namespace {

using TRange = std::pair<double, double>;

// Callers compare these pairs with ==, so the limits have to agree to the last bit, not roughly.
TRange XRange(const TChart* chart)
{
    return {chart->BottomAxis().Minimum(), chart->BottomAxis().Maximum()};
}
TRange YRange(const TChart* chart)
{
    return {chart->LeftAxis().Minimum(), chart->LeftAxis().Maximum()};
}

void PressOk(QDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // In a helper a failed ASSERT returns from the helper alone; the calling test runs on.
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
}

// googletest builds a new fixture, and so a new form, for each test. No zoom, style or panel order
// passes from one test to the next.
class PanelArrangement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With 9 as the second argument the x axis ends at 8, the maximum the axis range dialog is
        // expected to show.
        SimulateLoad(form, MakeVectors(3, 9));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Paint();
    }
    void Paint()
    {
        // grab() paints at once, without waiting for a paint event from the window system, so what
        // a panel works out while painting is up to date. Events queued meanwhile are handled
        // after the loop.
        for (TChart* chart : form.Charts)
            chart->grab();
        QCoreApplication::processEvents();
    }
    // A right click that does not move, as a user opens the panel's menu.
    QMenu* OpenMenu(TChart* chart)
    {
        const QPoint at = chart->ChartRect().center();
        // Press and release share one point because a right drag pans the panel, as the history
        // test uses it.
        QTest::mousePress(chart, Qt::RightButton, {}, at);
        QTest::mouseRelease(chart, Qt::RightButton, {}, at);
        QMenu* menu = form.ViewOptions().ContextMenu();
        // Waits, since the menu need not be up when the release returns. A failed EXPECT does not
        // stop the test, and the menu is returned either way; callers hide it themselves.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        return menu;
    }
    void Drag(TChart* chart, Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(chart, button, {}, from);
        // The stop halfway gives each drag at least two moves, as a real one has, so a gesture
        // that reacts to every move is exercised as well.
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, button, {}, to);
        Paint();
    }
    static void Wheel(TChart* chart, QPoint at, int delta)
    {
        // A delta of 120 is one notch of a usual wheel, in eighths of a degree. The position is
        // given both in the panel and on the screen.
        QWheelEvent event(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent() delivers before it returns, so an event on the stack is fine here. There is
        // no repaint, so the tests call Paint() after it.
        QApplication::sendEvent(chart, &event);
    }
    TForm1 form;
};

}  // namespace

TEST_F(PanelArrangement, AxisRangesAreTypedWithPrefixesAndBadFieldsAreRefused)
{
    TChart* chart = form.Charts[1];
    // Taken before the dialog opens, to show at the end that the neighbour kept its range.
    const TRange otherX = XRange(form.Charts[0]);
    QMenu* menu = OpenMenu(chart);
    QAction* item = form.m_panelMenu->AxisRangesAction();
    ASSERT_TRUE(menu->actions().contains(item));
    QString refused;
    bool stayedOpen = false;
    // The handler has to be in place before trigger(), which does not return until the dialog has
    // closed. It writes to locals of the test by reference, and these are read after trigger() is
    // back.
    OnModal<TAxisRangesDialog>([&](TAxisRangesDialog* d) {
        // Opens with the ranges shown, exactly.
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("AxisXMaximum"))->text(), QStringLiteral("8"));
        // The suffixes scale the number: "2.5m" is 0.0025, "-1.5k" is -1500 and "3meg" is 3000000.
        // So m means milli, and mega needs the three letters. "2x" has no known suffix and is the
        // one bad field.
        d->findChild<QLineEdit*>(QStringLiteral("AxisXMinimum"))->setText(QStringLiteral("2.5m"));
        d->findChild<QLineEdit*>(QStringLiteral("AxisXMaximum"))->setText(QStringLiteral("7.5"));
        d->findChild<QLineEdit*>(QStringLiteral("AxisYMinimum"))->setText(QStringLiteral("-1.5k"));
        d->findChild<QLineEdit*>(QStringLiteral("AxisYMaximum"))->setText(QStringLiteral("2x"));
        PressOk(d);
        // Read between the two presses: the first OK must leave the dialog open with its message,
        // so that the bad field alone needs retyping.
        stayedOpen = d->isVisible();
        refused = d->findChild<QLabel*>(QStringLiteral("PanelDialogError"))->text();
        d->findChild<QLineEdit*>(QStringLiteral("AxisYMaximum"))->setText(QStringLiteral("3meg"));
        // With the last field mended this OK closes the dialog, and trigger() can return.
        PressOk(d);
    });
    item->trigger();
    menu->hide();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refused, QStringLiteral("Y maximum: \"2x\" is not a number"));
    // All four limits are applied together, those typed before the refusal included, so a refused
    // OK does not clear the good fields.
    EXPECT_EQ(XRange(chart), TRange(2.5e-3, 7.5));
    EXPECT_EQ(YRange(chart), TRange(-1.5e3, 3e6));
    EXPECT_FALSE(chart->BottomAxis().Automatic());
    EXPECT_EQ(XRange(form.Charts[0]), otherX);  // one panel only
}

TEST_F(PanelArrangement, AMinimumNotBelowItsMaximumIsRefused)
{
    TChart* chart = form.Charts[0];
    const TRange before = XRange(chart);
    QMenu* menu = OpenMenu(chart);
    QString refused;
    OnModal<TAxisRangesDialog>([&](TAxisRangesDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("AxisXMinimum"))->setText(QStringLiteral("5"));
        // Equal limits are the edge case: 5 and 5 would give an axis of no length, so the minimum
        // must be strictly below the maximum.
        d->findChild<QLineEdit*>(QStringLiteral("AxisXMaximum"))->setText(QStringLiteral("5"));
        PressOk(d);
        refused = d->findChild<QLabel*>(QStringLiteral("PanelDialogError"))->text();
        // The refused dialog is still open, and unless it is closed here trigger() would not
        // return.
        d->reject();
    });
    form.m_panelMenu->AxisRangesAction()->trigger();
    menu->hide();
    EXPECT_EQ(refused, QStringLiteral("X minimum must be below X maximum"));
    EXPECT_EQ(XRange(chart), before);
}

TEST_F(PanelArrangement, TraceStyleSetsColourWidthDashAndMarkersOfTheChosenTrace)
{
    // Combining puts the three traces on one panel, so the dialog has something to choose between.
    form.MenuItemGraphCombineClick();
    // Runs the deletions that were put off, so that the old panels are gone before the test goes
    // on.
    FlushDeferredDeletes();
    TChart* chart = form.Charts[0];
    ASSERT_EQ(chart->SeriesCount(), 3);
    const QColor firstColour = chart->Series(0)->SeriesColor();
    QMenu* menu = OpenMenu(chart);
    OnModal<TTraceStyleDialog>([&](TTraceStyleDialog* d) {
        auto* trace = d->findChild<QComboBox*>(QStringLiteral("TraceStyleTrace"));
        EXPECT_EQ(trace->count(), 3);
        // The trace is chosen before any field is edited, because the choice fills the fields with
        // that trace's style. In the other order the typed values would be replaced.
        trace->setCurrentIndex(2);
        // The fields show the chosen trace's style.
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("TraceStyleColour"))->text(),
                  chart->Series(2)->SeriesColor().name());
        d->findChild<QLineEdit*>(QStringLiteral("TraceStyleColour"))->setText(QStringLiteral("#ff8800"));
        d->findChild<QSpinBox*>(QStringLiteral("TraceStyleWidth"))->setValue(3);
        // Entry 1 of the list is the dashed line, as the check of the pen style below shows.
        d->findChild<QComboBox*>(QStringLiteral("TraceStyleDash"))->setCurrentIndex(1);
        d->findChild<QCheckBox*>(QStringLiteral("TraceStyleMarkers"))->setChecked(true);
        PressOk(d);
    });
    form.m_panelMenu->TraceStyleAction()->trigger();
    menu->hide();
    const TFastLineSeries* styled = chart->Series(2);
    EXPECT_EQ(styled->SeriesColor(), QColor(0xff, 0x88, 0x00));
    EXPECT_EQ(styled->LinePenWidth(), 3);
    EXPECT_EQ(styled->LinePenStyle(), Qt::DashLine);
    EXPECT_TRUE(styled->SampleMarkers());
    // Trace 0 was the one selected at first, so it would show the change if the dialog styled the
    // wrong trace.
    EXPECT_EQ(chart->Series(0)->SeriesColor(), firstColour);
    EXPECT_EQ(chart->Series(0)->LinePenStyle(), Qt::SolidLine);
    EXPECT_FALSE(chart->Series(0)->SampleMarkers());
    // The read-out's thicker line under the pointer goes back to the chosen width.
    TFastLineSeries* hovered = chart->Series(2);
    form.SeriesMouseEnter(hovered);
    // Hovering adds one to the chosen width: 3 becomes 4 and then 3 again. The unstyled trace
    // below goes from 1 to 2 and back, so leaving restores each trace's own width and not a fixed
    // one.
    EXPECT_EQ(hovered->LinePenWidth(), 4);
    form.SeriesMouseExit(hovered);
    EXPECT_EQ(hovered->LinePenWidth(), 3);
    form.SeriesMouseEnter(chart->Series(0));
    EXPECT_EQ(chart->Series(0)->LinePenWidth(), 2);
    form.SeriesMouseExit(chart->Series(0));
    EXPECT_EQ(chart->Series(0)->LinePenWidth(), 1);
}

TEST_F(PanelArrangement, LegendItemsHideItOrPutItInACornerAndShowTheChoice)
{
    form.MenuItemGraphCombineClick();
    FlushDeferredDeletes();
    TChart* chart = form.Charts[0];
    // The order of the rows matters. "Hidden" expects BottomRight because hiding leaves the place
    // of the row before it, and the last row shows that choosing a place makes a hidden legend
    // visible again.
    const struct {
        const char* text;
        bool visible;
        TLegendPlace place;
    } rows[] = {{"Top left", true, TLegendPlace::TopLeft},
                {"Bottom right", true, TLegendPlace::BottomRight},
                {"Hidden", false, TLegendPlace::BottomRight},
                {"Right of the plot", true, TLegendPlace::Right}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        QMenu* menu = OpenMenu(chart);
        QAction* item = nullptr;
        for (QAction* a : form.m_panelMenu->LegendMenu()->actions())
            if (a->text() == QLatin1String(row.text))
                item = a;
        // Stops here if the text was not found, since the next line uses the pointer.
        ASSERT_NE(item, nullptr);
        item->trigger();
        menu->hide();
        EXPECT_EQ(chart->Legend().Visible, row.visible);
        EXPECT_EQ(chart->Legend().Place, row.place);
        // Opened again, the menu ticks the choice made and nothing else.
        menu = OpenMenu(chart);
        // Comparing with item works because the legend's actions are the same objects at each
        // opening. If they were made anew, no tick would match.
        for (QAction* a : form.m_panelMenu->LegendMenu()->actions())
            EXPECT_EQ(a->isChecked(), a == item) << a->text().toStdString();
        menu->hide();
    }
}

TEST_F(PanelArrangement, MoveTraceAndNewPanelFromTrace)
{
    // Series and panel are held by pointer, since their indexes shift as panels close and open
    // below.
    TFastLineSeries* v0 = form.VectorSeries[0];
    TChart* second = form.Charts[1];
    const QColor colour = v0->SeriesColor();

    // Panel 1's only trace goes to panel 2, through the menu: the empty panel closes.
    QMenu* menu = OpenMenu(form.Charts[0]);
    QMenu* move = form.m_panelMenu->MoveMenu();
    ASSERT_TRUE(move->isEnabled());
    // The panel has a single trace, and moving that to a new panel would change nothing but the
    // order.
    EXPECT_FALSE(form.m_panelMenu->NewPanelMenu()->isEnabled());
    QStringList targets;
    for (QAction* a : move->actions())
        targets.append(a->text());
    // The source panel is left out, but the numbers stay those of the grid counted from 1, so the
    // list begins at 2.
    EXPECT_EQ(targets, QStringList({QStringLiteral("2: v1 vs time"), QStringLiteral("3: v2 vs time")}));
    move->actions().constFirst()->trigger();
    menu->hide();
    FlushDeferredDeletes();
    ASSERT_EQ(form.Charts.size(), 2);
    // Panel 1 closed, so the panel that was at index 1 is now at index 0.
    EXPECT_EQ(form.Charts[0], second);
    EXPECT_EQ(v0->ParentChart(), second);
    // A moved trace goes behind those already there, so v1 is named before v0. With two traces the
    // legend entries come on, since the title no longer says which line is which.
    EXPECT_EQ(second->Title().Text, QStringList{QStringLiteral("v1 and v0 vs time")});
    EXPECT_EQ(second->LeftAxis().Title.Caption, QStringLiteral("v1 and v0"));
    EXPECT_TRUE(v0->ShowInLegend());
    EXPECT_TRUE(second->Series(0)->ShowInLegend());
    EXPECT_EQ(v0->SeriesColor(), colour);
    // Run after each move, as closing or adding a panel changes several lists that must stay in
    // step.
    ExpectPanelInvariant(form);

    // Out again onto a panel of its own, the last of the grid.
    menu = OpenMenu(second);
    // Two traces: a list of panels for each.
    QStringList traces;
    // The same submenu object now has other contents, so it is filled afresh when the menu opens.
    // With one trace it lists panels directly; with two it lists traces, each with a submenu of
    // panels.
    for (QAction* a : move->actions()) {
        traces.append(a->text());
        ASSERT_NE(a->menu(), nullptr);
        EXPECT_EQ(a->menu()->actions().size(), 1);
        // v2's panel moved up from 3 to 2 when the first one closed, and it is the sole other
        // panel.
        EXPECT_EQ(a->menu()->actions().value(0)->text(), QStringLiteral("2: v2 vs time"));
    }
    EXPECT_EQ(traces, QStringList({QStringLiteral("v1"), QStringLiteral("v0")}));
    ASSERT_TRUE(form.m_panelMenu->NewPanelMenu()->isEnabled());
    QList<QAction*> news = form.m_panelMenu->NewPanelMenu()->actions();
    ASSERT_EQ(news.size(), 2);
    // Listed in the order of the series on the panel, so index 1 is the trace that was moved in.
    EXPECT_EQ(news[1]->text(), QStringLiteral("v0"));
    news[1]->trigger();
    menu->hide();
    FlushDeferredDeletes();
    ASSERT_EQ(form.Charts.size(), 3);
    // v0 began on the first panel but does not return there; a new panel goes to the end, index 2
    // of three.
    EXPECT_EQ(v0->ParentChart(), form.Charts[2]);
    EXPECT_EQ(form.Charts[2]->Title().Text, QStringList{QStringLiteral("v0 vs time")});
    EXPECT_EQ(form.Charts[2]->BottomAxis().Title.Caption, QStringLiteral("time"));
    // Both panels are back to one trace each, so the legend entries go off again on either side.
    EXPECT_FALSE(v0->ShowInLegend());
    EXPECT_EQ(second->Title().Text, QStringList{QStringLiteral("v1 vs time")});
    EXPECT_FALSE(second->Series(0)->ShowInLegend());
    EXPECT_EQ(form.Charts[2]->Color(), second->Color());
    // Equal sizes show that the grid was laid out again for three panels and that the new one did
    // not keep a default size.
    EXPECT_EQ(form.Charts[2]->geometry().size(), second->geometry().size());
    ExpectPanelInvariant(form);
}

TEST_F(PanelArrangement, BackAndForwardStepThroughEveryKindOfGesture)
{
    TChart* chart = form.Charts[0];
    TZoomHistory& history = *form.m_zoomHistory;
    const QRect plot = chart->ChartRect();
    // Noted before the first gesture, to compare with what the last step back restores.
    const TRange fullX = XRange(chart), fullY = YRange(chart);
    EXPECT_FALSE(history.CanGoBack(chart));

    Wheel(chart, plot.center(), 120);
    Paint();
    const TRange wheeledX = XRange(chart);
    Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(20, 20), plot.center());
    const TRange zoomedX = XRange(chart), zoomedY = YRange(chart);
    // All the moves between press and release must make one step, which the count of steps below
    // confirms.
    Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(40, 10));  // a pan of several moves
    const TRange pannedX = XRange(chart);
    // The arguments are x minimum, x maximum, y minimum, y maximum. Typed ranges enter the history
    // just as mouse gestures do.
    form.m_panelMenu->SetRanges(chart, 1, 2, 3, 4);
    DoubleClick(chart, Qt::LeftButton, {}, plot.center());
    Paint();
    EXPECT_TRUE(chart->BottomAxis().Automatic());
    EXPECT_EQ(history.StepCount(chart), 6);  // full, wheel, zoom, pan, typed, full

    // The double click left the history at the sixth step, full view, so the first Back() lands on
    // the typed range 1..2. Four more go down to the starting view.
    const TRange back[] = {{1, 2}, pannedX, zoomedX, wheeledX, fullX};
    for (const TRange& expected : back) {
        ASSERT_TRUE(history.Back(chart));
        // Exact equality: a step keeps the ranges themselves, and undoing a gesture by reverse
        // arithmetic could leave rounding errors.
        EXPECT_EQ(XRange(chart), expected);
    }
    // The first step brings back automatic scaling as well as the numbers; an axis fixed at the
    // same range would fail here.
    EXPECT_TRUE(chart->BottomAxis().Automatic());
    EXPECT_TRUE(chart->LeftAxis().Automatic());
    EXPECT_EQ(YRange(chart), fullY);
    // At the oldest step Back() answers false and does nothing more.
    EXPECT_FALSE(history.Back(chart));

    ASSERT_TRUE(history.Forward(chart));
    ASSERT_TRUE(history.Forward(chart));
    // From the first step, one Forward() gives the wheel's range and the second gives the zoom's,
    // the third step of six.
    EXPECT_EQ(XRange(chart), zoomedX);
    EXPECT_EQ(YRange(chart), zoomedY);
    // A gesture after going back drops the steps ahead.
    Wheel(chart, plot.center(), -120);
    Paint();
    EXPECT_FALSE(history.Forward(chart));
    // The new wheel step took the place of pan, typed range and full view, so one step back is the
    // zoom.
    ASSERT_TRUE(history.Back(chart));
    EXPECT_EQ(XRange(chart), zoomedX);
    EXPECT_TRUE(form.Charts[1]->BottomAxis().Automatic());  // every panel has steps of its own
    EXPECT_FALSE(history.CanGoBack(form.Charts[1]));
}

TEST_F(PanelArrangement, AltLeftAndAltRightActOnThePanelUnderThePointer)
{
    TChart* chart = form.Charts[2];
    form.m_panelMenu->SetRanges(chart, 1, 2, 3, 4);
    form.activateWindow();
    // The key is sent to the window, and a shortcut is matched for the active window, so the test
    // waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The pointer is what chooses the panel. Without this move nothing would tell the shortcut to
    // act on the third one.
    QTest::mouseMove(chart, chart->ChartRect().center());
    QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(chart->BottomAxis().Automatic());
    QTest::keyClick(&form, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(XRange(chart), TRange(1, 2));
    EXPECT_EQ(YRange(chart), TRange(3, 4));
    EXPECT_TRUE(form.Charts[0]->BottomAxis().Automatic());
}

TEST_F(PanelArrangement, LinkedPanelsFollowBackAndTypedRanges)
{
    // The link is switched on before the range is set, so the second panel has to follow both the
    // typed range and the step back.
    form.findChild<QAction*>(QStringLiteral("MenuItemViewLinkX"))->trigger();
    form.m_panelMenu->SetRanges(form.Charts[0], 2, 3, 0, 1);
    EXPECT_EQ(XRange(form.Charts[1]), TRange(2, 3));
    form.m_zoomHistory->Back(form.Charts[0]);
    EXPECT_TRUE(form.Charts[0]->BottomAxis().Automatic());
    // The linked panel goes back to automatic scaling too, and is not left fixed at a copy of the
    // first panel's limits.
    EXPECT_TRUE(form.Charts[1]->BottomAxis().Automatic());
}

TEST_F(PanelArrangement, APanelDraggedByItsTitleTakesTheDropPlaceAndTheFilesFollow)
{
    TChart* first = form.Charts[0];
    TChart* second = form.Charts[1];
    TChart* third = form.Charts[2];
    // Saved before the drag, because afterwards this cell holds another panel.
    const QRect thirdCell = third->geometry();
    // Halfway across, and halfway down the strip above the plot, where the title is.
    const QPoint title(first->width() / 2, first->ChartRect().top() / 2);
    ASSERT_TRUE(TPanelDrag::OnTitle(*first, title));
    ASSERT_FALSE(TPanelDrag::OnTitle(*first, first->ChartRect().center()));
    // The drop point is turned into the first panel's coordinates, since the panel that was
    // pressed goes on receiving the mouse events until the release.
    const QPoint onThird = first->mapFromGlobal(third->mapToGlobal(third->ChartRect().center()));
    Drag(first, Qt::LeftButton, title, onThird);
    // The dragged panel is taken out and put in at the drop place while the others move up by one.
    // A plain swap would give third, second, first.
    EXPECT_EQ(form.Charts, (QVector<TChart*>{second, third, first}));
    EXPECT_EQ(first->geometry(), thirdCell);
    EXPECT_TRUE(first->BottomAxis().Automatic());  // the press on the title started no zoom
    EXPECT_TRUE(third->BottomAxis().Automatic());
    ExpectPanelInvariant(form);
    // The numbered files are written in the new order.
    EXPECT_TRUE(form.ChartSVGFileName(0, QStringLiteral("f/"), QStringLiteral("run")).contains(QStringLiteral("v1")));
    EXPECT_TRUE(form.ChartSVGFileName(2, QStringLiteral("f/"), QStringLiteral("run")).contains(QStringLiteral("v0")));

    // Dropped on itself or on no panel: nothing moves; a drag in the plot still zooms.
    Drag(second, Qt::LeftButton, QPoint(second->width() / 2, second->ChartRect().top() / 2), second->ChartRect().center());
    // The panel is now first in the grid, so 500 pixels left of and above its corner lies outside
    // all the panels.
    Drag(second, Qt::LeftButton, QPoint(second->width() / 2, second->ChartRect().top() / 2), QPoint(-500, -500));
    EXPECT_EQ(form.Charts, (QVector<TChart*>{second, third, first}));
    // Read again here, as the panel has changed its place since the test began.
    const QRect plot = second->ChartRect();
    Drag(second, Qt::LeftButton, plot.topLeft() + QPoint(10, 10), plot.center());
    EXPECT_FALSE(second->BottomAxis().Automatic());
}

TEST(ZoomHistoryReload, StepsHoldOverF5WhileTheNamesHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    // Row r of column k holds r + 10k, so a runs from 0 to 19 and b from 10 to 29. The range set
    // on b's panel below lies within its data.
    WriteInPlace(path, CsvOf({"a", "b"}, 20, [](int r, int k) { return r + 10.0 * k; }));
    TForm1 form;
    ASSERT_TRUE(ShowLoaded(form, {path}));
    ASSERT_EQ(form.Charts.size(), 2);
    form.m_panelMenu->SetRanges(form.Charts[1], 0.5, 1.5, 10, 20);

    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The reload makes new panels, and this pointer turning null shows that the old one is gone.
    // Charts[1] is read again only after that.
    const QPointer<TChart> old = form.Charts[1];
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }));
    TChart* reloaded = form.Charts[1];
    EXPECT_TRUE(reloaded->BottomAxis().Automatic());  // F5 shows the full view
    // The steps passed to a new panel object, so they are kept by what the panel shows and not by
    // its pointer. The full view after F5 is a step of its own, which is why Forward() returns to
    // it.
    ASSERT_TRUE(form.m_zoomHistory->Back(reloaded));   // back to the zoom before it
    EXPECT_EQ(XRange(reloaded), TRange(0.5, 1.5));
    EXPECT_EQ(YRange(reloaded), TRange(10, 20));
    ASSERT_TRUE(form.m_zoomHistory->Forward(reloaded));
    EXPECT_TRUE(reloaded->BottomAxis().Automatic());

    // Other names: a history of their own.
    WriteInPlace(path, CsvOf({"c", "d"}, 20, [](int r, int k) { return r + 10.0 * k; }));
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad(form));
    // There are two panels before and after this reload, so the count alone would be true too
    // early; the caption shows that the new file is in. The size is tested first, so index 1
    // exists when it is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Charts.size() == 2 && form.Charts[1]->LeftAxis().Title.Caption == "d"; }));
    EXPECT_FALSE(form.m_zoomHistory->Back(form.Charts[1]));
}

TEST(LiveReloadArrangement, MovedTracesPanelOrderStylesAndLegendStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    // The scale tells the two versions of the file apart: the largest value of a is 19 at scale 1
    // and 5 * 19 = 95 at scale 5.
    const auto file = [](double scale) {
        return CsvOf({"a", "b", "c"}, 20, [scale](int r, int k) { return scale * r + 10.0 * k; });
    };
    WriteInPlace(path, file(1));
    TForm1 form;
    ASSERT_TRUE(ShowLoaded(form, {path}));
    ASSERT_EQ(form.Charts.size(), 3);
    TFastLineSeries* a = form.VectorSeries[0];
    form.m_panelMenu->MoveTrace(a, form.Charts[2]);  // a onto c's panel
    FlushDeferredDeletes();
    // Moving a closed its own panel, so the order is b, then "c and a". MovePanel(1, 0) brings the
    // second one to the front.
    ASSERT_TRUE(form.m_panelDrag->MovePanel(1, 0));  // then "c and a" first, b second
    // Two widths are set to the same 3: the one just drawn with also changes while a trace is
    // hovered, as the style test shows.
    a->SetStyledPenWidth(3);
    a->SetLinePenWidth(3);
    a->SetLinePenStyle(Qt::DotLine);
    a->SetSampleMarkers(true);
    form.m_panelMenu->SetLegend(form.Charts[0], true, TLegendPlace::BottomLeft);
    form.m_panelMenu->SetRanges(form.Charts[1], 0.5, 1.5, 10, 20);
    // Gives the panels' titles in grid order, which checks both the order and the traces on each
    // panel in one comparison.
    const auto titles = [&] {
        QStringList t;
        for (const TChart* chart : form.Charts)
            t.append(chart->Title().Text.value(0));
        return t;
    };
    const QStringList before = titles();
    ASSERT_EQ(before, QStringList({QStringLiteral("c and a vs time"), QStringLiteral("b vs time")}));
    QTest::qWait(20);

    WriteInPlace(path, file(5));
    // No key is pressed: the program has to notice the changed file itself, within five seconds.
    // value(0) gives null for an empty list, so polling in the middle of a reload does no harm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VectorSeries.value(0) && form.VectorSeries[0]->YValues().MaxValue() == 95; }, 5000));
    FlushDeferredDeletes();
    EXPECT_EQ(titles(), before);
    ASSERT_EQ(form.Charts.size(), 2);
    TFastLineSeries* reloaded = form.VectorSeries[0];
    // The trace is a new object. From here on the old pointer is just compared and must not be
    // followed.
    EXPECT_NE(reloaded, a);
    EXPECT_EQ(reloaded->ParentChart(), form.Charts[0]);
    EXPECT_EQ(reloaded->LinePenWidth(), 3);
    EXPECT_EQ(reloaded->LinePenStyle(), Qt::DotLine);
    EXPECT_TRUE(reloaded->SampleMarkers());
    // VectorSeries keeps the file's order whatever the panels do, so index 1 is b. It must not
    // pick up the style of a.
    EXPECT_EQ(form.VectorSeries[1]->LinePenWidth(), 1);
    EXPECT_FALSE(form.VectorSeries[1]->SampleMarkers());
    EXPECT_EQ(form.Charts[0]->Legend().Place, TLegendPlace::BottomLeft);
    // The second panel was given no legend place, so the default has to survive the first panel's
    // choice.
    EXPECT_EQ(form.Charts[1]->Legend().Place, TLegendPlace::Right);
    ExpectPanelInvariant(form);
    // The zoom kept, and the steps before it: back to the full view.
    EXPECT_EQ(XRange(form.Charts[1]), TRange(0.5, 1.5));
    // Unlike F5, which goes to the full view, the reload on a file change leaves the zoom in
    // force, and one step back reaches the view before it.
    ASSERT_TRUE(form.m_zoomHistory->Back(form.Charts[1]));
    EXPECT_TRUE(form.Charts[1]->BottomAxis().Automatic());
}

TEST(PanelMenuLists, APanelOfManyTracesListsItsFirstOnes)
{
    TForm1 form;
    // The last argument puts all the traces on one panel, as the series count below confirms. Five
    // more than the limit makes sure the list is cut.
    SimulateLoad(form, MakeVectors(TPanelMenu::kMostListed + 5, 2), QStringLiteral("time"), true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TChart* chart = form.Charts[0];
    ASSERT_EQ(chart->SeriesCount(), TPanelMenu::kMostListed + 5);
    const QPoint at = chart->ChartRect().center();
    QTest::mousePress(chart, Qt::RightButton, {}, at);
    QTest::mouseRelease(chart, Qt::RightButton, {}, at);
    QMenu* menu = form.ViewOptions().ContextMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    const QList<QAction*> news = form.m_panelMenu->NewPanelMenu()->actions();
    ASSERT_EQ(news.size(), TPanelMenu::kMostListed);
    // Names count from v0, so a list of the first kMostListed traces ends at kMostListed - 1. A
    // list of the last ones would have the right size but fail here.
    EXPECT_EQ(news.constLast()->text(), QStringLiteral("v%1").arg(TPanelMenu::kMostListed - 1));
    EXPECT_FALSE(form.m_panelMenu->MoveMenu()->isEnabled());  // no other panel
    menu->hide();
}
