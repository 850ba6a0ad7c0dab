/*
 * Puts one row per run of a chosen vector, and rows of statistics under them, in place of the
 * measurement table's usual rows when at least two runs are loaded. Rows is handed to the cursors
 * feature as a hook; it pairs the vector across the runs, measures the runs in parallel, keeps the
 * values under a key of what they depend on and derives the statistics. The section added to the
 * runs dock holds the vector choice, percentiles and limits, and edits there lead through Changed
 * to a queued refresh. Histograms are drawn from the kept values, and a clicked bar comes back as
 * a selection in the dock.
 */
#include "runsview/runsmeasure.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "cursors/measuretable.h"
#include "data/table.h"
#include "measure/measure.h"
#include "panels/panelmodel.h"
#include "runs/runset.h"
#include "runsview/histogrampanel.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"
#include "tasks/taskpool.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QRegularExpression>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for a value that a run does not have.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The values at the cursors: y(A), y(B) and Δy come first in every row.
constexpr std::size_t kCursorColumns = 3;
const std::vector<double> kDefaultPercents{5.0, 50.0, 95.0};

// Reads in the C locale, so the decimal point is a dot whatever the system's settings. Empty text,
// other unreadable text and infinities give nullopt.
std::optional<double> NumberOf(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString PercentText(double percent)
{
    return QLocale::c().toString(percent, 'g', 15);
}

}  // namespace

// The length of the result depends on window.Any alone: a run without a table or without the
// vector gives as many cells, filled with NaN. Rows relies on this when it turns the runs' rows
// into columns.
std::vector<double> RunRowValues(const TRun& run, int vector, int reference, const TMeasureWindow& window)
{
    const std::size_t columns = window.Any ? static_cast<std::size_t>(TMeasureTable::ValueTitles().size()) : kCursorColumns;
    std::vector<double> values(columns, kNaN);
    const TDataTable* table = run.Table.get();
    const auto measurable = [&](int k) {
        return table && k >= 0 && k < table->VectorCount() && !table->Columns.empty();
    };
    if (!measurable(vector))
        return values;
    // Columns[0] holds the x values the vectors share, so vector k lies in Columns[k + 1], while
    // Counts is indexed by k itself.
    const auto columnOf = [&](int k) {
        return TMeasureColumn(table->Columns[0], table->Columns[static_cast<std::size_t>(k) + 1],
                              static_cast<std::size_t>(table->Counts[static_cast<std::size_t>(k)]));
    };
    const TMeasureColumn column = columnOf(vector);
    // The clamping below needs a first x that is not above the last one, so columns that are empty
    // or not ascending stay NaN.
    if (!column.Ascending() || column.Count() == 0)
        return values;
    // As the table reads a loaded vector: the values at the cursors, each clamped to the run.
    const auto at = [&](const std::optional<double>& x) {
        // In a run that spans 0 to 8, a cursor at 10 reads the value at 8. A cursor that is not
        // set gives NaN.
        return x ? MeasureValueAt(column.X(), column.Y(), column.Count(), std::clamp(*x, column.First(), column.Last()))
                 : kNaN;
    };
    values[0] = at(window.A);
    values[1] = at(window.B);
    // NaN when either cursor is missing, by plain arithmetic.
    values[2] = values[1] - values[0];
    if (!window.Any)
        return values;
    const TMeasurements m = column.Measure(window.From, window.To, window.Options);
    // The order must follow ValueTitles() after the three cursor columns. These 19 values fill
    // slots 3 to 21 and the delay is written to the last slot, so there must be at least 23 titles
    // for it to have a slot of its own.
    const double measured[] = {m.Min,       m.MinAt,      m.Max,       m.MaxAt,    m.PeakToPeak, m.Mean,
                               m.Rms,       m.Integral,   m.Rise,      m.Fall,     m.Period,     m.Frequency,
                               m.Overshoot, m.Undershoot, m.Settling,  m.DutyCycle, m.SlewRise,  m.SlewFall,
                               m.Crossings};
    std::copy(std::begin(measured), std::end(measured), values.begin() + kCursorColumns);
    // The measurements just made serve as their own reference, which saves a second pass. A
    // reference this run lacks, or one that cannot be measured, leaves the delay NaN.
    if (reference == vector) {
        values.back() = MeasureDelay(m, m);
    } else if (measurable(reference)) {
        const TMeasureColumn other = columnOf(reference);
        if (other.Ascending() && other.Count() > 0)
            values.back() = MeasureDelay(m, other.Measure(window.From, window.To, window.Options));
    }
    return values;
}

