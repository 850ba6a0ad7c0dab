#include "cursors/cursorsfeature.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/axisformat.h"
#include "data/numbertext.h"
#include "cursors/measuretable.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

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
    QAction* remove = AddItem(tools, "MenuItemToolsCursorsRemove", QStringLiteral("Remove the cursors"), Qt::Key_Escape);
    // Ctrl+C belongs to the window (the panel under the pointer) and, while the table has the
    // focus, to the table itself; the item has no key of its own.
    m_copyAction = AddItem(tools, "MenuItemToolsCopyMeasurements", QStringLiteral("Copy the measurements"),
                           QKeySequence());
    m_copyAction->setEnabled(false);

    connect(m_cursorsAction, &QAction::toggled, this, &TCursorsFeature::ShowTable);
    connect(setA, &QAction::triggered, this, [this] { PlaceAtPointer(TCursorTool::A); });
    connect(setB, &QAction::triggered, this, [this] { PlaceAtPointer(TCursorTool::B); });
    connect(previous, &QAction::triggered, this, [this] { m_tool->Step(-1); });
    connect(next, &QAction::triggered, this, [this] { m_tool->Step(1); });
    connect(remove, &QAction::triggered, m_tool, &TCursorTool::Clear);
    connect(m_copyAction, &QAction::triggered, this, [this] {
        if (m_table)
            m_table->CopyTabSeparated();
    });
    connect(m_tool, &TCursorTool::Changed, this, &TCursorsFeature::Refresh);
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
    if (m_cache->TakeFinished() && TableShown())
        Refresh();
}

void TCursorsFeature::ShowTable(bool show)
{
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
        keepPanels();
        // Room for the name, the values at the cursors and the first measurements.
        m_window.resizeDocks({m_table}, {std::max(360, m_window.width() * 9 / 20)}, Qt::Horizontal);
        connect(m_table, &TMeasureTable::Closed, this, [this] { m_cursorsAction->setChecked(false); });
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
    if (m_cursorsAction->isChecked() != show)
        m_cursorsAction->setChecked(show);  // comes back here through toggled
    if (m_table && m_table->isVisibleTo(&m_window) != show)
        m_table->setVisible(show);
    m_copyAction->setEnabled(show);
    if (show)
        Refresh();
}

bool TCursorsFeature::TableShown() const
{
    return m_table && m_cursorsAction->isChecked();
}

void TCursorsFeature::PlaceAtPointer(TCursorTool::TWhich which)
{
    Refresh();  // the panels as they are now
    if (m_tool->PlaceAtPointer(which) && !m_cursorsAction->isChecked())
        ShowTable(true);
}

void TCursorsFeature::ScheduleRefresh()
{
    m_structure.clear();  // forces the refresh when the timer comes
    m_refreshTimer->start();
}

bool TCursorsFeature::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Paint:
        if (!m_refreshTimer->isActive())
            m_refreshTimer->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QString TCursorsFeature::StructureKey(const std::vector<TMeasureVector>& vectors) const
{
    QString key;
    for (const TChart* chart : m_charts)
        key += QString::number(reinterpret_cast<quintptr>(chart), 16) + u',';
    key += m_host.Engineering && m_host.Engineering() ? QStringLiteral("e;") : QStringLiteral(";");
    for (const TMeasureVector& v : vectors)
        key += QStringLiteral("%1:%2:%3:%4:%5:%6;")
                   .arg(v.Index)
                   .arg(reinterpret_cast<quintptr>(v.Panel), 0, 16)
                   .arg(int(v.PanelOnFirstColumn))
                   .arg(v.Count)
                   .arg(v.Colour.rgba(), 0, 16)
                   .arg(v.Name);
    if (m_table && m_tool->CursorCount() < 2) {
        // The view measured follows the panel's zoom.
        if (TChart* panel = m_tool->PointerPanel())
            key += QStringLiteral("%1 %2").arg(panel->BottomAxis().Minimum()).arg(panel->BottomAxis().Maximum());
    }
    return key;
}

void TCursorsFeature::CheckStructure()
{
    const std::vector<TMeasureVector> vectors = Vectors();
    if (StructureKey(vectors) != m_structure)
        Refresh();
}

