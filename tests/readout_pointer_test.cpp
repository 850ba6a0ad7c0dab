// The read-out box driven by a real pointer over painted panels: where it sits, what it shows,
// when it is drawn, and the width of the line under the pointer.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "printers.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

const QColor kRed = QColor::fromRgba(0xFFE41A1C);
const QColor kBlue = QColor::fromRgba(0xFF377EB8);
constexpr int kBoxHeight = 49;

// Everything the read-out handlers may change about the box.
struct BoxState {
    QWidget* parent;
    bool drawn;
    QPoint pos;
    QString vector;
    QColor vectorColour;
    QString x;
    QString y;
    bool operator==(const BoxState&) const = default;
};

void PrintTo(const BoxState& s, std::ostream* os)
{
    *os << "{parent " << (s.parent ? s.parent->metaObject()->className() : "none") << (s.drawn ? ", drawn" : ", hidden")
        << ", at " << s.pos.x() << ',' << s.pos.y() << ", \"" << s.vector.toStdString() << "\" "
        << s.vectorColour.name().toStdString() << ", \"" << s.x.toStdString() << "\", \"" << s.y.toStdString() << "\"}";
}

// Whether the box shows up anywhere: on its panel or as a window of its own.
bool BoxIsDrawn(const QWidget* box)
{
    if (box->isVisible())
        return true;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w == box && w->isVisible())
            return true;
    return false;
}

class ReadoutPointer : public ::testing::Test {
protected:
    TChart* AddPanel(QRect geometry)
    {
        auto* chart = new TChart(form.ClientArea);
        chart->setGeometry(geometry);
        // As panel creation wires every panel.
        QObject::connect(chart, &TChart::OnMouseMove, &form, &TForm1::ChartMouseMove);
        QObject::connect(chart, &TChart::OnMouseLeave, &form, &TForm1::ChartMouseExit);
        QObject::connect(chart, &TChart::OnGetAxisLabel, &form, &TForm1::ChartGetAxisLabel);
        return chart;
    }

    TFastLineSeries* AddLine(TChart* chart, const QString& name, QColor colour, const std::vector<QPointF>& points)
    {
        auto* series = new TFastLineSeries(&form);
        series->SetLegendTitle(name);
        series->SetSeriesColor(colour);
        for (const QPointF& p : points)
            series->AddXY(p.x(), p.y());
        series->SetParentChart(chart);
        // As the loader wires every series.
        QObject::connect(series, &TFastLineSeries::OnMouseEnter, &form, &TForm1::SeriesMouseEnter);
        QObject::connect(series, &TFastLineSeries::OnMouseLeave, &form, &TForm1::SeriesMouseExit);
        return series;
    }

    // y = x at x = 0, 1, ..., 100.
    static std::vector<QPointF> Rising()
    {
        std::vector<QPointF> points;
        for (int i = 0; i <= 100; ++i)
            points.emplace_back(i, i);
        return points;
    }
    // y = 100 - x at x = 1, 3, ..., 99: crosses Rising at (50, 50) between two of its points.
    static std::vector<QPointF> Falling()
    {
        std::vector<QPointF> points;
        for (int x = 1; x < 100; x += 2)
            points.emplace_back(x, 100 - x);
        return points;
    }

    void ShowAndPaint()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (TChart* chart : form.ClientArea->findChildren<TChart*>())
            ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->PaintSerial() > 0; }));
        // Start from a corner of the client area, off every panel: Qt drops a move to where the
        // pointer already is, which an earlier test may have left it.
        MoveTo(form.ClientArea, QPoint(1, 1));
    }

    // The pixel, in the chart's coordinates, where the last paint put the value (x, y).
    static QPoint PixelAt(const TChart& chart, double x, double y)
    {
        return QPoint(static_cast<int>(std::lround(chart.BottomAxis().CalcPosValue(x))),
                      static_cast<int>(std::lround(chart.LeftAxis().CalcPosValue(y))));
    }

    static void MoveTo(QWidget* widget, QPoint pos) { QTest::mouseMove(widget, pos); }
    void MoveTo(TChart* chart, double x, double y) { MoveTo(chart, PixelAt(*chart, x, y)); }

    BoxState Box() const
    {
        return {form.Rectangle1->parentWidget(),
                BoxIsDrawn(form.Rectangle1),
                form.Rectangle1->pos(),
                form.LabelVector->text(),
                form.LabelVector->palette().color(QPalette::WindowText),
                form.LabelCoordX->text(),
                form.LabelCoordY->text()};
    }

    // The box as it should be when drawn for a pointer at chart pixel p.
    static QPoint BoxPosFor(QPoint p) { return p + QPoint(1, -1 - kBoxHeight); }

    TForm1 form;
};