TRunsMeasure::TRunsMeasure(TPanelModel& panels, TCursorsFeature& cursors, TRunsView& view, QMenu& tools, TRunsOf runs)
    : QObject(&view), m_panels(panels), m_cursors(cursors), m_view(view), m_runs(std::move(runs))
{
    setObjectName(QStringLiteral("RunsMeasure"));
    m_cursors.SetRowsInstead({[this](const std::vector<TMeasureVector>& vectors, const TMeasureWindow& window,
                                     std::vector<TMeasureRowText>& rows) { return Rows(vectors, window, rows); },
                              [this] { return Key(); }});
    m_histograms = new TRunHistogramPanels(panels, [this](const std::vector<int>& runs) { SelectRuns(runs); }, this);
    m_histogramAction = tools.addAction(QStringLiteral("Histogram over the runs"));
    m_histogramAction->setObjectName(QStringLiteral("MenuItemToolsRunsHistogram"));
    connect(m_histogramAction, &QAction::triggered, this, [this] {
        const QStringList titles = TMeasureTable::ValueTitles();
        // A row of the limits table has the same index as the measurement in ValueTitles().
        // Without the table, or without a current row, the histogram is that of "Rise".
        const int row = m_limitsTable ? m_limitsTable->currentRow() : -1;
        OpenHistogram(row >= 0 ? row : static_cast<int>(titles.indexOf(QStringLiteral("Rise"))));
    });
    // After the view's own handler, which makes the dock on first use.
    connect(m_view.RunsAction(), &QAction::triggered, this, &TRunsMeasure::AddToDock);
    connect(&m_panels, &TPanelModel::Changed, this, [this] {
        // The key contains the set's address, and a newly loaded set can land where a freed one
        // was, so the address alone would not show that the values are stale.
        m_valuesKey.clear();  // another file, or the same one read again
        FillLimitsTable();
    });
}

TRunsMeasure::~TRunsMeasure() = default;

std::vector<double> TRunsMeasure::Percents() const
{
    // The field does not exist until the dock section is made.
    if (!m_percentiles || m_percentiles->text().trimmed().isEmpty())
        return kDefaultPercents;
    std::vector<double> percents;
    // Commas, semicolons and blanks separate alike: "10; 50 90" gives 10, 50, 90. Order and
    // duplicates stay as typed.
    for (const QString& part : m_percentiles->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        const std::optional<double> p = NumberOf(part);
        if (!p || *p < 0.0 || *p > 100.0)
            return kDefaultPercents;  // a list that does not read gives the default, as an empty one
        percents.push_back(*p);
    }
    return percents;
}

QStringList TRunsMeasure::StatisticsNames() const
{
    // Rows fills the cells by position in this list: six fixed names, then the percentiles from
    // index 6, then the yield as the last. A name added here needs its branch there.
    QStringList names{QStringLiteral("Count"), QStringLiteral("Missing"), QStringLiteral("Mean"), QStringLiteral("σ"),
                      QStringLiteral("Min"), QStringLiteral("Max")};
    for (const double p : Percents())
        names << QStringLiteral("P") + PercentText(p);
    names << QStringLiteral("Yield %");
    return names;
}

std::optional<TRunLimits> TRunsMeasure::Limits(const QString& vector, int column) const
{
    // Limits are filed under the vector's name rather than its index, so they still apply when the
    // vector has another place in a newly loaded file.
    const auto it = m_limits.find({vector, column});
    return it == m_limits.end() ? std::nullopt : std::optional<TRunLimits>(it->second);
}

void TRunsMeasure::SetLimits(const QString& vector, int column, std::optional<double> lower, std::optional<double> upper)
{
    // With neither side given the entry goes, so that Limits tells "none" instead of returning a
    // pair of defaults. With one side given, the other keeps the default of TRunLimits.
    if (!lower && !upper) {
        m_limits.erase({vector, column});
    } else {
        TRunLimits limits;
        if (lower)
            limits.Lower = *lower;
        if (upper)
            limits.Upper = *upper;
        m_limits[{vector, column}] = limits;
    }
    // Part of Key(), whose text thus changes with each edit of the limits.
    ++m_limitsVersion;
    if (!m_fillingLimits)  // not while the table tells of an edit: its items stay
        FillLimitsTable();
    Changed();
}

