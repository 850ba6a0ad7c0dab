// The pointer on a chart: hit-testing, enter/leave, and the zoom and pan gestures.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "printers.h"
#include "pointer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A shown 600 x 400 chart with the line y = x, x = 0 .. 100 in steps of 1, painted once.
class ChartMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 400);
        chart.Legend().Visible = false;
        series = new TFastLineSeries;
        // Index, x and y are the same number for each point, so an expected index can be read
        // straight off the coordinates.
        for (int i = 0; i <= 100; ++i)
            series->AddXY(i, i);
        series->SetParentChart(&chart);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        // Positions are worked out from the painted layout, so a paint has to come before the
        // first PixelOf.
        Repaint();
        // Qt drops a move to where the pointer already is, and an earlier test may have left it
        // on the very pixel this one moves to first (or on the line of this new chart): start
        // from a corner no test goes to, by two moves, of which at least one is delivered (a
        // null point would mean the centre to QTest).
        QTest::mouseMove(&chart, QPoint(1, 1));
        QTest::mouseMove(&chart, QPoint(1, 2));
        // Handles what is still queued from showing the window and moving the pointer, before a
        // test starts to record events.
        QCoreApplication::processEvents();
    }
    // grab renders at once, without waiting for the event loop, so the next line can already use
    // the new layout.
    void Repaint() { chart.grab(); }
    // Rounds to a whole pixel, so the way back through XAt or YAt gives a value near x or y and
    // not x or y itself. Tests that need exact limits therefore read them from the pixel.
    QPoint PixelOf(double x, double y) const
    {
        return QPoint(static_cast<int>(std::lround(chart.BottomAxis().CalcPosValue(x))),
                      static_cast<int>(std::lround(chart.LeftAxis().CalcPosValue(y))));
    }
    double XAt(int pixel) const { return chart.BottomAxis().InternalCalcPosPoint(pixel); }
    double YAt(int pixel) const { return chart.LeftAxis().InternalCalcPosPoint(pixel); }
    double XSpan() const { return chart.BottomAxis().Maximum() - chart.BottomAxis().Minimum(); }
    double YSpan() const { return chart.LeftAxis().Maximum() - chart.LeftAxis().Minimum(); }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(&chart, button, {}, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, {}, to);
        Repaint();
    }
    // Unlike Drag this does not repaint, so a caller can still compare values and pixels in the
    // layout the wheel was turned in.
    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }

    TChart chart;
    TFastLineSeries* series{nullptr};
};

}  // namespace