void TCursorsFeature::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const TValueBuffer firstColumn = m_host.FirstColumn ? m_host.FirstColumn() : TValueBuffer();
    // The column itself, whatever its length.
    if (!m_firstColumn.Of(firstColumn, 0)) {
        // Another file: what is being built for the last one is of no use any more.
        m_cache->Clear();
        m_firstColumn = TColumnKey(firstColumn, 0);
    }
    const std::vector<TMeasureVector> vectors = Vectors();
    for (TChart* chart : m_charts) {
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
    m_tool->SetPanels(panels, std::move(samples));
    if (TableShown())
        FillTable(vectors);
    m_structure = StructureKey(vectors);
    m_refreshing = false;
}

QStringList TCursorsFeature::HeaderTexts(const std::vector<TMeasureVector>&, double& from, double& to, bool& any) const
{
    const auto a = m_tool->Position(TCursorTool::A);
    const auto b = m_tool->Position(TCursorTool::B);
    QStringList header{a ? Text(*a) : kNone, b ? Text(*b) : kNone};
    any = false;
    if (a && b) {
        const double dx = *b - *a;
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

void TCursorsFeature::FillTable(const std::vector<TMeasureVector>& vectors)
{
    double from = 0.0, to = 0.0;
    bool any = false;
    const QStringList header = HeaderTexts(vectors, from, to, any);
    const auto a = m_tool->Position(TCursorTool::A);
    const auto b = m_tool->Position(TCursorTool::B);
    std::vector<TMeasureRowText> rows;
    rows.reserve(vectors.size());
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
    const qsizetype reference = names.indexOf(m_table->DelayReference());
    for (const TMeasureVector& v : vectors) {
        TMeasureRowText row{v.Colour, v.Name, {}};
        if (const qsizetype nans = m_host.NanPoints ? m_host.NanPoints(v.Index) : 0; nans > 0)
            row.Name += QStringLiteral(" (%1 NaN)").arg(nans);
        if (!v.XAscending || v.Count == 0) {
            row.Cells << QString::fromLatin1(kNotAscendingMessage);
            rows.push_back(row);
            continue;
        }
        // The values at the cursors are two binary searches: shown at once, sums or not.
        const double first = v.X[0], last = v.X[v.Count - 1];
        const double yA = a ? MeasureValueAt(v.X.data(), v.Y.data(), v.Count, std::clamp(*a, first, last)) : NAN;
        const double yB = b ? MeasureValueAt(v.X.data(), v.Y.data(), v.Count, std::clamp(*b, first, last)) : NAN;
        row.Cells << Text(yA) << Text(yB) << Text(yB - yA);
        if (any) {
            // What is not known yet reads "…": all while the sums are built, the crossing-based
            // values while a long walk runs on the builder.
            const TMeasureAnswer answer = m_cache->Measure(v, from, to, options);
            const TMeasurements& m = answer.Values;
            if (answer.State != TMeasureAnswer::SumsPending) {
                for (double value : {m.Min, m.MinAt, m.Max, m.MaxAt, m.PeakToPeak, m.Mean, m.Rms, m.Integral})
                    row.Cells << Text(value);
            }
            if (answer.State == TMeasureAnswer::Done) {
                for (double value : {m.Rise, m.Fall, m.Period, m.Frequency, m.Overshoot, m.Undershoot, m.Settling,
                                     m.DutyCycle, m.SlewRise, m.SlewFall, m.Crossings})
                    row.Cells << Text(value);
                walked[rows.size()] = m;
            }
            while (row.Cells.size() < TMeasureTable::ValueTitles().size())
                row.Cells << PendingText();
        }
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!walked[i])
            continue;
        const auto r = static_cast<std::size_t>(reference);
        if (reference < 0 || !vectors[r].XAscending || vectors[r].Count == 0)
            rows[i].Cells.back() = Text(NAN);
        else
            rows[i].Cells.back() = walked[r] ? Text(MeasureDelay(*walked[i], *walked[r])) : PendingText();
    }
    m_cache->Sweep();
    m_table->SetContent(header, rows);
    m_cache->StartBuilds();
}