int TRunsMeasure::ChosenVector() const
{
    // Entry 0 stands for the vector under the pointer, so entry i names vector i - 1.
    if (m_vectorChoice && m_vectorChoice->currentIndex() > 0)
        return m_vectorChoice->currentIndex() - 1;
    // The vector the read-out shows, else the first of the panel under the pointer, else the
    // one measured last.
    const TChart* panel = m_cursors.Tool().PointerPanel();
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    int first = -1;
    // Without a panel under the pointer the loop does not run. On a panel, a series with a cursor
    // value wins at once, and the first series found is kept in case none has one.
    for (int k = 0; panel && k < static_cast<int>(series.size()); ++k) {
        if (!series[k] || series[k]->ParentChart() != panel)
            continue;
        if (series[k]->GetCursorValueIndex() >= 0)
            return k;
        if (first < 0)
            first = k;
    }
    if (first >= 0)
        return first;
    // m_measured is -1 when nothing was measured; vector 0 is then tried, so the result is not
    // negative.
    return std::max(0, m_measured);
}

// Covers what the rows take from this feature: the set, the vector, the limits and the
// percentiles. The window is not in it; Rows puts that into its own key.
QString TRunsMeasure::Key() const
{
    const std::shared_ptr<const TRunSet> set = m_runs();
    // A single run has nothing to compare, so it gives an empty key; Rows declines in the same
    // case.
    if (!set || set->Runs.size() < 2)
        return {};
    return QStringLiteral("runs %1 %2 %3 %4")
        .arg(reinterpret_cast<quintptr>(set.get()), 0, 16)
        .arg(ChosenVector())
        .arg(m_limitsVersion)
        .arg(m_percentiles ? m_percentiles->text() : QString());
}

