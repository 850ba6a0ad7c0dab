// The panel commands: Close and Reverse (each panel's X and R buttons), Combine and Separate
// (Graph menu), and the layout with the window's resize handler. The panel model makes the
// change; the window adds its colours and the layout.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/gridlayout.h"
#include "panels/speedbutton.h"

// The button's position in CloseButtons is the panel's index. A button that is not in the list
// gives -1 and is ignored.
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
    // The scope lasts to the end of the method, so the new layout still falls within the change.
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Close);
    m_panels.Close(cSB);
    ArrangeCharts();
}

// Unlike the other commands here, this one leaves the layout as it is.
void TForm1::ReverseChart(int rC)
{
    if (rC < 0 || rC >= ReverseButtons.size())
        return;
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Reverse);
    m_panels.Reverse(rC);
}

void TForm1::MenuItemGraphCombineClick()
{
    if (Charts.isEmpty())
        return;
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Combine);
    m_panels.Combine();
    AssignSeries0Colours();
    ArrangeCharts();
}

void TForm1::MenuItemGraphSeparateClick()
{
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Separate);
    m_panels.Separate();
    ApplyColourScheme();
    AssignSeries0Colours();
    ArrangeCharts();
}

// Lays the panels out in a grid that depends only on their number and the client area's size. With
// no panels it returns early, and Arranged is not emitted.
void TForm1::ArrangeCharts()
{
    const int n = static_cast<int>(Charts.size());
    if (n == 0)
        return;
    const TGridLayout grid = ComputeGrid(n, ClientArea->width(), ClientArea->height());
    for (int i = 0; i < n; ++i) {
        TChart* chart = Charts[i];
        chart->setGeometry(GridCell(grid, i));
        chart->setVisible(true);
        // Set both ways on each layout, so titles hidden in low cells return once the cells are
        // high enough.
        chart->Title().Visible = ChartTitleFits(grid.Height);
        chart->BottomAxis().Title.Visible = BottomTitleFits(grid.Height);
        chart->Repaint();
    }
    // Emitted after the loop, when every panel has its final place. During Close, Combine and
    // Separate the change scope is still open at this point.
    emit m_panels.Arranged();
}

void TForm1::FormResize()
{
    ArrangeCharts();
}
