// A vector added to the current file after its load (a computed vector): a new column of the
// file's table, and a series that views it as the loader makes them, on a panel of its own or on
// the combined panel when the window shows one.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/table.h"

#include <algorithm>
#include <stdexcept>

int TForm1::AddVector(const QString& name, std::vector<double> values, const TValueStats& stats)
{
    if (!m_table || m_table->Columns.empty())
        throw std::logic_error("AddVector needs a loaded table");
    const auto rows = static_cast<qsizetype>(m_table->Columns[0]->size());
    if (static_cast<qsizetype>(values.size()) > rows)
        throw std::invalid_argument("a new column cannot be longer than the first column");
    const auto count = static_cast<qsizetype>(values.size());
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::AddVector);

    // The table is shared with every series that views it and never changes: the new column goes
    // into a new table that holds the same columns (references: no point is copied). A holder of
    // the old table keeps a whole, consistent file.
    auto table = std::make_shared<TDataTable>(*m_table);
    table->Names.append(name);
    table->Columns.push_back(MakeValueBuffer(std::move(values)));
    table->Counts.push_back(count);
    table->ColumnStats.push_back(stats);
    // The first column's stats over the new count. A result is as long as the shortest column
    // it reads, so a vector of the table has that count already and its stats serve; only a
    // count no vector has takes a pass.
    TValueStats firstStats = table->ColumnStats[0];
    if (count != rows) {
        const auto same = std::find(m_table->Counts.cbegin(), m_table->Counts.cend(), count);
        firstStats = same != m_table->Counts.cend()
                         ? m_table->FirstColumnStats(static_cast<int>(same - m_table->Counts.cbegin()))
                         : TValueStats::Of(table->Columns[0]->data(), static_cast<std::size_t>(count));
    }
    m_table = table;

    const auto index = static_cast<int>(VectorSeries.size());
    m_panels.AppendNames(name, XNames.value(0));

    auto* series = new TFastLineSeries(m_seriesHolder);
    series->Tag = index;
    series->XValues().Order = loNone;
    series->SetLegendTitle(name);
    connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
    connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
    series->DrawAllPoints = false;
    series->SetColumns(table->Columns[0], table->Columns.back(), count, firstStats, stats);
    m_panels.AppendVector(series);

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