TEST_F(ReadoutPointer, OneLineEnterMoveLeaveAndReturn)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    TFastLineSeries* line = AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    const BoxState start = Box();
    EXPECT_EQ(start.parent, form.ClientArea);
    EXPECT_FALSE(start.drawn);

    SCOPED_TRACE("over the panel, off the line");
    MoveTo(chart, 80, 20);
    EXPECT_EQ(Box(), start);
    EXPECT_EQ(line->LinePenWidth(), 1);

    SCOPED_TRACE("onto the line at point 30");
    const QPoint at30 = PixelAt(*chart, 30, 30);
    MoveTo(chart, at30);
    ASSERT_EQ(line->GetCursorValueIndex(), 30);
    EXPECT_EQ(Box(), (BoxState{chart, true, BoxPosFor(at30), "V(out)", kRed, "x=30", "y=30"}));
    EXPECT_EQ(line->LinePenWidth(), 2);

    SCOPED_TRACE("along the line to point 70");
    const QPoint at70 = PixelAt(*chart, 70, 70);
    MoveTo(chart, at70);
    const BoxState onLine{chart, true, BoxPosFor(at70), "V(out)", kRed, "x=70", "y=70"};
    EXPECT_EQ(Box(), onLine);
    EXPECT_EQ(line->LinePenWidth(), 2);

    SCOPED_TRACE("off the line: only the width changes");
    MoveTo(chart, 80, 20);
    EXPECT_EQ(Box(), onLine);
    EXPECT_EQ(line->LinePenWidth(), 1);

    SCOPED_TRACE("out of the panel: hidden at once, with no parent");
    MoveTo(form.ClientArea, QPoint(640, 480));
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);
    EXPECT_FALSE(form.Rectangle1->isWindow() && form.Rectangle1->isVisible());
    EXPECT_EQ(line->LinePenWidth(), 1);

    SCOPED_TRACE("back onto the line: the next series event brings it back");
    const QPoint at40 = PixelAt(*chart, 40, 40);
    MoveTo(chart, at40);
    EXPECT_EQ(Box(), (BoxState{chart, true, BoxPosFor(at40), "V(out)", kRed, "x=40", "y=40"}));
    EXPECT_EQ(form.Rectangle1->isWindow(), false);
    EXPECT_EQ(line->LinePenWidth(), 2);
}

// A dense noisy line draws each pixel column as one stroke from its lowest to its highest
// point; with the pointer in the middle of such a stroke the box shows a point beside the
// pointer, not the column's extreme tens of pixels away.
TEST_F(ReadoutPointer, DenseNoisyLineShowsThePointNearThePointer)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    std::vector<QPointF> points;
    std::uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1664525u + 1013904223u;  // a fixed noise, the same on every platform
        const double u = static_cast<double>(state >> 8) / 16777216.0;
        points.emplace_back(i, std::sin(i * 1e-4) + (u - 0.5) * 4.0);
    }
    AddLine(chart, QStringLiteral("V(noise)"), kRed, points);
    ShowAndPaint();
    const int column = chart->ChartRect().center().x();
    double top = 1e9, bottom = -1e9;
    for (const QPointF& p : points) {
        if (static_cast<int>(std::floor(chart->BottomAxis().CalcPosValue(p.x()))) != column)
            continue;
        top = std::min(top, chart->LeftAxis().CalcPosValue(p.y()));
        bottom = std::max(bottom, chart->LeftAxis().CalcPosValue(p.y()));
    }
    ASSERT_GT(bottom - top, 100.0) << "the column must be drawn as a long stroke";
    for (double share : {0.35, 0.5, 0.65}) {
        const QPoint pointer(column, static_cast<int>(std::lround(top + (bottom - top) * share)));
        SCOPED_TRACE(testing::Message() << "pointer at " << pointer.x() << ',' << pointer.y());
        MoveTo(chart, pointer);
        ASSERT_TRUE(Box().drawn);
        const double x = Box().x.mid(2).toDouble();
        const double y = Box().y.mid(2).toDouble();
        EXPECT_LT(std::fabs(chart->BottomAxis().CalcPosValue(x) - pointer.x()), 2.0) << Box().x.toStdString();
        EXPECT_LT(std::fabs(chart->LeftAxis().CalcPosValue(y) - pointer.y()), 3.0) << Box().y.toStdString();
    }
}

