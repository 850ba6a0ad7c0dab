// The read-out on panels and series as a real load builds and wires them.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "data/numbertext.h"
#include "panels/speedbutton.h"
#include "printers.h"
#include "waitload.h"

#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

class ReadoutLoaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.FormCreate({QStringLiteral(ZINTRA_SOURCE_DIR "/examples/rc_lowpass.csv")});
        EXPECT_TRUE(WaitForLoad(form));
        form.FormResize();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(form.Charts.size(), 2);
        ASSERT_EQ(form.VectorSeries.size(), 2);
        for (TChart* chart : form.Charts)
            ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->PaintSerial() > 0; }));
        QTest::mouseMove(form.MainMenu1, QPoint(400, 5));  // off every panel to begin with
    }

    static QPoint PixelOf(const TFastLineSeries& series, int index)
    {
        const TChart& chart = *series.ParentChart();
        return QPoint(static_cast<int>(std::lround(chart.BottomAxis().CalcPosValue(series.XValues()[index]))),
                      static_cast<int>(std::lround(chart.LeftAxis().CalcPosValue(series.YValues()[index]))));
    }

    TForm1 form;
};

TEST_F(ReadoutLoaded, PointerOnALoadedLineShowsItsNameColourAndValues)
{
    TFastLineSeries* out = form.VectorSeries[1];
    TChart* panel = form.Charts[1];
    ASSERT_EQ(out->ParentChart(), panel);
    const int widthBefore = out->LinePenWidth();

    const QPoint p = PixelOf(*out, 150);
    QTest::mouseMove(panel, p);
    const int index = out->GetCursorValueIndex();
    ASSERT_GE(index, 0);
    EXPECT_LE(std::abs(index - 150), 3);
    EXPECT_EQ(form.Rectangle1->parentWidget(), panel);
    EXPECT_TRUE(form.Rectangle1->isVisible());
    EXPECT_EQ(form.Rectangle1->pos(), p + QPoint(1, -50));
    EXPECT_EQ(form.LabelVector->text(), QStringLiteral("V(out)"));
    EXPECT_EQ(form.LabelVector->palette().color(QPalette::WindowText), out->SeriesColor());
    EXPECT_EQ(form.LabelCoordX->text(), QStringLiteral("x=") + NumberText(out->XValues()[index], 6, 6));
    EXPECT_EQ(form.LabelCoordY->text(), QStringLiteral("y=") + NumberText(out->YValues()[index], 6, 6));
    EXPECT_EQ(out->LinePenWidth(), 2);

    QTest::mouseMove(form.MainMenu1, QPoint(400, 5));
    EXPECT_EQ(form.Rectangle1->parentWidget(), nullptr);
    EXPECT_FALSE(form.Rectangle1->isVisible());
    EXPECT_EQ(out->LinePenWidth(), 1);
    EXPECT_EQ(widthBefore, 1);
}

// The pointer goes from a line onto its panel's "X" button (a child of the panel, so the panel
// sees no leave on the way) and closes the panel under the box: the box must not go with it, and
// it comes back on the panel that remains.
TEST_F(ReadoutLoaded, ClosingThePanelUnderTheBoxKeepsTheBox)
{
    TChart* first = form.Charts[0];
    QTest::mouseMove(first, PixelOf(*form.VectorSeries[0], 300));
    ASSERT_EQ(form.Rectangle1->parentWidget(), first);
    QPointer<QWidget> box = form.Rectangle1;
    QPointer<TChart> closed = first;

    QTest::mouseMove(form.CloseButtons[0], form.CloseButtons[0]->rect().center());
    QTest::mouseClick(form.CloseButtons[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull()) << "the panel was not closed";
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(form.Rectangle1->parentWidget(), nullptr);
    EXPECT_FALSE(form.Rectangle1->isVisible());

    ASSERT_EQ(form.Charts.size(), 1);
    TFastLineSeries* out = form.VectorSeries[1];
    QTest::qWait(50);  // the remaining panel's new layout is painted
    const QPoint p = PixelOf(*out, 200);
    QTest::mouseMove(form.Charts[0], p);
    EXPECT_EQ(form.Rectangle1->parentWidget(), form.Charts[0]);
    EXPECT_TRUE(form.Rectangle1->isVisible());
    EXPECT_EQ(form.LabelVector->text(), QStringLiteral("V(out)"));
}

// The labels as drawn: both panels' time axes start at 0, which the axis format writes "0E0" and
// the near-zero rule turns into "0".
TEST_F(ReadoutLoaded, DrawnLabelsOfZeroReadZero)
{
    std::map<TAxisKind, std::vector<QString>> drawn;
    TChart* panel = form.Charts[0];
    // Connected after the window's own handler, so it sees each label as it will be drawn.
    QObject::connect(panel, &TChart::OnGetAxisLabel, panel,
                     [&drawn](TChartAxis* axis, TFastLineSeries*, int, QString& text) {
                         drawn[axis->Kind()].push_back(text);
                     });
    panel->repaint();
    ASSERT_FALSE(drawn[TAxisKind::Bottom].empty());
    ASSERT_FALSE(drawn[TAxisKind::Left].empty());
    for (TAxisKind kind : {TAxisKind::Bottom, TAxisKind::Left}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::vector<QString>& labels = drawn[kind];
        EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("0")), labels.end());
        EXPECT_EQ(std::find(labels.begin(), labels.end(), QStringLiteral("0E0")), labels.end());
    }
}

}  // namespace
