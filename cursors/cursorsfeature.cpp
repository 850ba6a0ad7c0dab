/*
 * Ties the cursors on the charts to their menu items, the measurement table and the value labels
 * on the traces. Refresh is the centre: cursor changes, options and finished sums lead to it, and
 * it gathers the vectors, gives the tool its panels and samples, sets the labels and fills the
 * table if shown. Paint and child events arrive far more often, so they only start a timer whose
 * CheckStructure compares a text key and refreshes when it differs. Sums are built on another
 * thread and come back through a queued call to SumsFinished.
 */
#include "cursors/cursorsfeature.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/axisformat.h"
#include "data/numbertext.h"
#include "cursors/measuretable.h"
#include "cursors/typedvalue.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

namespace {

// The read-out's number text.
constexpr int kPrecision = 6;
constexpr int kExponentDigits = 6;
const QString kNone = QStringLiteral("—");

QAction* AddItem(QMenu& menu, const char* objectName, const QString& text, const QKeySequence& key)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(key);
    return action;
}

}  // namespace

TCursorsFeature::TCursorsFeature(QMainWindow& window, QWidget& clientArea, QMenu& tools,
                                 const QVector<TChart*>& charts, const QVector<TFastLineSeries*>& series,
                                 TCursorsHost host)
    : QObject(&window), m_window(window), m_charts(charts), m_series(series), m_host(std::move(host))
{
    setObjectName(QStringLiteral("CursorsFeature"));
    // Called on the builder's thread: the columns are taken in on this one.
    m_cache = std::make_unique<TMeasureCache>(
        [this] { QMetaObject::invokeMethod(this, &TCursorsFeature::SumsFinished, Qt::QueuedConnection); });
    m_tool = new TCursorTool(this);
    m_refreshTimer = new QTimer(this);
    // Single shot with no delay: it fires once when control is back in the event loop, so a burst
    // of paint events costs one check.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);

    m_cursorsAction = tools.addAction(QStringLiteral("Cursors"));
    m_cursorsAction->setObjectName(QStringLiteral("MenuItemToolsCursors"));
    m_cursorsAction->setCheckable(true);
    tools.addSeparator();
    QAction* setA = AddItem(tools, "MenuItemToolsCursorA", QStringLiteral("Cursor A at the pointer"), Qt::Key_A);
    QAction* setB = AddItem(tools, "MenuItemToolsCursorB", QStringLiteral("Cursor B at the pointer"), Qt::Key_B);
    QAction* previous = AddItem(tools, "MenuItemToolsCursorPrevious", QStringLiteral("Cursor to the previous sample"), Qt::Key_Left);
    QAction* next = AddItem(tools, "MenuItemToolsCursorNext", QStringLiteral("Cursor to the next sample"), Qt::Key_Right);
    QAction* levelA = AddItem(tools, "MenuItemToolsLevelA", QStringLiteral("Level cursor yA at the pointer"),
                              QKeySequence(Qt::SHIFT | Qt::Key_A));
    QAction* levelB = AddItem(tools, "MenuItemToolsLevelB", QStringLiteral("Level cursor yB at the pointer"),
                              QKeySequence(Qt::SHIFT | Qt::Key_B));
    QAction* previousExtreme = AddItem(tools, "MenuItemToolsCursorPreviousExtreme",
                                       QStringLiteral("Cursor to the previous peak or trough"),
                                       QKeySequence(Qt::CTRL | Qt::Key_Left));
    QAction* nextExtreme = AddItem(tools, "MenuItemToolsCursorNextExtreme", QStringLiteral("Cursor to the next peak or trough"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Right));
    QAction* previousCrossing = AddItem(tools, "MenuItemToolsCursorPreviousCrossing",
                                        QStringLiteral("Cursor to the previous crossing of the level"),
                                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
    QAction* nextCrossing = AddItem(tools, "MenuItemToolsCursorNextCrossing",
                                    QStringLiteral("Cursor to the next crossing of the level"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    QAction* remove = AddItem(tools, "MenuItemToolsCursorsRemove", QStringLiteral("Remove the cursors"), Qt::Key_Escape);
    // Ctrl+C belongs to the window (the panel under the pointer) and, while the table has the
    // focus, to the table itself; the item has no key of its own.
    m_copyAction = AddItem(tools, "MenuItemToolsCopyMeasurements", QStringLiteral("Copy the measurements"),
                           QKeySequence());
    m_copyAction->setEnabled(false);
    const QString labelsText = QStringLiteral("Cursor values on the traces");
    // When the host makes the option, it gets a settings key with it; otherwise the item is a
    // plain checkable action whose state is not stored here.
    if (m_host.AddOption) {
        m_valueLabelsAction = m_host.AddOption(&tools, "MenuItemToolsCursorValues", labelsText,
                                               QStringLiteral("Tools/CursorValuesOnTraces"));
    } else {
        m_valueLabelsAction = tools.addAction(labelsText);
        m_valueLabelsAction->setObjectName(QStringLiteral("MenuItemToolsCursorValues"));
        m_valueLabelsAction->setCheckable(true);
    }

    connect(m_cursorsAction, &QAction::toggled, this, &TCursorsFeature::ShowTable);
    connect(setA, &QAction::triggered, this, [this] { PlaceAtPointer(TCursorTool::A); });
    connect(setB, &QAction::triggered, this, [this] { PlaceAtPointer(TCursorTool::B); });
    connect(previous, &QAction::triggered, this, [this] { m_tool->Step(-1); });
    connect(next, &QAction::triggered, this, [this] { m_tool->Step(1); });
    connect(levelA, &QAction::triggered, this, [this] { PlaceLevelAtPointer(TCursorTool::A); });
    connect(levelB, &QAction::triggered, this, [this] { PlaceLevelAtPointer(TCursorTool::B); });
    connect(previousExtreme, &QAction::triggered, this, [this] { SnapToExtreme(-1); });
    connect(nextExtreme, &QAction::triggered, this, [this] { SnapToExtreme(1); });
    connect(previousCrossing, &QAction::triggered, this, [this] { SnapToCrossing(-1); });
    connect(nextCrossing, &QAction::triggered, this, [this] { SnapToCrossing(1); });
    connect(m_valueLabelsAction, &QAction::toggled, this, &TCursorsFeature::Refresh);
    connect(remove, &QAction::triggered, m_tool, &TCursorTool::Clear);
    connect(m_copyAction, &QAction::triggered, this, [this] {
        if (m_table)
            m_table->CopyTabSeparated();
    });
    connect(m_tool, &TCursorTool::Changed, this, &TCursorsFeature::Refresh);
    // With fewer than two cursors the table measures the visible range, so a zoom or pan changes
    // its numbers. With both set the range is A to B and the view has no say.
    connect(m_tool, &TCursorTool::ViewChanged, this, [this] {
        if (m_tool->CursorCount() < 2 && TableShown())
            ScheduleRefresh();
    });
    connect(m_refreshTimer, &QTimer::timeout, this, &TCursorsFeature::CheckStructure);
    // Loads, closes and combines add and remove panels on the client area; reversing and
    // recolouring repaint them: both are watched to notice what changed.
    clientArea.installEventFilter(this);
}

TCursorsFeature::~TCursorsFeature()
{
    m_cache.reset();  // waits for the builder while this object is whole
}

// Only NaN becomes the dash; an infinite value goes on to the formatter.
QString TCursorsFeature::Number(double value, bool engineering)
{
    if (std::isnan(value))
        return kNone;
    return engineering ? TEngineeringFormat::Text(value, kPrecision) : NumberText(value, kPrecision, kExponentDigits);
}

QString TCursorsFeature::Text(double value) const
{
    return Number(value, m_host.Engineering && m_host.Engineering());
}

std::vector<TMeasureVector> TCursorsFeature::Vectors() const
{
    std::vector<TMeasureVector> vectors = ShownVectors(m_series, m_host.FirstColumn ? m_host.FirstColumn() : TValueBuffer());
    if (!m_more)
        return vectors;
    // Indexes must stay unique across the groups, so each group's are shifted by the number of
    // series before it. With 3 own series and a first group of 2, that group gets 3 and 4 and the
    // next starts at 5. The shift counts all series of a group, whether or not ShownVectors
    // returned a vector for them.
    int offset = static_cast<int>(m_series.size());
    for (const TMeasureSeriesGroup& group : m_more()) {
        for (TMeasureVector& v : ShownVectors(group.Series, group.FirstColumn)) {
            v.Index += offset;
            vectors.push_back(v);
        }
        offset += static_cast<int>(group.Series.size());
    }
    return vectors;
}

void TCursorsFeature::SumsFinished()
{
    // TakeFinished stands first so that finished columns are taken in even while the table is
    // hidden; only the refresh depends on the table.
    if (m_cache->TakeFinished() && TableShown())
        Refresh();
}

void TCursorsFeature::ShowTable(bool show)
{
    // The table is made at the first showing and then kept, so hiding it loses neither its options
    // nor its connections.
    if (show && !m_table) {
        m_table = new TMeasureTable(&m_window);
        m_window.addDockWidget(Qt::RightDockWidgetArea, m_table);
        // The central widget's minimum is what the main window's layout gives way to last: the
        // splitter and a narrower window take from the dock, never the panels below it.
        // Guarded pointers only: the dock also tells its visibility while the window is being
        // destroyed.
        auto keepPanels = [central = QPointer<QWidget>(m_window.centralWidget()), table = QPointer<TMeasureTable>(m_table)] {
            if (central && table)
                central->setMinimumWidth(!table->isHidden() && !table->isFloating() ? kPanelsMinimumWidth : 0);
        };
        connect(m_table, &QDockWidget::topLevelChanged, this, keepPanels);
        connect(m_table, &QDockWidget::visibilityChanged, this, keepPanels);
        // Applies the minimum once by hand, before the dock gets its width. That width is 9/20 of
        // the window but at least 360: a window of 1000 gives 450, one of 700 gives 360 instead of
        // 315.
        keepPanels();
        // Room for the name, the values at the cursors and the first measurements.
        m_window.resizeDocks({m_table}, {std::max(360, m_window.width() * 9 / 20)}, Qt::Horizontal);
        connect(m_table, &TMeasureTable::Closed, this, [this] { m_cursorsAction->setChecked(false); });
        connect(m_table, &TMeasureTable::Typed, this, &TCursorsFeature::Typed);
        // The stored texts go in before OptionsChanged is connected below, so loading them neither
        // writes them back nor starts a refresh.
        if (m_host.Settings) {
            const std::unique_ptr<QSettings> settings = m_host.Settings();
            m_table->LevelEdit()->setText(settings->value(QStringLiteral("measure/level")).toString());
            m_table->BandEdit()->setText(settings->value(QStringLiteral("measure/band")).toString());
            m_table->ThresholdsEdit()->setText(settings->value(QStringLiteral("measure/thresholds")).toString());
            m_table->SetDelayWanted(settings->value(QStringLiteral("measure/delayFrom")).toString());
        }
        connect(m_table, &TMeasureTable::OptionsChanged, this, [this] {
            if (m_host.Settings) {
                const std::unique_ptr<QSettings> settings = m_host.Settings();
                settings->setValue(QStringLiteral("measure/level"), m_table->LevelEdit()->text());
                settings->setValue(QStringLiteral("measure/band"), m_table->BandEdit()->text());
                settings->setValue(QStringLiteral("measure/thresholds"), m_table->ThresholdsEdit()->text());
                settings->setValue(QStringLiteral("measure/delayFrom"), m_table->DelayReference());
            }
            if (TableShown())
                Refresh();
        });
    }
    // The nested call finds the item and show in agreement, so the recursion ends after one level.
    if (m_cursorsAction->isChecked() != show)
        m_cursorsAction->setChecked(show);  // comes back here through toggled
    // isVisibleTo asks whether the table would show if the window did, so a window that is itself
    // hidden does not make the table count as hidden.
    if (m_table && m_table->isVisibleTo(&m_window) != show)
        m_table->setVisible(show);
    m_copyAction->setEnabled(show);
    if (show)
        Refresh();
}

// Goes by the menu item, not by what is on the screen: a dock tabbed behind another one still
// counts as shown and is kept up to date.
bool TCursorsFeature::TableShown() const
{
    return m_table && m_cursorsAction->isChecked();
}

void TCursorsFeature::PlaceAtPointer(TCursorTool::TWhich which)
{
    Refresh();  // the panels as they are now
    // The placing is the first operand, so it happens whether or not the table is open; the table
    // opens only when the tool reports success.
    if (m_tool->PlaceAtPointer(which) && !m_cursorsAction->isChecked())
        ShowTable(true);
}

void TCursorsFeature::PlaceLevelAtPointer(TCursorTool::TWhich which)
{
    Refresh();
    if (m_tool->PlaceLevelAtPointer(which) && !m_cursorsAction->isChecked())
        ShowTable(true);
}

// Any value of which other than 0 means cursor B. A typed level needs a panel that already holds
// the levels; without one the number is dropped and the refresh puts the old text back.
void TCursorsFeature::Typed(int which, bool level, const QString& text)
{
    const auto w = which == 0 ? TCursorTool::A : TCursorTool::B;
    if (const std::optional<double> value = ReadTypedValue(text)) {
        if (!level)
            m_tool->Set(w, *value);
        else if (TChart* panel = m_tool->LevelPanel())
            m_tool->SetLevel(w, panel, *value);
    }
    Refresh();  // the cell shows the cursor as it is (text that gave no value goes)
}

// Picks the trace a snap works on: the first usable one of the panel, unless a later one has a
// cursor value index. The result points into vectors, so the caller must keep that vector alive
// while using it.
const TMeasureVector* TCursorsFeature::SnapTrace(const std::vector<TMeasureVector>& vectors, const TChart* panel) const
{
    const TMeasureVector* first = nullptr;
    for (const TMeasureVector& v : vectors) {
        if (v.Panel != panel || !v.PanelOnFirstColumn || !v.XAscending || v.Count == 0)
            continue;
        if (!first)
            first = &v;
        // value() gives null for an index past the own series, so vectors of the further groups
        // can be chosen only as the fallback.
        if (m_series.value(v.Index) && m_series[v.Index]->GetCursorValueIndex() >= 0)
            return &v;  // the one the read-out shows
    }
    return first;
}

void TCursorsFeature::SnapToExtreme(int direction)
{
    Refresh();
    const TCursorTool::TWhich which = m_tool->Last();
    const std::optional<double> at = m_tool->Position(which);
    TChart* panel = m_tool->PointerPanel();
    // With the pointer over no panel the first panel stands in, the same choice HeaderTexts makes
    // for the measured view.
    if (const QVector<TChart*> panels = m_tool->Panels(); !panel && !panels.isEmpty())
        panel = panels.constFirst();
    // Kept in a named variable because v points into it; without a cursor position no trace is
    // looked up and nothing moves.
    const std::vector<TMeasureVector> vectors = Vectors();
    const TMeasureVector* v = at ? SnapTrace(vectors, panel) : nullptr;
    if (!v)
        return;
    if (const std::optional<double> x = MeasureNextExtreme(v->X.data(), v->Y.data(), v->Count, *at, direction))
        m_tool->Set(which, *x);
}

void TCursorsFeature::SnapToCrossing(int direction)
{
    Refresh();
    const TCursorTool::TWhich which = m_tool->Last();
    const std::optional<double> at = m_tool->Position(which);
    const std::optional<double> level = m_tool->Level(m_tool->LastLevel());
    const std::vector<TMeasureVector> vectors = Vectors();
    // A crossing needs both a cursor to start from and a level. The trace comes from the panel
    // holding the levels, not from the one under the pointer, since the level is a value on that
    // panel.
    const TMeasureVector* v = at && level ? SnapTrace(vectors, m_tool->LevelPanel()) : nullptr;
    if (!v)
        return;
    if (const std::optional<double> x = MeasureNextCrossing(v->X.data(), v->Y.data(), v->Count, *at, *level, direction))
        m_tool->Set(which, *x);
}

void TCursorsFeature::UpdateValueLabels(const std::vector<TMeasureVector>& vectors)
{
    const bool on = m_valueLabelsAction->isChecked();
    std::vector<std::pair<TChart*, std::vector<TChartValueLabel>>> labels;
    // Each panel gets an entry even when the labels are off or no trace qualifies, so the loop at
    // the end hands it an empty list and its old labels go.
    for (TChart* panel : m_tool->Panels())
        labels.push_back({panel, {}});
    if (on) {
        for (const TMeasureVector& v : vectors) {
            if (!v.PanelOnFirstColumn || !v.XAscending || v.Count == 0)
                continue;
            const auto panel = std::find_if(labels.begin(), labels.end(), [&](const auto& p) { return p.first == v.Panel; });
            if (panel == labels.end())
                continue;
            for (const TCursorTool::TWhich w : {TCursorTool::A, TCursorTool::B}) {
                const std::optional<double> at = m_tool->Position(w);
                // A cursor outside the trace's own range gets no label there, while the table
                // clamps it to the nearest end.
                if (!at || *at < v.X[0] || *at > v.X[v.Count - 1])
                    continue;
                const double y = MeasureValueAt(v.X.data(), v.Y.data(), v.Count, *at);
                if (std::isfinite(y))
                    panel->second.push_back({*at, y, v.Colour, Text(y), v.RightAxis, v.ExtraAxis});
            }
        }
    }
    // Panels that had labels but are no longer among the tool's panels get no entry above, so they
    // are cleared here. The guarded pointer is null for a chart destroyed in the meantime.
    for (const QPointer<TChart>& chart : std::as_const(m_labelled))
        if (chart && std::none_of(labels.begin(), labels.end(), [&](const auto& p) { return p.first == chart.data(); }))
            chart->SetValueLabels({});
    m_labelled.clear();
    for (auto& [panel, these] : labels) {
        panel->SetValueLabels(std::move(these));
        m_labelled.push_back(panel);
    }
}

QString TCursorsFeature::LevelCrossings(const TMeasureVector& v, TCursorTool::TWhich which, double from, double to) const
{
    const std::optional<double> level = m_tool->Level(which);
    if (!level || v.Panel != m_tool->LevelPanel() || !v.XAscending || v.Count == 0)
        return kNone;
    // The first few, found one after the other from the window's start: the cost follows them,
    // not the window.
    constexpr int kShown = 4;
    QStringList texts;
    // Starts one representable number below the window, so that a crossing exactly at its start
    // can be found by a search that goes on from t. min and max are needed because from is greater
    // than to when B lies left of A.
    double t = std::nextafter(std::min(from, to), -INFINITY);
    while (true) {
        const std::optional<double> x = MeasureNextCrossing(v.X.data(), v.Y.data(), v.Count, t, *level, 1);
        if (!x || *x > std::max(from, to))
            break;
        // Tested only once a further crossing inside the window is known: four crossings show as
        // four numbers, five or more as four and the ellipsis.
        if (texts.size() == kShown) {
            texts << QStringLiteral("…");
            break;
        }
        texts << Text(*x);
        t = *x;
    }
    return texts.isEmpty() ? kNone : texts.join(QStringLiteral(", "));
}

void TCursorsFeature::ScheduleRefresh()
{
    // A key from StructureKey holds at least one semicolon, so an empty m_structure never equals
    // it.
    m_structure.clear();  // forces the refresh when the timer comes
    m_refreshTimer->start();
}

bool TCursorsFeature::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Paint:
        // A running timer is not restarted, so steady repainting cannot keep pushing the check
        // back. The events are only watched and go on to their targets.
        if (!m_refreshTimer->isActive())
            m_refreshTimer->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Puts into one text what can change without a signal to this class: the charts, the number
// format, and each vector's index, panel, row count, colour and name. Whatever else a refresh
// comes to depend on must be added here, or a change of it passes unnoticed until something else
// refreshes.
QString TCursorsFeature::StructureKey(const std::vector<TMeasureVector>& vectors) const
{
    QString key;
    // Numbers appended in place: with thousands of vectors a formatted string per field would
    // cost more than the refresh it guards.
    auto number = [&key](auto value, int base, char16_t after) {
        // A 64-bit integer takes at most 20 characters in base 10, sign included, and fewer in
        // base 16, so 24 are enough.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
        key += QLatin1StringView(digits, end - digits);
        key += after;
    };
    for (const TChart* chart : m_charts)
        number(reinterpret_cast<quintptr>(chart), 16, u',');
    key += m_host.Engineering && m_host.Engineering() ? QStringLiteral("e;") : QStringLiteral(";");
    for (const TMeasureVector& v : vectors) {
        number(v.Index, 10, u':');
        number(reinterpret_cast<quintptr>(v.Panel), 16, u':');
        number(int(v.PanelOnFirstColumn), 10, u':');
        number(v.Count, 10, u':');
        number(v.Colour.rgba(), 16, u':');
        key += v.Name;
        key += u';';
    }
    // These limits are the measured range while fewer than two cursors are set; with both they
    // would cause refreshes that change no number.
    if (m_table && m_tool->CursorCount() < 2) {
        // The view measured follows the panel's zoom.
        if (TChart* panel = m_tool->PointerPanel())
            key += QStringLiteral("%1 %2").arg(panel->BottomAxis().Minimum()).arg(panel->BottomAxis().Maximum());
    }
    if (m_instead.Key)
        key += u'|' + m_instead.Key();
    return key;
}

void TCursorsFeature::CheckStructure()
{
    const std::vector<TMeasureVector> vectors = Vectors();
    // A refresh can repaint the charts and so start the timer again; the equal key then ends the
    // round.
    if (StructureKey(vectors) != m_structure)
        Refresh();
}

void TCursorsFeature::Refresh()
{
    // The calls below go into the tool, the charts and the table, whose signals can lead back
    // here. The flag turns such a nested call into nothing, so the work is not repeated halfway
    // through.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const TValueBuffer firstColumn = m_host.FirstColumn ? m_host.FirstColumn() : TValueBuffer();
    // The column itself, whatever its length.
    if (!m_firstColumn.Of(firstColumn, 0)) {
        // Another file: what is being built for the last one is of no use any more.
        m_cache->Clear();
        // Remembered so that the next refresh on the same column keeps the sums already built.
        m_firstColumn = TColumnKey(firstColumn, 0);
    }
    const std::vector<TMeasureVector> vectors = Vectors();
    for (TChart* chart : m_charts) {
        // However often a refresh runs, each chart ends up with this object installed as its
        // filter once.
        m_tool->Watch(chart);
        chart->removeEventFilter(this);
        chart->installEventFilter(this);
    }
    // Builds and walks hold their columns: when series go (a load discards the last file before
    // it reads the next, an added file is removed), what is under way stops, so their columns go
    // with them.
    QVector<TFastLineSeries*> all = m_series;
    if (m_more)
        for (const TMeasureSeriesGroup& group : m_more())
            all += group.Series;
    for (const TFastLineSeries* s : std::as_const(all)) {
        // The set keeps the destroyed signal connected once per series. The handler uses s only as
        // an address and takes it out again, so a later series at the same address is connected
        // anew.
        if (!s || m_knownSeries.contains(s))
            continue;
        m_knownSeries.insert(s);
        connect(s, &QObject::destroyed, this, [this, s] {
            m_knownSeries.remove(s);
            if (m_cache)
                m_cache->CancelWork();
        });
    }
    const QVector<TChart*> panels = PanelsOnFirstColumn(m_charts, vectors);
    // The tool keeps the column it steps through: a load that frees the file's columns before
    // the next refresh leaves it reading what it holds.
    TColumnView samples;
    // The samples come from the longest vector on the first column, and of equally long ones from
    // the first. With 1000 and 1200 rows the cursors step through the 1200. Its order alone
    // decides whether there are samples at all.
    bool ascending = false;
    for (const TMeasureVector& v : vectors) {
        if (v.PanelOnFirstColumn && v.Count > samples.size()) {
            samples = v.X;
            ascending = v.XAscending;
        }
    }
    // Stepping needs ascending samples; a column that is not gives no cursors at all.
    if (!ascending)
        samples = {};
    // The tool must have its panels and samples before the labels, the table and the key are made,
    // because all three ask it for panels or cursors.
    m_tool->SetPanels(panels, std::move(samples));
    UpdateValueLabels(vectors);
    if (TableShown())
        FillTable(vectors);
    // Taken last, from the state just shown, so that the next check compares against that.
    m_structure = StructureKey(vectors);
    m_refreshing = false;
}

// Gives the five header texts and, through the references, the range to measure: A to B if both
// are set, otherwise the visible range of a panel. If any comes back false, from and to were not
// written and there is nothing to measure.
QStringList TCursorsFeature::HeaderTexts(const std::vector<TMeasureVector>&, double& from, double& to, bool& any) const
{
    const auto a = m_tool->Position(TCursorTool::A);
    const auto b = m_tool->Position(TCursorTool::B);
    QStringList header{a ? Text(*a) : kNone, b ? Text(*b) : kNone};
    any = false;
    if (a && b) {
        const double dx = *b - *a;
        // With A at 0.002 and B at 0.004 this shows 0.002 and its reciprocal 500; with both
        // cursors on one spot the reciprocal is a dash.
        header << Text(dx) << (dx != 0.0 ? Text(1.0 / dx) : kNone);
        from = *a;
        to = *b;
        any = true;
        header << QStringLiteral("A … B");
        return header;
    }
    header << kNone << kNone;
    TChart* panel = m_tool->PointerPanel();
    if (const QVector<TChart*> panels = m_tool->Panels(); !panel && !panels.isEmpty())
        panel = panels.constFirst();
    if (panel) {
        from = panel->BottomAxis().Minimum();
        to = panel->BottomAxis().Maximum();
        any = true;
        header << QStringLiteral("view %1 … %2").arg(Text(from), Text(to));
    } else {
        header << kNone;
    }
    return header;
}

// Builds one row per vector and fills it as far as the cache can answer now; missing cells get the
// pending text, and a later refresh, such as the one after SumsFinished, fills them.
void TCursorsFeature::FillTable(const std::vector<TMeasureVector>& vectors)
{
    double from = 0.0, to = 0.0;
    bool any = false;
    const QStringList header = HeaderTexts(vectors, from, to, any);
    const auto a = m_tool->Position(TCursorTool::A);
    const auto b = m_tool->Position(TCursorTool::B);
    std::vector<TMeasureRowText> rows;
    rows.reserve(vectors.size());
    const bool levelsSet = m_tool->Level(TCursorTool::A) || m_tool->Level(TCursorTool::B);
    std::vector<const TMeasureSource*> sources;
    for (const TMeasureVector& v : vectors)
        sources.push_back(&v);
    m_cache->Prepare(sources);
    const TMeasureOptions options = m_table->Options();
    QStringList names;
    for (const TMeasureVector& v : vectors)
        names << v.Name;
    m_table->SetDelayChoices(names);
    // The delays need the reference's crossings: filled in once every row is measured.
    std::vector<std::optional<TMeasurements>> walked(vectors.size());
    // This is -1 when the chosen reference is not among the names, and the first match when
    // several vectors share the name.
    const qsizetype reference = names.indexOf(m_table->DelayReference());
    const TMeasureWindow window{from, to, any, a, b, options, m_table->DelayReference(), m_tool->PointerPanel(),
                                m_host.Engineering && m_host.Engineering()};
    // A replacement may supply all rows itself. When it returns true, the loop over the vectors
    // gets an empty span and the delay loop does not run.
    const bool instead = m_instead.Rows && m_instead.Rows(vectors, window, rows);
    for (const TMeasureVector& v : instead ? std::span<const TMeasureVector>() : std::span<const TMeasureVector>(vectors)) {
        TMeasureRowText row{v.Colour, v.Name, {}};
        if (const qsizetype nans = m_host.NanPoints ? m_host.NanPoints(v.Index) : 0; nans > 0)
            row.Name += QStringLiteral(" (%1 NaN)").arg(nans);
        // Such a row holds the message alone. Its entry in walked stays empty, so the delay loop
        // does not overwrite the message.
        if (!v.XAscending || v.Count == 0) {
            row.Cells << QString::fromLatin1(kNotAscendingMessage);
            rows.push_back(row);
            continue;
        }
        // The values at the cursors are two binary searches: shown at once, sums or not.
        const double first = v.X[0], last = v.X[v.Count - 1];
        // A cursor past the trace reads the value at its nearest end: on a trace from 0 to 10, a
        // cursor at 12 reads the value at 10. A cursor that is not set gives NaN, which shows as a
        // dash and makes the difference a dash too.
        const double yA = a ? MeasureValueAt(v.X.data(), v.Y.data(), v.Count, std::clamp(*a, first, last)) : NAN;
        const double yB = b ? MeasureValueAt(v.X.data(), v.Y.data(), v.Count, std::clamp(*b, first, last)) : NAN;
        row.Cells << Text(yA) << Text(yB) << Text(yB - yA);
        if (any) {
            // What is not known yet reads "…": all while the sums are built, the crossing-based
            // values while a long walk runs on the builder.
            const TMeasureAnswer answer = m_cache->Measure(v, from, to, options);
            const TMeasurements& m = answer.Values;
            // Cells are added in the order of the column titles, in stages: the eight that need
            // only the sums, then the eleven that need the walk. The padding below fills what is
            // left, including the last cell, which belongs to the delay.
            if (answer.State != TMeasureAnswer::SumsPending) {
                for (double value : {m.Min, m.MinAt, m.Max, m.MaxAt, m.PeakToPeak, m.Mean, m.Rms, m.Integral})
                    row.Cells << Text(value);
            }
            if (answer.State == TMeasureAnswer::Done) {
                for (double value : {m.Rise, m.Fall, m.Period, m.Frequency, m.Overshoot, m.Undershoot, m.Settling,
                                     m.DutyCycle, m.SlewRise, m.SlewFall, m.Crossings})
                    row.Cells << Text(value);
                // The row is pushed only at the end of the pass, so rows.size() is its index now.
                // This relies on rows being empty when the loop starts, also after m_instead.Rows
                // returned false.
                walked[rows.size()] = m;
            }
            while (row.Cells.size() < TMeasureTable::ValueTitles().size())
                row.Cells << PendingText();
        }
        if (levelsSet)
            row.LevelCells << LevelCrossings(v, TCursorTool::A, from, to) << LevelCrossings(v, TCursorTool::B, from, to);
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < rows.size() && !instead; ++i) {
        if (!walked[i])
            continue;
        const auto r = static_cast<std::size_t>(reference);
        QString& delay = rows[i].Cells.back();
        // The negative case is tested first, so r is never used as an index then. A missing or
        // unusable reference gives a dash; a reference still being walked gives the pending text.
        if (reference < 0 || !vectors[r].XAscending || vectors[r].Count == 0)
            delay = Text(NAN);
        else
            delay = walked[r] ? Text(MeasureDelay(*walked[i], *walked[r])) : PendingText();
    }
    // Comes after the last Measure of this pass, whose answers the rows and the delays were made
    // from.
    m_cache->Sweep();
    QStringList levels;
    // One level is enough for the line; the other and the difference then show a dash. Panels are
    // counted from 1 for the reader, so the first chart reads as panel 1.
    if (const auto la = m_tool->Level(TCursorTool::A), lb = m_tool->Level(TCursorTool::B); la || lb) {
        const qsizetype panel = m_charts.indexOf(m_tool->LevelPanel());
        levels << (la ? Text(*la) : kNone) << (lb ? Text(*lb) : kNone) << (la && lb ? Text(*lb - *la) : kNone)
               << kNone << QStringLiteral("levels: panel %1").arg(panel + 1);
    }
    m_table->SetContent(header, rows, levels);
    // Comes last, when the table already shows what is known and the pending texts for the rest.
    m_cache->StartBuilds();
}