TEST_F(ChartMouse, ValueIndexAtPointerOnNearAndOffTheLine)
{
    // The rows add small offsets in pixels to this position, as the hit distance is a matter of
    // pixels and not of values.
    const QPoint on = PixelOf(50, 50);
    const struct {
        const char* name;
        QPoint pos;
        int index;
    } rows[] = {
        {"on a point", on, 50},
        {"two pixels beside", on + QPoint(0, 2), 50},
        {"on the segment between points", PixelOf(70.4, 70.4), 70},
        {"ten pixels off", on + QPoint(0, 10), -1},
        {"first point", PixelOf(0, 0) + QPoint(1, -1), 0},
        {"outside the plot", QPoint(2, 2), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same answer is asked for twice: directly, and through a real pointer move that has
        // the chart update the index the series keeps.
        EXPECT_EQ(series->ValueIndexAt(row.pos), row.index);
        QTest::mouseMove(&chart, row.pos);
        EXPECT_EQ(chart.CursorPos(), QPointF(row.pos));
        EXPECT_EQ(series->GetCursorValueIndex(), row.index);
    }
}

TEST_F(ChartMouse, EnterAndLeaveFireAsThePointerCrossesTheLineBeforeTheChartMove)
{
    QStringList events;
    QObject::connect(series, &TFastLineSeries::OnMouseEnter, [&](TFastLineSeries*) { events << "enter"; });
    QObject::connect(series, &TFastLineSeries::OnMouseLeave, [&](TFastLineSeries*) { events << "leave"; });
    // The coordinates arrive as doubles but hold whole pixels, which arg prints without decimals,
    // so the texts equal those built from ints below.
    QObject::connect(&chart, &TChart::OnMouseMove, [&](TChart*, Qt::KeyboardModifiers, double x, double y) {
        events << QStringLiteral("move %1 %2").arg(x).arg(y);
    });
    const QPoint off = PixelOf(50, 50) + QPoint(0, 20);
    const QPoint on = PixelOf(50, 50);
    const QPoint along = PixelOf(60, 60);
    // Starting off the line makes the first move report no enter.
    QTest::mouseMove(&chart, off);
    QTest::mouseMove(&chart, on);
    QTest::mouseMove(&chart, along);
    QTest::mouseMove(&chart, off);
    // Moving along the line brings neither a second enter nor a leave. At both crossings the
    // series reports before the chart does.
    const QStringList expected{
        QStringLiteral("move %1 %2").arg(off.x()).arg(off.y()), QStringLiteral("enter"),
        QStringLiteral("move %1 %2").arg(on.x()).arg(on.y()),   QStringLiteral("move %1 %2").arg(along.x()).arg(along.y()),
        QStringLiteral("leave"),                                QStringLiteral("move %1 %2").arg(off.x()).arg(off.y()),
    };
    EXPECT_EQ(events, expected);
}

TEST_F(ChartMouse, LeavingThePanelLeavesTheLineThenThePanel)
{
    QStringList events;
    QObject::connect(series, &TFastLineSeries::OnMouseLeave, [&](TFastLineSeries*) { events << "line"; });
    QObject::connect(&chart, &TChart::OnMouseLeave, [&](TChart* sender) {
        EXPECT_EQ(sender, &chart);
        events << "panel";
    });
    // The pointer has to be on the line first, or the series would have nothing to leave.
    QTest::mouseMove(&chart, PixelOf(50, 50));
    // Sent by hand, so the test does not depend on where the real pointer goes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(events, (QStringList{"line", "panel"}));
}

TEST_F(ChartMouse, LeftDragRightZoomsToTheBandAndLeftDragLeftUndoes)
{
    const QPoint from = PixelOf(20, 80);
    const QPoint to = PixelOf(40, 60);
    // Taken before the drag changes the mapping. Pixel rows count downwards, so the upper corner
    // from holds the larger y and gives the maximum.
    const double x0 = XAt(from.x()), x1 = XAt(to.x()), y1 = YAt(from.y()), y0 = YAt(to.y());
    Drag(Qt::LeftButton, from, to);
    EXPECT_FALSE(chart.BottomAxis().Automatic());
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), x0);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), x1);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), y0);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), y1);

    // The arguments are worked out after the first Drag has repainted, so these positions belong
    // to the zoomed view, and both lie inside it. Only the direction, to the left, makes this an
    // undo.
    Drag(Qt::LeftButton, PixelOf(35, 70), PixelOf(25, 65));
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
    EXPECT_EQ(chart.BottomAxis().Minimum(), 0);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 100);
}

TEST_F(ChartMouse, ClickWithoutDragChangesNothing)
{
    QTest::mouseClick(&chart, Qt::LeftButton, {}, PixelOf(50, 50));
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
}

TEST_F(ChartMouse, RightDragShiftsByTheDraggedDistance)
{
    // Values per pixel in the layout before the drag. On a plot 500 px wide this would be 0.2, and
    // dragging 60 px to the right would give the range -12 to 88.
    const double xPerPixel = XSpan() / (chart.BottomAxis().IEndPos() - chart.BottomAxis().IStartPos());
    const double yPerPixel = YSpan() / (chart.LeftAxis().IEndPos() - chart.LeftAxis().IStartPos());
    const QPoint from = PixelOf(50, 50);
    Drag(Qt::RightButton, from, from + QPoint(60, -30));
    EXPECT_NEAR(chart.BottomAxis().Minimum(), -60 * xPerPixel, 1e-9);
    EXPECT_NEAR(chart.BottomAxis().Maximum(), 100 - 60 * xPerPixel, 1e-9);
    // Dragging up moves the view down the values: the data follows the pointer.
    EXPECT_NEAR(chart.LeftAxis().Minimum(), -30 * yPerPixel, 1e-9);
    EXPECT_NEAR(chart.LeftAxis().Maximum(), 100 - 30 * yPerPixel, 1e-9);
}