// The box is as wide as its longest text needs (never cut), stays inside its panel, and never
// covers the pointer: beside the pointer as always, on its other side where the panel ends.
TEST_F(ReadoutPointer, BoxFitsItsTextsAndStaysInsideThePanel)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    std::vector<QPointF> points;
    for (int i = 0; i <= 100; ++i)
        points.emplace_back(i * 4.98331e-6, -1.23456789e-7 * (100 - i));
    TFastLineSeries* line = AddLine(chart, QStringLiteral("V(a long vector name)"), kRed, points);
    ShowAndPaint();
    const struct {
        const char* name;
        int index;
    } rows[] = {{"bottom left", 2}, {"middle", 50}, {"near the top right corner", 98}, {"the corner itself", 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MoveTo(form.ClientArea, QPoint(1, 1));
        const QPoint at = PixelAt(*chart, points[size_t(row.index)].x(), points[size_t(row.index)].y());
        MoveTo(chart, at);
        ASSERT_GE(line->GetCursorValueIndex(), 0);
        ASSERT_TRUE(Box().drawn);
        const QRect box = form.Rectangle1->geometry();
        EXPECT_TRUE(chart->rect().contains(box)) << box.x() << ',' << box.y() << ' ' << box.width() << 'x' << box.height();
        EXPECT_FALSE(box.contains(at)) << "the box covers the pointer";
        EXPECT_EQ(box.height(), kBoxHeight);
        for (const QLabel* label : {form.LabelVector, form.LabelCoordX, form.LabelCoordY}) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
            EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(label->geometry())) << label->text().toStdString();
        }
        if (row.index == 50) {  // room on every side: the usual place
            EXPECT_EQ(box.topLeft(), BoxPosFor(at));
        }
    }
    EXPECT_GT(form.Rectangle1->width(), 104) << "the name needs more than the form's width";
}

// A pan or zoom that moves the lines under a still pointer: the box follows the new picture,
// with the point now under the pointer, or goes when no line is there any more.
TEST_F(ReadoutPointer, ViewChangeUnderAStillPointerRefreshesOrHidesTheBox)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    QObject::connect(chart, &TChart::OnViewChanged, &form, &TForm1::ChartViewChanged);
    TFastLineSeries* line = AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    MoveTo(chart, 50, 50);
    ASSERT_EQ(Box().x, QStringLiteral("x=50"));

    SCOPED_TRACE("both ranges moved by 10: point 60 is under the pointer now");
    chart->BottomAxis().SetMinMax(10, 110);
    chart->LeftAxis().SetMinMax(10, 110);
    chart->Repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Box().x == QStringLiteral("x=60"); }, 2000)) << Box().x.toStdString();
    EXPECT_TRUE(Box().drawn);
    EXPECT_EQ(Box().y, QStringLiteral("y=60"));
    EXPECT_EQ(line->LinePenWidth(), 2);

    SCOPED_TRACE("only X moved: no line under the pointer");
    chart->BottomAxis().SetMinMax(40, 140);
    chart->Repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Box().drawn; }, 2000));
    EXPECT_EQ(line->LinePenWidth(), 1);

    SCOPED_TRACE("a move brings it back as always");
    MoveTo(chart, 70, 70);
    EXPECT_TRUE(Box().drawn);
    EXPECT_EQ(Box().x, QStringLiteral("x=70"));
}

// Leaving the panel straight from the line: the line's leave (which still sees the point) comes
// before the panel's, and the box ends hidden all the same.
TEST_F(ReadoutPointer, LeavingThePanelFromTheLineHidesTheBox)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    TFastLineSeries* line = AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    MoveTo(chart, 50, 50);
    ASSERT_TRUE(Box().drawn);
    MoveTo(form.ClientArea, QPoint(640, 480));
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);
    EXPECT_EQ(line->LinePenWidth(), 1);
}

struct CrossingRow {
    const char* name;
    bool alongRising;      // approach the crossing along the first series in the list, else the second
    const char* lastName;  // the series whose enter event comes last
    QColor lastColour;
};

class ReadoutCrossing : public ReadoutPointer, public ::testing::WithParamInterface<CrossingRow> {};

void PrintTo(const CrossingRow& row, std::ostream* os) { *os << row.name; }