bool TRunsMeasure::Rows(const std::vector<TMeasureVector>&, const TMeasureWindow& window, std::vector<TMeasureRowText>& rows)
{
    const std::shared_ptr<const TRunSet> set = m_runs();
    const int vector = ChosenVector();
    // Pairs[v][r] is the index that vector v has in run r, negative where the run lacks it. With
    // fewer than two runs the pairs stay empty and the test below fails.
    const TRunVectorPairs pairs = set && set->Runs.size() > 1 ? PairRunVectors(*set) : TRunVectorPairs();
    if (vector < 0 || static_cast<std::size_t>(vector) >= pairs.Pairs.size()) {
        // Everything kept is dropped, so OpenHistogram cannot draw values of a vector that is no
        // longer measured.
        m_measured = -1;
        m_measuredName.clear();
        m_values.clear();
        m_statistics.clear();
        m_valuesKey.clear();
        return false;
    }
    // Compared before m_measuredName is overwritten. The limits table is filled after that,
    // because it looks its limits up under the new name.
    const bool named = m_measuredName != pairs.Names[vector];
    m_measured = vector;
    m_measuredName = pairs.Names[vector];
    if (named)
        FillLimitsTable();
    // -1 when no vector bears the reference's name; the delay is then NaN.
    const int reference = static_cast<int>(pairs.Names.indexOf(window.DelayReference));
    const TMeasureOptions& o = window.Options;
    // Names what the measured values depend on. 17 digits tell any two different doubles apart, so
    // the slightest move of a cursor counts. Percentiles, limits and the engineering format are
    // left out, since they are applied to the values afterwards and need no new measurement.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(reinterpret_cast<quintptr>(set.get()), 0, 16)
                            .arg(vector)
                            .arg(reference)
                            .arg(window.Any)
                            .arg(window.From, 0, 'g', 17)
                            .arg(window.To, 0, 'g', 17)
                            .arg(window.A ? QString::number(*window.A, 'g', 17) : QStringLiteral("-"))
                            .arg(window.B ? QString::number(*window.B, 'g', 17) : QStringLiteral("-"))
                            .arg(QStringLiteral("%1 %2 %3 %4")
                                     .arg(o.Level ? QString::number(*o.Level, 'g', 17) : QStringLiteral("-"))
                                     .arg(o.Band, 0, 'g', 17)
                                     .arg(o.Low, 0, 'g', 17)
                                     .arg(o.High, 0, 'g', 17));
    const std::size_t runs = set->Runs.size();
    if (key != m_valuesKey) {
        std::vector<std::vector<double>> byRun(runs);
        // Each task writes to its own element of byRun, which was sized beforehand, so the tasks
        // need no lock.
        Tasks::ParallelFor(static_cast<int>(runs), [&](int r) {
            const auto i = static_cast<std::size_t>(r);
            const std::vector<int>& pair = pairs.Pairs[static_cast<std::size_t>(vector)];
            // A run beyond the end of the pair list counts as one without the vector.
            const int own = i < pair.size() ? pair[i] : -1;
            const int ref = reference >= 0 && i < pairs.Pairs[static_cast<std::size_t>(reference)].size()
                                ? pairs.Pairs[static_cast<std::size_t>(reference)][i]
                                : -1;
            byRun[i] = RunRowValues(set->Runs[i], own, reference == vector ? own : ref, window);
        });
        // Turned from one list per run into one list per column, m_values[c][r], as the statistics
        // and the histogram go over the runs of one measurement. With 4 runs and no window that is
        // 3 lists of 4. front() exists because there are at least two runs here.
        const std::size_t columns = byRun.front().size();
        m_values.assign(columns, std::vector<double>(runs, kNaN));
        for (std::size_t r = 0; r < runs; ++r)
            for (std::size_t c = 0; c < columns; ++c)
                m_values[c][r] = byRun[r][c];
        m_valuesKey = key;
    }
    const std::vector<double> percents = Percents();
    // One element per column of m_values, in the same order, empty where no limits are set.
    std::vector<std::optional<TRunLimits>> limits;
    for (std::size_t c = 0; c < m_values.size(); ++c)
        limits.push_back(Limits(m_measuredName, static_cast<int>(c)));
    // Worked out on every call that gets here, outside the kept part, because limits and
    // percentiles can change while the values stay.
    m_statistics = RunStatisticsOfEach(m_values, percents, limits);

    ShareDocks();
    const auto text = [&](double value) { return TCursorsFeature::Number(value, window.Engineering); };
    // value() gives null for an index out of range, and the rows are then transparent.
    const TFastLineSeries* series = m_panels.VectorSeries().value(vector);
    const QColor colour = series ? series->SeriesColor() : QColor(Qt::transparent);
    rows.clear();
    for (std::size_t r = 0; r < runs; ++r) {
        TMeasureRowText row{colour, set->Runs[r].Label, {}, {}};
        for (const std::vector<double>& column : m_values)
            row.Cells << text(column[r]);
        rows.push_back(row);
    }
    // The block under the runs: one row per statistic, a cell per column.
    const QStringList names = StatisticsNames();
    // With three percentiles there are 10 names: 0 to 5 are the fixed ones, 6 to 8 the percentiles
    // and 9 the yield. The yield is a fraction, so 0.95 is shown as 95; without one the cell gets
    // NaN.
    for (qsizetype n = 0; n < names.size(); ++n) {
        TMeasureRowText row{QColor(Qt::transparent), names[n], {}, {}};
        for (const TRunStatistics& s : m_statistics) {
            if (n == 0)
                row.Cells << QString::number(s.Count);
            else if (n == 1)
                row.Cells << QString::number(s.Missing);
            else if (n < 6)
                row.Cells << text(n == 2 ? s.Mean : n == 3 ? s.Sd : n == 4 ? s.Min : s.Max);
            else if (n < names.size() - 1)
                row.Cells << text(s.Percentiles[static_cast<std::size_t>(n - 6)]);
            else
                row.Cells << text(s.Yield ? *s.Yield * 100.0 : kNaN);
        }
        rows.push_back(row);
    }
    return true;
}

