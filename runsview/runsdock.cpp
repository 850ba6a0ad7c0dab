/*
 * A table model over a shared, read-only run set, and the dock that shows it through a sorting and
 * filtering proxy. SetRuns swaps the set inside a model reset, upon which the dock rebuilds its
 * colour list and reports a changed selection. Check boxes write to the model's own flags, not to
 * the set, and ShownChanged tells of it. The view's rows are proxy rows, so they must be mapped to
 * the source before they can serve as run indices.
 */
#include "runsview/runsdock.h"

#include "runs/runset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

constexpr int RunColumn = 0;
constexpr int LabelColumn = 1;
// Column c from here on shows m_parameters[c - 2], so column 2 is the first parameter.
constexpr int FirstParameterColumn = 2;

}  // namespace

void TRunsTableModel::SetRuns(std::shared_ptr<const TRunSet> set)
{
    // The set, the names and the flags change together between the two reset calls, since the
    // views read them again at the end and index the flags by the set's rows. A new set starts
    // with its runs shown; a null one leaves no rows.
    beginResetModel();
    m_set = std::move(set);
    m_parameters = m_set ? m_set->ParameterNames() : QStringList();
    m_shown.assign(m_set ? m_set->Runs.size() : 0, true);
    endResetModel();
}

int TRunsTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, as the table is flat.
    return parent.isValid() || !m_set ? 0 : static_cast<int>(m_set->Runs.size());
}

int TRunsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FirstParameterColumn + static_cast<int>(m_parameters.size());
}

QVariant TRunsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_set || index.row() >= rowCount())
        return {};
    const TRun& run = m_set->Runs[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == RunColumn)
        return m_shown[static_cast<std::size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == RunColumn)
        return index.row() + 1;  // a number, so that it sorts as one
    if (index.column() == LabelColumn)
        return run.Label;
    const QString& name = m_parameters.value(index.column() - FirstParameterColumn);
    // Matched by name, not by position, so runs may list their parameters in different orders. A
    // run that lacks this one gets an empty cell.
    for (const TRunParameter& p : run.Parameters)
        if (p.Name == name)
            return p.Value;
    return {};
}

QVariant TRunsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == RunColumn)
        return QStringLiteral("Run");
    if (section == LabelColumn)
        return QStringLiteral("Label");
    return m_parameters.value(section - FirstParameterColumn);
}

Qt::ItemFlags TRunsTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The first run is the panels' own series: always shown.
    if (index.isValid() && index.column() == RunColumn && index.row() > 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TRunsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Row 0 is refused here as well as in flags, so that a direct call cannot hide the first run
    // either.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != RunColumn || index.row() <= 0 ||
        index.row() >= rowCount())
        return false;
    const bool shown = value.toInt() == Qt::Checked;
    // Setting the same state again succeeds without signals, which spares the listeners an update.
    if (m_shown[static_cast<std::size_t>(index.row())] == shown)
        return true;
    m_shown[static_cast<std::size_t>(index.row())] = shown;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit ShownChanged();
    return true;
}

TRunsDock::TRunsDock(QWidget* parent) : QDockWidget(QStringLiteral("Runs"), parent)
{
    setObjectName(QStringLiteral("RunsDock"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    m_filter = new QLineEdit(body);
    m_filter->setObjectName(QStringLiteral("RunsFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    m_model = new TRunsTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // -1 makes the proxy look for the text in all columns.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table = new QTableView(body);
    m_table->setObjectName(QStringLiteral("RunsTable"));
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(RunColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_colourBy = new QComboBox(body);
    m_colourBy->setObjectName(QStringLiteral("RunsColourBy"));
    m_colourBy->addItem(QStringLiteral("Run"));
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Colour by"), body));
    colourRow->addWidget(m_colourBy, 1);
    layout->addWidget(m_filter);
    layout->addLayout(colourRow);
    layout->addWidget(m_table);
    setWidget(body);
    connect(m_colourBy, &QComboBox::currentIndexChanged, this, &TRunsDock::ColourByChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TRunsDock::ListColourBy);  // before the panels update
    // A fixed string takes the typed text literally, so a dot matches just a dot.
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    // The selection model exists from setModel on, so this connection has to come after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TRunsDock::SelectionChanged);
    // A model reset clears the selection without selectionChanged, so it is reported from here.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TRunsDock::SelectionChanged);
}

std::vector<int> TRunsDock::SelectedRuns() const
{
    // The set puts the runs in ascending order however the view is sorted: selected proxy rows
    // that map to 4 and 0 come back as 0, 4.
    std::set<int> runs;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        runs.insert(m_proxy->mapToSource(index).row());
    return {runs.begin(), runs.end()};
}

QString TRunsDock::ColourBy() const
{
    // Told apart by index, not by text, so a parameter that is itself named "Run" still counts as
    // a parameter.
    return m_colourBy->currentIndex() > 0 ? m_colourBy->currentText() : QString();
}

void TRunsDock::ListColourBy()
{
    // Read before clear() loses it.
    const QString chosen = ColourBy();
    // Holds back ColourByChanged while the list is emptied and refilled; a fall back to the first
    // choice is therefore not announced by that signal.
    const QSignalBlocker quiet(m_colourBy);
    m_colourBy->clear();
    m_colourBy->addItem(QStringLiteral("Run"));
    for (int c = LabelColumn + 1; c < m_model->columnCount(); ++c)
        m_colourBy->addItem(m_model->headerData(c, Qt::Horizontal).toString());
    // findText gives -1 when the new runs lack the parameter, and max turns that into the first
    // entry.
    m_colourBy->setCurrentIndex(std::max(0, m_colourBy->findText(chosen)));
}
