// The white and black colour schemes: storing one, recolouring the panels and close buttons,
// and dealing the palette out to the series.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/colourschemes.h"
#include "panels/speedbutton.h"

namespace {

void StoreColourScheme(TForm1& form, const TColourScheme& scheme)
{
    form.BackgroundColour = scheme.Background;
    form.ForegroundColour = scheme.Foreground;
    form.SeriesPalette = scheme.Palette;
}

}  // namespace

void TForm1::MenuItemGraphWhiteClick()
{
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Colours);
    StoreColourScheme(*this, WhiteScheme);
    ApplyColourScheme();
    AssignSeries0Colours();
}

void TForm1::MenuItemGraphBlackClick()
{
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Colours);
    StoreColourScheme(*this, BlackScheme);
    ApplyColourScheme();
    AssignSeries0Colours();
}

void TForm1::ApplyColourScheme()
{
    const QColor background = QColor::fromRgba(BackgroundColour);
    const QColor foreground = QColor::fromRgba(ForegroundColour);
    for (TChart* chart : std::as_const(Charts)) {
        chart->SetColor(background);
        TChartAxis& left = chart->LeftAxis();
        TChartAxis& bottom = chart->BottomAxis();
        TChartAxis& right = chart->RightAxis();
        TChartAxis& top = chart->TopAxis();
        // Text, axis lines and minor grids only: major grids, legend and walls keep theirs.
        bottom.Axis.Color = foreground;
        chart->Title().Shape.Color = foreground;
        chart->Title().Font.Color = foreground;
        left.Axis.Color = foreground;
        left.Title.Shape.Color = foreground;
        left.Title.Font.Color = foreground;
        left.MinorGrid.Color = foreground;
        left.LabelsFont.Color = foreground;
        bottom.Title.Shape.Color = foreground;
        bottom.Title.Font.Color = foreground;
        bottom.MinorGrid.Color = foreground;
        bottom.LabelsFont.Color = foreground;
        right.Axis.Color = foreground;
        right.MinorGrid.Color = foreground;
        top.Axis.Color = foreground;
        top.MinorGrid.Color = foreground;
        chart->Repaint();
    }
    // The reverse buttons stay red in both schemes.
    const QColor closeText = QColor::fromRgba(CloseButtonTextColour(BackgroundColour));
    for (TSpeedButton* button : std::as_const(CloseButtons))
        if (button != nullptr)
            button->SetFontColor(closeText);
}

void TForm1::AssignSeries0Colours()
{
    // One counter across all panels, so neighbouring panels never share a colour until it wraps.
    int counter = 0;
    for (TChart* chart : std::as_const(Charts)) {
        for (int s = 0; s < chart->SeriesCount(); ++s) {
            const auto entry = static_cast<std::size_t>(counter % static_cast<int>(SeriesPalette.size()));
            chart->Series(s)->SetSeriesColor(QColor::fromRgba(SeriesPalette[entry]));
            ++counter;
        }
    }
}
