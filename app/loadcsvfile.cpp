// The simulation output loader: the file is read into one table (data/readtable.h, no window
// involved), then the window shows that table: its panels, and one series per vector as a view
// of the table's columns. The steps and their order are those of a load that builds as it
// reads; an error the read stopped at leaves the window as such a load would at that point,
// and then leaves the loader.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"

#include <exception>
#include <utility>

void TForm1::LoadCSVFile(TTextFile& file)
{
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Load);
    // The old contents go before the read, so two files are never held at once.
    DiscardLoad();
    // Raw files of other simulators are known by their content, whatever their name.
    if (IsSpiceRawFile(file.FileName())) {
        ShowTable(ReadSpiceRawTable(file.FileName()));
    } else {
        m_fileRuns.reset();
        TReadOptions options = ReadOptions;
        options.SplitHeaderNames = SplitHeaderNames;
        ShowTable(ReadDataTable(file, {}, options));
    }
}

std::shared_ptr<const TDataTable> TForm1::Table() const
{
    return m_table;
}

void TForm1::DiscardLoad()
{
    // 1. The series first (each detaches itself from its panel), then the panels with their
    // buttons. Loads come from the menu and from start-up, never from an event of a panel, so
    // nothing being destroyed is on the call stack.
    m_panels.ClearVectors();
    delete m_seriesHolder;  // each series detaches itself from its panel as it goes
    m_seriesHolder = new QObject(this);
    m_table.reset();
    for (TChart* chart : m_panels.TakeAll())
        delete chart;
}

void TForm1::ShowTable(TTableRead read)
{
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Load);
    DiscardLoad();

    // 2. Line 2 fixed the vector count, unless reading stopped before it.
    if (read.Stage == TTableRead::TStage::VectorCount)
        std::rethrow_exception(read.Error);
    const int n = read.VectorCount;

    // 3.-4.
    if (n > 10)
        CombineVectors = true;
    m_panels.SetNames(std::move(read.YNames), std::move(read.XNames));

    // 5.-6. One panel per vector (or one in all), for the names the header gave.
    for (int k = 0; k < read.NamedVectors; ++k) {
        if (k == 0 || !CombineVectors) {
            TChart* chart = m_panels.NewPanel();
            chart->Title().Text.append(YNames[k] + QStringLiteral(" vs ") + XNames[k]);
            chart->BottomAxis().Title.Caption = XNames[k];
            chart->LeftAxis().Title.Caption = YNames[k];
            chart->Repaint();
        }
    }
    if (read.Stage == TTableRead::TStage::Names)
        std::rethrow_exception(read.Error);

    // 7.
    ArrangeCharts();

    // 8.-9. One series per vector, a view of the first column and of its own, holding the rows
    // read (a line that stopped at a bad value gave its point to the vectors before that value).
    if (n > 0 && read.Table) {
        m_table = read.Table;
        const TDataTable& table = *m_table;
        m_panels.ReserveVectors(n);
        for (int l = 0; l < n; ++l) {
            auto* series = new TFastLineSeries(m_seriesHolder);
            series->Tag = l;
            series->XValues().Order = loNone;
            const auto column = static_cast<std::size_t>(l) + 1;
            series->SetColumns(table.Columns[0], table.Columns[column], table.Counts[column - 1],
                               table.FirstColumnStats(l), table.ColumnStats[column]);
            series->SetParentChart(CombineVectors ? Charts[0] : Charts[l]);
            series->SetLegendTitle(YNames[l]);
            series->SetShowInLegend(CombineVectors);
            connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
            connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
            series->DrawAllPoints = false;
            m_panels.AppendVector(series);
        }
    }
    if (read.Error)
        std::rethrow_exception(read.Error);

    // 10. Colour.
    if (StartBlack)
        MenuItemGraphBlackClick();
    AssignSeries0Colours();
}
