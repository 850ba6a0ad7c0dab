// A new chart panel with its close ("X") and reverse ("R") buttons.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/colourschemes.h"
#include "panels/speedbutton.h"

namespace {

// Both buttons: 16 pixels wide at the default height, bold red text in the default font.
TSpeedButton* MakePanelButton(TChart* panel, int x, int y, const QString& text)
{
    auto* button = new TSpeedButton(panel);
    button->move(x, y);
    button->resize(16, button->height());
    // The font is a copy, so the bold flag reaches the button only through setFont.
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->SetFontColor(QColor::fromRgba(ButtonRed));
    button->setText(text);
    // Qt keeps a child widget hidden when it is added to a parent already on screen, and AddChart
    // shows the chart before it makes the buttons.
    button->show();
    return button;
}

}  // namespace

// Builds an empty panel: the caller fills in titles and series afterwards. AddVector picks the new
// panel up as Charts.constLast(), so it must end up last in that list.
void TForm1::AddChart()
{
    auto* chart = new TChart(ClientArea);

    chart->View3DWalls = false;
    chart->AxisVisible = true;
    chart->setVisible(true);
    chart->View3D = false;
    chart->LeftAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
    chart->BottomAxis().AxisValuesFormat = QStringLiteral("#.##E-0");
    chart->BottomAxis().Title.Font.Bold = true;
    chart->LeftAxis().Title.Font.Bold = true;
    chart->Legend().LegendStyle = lsSeries;
    connect(chart, &TChart::OnMouseLeave, this, &TForm1::ChartMouseExit);
    connect(chart, &TChart::OnMouseMove, this, &TForm1::ChartMouseMove);
    connect(chart, &TChart::OnViewChanged, this, &TForm1::ChartViewChanged);
    // Alpha comes first in the value, so this is opaque white.
    chart->SetColor(QColor::fromRgba(0xFFFFFFFF));
    chart->MarginBottom = 1;
    chart->MarginTop = 1;
    chart->MarginLeft = 1;
    chart->MarginRight = 3;
    chart->Title().Visible = true;
    connect(chart, &TChart::OnGetAxisLabel, this, &TForm1::ChartGetAxisLabel);
    chart->Repaint();

    TSpeedButton* closeButton = MakePanelButton(chart, 2, 2, QStringLiteral("X"));
    connect(closeButton, &TSpeedButton::OnMouseUp, this, &TForm1::ChartMouseUp);

    // Starts 18 pixels below the close button (20 - 2), so a default button height above 18 would
    // make the two overlap.
    TSpeedButton* reverseButton = MakePanelButton(chart, 2, 20, QStringLiteral("R"));
    connect(reverseButton, &TSpeedButton::OnMouseUp, this, &TForm1::ChartReverseMouseUp);
    // Registered last, once both buttons exist, since the model takes the chart and its buttons
    // together.
    m_panels.Add(chart, closeButton, reverseButton);
}