void TRunsMeasure::ShareDocks()
{
    // The first time the runs' rows meet Tools|Runs above them: the rows get the larger part of
    // the height, which the dock docked first would otherwise keep.
    TRunsDock* dock = m_view.Dock();
    TMeasureTable* table = m_cursors.Table();
    auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
    // Rows comes here each time it fills the table, so this waits until both docks are visible and
    // docked in the same area. The flag then keeps later calls from undoing a size the user has
    // set.
    if (m_docksShared || !window || !table || !dock->isVisible() || !table->isVisible() || dock->isFloating() ||
        table->isFloating() || window->dockWidgetArea(dock) != window->dockWidgetArea(table))
        return;
    m_docksShared = true;
    // A window 1000 high asks for 400 for the runs and 600 for the measurements.
    const int height = window->height();
    window->resizeDocks({dock, table}, {height * 2 / 5, height * 3 / 5}, Qt::Vertical);
}

void TRunsMeasure::AddToDock()
{
    TRunsDock* dock = m_view.Dock();
    // Called on each trigger of the action; an existing limits table shows that the section was
    // already added.
    if (!dock || m_limitsTable || !dock->widget() || !dock->widget()->layout())
        return;
    auto* section = new QWidget(dock->widget());
    section->setObjectName(QStringLiteral("RunsMeasureSection"));
    auto* form = new QFormLayout(section);
    form->setContentsMargins(0, 0, 0, 0);
    m_vectorChoice = new QComboBox(section);
    m_vectorChoice->setObjectName(QStringLiteral("RunsMeasureVector"));
    form->addRow(QStringLiteral("Measure"), m_vectorChoice);
    m_percentiles = new QLineEdit(section);
    m_percentiles->setObjectName(QStringLiteral("RunsPercentiles"));
    m_percentiles->setPlaceholderText(QStringLiteral("5, 50, 95"));
    form->addRow(QStringLiteral("Percentiles %"), m_percentiles);
    m_limitsTable = new QTableWidget(section);
    m_limitsTable->setObjectName(QStringLiteral("RunsLimits"));
    m_limitsTable->setColumnCount(2);
    m_limitsTable->setHorizontalHeaderLabels({QStringLiteral("Lower"), QStringLiteral("Upper")});
    const QStringList titles = TMeasureTable::ValueTitles();
    // One row per title, so that a row's number is also the column index in m_values and in the
    // limits' key.
    m_limitsTable->setRowCount(static_cast<int>(titles.size()));
    m_limitsTable->setVerticalHeaderLabels(titles);
    m_limitsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A few rows at a time: the measurement table below the dock needs the height more.
    m_limitsTable->setMaximumHeight(m_limitsTable->horizontalHeader()->sizeHint().height() +
                                    4 * m_limitsTable->verticalHeader()->defaultSectionSize() + 2 * m_limitsTable->frameWidth());
    form->addRow(QStringLiteral("Limits"), m_limitsTable);
    m_histogramButton = new QPushButton(QStringLiteral("Histogram"), section);
    m_histogramButton->setObjectName(QStringLiteral("RunsHistogram"));
    m_histogramButton->setToolTip(QStringLiteral("The histogram over the runs of the measurement chosen in the limits"));
    form->addRow(QString(), m_histogramButton);
    // Goes through the menu action, so the button and the menu choose the measurement in the same
    // way.
    connect(m_histogramButton, &QPushButton::clicked, m_histogramAction, &QAction::trigger);
    dock->widget()->layout()->addWidget(section);

    const auto fillChoices = [this] {
        const std::shared_ptr<const TRunSet> set = m_runs();
        QStringList names{QStringLiteral("The vector under the pointer")};
        if (set && set->Runs.size() > 1)
            names << PairRunVectors(*set).Names;
        QStringList now;
        for (int i = 0; i < m_vectorChoice->count(); ++i)
            now << m_vectorChoice->itemText(i);
        // An unchanged list is left alone, which keeps the choice as it is.
        if (now == names)
            return;
        // clear() and addItems() would otherwise report index changes and ask for refreshes
        // halfway through.
        const QSignalBlocker block(m_vectorChoice);
        const int chosen = m_vectorChoice->currentIndex();
        m_vectorChoice->clear();
        m_vectorChoice->addItems(names);
        // The choice is kept by index. One past the end of the new list falls back to entry 0, as
        // does the -1 of the first fill.
        m_vectorChoice->setCurrentIndex(chosen < names.size() ? std::max(0, chosen) : 0);
    };
    fillChoices();
    // The combo box is the context object, so the connection ends with the box that the lambda
    // reads.
    connect(&m_panels, &TPanelModel::Changed, m_vectorChoice, fillChoices);
    connect(m_vectorChoice, &QComboBox::currentIndexChanged, this, &TRunsMeasure::Changed);
    // Tells of the text on Enter or loss of focus, not at every key.
    connect(m_percentiles, &QLineEdit::editingFinished, this, &TRunsMeasure::Changed);
    connect(m_limitsTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also comes from FillLimitsTable's own setItem calls, which must not be taken
        // for edits. Without a measured vector there is no name to file the limits under.
        if (m_fillingLimits || m_measuredName.isEmpty())
            return;
        const int row = item->row();
        const auto cell = [&](int c) {
            // A cell that is missing, empty or not a number leaves its side unset, so clearing
            // both cells removes the limits.
            const QTableWidgetItem* i = m_limitsTable->item(row, c);
            return i ? NumberOf(i->text()) : std::nullopt;
        };
        // Keeps SetLimits from refilling the table, as setItem would delete the very item this
        // signal is about.
        m_fillingLimits = true;
        SetLimits(m_measuredName, row, cell(0), cell(1));
        m_fillingLimits = false;
    });
    // Shows limits that were set for the measured vector before the table existed.
    FillLimitsTable();
}