TEST_F(ChartMouse, GesturesOnAChildButtonDoNotReachTheChart)
{
    // Declared in the test body, so it is destroyed before the chart of the fixture and takes
    // itself out of its parent's children.
    QToolButton button(&chart);
    button.setGeometry(2, 2, 16, 22);
    button.show();
    // The drag goes far right and down, which would zoom if the chart took it for its own.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(&button, QPoint(200, 200));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(8, 8));
    QTest::mouseMove(&button, QPoint(100, 100));
    QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(100, 100));
    // Qt offers a wheel event that a child ignores to its parent, so this one can get to the chart
    // without having been aimed at it.
    QWheelEvent wheel(QPointF(8, 8), button.mapToGlobal(QPointF(8, 8)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&button, &wheel);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
}

TEST_F(ChartMouse, WheelZoomsAroundThePointer)
{
    // 1.25 is 1 / 0.8, so one notch down undoes one notch up.
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int delta;
        double xFactor, yFactor;
    } rows[] = {
        {"up zooms both in", Qt::NoModifier, 120, 0.8, 0.8},
        {"down zooms both out", Qt::NoModifier, -120, 1.25, 1.25},
        {"ctrl: only X", Qt::ControlModifier, 120, 0.8, 1.0},
        {"shift: only Y", Qt::ShiftModifier, 120, 1.0, 0.8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the full range again, and the repaint makes PixelOf use it;
        // otherwise the factors of the rows would multiply.
        chart.UndoZoom();
        Repaint();
        const QPoint at = PixelOf(30, 30);
        const double x = XAt(at.x()), y = YAt(at.y());
        const double xSpan = XSpan(), ySpan = YSpan();
        Wheel(at, row.delta, row.modifiers);
        EXPECT_NEAR(XSpan(), xSpan * row.xFactor, 1e-9);
        EXPECT_NEAR(YSpan(), ySpan * row.yFactor, 1e-9);
        // The value under the pointer stays under it (in the layout the zoom was made in).
        EXPECT_NEAR(XAt(at.x()), x, 1e-9);
        EXPECT_NEAR(YAt(at.y()), y, 1e-9);
    }
}

TEST_F(ChartMouse, DoubleClickReturnsToAutomaticRanges)
{
    // 240 is two notches in a single event.
    Wheel(PixelOf(50, 50), 240, Qt::NoModifier);
    Repaint();
    // Without a zoom in place the checks after the double click would pass for nothing.
    ASSERT_FALSE(chart.BottomAxis().Automatic());
    DoubleClick(&chart, Qt::LeftButton, {}, PixelOf(50, 50));
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
    EXPECT_EQ(chart.LeftAxis().Maximum(), 100);
}

TEST_F(ChartMouse, HitTestFollowsTheLastPaintAfterZoom)
{
    chart.BottomAxis().SetMinMax(40, 60);
    chart.LeftAxis().SetMinMax(40, 60);
    Repaint();
    EXPECT_EQ(series->ValueIndexAt(PixelOf(55, 55)), 55);
    // Two units are now a tenth of the axis, well beyond the hit distance. On the full range they
    // were a fiftieth, at most 8 px on this 400 px high chart.
    EXPECT_EQ(series->ValueIndexAt(PixelOf(55, 57)), -1);
}

TEST_F(ChartMouse, RubberBandShowsWhileDraggingAndGoesOnRelease)
{
    // Three pixels below y = 80 keeps the band's edge off a grid line there. The series reaches
    // that height near x = 79, to the right of the band's end at 60.
    const QPoint from = PixelOf(20, 80) + QPoint(0, 3);
    const QPoint to = PixelOf(60, 40);
    auto bandPixels = [&](const QImage& image) {
        // Along the band's top edge, away from grid lines and the series.
        int count = 0;
        // Five pixels are left out at either end, so the upright edges of the band are not
        // counted.
        for (int x = from.x() + 5; x < to.x() - 5; ++x)
            count += image.pixelColor(x, from.y()) == QColor(Qt::black);
        return count;
    };
    // Whatever is black in that row without a band is the base for both comparisons.
    const int before = bandPixels(chart.grab().toImage());
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, to);
    const int during = bandPixels(chart.grab().toImage());
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, from + QPoint(1, 1));
    const int after = bandPixels(chart.grab().toImage());
    // A quarter of the width is enough, so the outline need not be a solid line.
    EXPECT_GT(during, before + (to.x() - from.x()) / 4);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(chart.BottomAxis().Automatic());  // released next to where it began: no zoom
}
