// A vector added to the current file after its load (a computed vector): a series as the loader
// makes them, on a panel of its own or on the combined panel when the window shows one.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

int TForm1::AddVector(const QString& name, const double* xs, const std::vector<double>& ys)
{
    const TPanelChangeScope change(*this, TPanelChange::AddVector);
    const auto index = static_cast<int>(VectorSeries.size());
    YNames.append(name);
    XNames.append(XNames.value(0));

    auto* series = new TFastLineSeries(m_seriesHolder);
    series->Tag = index;
    series->XValues().Order = loNone;
    series->SetLegendTitle(name);
    connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
    connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
    series->DrawAllPoints = false;
    series->AddXYs(xs, ys.data(), static_cast<qsizetype>(ys.size()));
    VectorSeries.append(series);

    // One panel holding several series (or the load's combined panel) takes it as one more series,
    // as a load of the file with this vector would; otherwise it gets a panel of its own.
    const bool combined = Charts.size() == 1 && (CombineVectors || Charts[0]->SeriesCount() > 1);
    if (combined) {
        series->SetParentChart(Charts[0]);
        series->SetShowInLegend(true);
        Charts[0]->Repaint();
    } else {
        AddChart();
        TChart* chart = Charts.constLast();
        chart->Title().Text.append(name + QStringLiteral(" vs ") + XNames.constLast());
        chart->BottomAxis().Title.Caption = XNames.constLast();
        chart->LeftAxis().Title.Caption = name;
        series->SetParentChart(chart);
        series->SetShowInLegend(false);
        chart->Repaint();
        ArrangeCharts();
        ApplyColourScheme();
    }
    AssignSeries0Colours();
    return index;
}
