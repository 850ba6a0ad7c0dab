/*
 * Adds vectors computed from expressions to the window's loaded table and keeps them in step with
 * it. Add parses an expression against the table's names, evaluates it, on a worker if the window
 * is visible, hands the values to the form and records an entry with the definition, the series
 * and the NaN count. Lookups pass over entries whose series has gone, and the next Add removes
 * them. Reapply adds definitions again after a reload, while Extend carries the entries into a
 * grown table, evaluating just the new rows where the expression permits.
 */
#include "app/computed.h"

#include "app/computedialog.h"
#include "app/features.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "compute/evaluate.h"
#include "compute/expression.h"
#include "compute/growing.h"
#include "compute/parallel.h"
#include "columns/pyramid.h"
#include "data/table.h"
#include "tasks/taskpool.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

namespace {

// This feature's note in the window's note bar.
const QString kNoteSource = QStringLiteral("computed");
// The longest the window waits for an evaluation without answering.
constexpr auto kBusyAfter = std::chrono::milliseconds(50);

// The evaluation runs on worker threads while the window keeps answering; when it takes longer
// than a moment, a busy box with Cancel appears over the window. A hidden window (the batch
// command) just waits for it.
TComputedColumn EvaluateForWindow(QWidget& window, const QString& name, const TExpression& expression,
                                  const std::vector<TColumnSpan>& columns)
{
    if (!window.isVisible())
        return EvaluateExpression(expression, columns);
    std::atomic<bool> stop{false};
    std::optional<TComputedColumn> result;
    // The task writes result and reads stop by reference in this stack frame, so the function must
    // not return before the task has ended.
    Tasks::TTask evaluation = Tasks::Start([&] { result = EvaluateExpression(expression, columns, &stop); });
    if (!evaluation.WaitFor(kBusyAfter)) {
        // A window-modal box blocks its parent window and that window's ancestors. With a modal
        // dialog open, the box is parented there and so blocks both the dialog and the form.
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window;
        QProgressDialog busy(QStringLiteral("Computing %1\u2026").arg(name), QStringLiteral("Cancel"), 0, 0, parent);
        busy.setObjectName(QStringLiteral("ProgressComputed"));
        busy.setWindowTitle(QStringLiteral("Add computed vector"));
        busy.setWindowModality(Qt::WindowModal);
        busy.setMinimumDuration(0);
        // Cancel just raises the flag given to the evaluation; the loop below goes on until the
        // task itself ends.
        QObject::connect(&busy, &QProgressDialog::canceled, [&stop] { stop = true; });
        busy.show();
        while (!evaluation.WaitFor(std::chrono::milliseconds(10)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    evaluation.Wait();  // its error, if any, comes out here
    return std::move(*result);
}

}  // namespace

TComputedVectors::TComputedVectors(TForm1& form) : QObject(&form), m_form(form)
{
    QMenu* tools = ExtraMenu(form.MainMenu1, QStringLiteral("Tools"));
    m_menuItem = tools->addAction(QStringLiteral("Add computed vector\u2026"));
    m_menuItem->setObjectName(QStringLiteral("MenuItemToolsComputed"));
    connect(m_menuItem, &QAction::triggered, this, &TComputedVectors::MenuItemToolsComputedClick);

    // A note says what the last file's vectors came to; the next load starts without it.
    connect(&form.Panels(), &TPanelModel::Changed, this, [this](TPanelChange change) {
        if (change == TPanelChange::Load)
            m_form.Notes().SetNote(kNoteSource, {});
    });
}

QStringList TComputedVectors::ColumnNames() const
{
    const std::shared_ptr<const TDataTable> table = m_form.Table();
    return table ? table->Names : QStringList();
}

// The table's columns: reversed panels, closed panels and the order of the panels change only
// the series, never the columns they view.
std::vector<TColumnSpan> TComputedVectors::Columns(const TDataTable& table)
{
    std::vector<TColumnSpan> columns;
    columns.reserve(table.Columns.size());
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        // Column 0 is X and has no entry in Counts, so column c takes Counts[c - 1]: column 3
        // takes Counts[2]. The spans point into the table and are valid only while it is held.
        const qsizetype count = c == 0 ? static_cast<qsizetype>(table.Columns[0]->size()) : table.Counts[c - 1];
        columns.push_back({table.Columns[c]->data(), count});
    }
    return columns;
}

// Returns the new vector's index in the form. A missing file, a name already taken, a parse error
// or a failed evaluation leaves by exception before anything is added.
int TComputedVectors::Add(const QString& name, const QString& expression)
{
    std::erase_if(m_entries, [](const TEntry& e) { return e.series.isNull(); });
    const QStringList names = ColumnNames();
    if (names.isEmpty())
        throw EComputedName("no file is loaded");
    // A blank name falls back to the trimmed expression text, which must then be unused as a name
    // too.
    const QString vectorName = name.trimmed().isEmpty() ? expression.trimmed() : name.trimmed();
    if (names.contains(vectorName))
        throw EComputedName(QStringLiteral("a vector named '%1' exists already").arg(vectorName).toStdString());

    const TExpression parsed = TExpression::Parse(expression, names);
    // Held for the evaluation: the columns stay alive whatever the window does meanwhile.
    const std::shared_ptr<const TDataTable> table = m_form.Table();
    TComputedColumn result = EvaluateForWindow(m_form, vectorName, parsed, Columns(*table));
    // Events are processed during the wait, so another table may have come in, and the result
    // would not match its rows. Comparing pointers is enough: the old table is still held here, so
    // a new one cannot have its address.
    if (m_form.Table() != table)
        throw EComputedName("the file changed while the vector was computed");
    const auto points = static_cast<qsizetype>(result.values.size());
    const int index = m_form.AddVector(vectorName, std::move(result.values), result.stats);
    // The entry keeps the series, not the index, because closing or reordering can change
    // positions; the other methods look the index up when they need it.
    m_entries.push_back({{vectorName, expression}, m_form.VectorSeries[index], result.nanCount});
    if (result.nanCount > 0)
        ShowNote(QStringLiteral("%1: %2 of %3 points are not numbers (a domain error such as the log of a "
                                "negative number or a division by zero) and are not drawn.")
                     .arg(vectorName)
                     .arg(result.nanCount)
                     .arg(points));
    return index;
}

QList<TComputedDefinition> TComputedVectors::Definitions() const
{
    QList<TComputedDefinition> definitions;
    for (const TEntry& entry : m_entries)
        if (!entry.series.isNull())
            definitions.append(entry.definition);
    return definitions;
}

int TComputedVectors::Count() const
{
    return static_cast<int>(Definitions().size());
}

// Gives -1 for an index out of range or a vector that was not computed, which keeps these apart
// from a computed vector with 0 NaNs.
qsizetype TComputedVectors::NanCount(int vectorIndex) const
{
    const TFastLineSeries* series = m_form.VectorSeries.value(vectorIndex);
    for (const TEntry& entry : m_entries)
        if (series && entry.series == series)
            return entry.nanCount;
    return -1;
}

QString TComputedVectors::Expression(int vectorIndex) const
{
    const TFastLineSeries* series = m_form.VectorSeries.value(vectorIndex);
    for (const TEntry& entry : m_entries)
        if (series && entry.series == series)
            return entry.definition.expression;
    return {};
}

void TComputedVectors::Reapply(const QList<TComputedDefinition>& definitions)
{
    // Computed vectors still shown: the reload did not load anything (the file could not be
    // opened), so they are still there.
    if (Count() > 0)
        return;
    QStringList dropped;
    for (const TComputedDefinition& definition : definitions) {
        try {
            // Each definition is tried on its own, so one that no longer fits does not stop those
            // after it; the failures are gathered into one note.
            Add(definition.name, definition.expression);
        } catch (const std::exception& e) {
            dropped.append(QStringLiteral("%1 = %2: %3").arg(definition.name, definition.expression, QString::fromUtf8(e.what())));
        }
    }
    if (!dropped.isEmpty())
        ShowNote(QStringLiteral("The reloaded file does not fit these computed vectors, so they were dropped:\n")
                 + dropped.join(u'\n'));
}

QString TComputedVectors::NoteText() const
{
    return m_form.Notes().Note(kNoteSource);
}

void TComputedVectors::ShowNote(const QString& text)
{
    m_form.Notes().SetNote(kNoteSource, text);
}

void TComputedVectors::MenuItemToolsComputedClick()
{
    // The callback returns an empty string for success and the message otherwise. Position stays 0
    // except for an expression error, the one type here that tells where in the text it lies.
    TComputeDialog dialog(&m_form, ColumnNames(), [this](const QString& name, const QString& expression, int& position) {
        position = 0;
        try {
            Add(name, expression);
            return QString();
        } catch (const EExpressionError& e) {
            position = e.Position();
            return QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
    dialog.exec();
}

// Appends the computed vectors to grown in entry order, so an expression can use a vector computed
// before it, whose name and column are there by then. The rows already held come from before.
void TComputedVectors::Extend(const TDataTable& before, TDataTable& grown)
{
    for (TEntry& entry : m_entries) {
        const int k = entry.series.isNull() ? -1 : static_cast<int>(m_form.VectorSeries.indexOf(entry.series.data()));
        // Skips an entry whose series has gone or whose vector before does not hold, as there are
        // no earlier rows to continue from.
        if (k < 0 || k >= before.VectorCount())
            continue;
        const auto c = static_cast<std::size_t>(k) + 1;
        const TExpression parsed = TExpression::Parse(entry.definition.expression, grown.Names);
        // Without a column function, a row's result depends on that row's inputs alone, so the new
        // rows can be evaluated apart from the old.
        const bool pointWise = std::none_of(parsed.Nodes().cbegin(), parsed.Nodes().cend(),
                                            [](const TExprNode& node) { return IsColumnFunction(node.op); });
        const qsizetype had = before.Counts[c - 1];
        std::vector<TColumnSpan> columns = Columns(grown);
        // With 100 rows held and an input of only 80, the new part would have a count of -20; such
        // a case goes to the whole evaluation below.
        const bool longer = std::all_of(columns.cbegin(), columns.cend(), [had](const TColumnSpan& s) { return s.count >= had; });
        std::vector<double> values;
        TValueStats stats;
        // Running functions carry their state from the last row instead of going over the column again.
        const bool carried = !pointWise && TGrowingEvaluation::Fits(parsed);
        if ((pointWise || carried) && longer) {
            // The rows already computed keep their values: only the new ones are evaluated.
            TComputedColumn tail;
            if (pointWise) {
                for (TColumnSpan& span : columns) {
                    // With 1000 rows held and 1200 in the inputs, each span now starts at row 1000
                    // and counts 200.
                    span.data += had;
                    span.count -= had;
                }
                tail = EvaluateExpression(parsed, columns);
            } else {
                // The running state can continue only from exactly the rows held. If it stands at
                // any other row, it is built anew from the inputs cut to that count, and the next
                // Extend then yields just the new rows.
                if (!entry.carried || entry.carried->Rows() != had) {
                    // The first growth: the running state of the rows held, found once.
                    entry.carried = std::make_shared<TGrowingEvaluation>(parsed);
                    std::vector<TColumnSpan> held = columns;
                    for (TColumnSpan& span : held)
                        span.count = std::min(span.count, had);
                    entry.carried->Extend(held);
                }
                tail = entry.carried->Extend(columns);
            }
            const TValueBuffer& held = before.Columns[c];
            stats = before.ColumnStats[c];
            // The last held value goes along so the statistics can continue across the join; with
            // no rows held there is none, hence null.
            stats.Extend(tail.values.data(), tail.values.size(), had > 0 ? held->data() + had - 1 : nullptr);
            entry.nanCount += tail.nanCount;
            const std::size_t rows = static_cast<std::size_t>(had) + tail.values.size();
            std::shared_ptr<TColumnValues>& own = entry.growing;
            // Appending in place needs the entry's own buffer to be the one before holds, to end
            // exactly at the held rows and to have room. Otherwise the values would follow the
            // wrong rows or move under a reader.
            if (!own || own != held || own->size() != static_cast<std::size_t>(had) || own->capacity() < rows) {
                // A larger column; the old one stays as it is for whoever views it.
                auto fresh = std::make_shared<TColumnValues>();
                // Room for twice the rows spares a copy at each growth: 1000 held and 200 new
                // reserve 2400, so later rows fit in place up to that size.
                fresh->reserve(std::max<std::size_t>(2 * rows, 1024));
                fresh->insert(fresh->end(), held->begin(), held->begin() + had);
                // The summary already built is copied so it need not start from row 0, but only if
                // it covers no more than the rows copied.
                if (const auto pyramid = held->Summaries.MinMax.Held(); pyramid && pyramid->Count() <= had &&
                                                                        fresh->Summaries.MinMax.Claim())
                    fresh->Summaries.MinMax.Settle(std::make_shared<TMinMaxPyramid>(*pyramid));
                own = std::move(fresh);
            }
            // Within the capacity: no value a reader may be reading moves.
            own->insert(own->end(), tail.values.begin(), tail.values.end());
            const int count = static_cast<int>(own->size());
            own->Summaries.MinMax.Update([&](std::shared_ptr<TMinMaxPyramid>& pyramid) {
                if (!pyramid || pyramid->Count() >= count)
                    return;  // none yet: built when a paint wants it
                if (pyramid.use_count() > 1)
                    pyramid = std::make_shared<TMinMaxPyramid>(*pyramid);  // a paint still reads it
                pyramid->Extend(own->data(), count);
            });
            grown.Names.append(entry.definition.name);
            // After an in-place append, before and grown share this buffer, and its size is the
            // new one for both. The count stored with each table is what tells its own rows.
            grown.Counts.push_back(count);
            grown.Columns.push_back(own);
            grown.ColumnStats.push_back(stats);
            continue;
        } else {
            // Every row is evaluated again, so the NaN count is replaced, not added to, and the
            // growing buffer and running state are dropped because they belong to the old values.
            TComputedColumn whole = EvaluateExpression(parsed, columns);
            values = std::move(whole.values);
            stats = whole.stats;
            entry.nanCount = whole.nanCount;
            entry.growing.reset();
            entry.carried.reset();
            ++m_wholeRecomputes;
        }
        grown.Names.append(entry.definition.name);
        // The size is taken before the next line moves the values away.
        grown.Counts.push_back(static_cast<qsizetype>(values.size()));
        grown.Columns.push_back(MakeValueBuffer(std::move(values)));
        grown.ColumnStats.push_back(stats);
    }
}
