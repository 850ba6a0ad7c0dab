// A raw file shown by the window: its plot read into a table by the raw reader, then the same
// panels, series and colours as a text file's (steps 3 to 10 of the text loader).
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/spiceraw.h"
#include "formats/formatsfeature.h"

void TForm1::LoadSpiceRaw(const QString& fileName)
{
    const TSpiceRawResult raw = ReadSpiceRaw(fileName, m_formats ? m_formats->PlotFor(fileName) : -1);
    ShowTableAsSeries(raw.Table);
    if (!raw.Error.isEmpty())
        throw EConvertError(raw.Error.toStdString());  // what was read stays, uncoloured, as with text files
    if (StartBlack)
        MenuItemGraphBlackClick();
    AssignSeries0Colours();
}

// The one bridge from a table to the window's series: panels and series as the text loader makes
// them, each series filled from its columns in one bulk call.
void TForm1::ShowTableAsSeries(const TDataTable& table)
{
    const int n = static_cast<int>(std::max<qsizetype>(table.Names.size() - 1, 0));
    if (n > 10)
        CombineVectors = true;
    YNames = QStringList(n);
    XNames = QStringList(n);
    for (int k = 0; k < n; ++k) {
        YNames[k] = table.Names[k + 1];
        XNames[k] = table.Names[0];
        if (k == 0 || !CombineVectors) {
            AddChart();
            TChart* chart = Charts.constLast();
            chart->Title().Text.append(YNames[k] + QStringLiteral(" vs ") + XNames[k]);
            chart->BottomAxis().Title.Caption = XNames[k];
            chart->LeftAxis().Title.Caption = YNames[k];
            chart->Repaint();
        }
    }
    ArrangeCharts();
    VectorSeries.reserve(n);
    for (int l = 0; l < n; ++l) {
        auto* series = new TFastLineSeries(m_seriesHolder);
        series->Tag = l;
        series->XValues().Order = loNone;
        series->SetParentChart(CombineVectors ? Charts[0] : Charts[l]);
        series->SetLegendTitle(YNames[l]);
        series->SetShowInLegend(CombineVectors);
        connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
        connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
        series->DrawAllPoints = false;
        const std::vector<double>& x = *table.Columns[0];
        const std::vector<double>& y = *table.Columns[static_cast<std::size_t>(l) + 1];
        const qsizetype count = std::min({table.Counts[static_cast<std::size_t>(l)], static_cast<qsizetype>(x.size()),
                                          static_cast<qsizetype>(y.size())});
        if (count > 0)
            series->AddXYs(x.data(), y.data(), count);
        VectorSeries.append(series);
    }
}
