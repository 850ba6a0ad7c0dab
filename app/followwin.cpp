// View|Follow growing file meets the window: the option, the claim on the watcher's changes,
// the grown table handed to the series, and the caption's mark while the file grows.

#include "app/computed.h"
#include "app/features.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/table.h"
#include "following/followfeature.h"
#include "formats/formatsfeature.h"
#include "loading/loader.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

const QString kFollowingMark = QStringLiteral(" \u2014 following");

// The stats of the first count values of the table's first column.
TValueStats FirstStats(const TDataTable& table, qsizetype count)
{
    const auto rows = static_cast<qsizetype>(table.Columns[0]->size());
    if (count == rows)
        return table.ColumnStats[0];
    if (count == rows - 1)
        return table.FirstColumnShortStats;
    return TValueStats::Of(table.Columns[0]->data(), static_cast<std::size_t>(std::max<qsizetype>(count, 0)));
}

}  // namespace

void TForm1::BuildFollowing()
{
    m_followOption = AddOption(ExtraMenu(MainMenu1, QStringLiteral("View")), "MenuItemViewFollow",
                               QStringLiteral("Follow growing file"), QStringLiteral("View/FollowGrowingFile"));
    TFollowHost host;
    host.Option = m_followOption;
    host.FileName = [this] { return m_lastLoadOrigin == TLoadOrigin::None ? QString() : m_lastLoadPath; };
    host.FileTable = [this]() -> std::shared_ptr<const TDataTable> {
        if (!m_table)
            return nullptr;
        // The computed vectors are the last columns: the file's own are those before them.
        const int computed = m_computedVectors->Count();
        if (computed == 0)
            return m_table;
        auto own = std::make_shared<TDataTable>(*m_table);
        const auto vectors = static_cast<std::size_t>(std::max(own->VectorCount() - computed, 0));
        own->Names = own->Names.mid(0, static_cast<qsizetype>(vectors) + 1);
        own->Columns.resize(vectors + 1);
        own->Counts.resize(vectors);
        own->ColumnStats.resize(vectors + 1);
        return own;
    };
    host.PlotFor = [this](const QString& fileName) { return m_formats ? m_formats->PlotFor(fileName) : -1; };
    host.Busy = [this] {
        return QApplication::activeModalWidget() != nullptr || m_loader->Busy() ||
               std::any_of(Charts.cbegin(), Charts.cend(), [](const TChart* chart) { return chart->Dragging(); });
    };
    host.ShowGrown = [this](std::shared_ptr<const TDataTable> grown) { return ShowGrown(std::move(grown)); };
    host.Reload = [this] {
        m_reloadPending = true;
        m_reloadTimer->start();
    };
    host.CaptionChanged = [this] { FollowingCaptionChanged(); };
    m_follow = new TFollowFeature(m_panels, std::move(host), this);
}

bool TForm1::ShowGrown(std::shared_ptr<const TDataTable> grown)
{
    const std::shared_ptr<const TDataTable> before = m_table;
    const int computed = m_computedVectors->Count();
    if (!before || !grown || grown->Columns.empty() || grown->VectorCount() + computed != before->VectorCount() ||
        VectorSeries.size() != before->VectorCount())
        return false;
    auto table = std::make_shared<TDataTable>(*grown);
    try {
        m_computedVectors->Extend(*before, *table);
    } catch (const std::exception&) {
        return false;  // a computed vector no longer fits: loaded anew, which says why
    }
    if (table->VectorCount() != before->VectorCount())
        return false;

    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Grow);
    m_table = table;
    QSet<TChart*> panels;
    for (qsizetype k = 0; k < VectorSeries.size(); ++k) {
        TFastLineSeries* series = VectorSeries[k];
        const auto c = static_cast<std::size_t>(k) + 1;
        const qsizetype count = table->Counts[c - 1];
        // A reversed panel's series views the vector's column as X.
        const bool reversed = series->XValues().Buffer() == before->Columns[c];
        if (reversed)
            series->SetColumns(table->Columns[c], table->Columns[0], count, table->ColumnStats[c], FirstStats(*table, count));
        else
            series->SetColumns(table->Columns[0], table->Columns[c], count, FirstStats(*table, count), table->ColumnStats[c]);
        if (series->ParentChart())
            panels.insert(series->ParentChart());
    }
    // Automatic axes take the longer data's range, so a full view follows the end; a zoomed or
    // panned axis keeps the range the user gave it.
    for (TChart* chart : std::as_const(panels))
        chart->Repaint();
    return true;
}

void TForm1::FollowingCaptionChanged()
{
    const QString caption = CaptionNotFollowing();
    setWindowTitle(m_follow->Following() ? caption + kFollowingMark : caption);
}

QString TForm1::CaptionNotFollowing() const
{
    QString caption = windowTitle();
    if (caption.endsWith(kFollowingMark))
        caption.chop(kFollowingMark.size());
    return caption;
}
