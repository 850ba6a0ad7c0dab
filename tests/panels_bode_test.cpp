// View|Magnitude and phase together: a dB and a degree vector of one node on one panel, the phase
// unwrapped on the right axis; off again, the panels as before.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/textfile.h"
#include "panels/bodeview.h"
#include "panels/polarview.h"
#include "panels/zoomhistory.h"
#include "view/viewoptions.h"
#include "panels_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The lookup goes by object name and yields null when the form has no such action. The opamp test
// asserts the result before using it; the other tests here trigger it directly.
QAction* BodeItem(TForm1& form)
{
    return form.findChild<QAction*>(QStringLiteral("MenuItemViewMagnitudePhase"));
}

// Gives one string per panel, in panel order, with the lines of a title joined by a bar. Comparing
// two of these lists therefore checks number, order and wording of the panels at once.
QStringList Titles(const TForm1& form)
{
    QStringList titles;
    for (const TChart* chart : form.Charts)
        titles.append(chart->Title().Text.join(QLatin1Char('|')));
    return titles;
}

}  // namespace

TEST(BodeView, PairsADbAndAPhaseVectorOfOneNode)
{
    const struct {
        QStringList names;
        // Each pair is (index of the dB vector, index of the phase vector), listed by the position
        // of the dB vector. In the second row db(b) at 1 goes with ph(b) at 3 and db(a) at 2 with
        // ph(a) at 0, which gives {1, 3}, {2, 0}. The row without pairs covers differing nodes,
        // empty nodes, a longer prefix and a missing bracket.
        std::vector<std::pair<int, int>> pairs;
    } rows[] = {
        {{"mag(V(out))", "db(V(out))", "ph(V(out))", "mag(I(Vin))"}, {{1, 2}}},
        {{"ph(a)", "db(b)", "db(a)", "ph(b)"}, {{1, 3}, {2, 0}}},
        {{"DB(x)", "Ph(x)"}, {{0, 1}}},
        {{"db(a)", "ph(ab)", "db()", "ph()", "dbx(a)", "ph(a"}, {}},
        {{"db(a)", "db(a)", "ph(a)"}, {{0, 2}}},  // one phase, paired once
        {{"ph(a)", "db(a)"}, {{1, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(TBodeView::Pairs(row.names), row.pairs);
    }
}

TEST(BodeView, OpampPanelHasDbLeftAndDegreesRightAndOffRestoresThePanels)
{
    TForm1 form;
    TTextFile file;
    file.Open(QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv"));
    form.LoadCSVFile(file);
    ASSERT_EQ(form.Charts.size(), 4);
    // Kept from before the first trigger, because the end of the test compares the restored panels
    // with it.
    const QStringList before = Titles(form);
    QAction* item = BodeItem(form);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    // In the View menu's last group, just before Y axes by unit, the last item.
    auto* view = form.MainMenu1->findChild<QMenu*>(QStringLiteral("MenuView"));
    ASSERT_NE(view, nullptr);
    const QList<QAction*> items = view->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[items.size() - 2], item);
    EXPECT_EQ(items.constLast()->objectName(), QStringLiteral("MenuItemViewUnitAxes"));

    TFastLineSeries* db = form.VectorSeries[1];
    TFastLineSeries* ph = form.VectorSeries[2];
    // A copy of the numbers, not a reference to the list: the view may rewrite the values of the
    // series, and the check below needs them as read.
    const std::vector<double> phase = Values(ph->YValues());
    item->trigger();
    // No event loop runs inside the test, so pending deleteLater calls are carried out by hand
    // before the panels are inspected.
    FlushDeferredDeletes();
    ExpectPanelInvariant(form);
    // Four panels less one, as the dB and the phase vector now share the panel at index 1.
    ASSERT_EQ(form.Charts.size(), 3);
    TChart* bode = form.Charts[1];
    EXPECT_EQ(db->ParentChart(), bode);
    EXPECT_EQ(ph->ParentChart(), bode);
    EXPECT_FALSE(db->OnRightAxis());
    EXPECT_TRUE(ph->OnRightAxis());
    EXPECT_EQ(bode->Title().Text, QStringList{QStringLiteral("db(V(out)) and ph(V(out)) vs frequency")});
    EXPECT_TRUE(db->ShowInLegend());
    EXPECT_TRUE(ph->ShowInLegend());
    EXPECT_EQ(bode->Legend().Place, TLegendPlace::BottomLeft);
    EXPECT_EQ(form.Charts[0]->Series(0), form.VectorSeries[0]);
    // Vector 3 moves up from panel 3 to panel 2, while its index in VectorSeries stays the same.
    EXPECT_EQ(form.Charts[2]->Series(0), form.VectorSeries[3]);
    // Each axis spans its own trace: dB on the left, degrees on the right. The phase stays
    // within one turn, so unwrapping leaves it as read.
    EXPECT_DOUBLE_EQ(bode->LeftAxis().Minimum(), db->YValues().MinValue());
    EXPECT_DOUBLE_EQ(bode->LeftAxis().Maximum(), db->YValues().MaxValue());
    // Written as numbers instead of being taken from the series, so the limits do not depend on
    // the values the view may have changed. The upper limit lies close to zero and gets the
    // tighter tolerance.
    EXPECT_NEAR(bode->RightAxis().Minimum(), -89.42700401, 1e-9);
    EXPECT_NEAR(bode->RightAxis().Maximum(), -0.0005729005051, 1e-12);
    EXPECT_EQ(Values(ph->YValues()), phase);
    // The picture itself is not examined. The panel is drawn for the sake of the tick texts read
    // afterwards.
    QImage image(600, 400, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        bode->Draw(painter, image.rect());
    }
    EXPECT_GE(bode->RightAxis().TickText.size(), 3);
    EXPECT_TRUE(bode->RightAxis().TickText.contains(QStringLiteral("-80")));

    // The same action switches the view off again. From here on the checks mirror those above:
    // four panels, the old titles, vector i on panel i.
    item->trigger();
    FlushDeferredDeletes();
    ExpectPanelInvariant(form);
    ASSERT_EQ(form.Charts.size(), 4);
    EXPECT_EQ(Titles(form), before);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.Charts[i]->Series(0), form.VectorSeries[i]) << i;
    EXPECT_FALSE(ph->OnRightAxis());
    EXPECT_FALSE(form.Charts[2]->RightAxisUsed());
    // The legend place and the legend entry of the dB trace were changed by the view, so they have
    // to be put back along with the panels.
    EXPECT_EQ(form.Charts[1]->Legend().Place, TLegendPlace::Right);
    EXPECT_FALSE(db->ShowInLegend());
}

TEST(BodeView, PhaseIsUnwrappedOnTheViewAndReadAgainOffIt)
{
    TForm1 form;
    // A phase that crosses -180 and wraps to +170, on uneven steps.
    SimulateLoad(form, {{QStringLiteral("db(n)"), {1, 2, 5, 6, 20}, {0, -3, -10, -12, -30}},
                        {QStringLiteral("ph(n)"), {1, 2, 5, 6, 20}, {-100, -170, 175, 160, -10}},
                        {QStringLiteral("v(m)"), {1, 2, 5, 6, 20}, {1, 2, 3, 4, 5}}},
                  QStringLiteral("frequency"));
    TFastLineSeries* ph = form.VectorSeries[1];
    BodeItem(form)->trigger();
    FlushDeferredDeletes();
    ASSERT_EQ(form.Charts.size(), 2);
    // From -170 to 175 the phase jumps by 345 degrees, more than half a turn, so 360 is taken off:
    // 175 becomes -185. The offset stays for the points after it: 160 becomes -200 and -10 becomes
    // -370.
    EXPECT_EQ(Values(ph->YValues()), (std::vector<double>{-100, -170, -185, -200, -370}));
    EXPECT_EQ(form.Charts[0]->RightAxis().Minimum(), -370.0);
    EXPECT_EQ(form.Charts[0]->RightAxis().Maximum(), -100.0);
    // A panel command in between: the view holds after it.
    form.MenuItemGraphSeparateClick();
    FlushDeferredDeletes();
    // Separate alone would leave one panel per vector, three here. Two panels show that the
    // pairing was made again after the command.
    EXPECT_EQ(form.Charts.size(), 2);
    EXPECT_TRUE(ph->OnRightAxis());
    EXPECT_EQ(Values(ph->YValues()), (std::vector<double>{-100, -170, -185, -200, -370}));
    BodeItem(form)->trigger();
    FlushDeferredDeletes();
    ASSERT_EQ(form.Charts.size(), 3);
    EXPECT_EQ(Values(ph->YValues()), (std::vector<double>{-100, -170, 175, 160, -10}));
    EXPECT_EQ(ph->ParentChart(), form.Charts[1]);
    // 175 occurs in the wrapped values only; the unwrapped ones peak at -100. The left axis has
    // thus been scaled from the values as read.
    EXPECT_EQ(form.Charts[1]->LeftAxis().Maximum(), 175.0);
}

TEST(PolarView, APanelShowsImaginaryAgainstRealUntilClickedOffOrACommand)
{
    TForm1 form;
    // Magnitudes 1, 1, 1, 10 at 0, 90, 180 and -90 degrees, uneven frequency steps.
    SimulateLoad(form, {{QStringLiteral("db(n)"), {1, 3, 4, 10}, {0, 0, 0, 20}},
                        {QStringLiteral("ph(n)"), {1, 3, 4, 10}, {0, 90, 180, -90}},
                        {QStringLiteral("v(m)"), {1, 3, 4, 10}, {1, 2, 3, 4}}},
                  QStringLiteral("frequency"));
    auto* polar = form.findChild<TPolarView*>();
    ASSERT_NE(polar, nullptr);
    EXPECT_TRUE(form.ViewOptions().ContextMenu()->actions().contains(polar->Action()));
    TChart* chart = form.Charts[0];
    EXPECT_FALSE(polar->SetPolar(form.Charts[2], true)) << "v(m) is no complex vector";
    EXPECT_FALSE(polar->Polar(form.Charts[2]));
    const QStringList title = chart->Title().Text;
    chart->BottomAxis().SetLogarithmic(true);  // a frequency axis by decades
    // Panel 0 shows just db(n); the phase for the curve comes from ph(n), which sits on panel 1.
    ASSERT_TRUE(polar->SetPolar(chart, true));
    EXPECT_FALSE(chart->BottomAxis().LogarithmicShown()) << "the real part is drawn on a linear axis";
    EXPECT_TRUE(polar->Polar(chart));
    ASSERT_EQ(chart->SeriesCount(), 1);
    // The dB series leaves the panel while the curve is shown, so the single series counted above
    // is the curve and not the vector.
    EXPECT_EQ(form.VectorSeries[0]->ParentChart(), nullptr);
    const TFastLineSeries* curve = chart->Series(0);
    // The magnitude is 10^(dB/20), so 0 dB gives 1 and 20 dB gives 10. The last point, 10 at -90
    // degrees, has real part 0 and imaginary part -10.
    const double re[] = {1, 0, -1, 0};
    const double im[] = {0, 1, 0, -10};
    ASSERT_EQ(curve->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        // A tolerance is needed because the cosine of 90 degrees does not come out as exactly zero
        // in floating point.
        EXPECT_NEAR(curve->XValues().Value(i), re[i], 1e-12) << i;
        EXPECT_NEAR(curve->YValues().Value(i), im[i], 1e-12) << i;
    }
    EXPECT_EQ(chart->BottomAxis().Title.Caption, QStringLiteral("re(n)"));
    EXPECT_EQ(chart->LeftAxis().Title.Caption, QStringLiteral("im(n)"));
    EXPECT_EQ(chart->BottomAxis().Minimum(), -1.0);
    EXPECT_EQ(chart->LeftAxis().Minimum(), -10.0);

    polar->SetPolar(chart, false);
    EXPECT_FALSE(polar->Polar(chart));
    ASSERT_EQ(chart->SeriesCount(), 1);
    // The very same series object is back on the panel, not a copy of it.
    EXPECT_EQ(chart->Series(0), form.VectorSeries[0]);
    EXPECT_EQ(chart->Title().Text, title);
    EXPECT_EQ(chart->BottomAxis().Title.Caption, QStringLiteral("frequency"));
    EXPECT_TRUE(chart->BottomAxis().Logarithmic());

    // A panel command finds the panel's own traces back.
    ASSERT_TRUE(polar->SetPolar(chart, true));
    form.MenuItemGraphCombineClick();
    FlushDeferredDeletes();
    ExpectPanelInvariant(form);
    ASSERT_EQ(form.Charts.size(), 1);
    // Three series are the three loaded vectors: db(n) has been attached again and the polar curve
    // is not among them.
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 3);
    EXPECT_FALSE(polar->Polar(form.Charts[0]));
}

// View|Back on a panel with a right axis returns both vertical axes to the step before.
TEST(BodeView, BackReturnsTheRightAxisWithTheLeftOne)
{
    TForm1 form;
    TTextFile file;
    file.Open(QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv"));
    form.LoadCSVFile(file);
    BodeItem(form)->trigger();
    FlushDeferredDeletes();
    TChart* bode = form.Charts[1];
    ASSERT_TRUE(bode->RightAxisUsed());
    bode->resize(600, 400);
    // The panel gets a size and is painted once before its plot rectangle is read, as the zoom
    // below is given in pixels of that rectangle.
    bode->grab();
    const QRect plot = bode->ChartRect();
    // The full width and the upper half of the plot, so both vertical axes get a new range.
    bode->ZoomRect(QRect(plot.topLeft(), QPoint(plot.right(), plot.center().y())));
    // ZoomRect is called directly here, so the signal is raised by hand. The history must know the
    // step by the time Back is called.
    emit bode->OnRangesChanged(bode);
    // Without this the check after Back would prove nothing, since a right axis that was never
    // fixed would be automatic anyway.
    ASSERT_FALSE(bode->RightAxis().Automatic());
    const double zoomedRight = bode->RightAxis().Minimum();
    auto* history = form.findChild<TZoomHistory*>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->Back(bode));
    // Back returns the axes to automatic scaling, not to a fixed range with the old limits.
    EXPECT_TRUE(bode->LeftAxis().Automatic());
    EXPECT_TRUE(bode->RightAxis().Automatic());
    ASSERT_TRUE(history->Forward(bode));
    EXPECT_FALSE(bode->RightAxis().Automatic());
    EXPECT_EQ(bode->RightAxis().Minimum(), zoomedRight);
}
