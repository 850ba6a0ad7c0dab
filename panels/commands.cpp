// The panel commands: Close and Reverse (each panel's X and R buttons), Combine and Separate
// (Graph menu).

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/speedbutton.h"

#include <utility>

namespace {

// Removes a widget from view now and destroys it once the current event has been dispatched:
// Close runs inside the mouse-up event of the very button it destroys.
void DiscardLater(QWidget* widget)
{
    widget->hide();
    widget->deleteLater();
}

TChart* PanelOf(const TSpeedButton* button)
{
    return qobject_cast<TChart*>(button->parentWidget());
}

}  // namespace

void TForm1::ChartMouseUp(TSpeedButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers,
                          double, double)
{
    if (button != Qt::LeftButton || sender == nullptr)
        return;
    const qsizetype index = CloseButtons.indexOf(sender);
    if (index >= 0)
        ChartCloseClick(static_cast<int>(index));
}

void TForm1::ChartReverseMouseUp(TSpeedButton* sender, Qt::MouseButton button,
                                 Qt::KeyboardModifiers, double, double)
{
    if (button != Qt::LeftButton || sender == nullptr)
        return;
    const qsizetype index = ReverseButtons.indexOf(sender);
    if (index >= 0)
        ReverseChart(static_cast<int>(index));
}

void TForm1::ChartCloseClick(int cSB)
{
    if (cSB < 0 || cSB >= CloseButtons.size())
        return;
    const TPanelChangeScope change(*this, TPanelChange::Close);
    TSpeedButton* closeButton = CloseButtons[cSB];
    TChart* panel = PanelOf(closeButton);
    const qsizetype p = panel ? Charts.indexOf(panel) : -1;

    // Detached series keep their points and their index; Separate brings them back.
    for (TFastLineSeries* series : std::as_const(VectorSeries))
        if (panel && series->ParentChart() == panel)
            series->SetParentChart(nullptr);

    DiscardLater(closeButton);
    if (p >= 0)
        DiscardLater(panel);  // takes its R button with it

    CloseButtons.removeAt(cSB);
    if (p >= 0) {
        Charts.removeAt(p);
        ReverseButtons.removeAt(p);
    }
    ArrangeCharts();
}

void TForm1::ReverseChart(int rC)
{
    if (rC < 0 || rC >= ReverseButtons.size())
        return;
    TChart* panel = PanelOf(ReverseButtons[rC]);
    if (panel == nullptr || !Charts.contains(panel))
        return;
    const TPanelChangeScope change(*this, TPanelChange::Reverse);

    bool reversed = false;
    for (TFastLineSeries* series : std::as_const(VectorSeries)) {
        if (series->ParentChart() != panel)
            continue;
        // Point k becomes (old Y k, old X k), in the same order: the lists change places, so no
        // point is copied and the X values stay unsorted.
        series->ExchangeXY();
        reversed = true;
    }
    if (reversed) {
        std::swap(panel->BottomAxis().Title.Caption, panel->LeftAxis().Title.Caption);
        panel->Repaint();
    }
}

void TForm1::MenuItemGraphCombineClick()
{
    if (Charts.isEmpty())
        return;
    const TPanelChangeScope change(*this, TPanelChange::Combine);
    TChart* first = Charts.constFirst();
    QString joined = first->LeftAxis().Title.Caption;

    for (qsizetype i = 1; i < CloseButtons.size(); ++i)
        DiscardLater(CloseButtons[i]);
    for (qsizetype i = 1; i < Charts.size(); ++i) {
        TChart* panel = Charts[i];
        // Attaching moves the series off this panel, so its list shrinks from the front.
        while (panel->SeriesCount() > 0) {
            panel->Series(0)->SetParentChart(first);
            joined += QStringLiteral(" and ") + panel->LeftAxis().Title.Caption;
        }
        DiscardLater(panel);  // takes its R button with it
    }
    Charts.resize(1);
    CloseButtons.resize(1);
    ReverseButtons.resize(1);

    for (int s = 0; s < first->SeriesCount(); ++s)
        first->Series(s)->SetShowInLegend(true);
    first->LeftAxis().Title.Caption = joined;
    first->Title().Text.clear();
    first->Title().Text.append(joined + QStringLiteral(" vs ") + first->BottomAxis().Title.Caption);
    first->Repaint();

    AssignSeries0Colours();
    ArrangeCharts();
}

void TForm1::MenuItemGraphSeparateClick()
{
    const TPanelChangeScope change(*this, TPanelChange::Separate);
    for (TFastLineSeries* series : std::as_const(VectorSeries))
        series->SetParentChart(nullptr);
    for (TSpeedButton* button : std::as_const(CloseButtons))
        DiscardLater(button);
    CloseButtons.clear();
    for (TChart* panel : std::as_const(Charts))
        DiscardLater(panel);  // takes its R button with it
    Charts.clear();
    ReverseButtons.clear();

    for (qsizetype i = 0; i < VectorSeries.size(); ++i) {
        AddChart();
        TChart* panel = Charts.constLast();
        TFastLineSeries* series = VectorSeries[i];
        series->SetParentChart(panel);
        series->SetShowInLegend(false);
        const QString yName = YNames.value(i);
        const QString xName = XNames.value(i);
        panel->Title().Text.append(yName + QStringLiteral(" vs ") + xName);
        panel->BottomAxis().Title.Caption = xName;
        panel->LeftAxis().Title.Caption = yName;
        panel->Repaint();
    }

    ApplyColourScheme();
    AssignSeries0Colours();
    ArrangeCharts();
}