// At a crossing the texts are those of the later series in the panel's list (Falling), whatever
// the order of arrival; the name is that of the series entered last.
TEST_P(ReadoutCrossing, TextsOfTheLaterSeriesNameOfTheLastEntered)
{
    const CrossingRow& row = GetParam();
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    TFastLineSeries* rising = AddLine(chart, QStringLiteral("rising"), kRed, Rising());
    TFastLineSeries* falling = AddLine(chart, QStringLiteral("falling"), kBlue, Falling());
    ShowAndPaint();

    if (row.alongRising) {
        MoveTo(chart, 20, 20);
        MoveTo(chart, 36, 36);
        EXPECT_EQ(Box().x, "x=36");
        EXPECT_EQ(Box().vector, "rising");
    } else {
        MoveTo(chart, 21, 79);
        MoveTo(chart, 35, 65);
        EXPECT_EQ(Box().x, "x=35");
        EXPECT_EQ(Box().vector, "falling");
    }
    ASSERT_EQ(rising->LinePenWidth() + falling->LinePenWidth(), 3) << "one line entered";

    const QPoint crossing = PixelAt(*chart, 50, 50);
    for (const QPoint pointer : {crossing, crossing + QPoint(1, 0)}) {
        SCOPED_TRACE(pointer.x());
        MoveTo(chart, pointer);
        ASSERT_GE(rising->GetCursorValueIndex(), 0);
        const int index = falling->GetCursorValueIndex();
        ASSERT_TRUE(index == 24 || index == 25) << index;  // x = 49 or x = 51
        const double x = falling->XValues()[index];
        const double y = falling->YValues()[index];
        EXPECT_EQ(Box(), (BoxState{chart, true, BoxPosFor(pointer), row.lastName, row.lastColour,
                                   QStringLiteral("x=%1").arg(x), QStringLiteral("y=%1").arg(y)}));
        EXPECT_NE(Box().x, "x=50");
        EXPECT_EQ(rising->LinePenWidth(), 2);
        EXPECT_EQ(falling->LinePenWidth(), 2);
    }

    SCOPED_TRACE("a leave event with a point fills the texts but keeps the name");
    form.SeriesMouseExit(rising);
    EXPECT_EQ(Box(), (BoxState{chart, true, BoxPosFor(crossing + QPoint(1, 0)), row.lastName, row.lastColour,
                               QStringLiteral("x=%1").arg(rising->XValues()[rising->GetCursorValueIndex()]),
                               QStringLiteral("y=%1").arg(rising->YValues()[rising->GetCursorValueIndex()])}));
    EXPECT_EQ(rising->LinePenWidth(), 1);
}

const CrossingRow kCrossings[] = {
    {"AlongFirstThenSecondEnters", true, "falling", kBlue},
    {"AlongSecondThenFirstEnters", false, "rising", kRed},
};

INSTANTIATE_TEST_SUITE_P(Arrivals, ReadoutCrossing, ::testing::ValuesIn(kCrossings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadoutPointer, PointerOverNoLineLeavesTheBoxAsItWas)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    MoveTo(chart, 60, 60);
    const BoxState shown = Box();
    ASSERT_TRUE(shown.drawn);
    const QPointF offLine[] = {{90, 10}, {10, 90}, {75, 25}, {30, 70}};
    for (const QPointF& value : offLine) {
        SCOPED_TRACE(value.x());
        MoveTo(chart, value.x(), value.y());
        EXPECT_EQ(Box(), shown);
    }
    SCOPED_TRACE("the panel's margins, outside the plot");
    MoveTo(chart, QPoint(2, 2));
    EXPECT_EQ(Box(), shown);
}

TEST_F(ReadoutPointer, EmptyPanelLeavesTheBoxUnchanged)
{
    TChart* empty = AddPanel(QRect(10, 10, 300, 300));
    TChart* full = AddPanel(QRect(320, 10, 300, 300));
    AddLine(full, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();

    SCOPED_TRACE("at start");
    const BoxState start = Box();
    for (const QPoint p : {QPoint(150, 150), QPoint(40, 260), QPoint(280, 20)}) {
        MoveTo(empty, p);
        EXPECT_EQ(Box(), start);
    }

    SCOPED_TRACE("while the box shows on another panel");
    MoveTo(full, 50, 50);
    const BoxState shown = Box();
    ASSERT_EQ(shown.parent, full);
    form.ChartMouseMove(empty, Qt::NoModifier, 150, 150);
    EXPECT_EQ(Box(), shown);
}

// After the pointer has left a panel the box has no parent; a move that finds a point updates
// its texts and makes it visible, but nothing draws it until a series event gives it a parent.
TEST_F(ReadoutPointer, ParentlessBoxIsNeverDrawn)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    MoveTo(chart, 20, 20);
    ASSERT_TRUE(Box().drawn);

    form.ChartMouseExit(chart);
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);

    MoveTo(chart, 30, 30);  // still on the line: no series event, only the panel's move
    EXPECT_EQ(Box().x, "x=30");
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);
    EXPECT_FALSE(form.Rectangle1->isVisible());

    MoveTo(chart, 80, 20);  // the line's leave event, with no point: only the width
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);

    const QPoint at45 = PixelAt(*chart, 45, 45);
    MoveTo(chart, at45);
    EXPECT_EQ(Box(), (BoxState{chart, true, BoxPosFor(at45), "V(out)", kRed, "x=45", "y=45"}));
}