void TRunsMeasure::FillLimitsTable()
{
    if (!m_limitsTable)
        return;
    m_fillingLimits = true;
    for (int row = 0; row < m_limitsTable->rowCount(); ++row) {
        const std::optional<TRunLimits> limits = Limits(m_measuredName, row);
        for (int c = 0; c < 2; ++c) {
            const double value = !limits ? kNaN : c == 0 ? limits->Lower : limits->Upper;
            // The table owns the new item and deletes the one it replaces. The shortest exact form
            // reads back as the same double, which matters because an edit of one cell reads the
            // other one again too.
            m_limitsTable->setItem(row, c, new QTableWidgetItem(std::isfinite(value) ? QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest)
                                                                                     : QString()));
        }
    }
    m_fillingLimits = false;
}

void TRunsMeasure::Changed()
{
    // Queued: a field that loses its focus as the window closes tells of it while the window's
    // parts are going; the call goes with this object.
    QMetaObject::invokeMethod(this, [this] { m_cursors.Refresh(); }, Qt::QueuedConnection);
}

bool TRunsMeasure::OpenHistogram(int column)
{
    // The values come from Rows, so the table has to be shown and refreshed before m_values is
    // read.
    if (!m_cursors.TableShown())
        m_cursors.ShowTable(true);
    m_cursors.Refresh();
    // Without a window m_values has just the three cursor columns, so a later measurement such as
    // the rise fails here instead of reading past the end.
    if (m_measured < 0 || column < 0 || static_cast<std::size_t>(column) >= m_values.size())
        return false;
    TRunHistogramRequest request;
    request.Title = TMeasureTable::ValueTitles().value(column) + QStringLiteral(" of ") + m_measuredName;
    // A copy, so the open histogram keeps its values when the next measurement replaces m_values.
    request.Values = m_values[static_cast<std::size_t>(column)];
    request.Limits = Limits(m_measuredName, column);
    const TFastLineSeries* series = m_panels.VectorSeries().value(m_measured);
    request.Colour = series ? series->SeriesColor() : QColor(Qt::darkBlue);
    return m_histograms->Open(request) != nullptr;
}

void TRunsMeasure::SelectRuns(const std::vector<int>& runs)
{
    if (!m_view.Dock())
        m_view.RunsAction()->trigger();  // makes the dock, and this feature's part of it
    TRunsDock* dock = m_view.Dock();
    if (!dock)
        return;
    QItemSelection selection;
    QAbstractItemModel& model = dock->Model();
    for (const int r : runs) {
        // Runs are source rows, while the table selects proxy rows. A run that the filter hides
        // maps to an invalid index and is left out.
        const QModelIndex index = dock->Proxy()->mapFromSource(model.index(r, 0));
        if (index.isValid())
            selection.select(index, index);
    }
    // Replaces the earlier selection and widens the one cell per run to its whole row. When no run
    // is visible, the selection ends up empty.
    dock->Table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