TEST_F(ReadoutPointer, SeriesEventWithoutPointOnlySetsTheWidth)
{
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    TFastLineSeries* line = AddLine(chart, QStringLiteral("V(out)"), kRed, Rising());
    ShowAndPaint();
    MoveTo(chart, 80, 20);
    ASSERT_LT(line->GetCursorValueIndex(), 0);
    const BoxState before = Box();
    form.SeriesMouseEnter(line);
    EXPECT_EQ(Box(), before);
    EXPECT_EQ(line->LinePenWidth(), 2);
    form.SeriesMouseExit(line);
    EXPECT_EQ(Box(), before);
    EXPECT_EQ(line->LinePenWidth(), 1);
}

// A panel closed while it holds the box must not take the box with it.
TEST_F(ReadoutPointer, BoxOutlivesThePanelItSitsOn)
{
    QPointer<TChart> first = AddPanel(QRect(10, 10, 300, 300));
    TChart* second = AddPanel(QRect(320, 10, 300, 300));
    AddLine(first, QStringLiteral("first"), kRed, Rising());
    AddLine(second, QStringLiteral("second"), kBlue, Falling());
    ShowAndPaint();
    MoveTo(first, 50, 50);
    ASSERT_EQ(Box().parent, first.data());

    QPointer<QWidget> box = form.Rectangle1;
    delete first.data();
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(Box().parent, nullptr);
    EXPECT_FALSE(Box().drawn);

    const QPoint at = PixelAt(*second, 31, 69);
    MoveTo(second, at);
    EXPECT_EQ(Box(), (BoxState{second, true, BoxPosFor(at), "second", kBlue, "x=31", "y=69"}));
}

struct NumberRow {
    const char* name;
    double x;
    double y;
    const char* xText;
    const char* yText;
};

void PrintTo(const NumberRow& row, std::ostream* os) { *os << row.name; }

class ReadoutNumbers : public ReadoutPointer, public ::testing::WithParamInterface<NumberRow> {};

// The point's values as number text with 6 significant digits and unpadded exponents.
TEST_P(ReadoutNumbers, PointValuesAsNumberText)
{
    const NumberRow& row = GetParam();
    TChart* chart = AddPanel(QRect(10, 10, 600, 400));
    // A second point far away, so the one under test sits at a corner of the plot.
    TFastLineSeries* line = AddLine(chart, QStringLiteral("v"), kRed, {{0, 0}, {row.x, row.y}});
    ShowAndPaint();
    MoveTo(chart, row.x, row.y);
    ASSERT_EQ(line->GetCursorValueIndex(), 1);
    EXPECT_EQ(Box().x, QString::fromLatin1(row.xText));
    EXPECT_EQ(Box().y, QString::fromLatin1(row.yText));
}

const NumberRow kNumbers[] = {
    {"HalfAndPi", 0.5, 3.14159265, "x=0.5", "y=3.14159"},
    {"HundredAndSixDigits", 100, 123456, "x=100", "y=123456"},
    {"NegativeSmallAndTiny", -0.000375, 0.00009, "x=-0.000375", "y=9E-5"},
    {"NanoAndMillion", 1.5e-9, 1234567, "x=1.5E-9", "y=1.23457E6"},
    {"CarryAndHuge", 999999.7, 6.02e23, "x=1E6", "y=6.02E23"},
    {"MillionAndZero", 1234567, 0, "x=1.23457E6", "y=0"},
    {"NegativeKeepsSign", -2.5, -1234567, "x=-2.5", "y=-1.23457E6"},
};

INSTANTIATE_TEST_SUITE_P(Values, ReadoutNumbers, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
