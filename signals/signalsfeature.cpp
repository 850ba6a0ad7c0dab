/*
 * Puts the vectors' names in a docked, filterable tree and turns check boxes, buttons, drops and
 * signal set files into moves of series between panels. A worker builds the tree; its queued
 * result fills the model, after which the check boxes and the filter are applied. The panels hold
 * the truth about what is shown: edits go to the panel model inside a change scope, and SyncShown
 * then copies the outcome back to the check boxes. Vectors are known by their index, shared by the
 * names, the series, m_homes and m_before, so m_homes is dropped when the names change.
 */
#include "signals/signalsfeature.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/panelmodel.h"
#include "signals/signalmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The band along the grid's right and bottom edge where a drop makes a new panel.
constexpr int kDropEdge = 12;

const QString kSetFilter = QStringLiteral("Signal sets (*.txt);;All files (*)");

}  // namespace

// Wires the feature up without making the dock, which waits for the first ShowBrowser(true). A
// host without Tools or AddFileItem leaves the matching action pointers null, so code that uses
// them has to test for that.
TSignalsFeature::TSignalsFeature(QMainWindow& window, QWidget& clientArea, TPanelModel& panels, TSignalsHost host)
    : QObject(&window), m_window(window), m_clientArea(clientArea), m_panels(panels), m_host(std::move(host))
{
    setObjectName(QStringLiteral("SignalsFeature"));
    m_model = new TSignalModel(this);
    connect(m_model, &TSignalModel::ShowWanted, this, &TSignalsFeature::SetShown);
    if (m_host.Tools) {
        m_signalsAction = m_host.Tools->addAction(QStringLiteral("Signals"));
        m_signalsAction->setObjectName(QStringLiteral("MenuItemToolsSignals"));
        m_signalsAction->setCheckable(true);
        m_signalsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        connect(m_signalsAction, &QAction::toggled, this, &TSignalsFeature::ShowBrowser);
    }
    if (m_host.AddFileItem) {
        m_saveSet = m_host.AddFileItem("MenuItemFileSaveSignalSet", QStringLiteral("Save signal set\u2026"));
        m_loadSet = m_host.AddFileItem("MenuItemFileLoadSignalSet", QStringLiteral("Load signal set\u2026"));
        connect(m_saveSet, &QAction::triggered, this, [this] {
            // A cancelled dialog returns an empty name, which is neither saved nor reported as an
            // error.
            const QString name = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Save signal set"), {}, kSetFilter,
                                                              nullptr, QFileDialog::DontUseNativeDialog);
            if (!name.isEmpty() && !SaveSignalSet(name) && m_host.ShowError)
                m_host.ShowError(QStringLiteral("Cannot write %1").arg(name));
        });
        connect(m_loadSet, &QAction::triggered, this, [this] {
            const QString name = QFileDialog::getOpenFileName(&m_window, QStringLiteral("Load signal set"), {}, kSetFilter,
                                                              nullptr, QFileDialog::DontUseNativeDialog);
            if (!name.isEmpty() && !LoadSignalSet(name) && m_host.ShowError)
                m_host.ShowError(QStringLiteral("Cannot read %1").arg(name));
        });
    }
    // The two handlers work as a pair: the first notes where the vectors are, the second compares
    // that with where they ended up.
    connect(&m_panels, &TPanelModel::Changing, this, &TSignalsFeature::PanelsChanging);
    connect(&m_panels, &TPanelModel::Changed, this, &TSignalsFeature::PanelsChanged);
    // Signals dragged from the browser are dropped on the panels or between them; other drops
    // (files) are left to the window.
    m_clientArea.setAcceptDrops(true);
    // Drag and drop events go to the client area, not to this object, so eventFilter takes them
    // from there; without setAcceptDrops the widget would not get them.
    m_clientArea.installEventFilter(this);
}

TSignalsFeature::~TSignalsFeature()
{
    // The worker's function holds a plain pointer to this object and posts its result through it,
    // so it must have finished before the members go.
    m_build.Wait();
}

bool TSignalsFeature::TreeReady() const
{
    return m_treeReady;
}

// Keeps the menu item and the dock in step, whichever of them started the change. Setting the
// action's check calls this method again from inside; that inner call does the work, and the outer
// one then finds the states equal, so the recursion ends after one level.
void TSignalsFeature::ShowBrowser(bool show)
{
    if (show && !m_dock)
        BuildDock();
    if (m_signalsAction && m_signalsAction->isChecked() != show)
        m_signalsAction->setChecked(show);  // comes back here through toggled
    // isVisibleTo asks whether the dock would be visible were the window shown, so the comparison
    // also holds while the main window itself is hidden.
    if (m_dock && m_dock->isVisibleTo(&m_window) != show)
        m_dock->setVisible(show);
    if (show) {
        // The tree is built when needed: if the names differ from those of the last build, or if
        // no tree is ready and no build has been started. A build already running for the same
        // names is left to finish.
        if (m_treeNames != m_panels.YNames() || (!m_treeReady && !m_build))
            RebuildTree();
        m_filterEdit->setFocus();
        m_filterEdit->selectAll();
    }
}

// Makes the widgets once, restores the remembered options and connects the signals last. The order
// matters: restoring an option before the connections exist neither writes the settings again nor
// runs the filter.
void TSignalsFeature::BuildDock()
{
    m_dock = new QDockWidget(QStringLiteral("Signals"), &m_window);
    m_dock->setObjectName(QStringLiteral("SignalsDock"));
    auto* body = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    m_filterEdit = new QLineEdit(body);
    m_filterEdit->setObjectName(QStringLiteral("SignalsFilter"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter"));
    m_filterEdit->setClearButtonEnabled(true);
    layout->addWidget(m_filterEdit);

    auto* options = new QHBoxLayout;
    m_mode = new QComboBox(body);
    m_mode->setObjectName(QStringLiteral("SignalsFilterMode"));
    // The order of the entries is part of the contract: the index is cast to TFilterMode in
    // ApplyFilter and is stored as signals/filterMode, so reordering them changes the meaning of
    // saved settings.
    m_mode->addItems({QStringLiteral("Substring"), QStringLiteral("Glob"), QStringLiteral("Regular expression")});
    m_ignoreCase = new QCheckBox(QStringLiteral("Ignore case"), body);
    m_ignoreCase->setObjectName(QStringLiteral("SignalsIgnoreCase"));
    m_flat = new QCheckBox(QStringLiteral("Flat list"), body);
    m_flat->setObjectName(QStringLiteral("SignalsFlat"));
    options->addWidget(m_mode);
    options->addWidget(m_ignoreCase);
    options->addWidget(m_flat);
    options->addStretch();
    layout->addLayout(options);

    m_error = new QLabel(body);
    m_error->setObjectName(QStringLiteral("SignalsFilterError"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    m_count = new QLabel(body);
    m_count->setObjectName(QStringLiteral("SignalsCount"));
    layout->addWidget(m_count);

    m_view = new QTreeView(body);
    m_view->setObjectName(QStringLiteral("SignalsTree"));
    m_view->setModel(m_model);
    m_view->setUniformRowHeights(true);  // rows are never measured one by one
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    layout->addWidget(m_view, 1);

    auto* buttons = new QHBoxLayout;
    m_showOnly = new QPushButton(QStringLiteral("Show only matching"), body);
    m_showOnly->setObjectName(QStringLiteral("SignalsShowOnlyMatching"));
    m_showAll = new QPushButton(QStringLiteral("Show all"), body);
    m_showAll->setObjectName(QStringLiteral("SignalsShowAll"));
    buttons->addWidget(m_showOnly);
    buttons->addWidget(m_showAll);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_dock->setWidget(body);
    m_window.addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    // A third of the window, but at least 260 pixels: a window 1200 wide gives 400, one 600 wide
    // gives 260 rather than 200.
    m_window.resizeDocks({m_dock}, {std::max(260, m_window.width() / 3)}, Qt::Horizontal);

    if (m_host.Settings) {
        const std::unique_ptr<QSettings> settings = m_host.Settings();
        // A stored number outside 0 to 2 is brought to the nearest entry, and text that is no
        // number reads as 0.
        m_mode->setCurrentIndex(std::clamp(settings->value(QStringLiteral("signals/filterMode"), 0).toInt(), 0, 2));
        m_ignoreCase->setChecked(settings->value(QStringLiteral("signals/ignoreCase"), false).toBool());
        m_flat->setChecked(settings->value(QStringLiteral("signals/flat"), false).toBool());
        // The check box is not connected to the model yet, so the restored value is handed over
        // directly.
        m_model->SetFlat(m_flat->isChecked());
        // The settings object is opened anew for each change and destroyed at the end of the call,
        // so none is held while the dock exists.
        auto remember = [this] {
            const std::unique_ptr<QSettings> settings = m_host.Settings();
            settings->setValue(QStringLiteral("signals/filterMode"), m_mode->currentIndex());
            settings->setValue(QStringLiteral("signals/ignoreCase"), m_ignoreCase->isChecked());
            settings->setValue(QStringLiteral("signals/flat"), m_flat->isChecked());
        };
        connect(m_mode, &QComboBox::currentIndexChanged, this, remember);
        connect(m_ignoreCase, &QCheckBox::toggled, this, remember);
        connect(m_flat, &QCheckBox::toggled, this, remember);
    }
    connect(m_filterEdit, &QLineEdit::textChanged, this, &TSignalsFeature::ApplyFilter);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &TSignalsFeature::ApplyFilter);
    connect(m_ignoreCase, &QCheckBox::toggled, this, &TSignalsFeature::ApplyFilter);
    connect(m_flat, &QCheckBox::toggled, m_model, &TSignalModel::SetFlat);
    connect(m_showOnly, &QPushButton::clicked, this, [this] { ShowOnly(m_model->Matches()); });
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // Every vector of the filtered set; the others stay as they are.
        std::vector<int> vectors;
        const std::vector<char>& matches = m_model->Matches();
        for (std::size_t k = 0; k < matches.size(); ++k)
            if (matches[k])
                vectors.push_back(static_cast<int>(k));
        SetShown(vectors, true);
    });
    // The signal also reports false when the dock goes out of view along with its window.
    // isVisibleTo tells the two apart, so the menu item is unchecked only when the dock itself was
    // hidden, for instance by its close button.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && !m_dock->isVisibleTo(&m_window) && m_signalsAction)
            m_signalsAction->setChecked(false);
    });
}

// Starts a build of the current names' tree and returns before its result is in the model. Until
// then m_treeReady is false, which makes ApplyFilter and SyncShown do nothing; the queued result
// calls both itself.
void TSignalsFeature::RebuildTree()
{
    m_treeNames = m_panels.YNames();
    m_treeReady = false;
    const int generation = ++m_generation;
    // An earlier build is waited for before its task is replaced, so two builds never overlap.
    // This blocks the caller for as long as the old one still runs.
    m_build.Wait();
    // The names are an implicitly shared copy: the worker reads them while the window goes on.
    m_build = Tasks::Start([this, generation, names = m_treeNames] {
        auto tree = std::make_shared<const TSignalTree>(BuildSignalTree(names));
        // The model belongs to the window's thread, so the worker doesn't touch it; the queued
        // call runs in this object's thread, once its event loop gets to it.
        QMetaObject::invokeMethod(this, [this, generation, tree, names] {
            // Waiting for the old worker doesn't take back a result it has already queued. If
            // build 1 has posted its call and RebuildTree raises m_generation to 2, that call
            // arrives with 1 and is dropped.
            if (generation != m_generation)
                return;
            // SetTree marks every vector as matching and shown, so the real check boxes and the
            // filter have to be applied after it. m_treeReady must be set in between, because both
            // calls return at once while it is false.
            m_model->SetTree(tree, names);
            m_treeReady = true;
            SyncShown();
            ApplyFilter();
        }, Qt::QueuedConnection);
    });
}

// Compiles the filter field's text into a matcher and hands the model one match flag per name.
// Runs on each change of the text, the mode or the case box, and once after a build. With an empty
// pattern nothing is expanded, however short the list is.
void TSignalsFeature::ApplyFilter()
{
    // The filter field is null until BuildDock has run, and without a ready tree the model has no
    // current names to match.
    if (!m_filterEdit || !m_treeReady)
        return;
    TSignalFilter filter;
    filter.Pattern = m_filterEdit->text();
    filter.Mode = static_cast<TFilterMode>(std::clamp(m_mode->currentIndex(), 0, 2));
    filter.IgnoreCase = m_ignoreCase->isChecked();
    QString error;
    const std::optional<TNameMatcher> matcher = TNameMatcher::Make(filter, &error);
    if (!matcher) {
        // The last good match stays in the tree.
        m_error->setText(error);
        m_error->show();
        return;
    }
    m_error->hide();
    m_model->SetMatches(MatchNames(m_model->Names(), *matcher));
    m_count->setText(QStringLiteral("%1 of %2 match").arg(m_model->MatchCount()).arg(m_model->Names().size()));
    // A short result is opened whole; a long one keeps its scopes closed.
    if (m_model->MatchCount() <= 200 && !filter.Pattern.isEmpty())
        m_view->expandAll();
}

// Takes a snapshot, per vector, of its panel and that panel's place in the grid. A vector on no
// panel keeps the default entry, a null panel and index -1, which PanelsChanged skips.
void TSignalsFeature::PanelsChanging()
{
    // The places are looked up once per panel here, so the loop over the vectors needs no search
    // of the panel list for each one.
    QHash<const TChart*, int> places;
    for (int i = 0; i < m_panels.Count(); ++i)
        places.insert(m_panels.Charts()[i], i);
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    m_before.assign(static_cast<std::size_t>(series.size()), {});
    QPointer<TChart> last;  // one guard per panel, shared by its vectors
    for (qsizetype k = 0; k < series.size(); ++k) {
        TChart* panel = series[k]->ParentChart();
        if (panel == nullptr)
            continue;
        if (last != panel)
            last = panel;
        m_before[static_cast<std::size_t>(k)] = {last, places.value(panel, -1)};
    }
}

void TSignalsFeature::PanelsChanged()
{
    // A vector a panel command took off (a panel's X) comes back where it was, as one hidden
    // here. A panel a load destroyed has left its guards null.
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    // The snapshot is by index, so it can be compared only while the number of series is
    // unchanged. After a load that alters the number, it is dropped unused.
    if (m_before.size() == static_cast<std::size_t>(series.size())) {
        m_homes.resize(m_before.size());
        for (std::size_t k = 0; k < m_before.size(); ++k)
            if (m_before[k].Panel && series[static_cast<qsizetype>(k)]->ParentChart() == nullptr)
                m_homes[k] = m_before[k];
    }
    m_before.clear();
    if (m_panels.YNames() != m_treeNames) {
        // The remembered places belong to indices of the old names; kept, they would send a new
        // vector to the place of an unrelated one.
        m_homes.clear();
        // With the dock hidden the build is put off: m_treeNames keeps the old names, so the next
        // ShowBrowser(true) sees the difference and starts it.
        if (m_dock && m_dock->isVisibleTo(&m_window))
            RebuildTree();
        else
            m_treeReady = false;
        return;
    }
    SyncShown();
}

void TSignalsFeature::SyncShown()
{
    if (!m_treeReady)
        return;
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    // Sized by the tree's names, since the model looks vectors up by that numbering. The loop
    // stops at the shorter of the two lists, and names without a series stay unchecked.
    std::vector<char> shown(static_cast<std::size_t>(m_treeNames.size()), 0);
    for (qsizetype k = 0; k < series.size() && k < m_treeNames.size(); ++k)
        shown[static_cast<std::size_t>(k)] = series[k]->ParentChart() != nullptr;
    m_model->SetShown(shown);
}

bool TSignalsFeature::IsShown(int vector) const
{
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    return vector >= 0 && vector < series.size() && series[vector]->ParentChart() != nullptr;
}

// Makes a panel holding just this vector, titled "y vs x" with the names on its axes, and moves
// the series there. Returns null when the model gives no panel. The index must be in range, as the
// series is fetched unchecked; the callers test it first.
TChart* TSignalsFeature::NewPanelFor(int vector)
{
    TChart* panel = m_panels.NewPanel();
    if (panel == nullptr)
        return nullptr;
    const QString yName = m_panels.YNames().value(vector);
    const QString xName = m_panels.XNames().value(vector);
    panel->Title().Text.append(yName + QStringLiteral(" vs ") + xName);
    panel->BottomAxis().Title.Caption = xName;
    panel->LeftAxis().Title.Caption = yName;
    TFastLineSeries* series = m_panels.VectorSeries()[vector];
    series->SetParentChart(panel);
    series->SetShowInLegend(false);
    return panel;
}

// Rebuilds a panel's titles from the vectors that are on it now, in index order. With a and b on a
// panel whose bottom axis reads t, the left axis becomes "a and b" and the title "a and b vs t". A
// panel without vectors keeps its titles.
void TSignalsFeature::TitleJoined(TChart* panel)
{
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    QString joined;
    int count = 0;
    for (qsizetype k = 0; k < series.size(); ++k)
        if (series[k]->ParentChart() == panel) {
            if (count++ > 0)
                joined += QStringLiteral(" and ");
            joined += m_panels.YNames().value(k);
        }
    if (count == 0)
        return;
    // One vector left: titled as Separate titles it; more: as Combine does.
    for (int s = 0; s < panel->SeriesCount(); ++s)
        panel->Series(s)->SetShowInLegend(count > 1);
    panel->LeftAxis().Title.Caption = joined;
    panel->Title().Text.clear();
    panel->Title().Text.append(joined + QStringLiteral(" vs ") + panel->BottomAxis().Title.Caption);
}

// Hides or shows a list of vectors, skipping indices out of range and vectors already in the
// wanted state. Hiding records the panel and its place in m_homes; showing uses that record to put
// the vector back, or makes a new panel if the old one has gone.
void TSignalsFeature::SetShown(const std::vector<int>& vectors, bool show)
{
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    // Grown before the loop, so that each checked index has an entry and the reference taken to it
    // stays valid while the loop runs.
    if (m_homes.size() < static_cast<std::size_t>(series.size()))
        m_homes.resize(static_cast<std::size_t>(series.size()));
    bool changed = false;
    bool made = false;
    QSet<TChart*> touched;  // panels that lost or got back a series: titled once at the end
    {
        // The scope has its own block, so the change ends before SyncShown reads the panels.
        const TPanelModel::TChangeScope change(m_panels, show ? TPanelChange::AddVector : TPanelChange::Close);
        for (const int k : vectors) {
            if (k < 0 || k >= series.size())
                continue;
            TFastLineSeries* s = series[k];
            TChart* panel = s->ParentChart();
            THome& home = m_homes[static_cast<std::size_t>(k)];
            if (!show) {
                if (panel == nullptr)
                    continue;
                // Must come before the close or the detaching, since afterwards neither the panel
                // nor its place can be read from the series.
                home = {panel, m_panels.IndexOf(panel)};
                // The last series takes its panel with it; otherwise only the series leaves, and
                // the panel is retitled below.
                if (panel->SeriesCount() <= 1) {
                    m_panels.Close(m_panels.IndexOf(panel));
                } else {
                    s->SetParentChart(nullptr);
                    touched.insert(panel);
                }
                changed = true;
                continue;
            }
            if (panel != nullptr)
                continue;
            changed = true;
            // Both tests are needed: the guard is null once the panel is destroyed, while a panel
            // that still exists may no longer be in the grid.
            if (home.Panel && m_panels.Contains(home.Panel)) {
                s->SetParentChart(home.Panel);
                touched.insert(home.Panel.data());
                continue;
            }
            TChart* made1 = NewPanelFor(k);
            if (made1 == nullptr)
                continue;
            made = true;
            // Back where its panel was in the grid.
            if (home.Index >= 0 && home.Index < m_panels.Count() - 1) {
                // The new panel is last in the list. With panels A, B, C and the new N, and a
                // remembered index of 1, the list A, B, C, N becomes A, B, C and then A, N, B, C.
                // An index at or past the end leaves N where it is.
                QVector<TChart*> order = m_panels.Charts();
                order.removeLast();
                order.insert(home.Index, made1);
                m_panels.Reorder(order);
            }
            // Other hidden vectors of that panel come back to this one.
            for (THome& other : m_homes)
                if (other.Panel == home.Panel && &other != &home)
                    other.Panel = made1;
            home.Panel = made1;
        }
        // A panel noted earlier may have been closed later in the same loop: hiding both vectors
        // of a panel of two notes it at the first and closes it at the second.
        for (TChart* panel : std::as_const(touched))
            if (m_panels.Contains(panel)) {
                TitleJoined(panel);
                panel->Repaint();
            }
        if (changed)
            m_panels.Arrange();
        if (made && m_host.Recolour)
            m_host.Recolour();
    }
    SyncShown();
}

// Brings the panels to exactly the given flags by changing only the vectors that differ. With
// three vectors, flags {1, 0} and just 1 and 2 shown, vector 0 is shown and 1 and 2 are hidden.
void TSignalsFeature::ShowOnly(const std::vector<char>& shown)
{
    std::vector<int> hide, show;
    const int count = static_cast<int>(m_panels.VectorSeries().size());
    for (int k = 0; k < count; ++k) {
        // Flags may be fewer than the series; a vector past their end counts as not wanted.
        const bool want = k < static_cast<int>(shown.size()) && shown[static_cast<std::size_t>(k)];
        if (want != IsShown(k))
            (want ? show : hide).push_back(k);
    }
    // Spans both calls, so hiding and showing lie within one change.
    const TPanelModel::TChangeScope change(m_panels, TPanelChange::Close);
    if (!hide.empty())
        SetShown(hide, false);
    if (!show.empty())
        SetShown(show, true);
}

// Moves the vectors to one panel. When panel is null, the first usable vector decides it, by
// getting a new panel or by already having a fitting one, and the rest of the list joins that
// panel.
void TSignalsFeature::DropVectors(const std::vector<int>& vectors, TChart* panel)
{
    const QVector<TFastLineSeries*>& series = m_panels.VectorSeries();
    if (panel && !m_panels.Contains(panel))
        return;
    QSet<TChart*> sources;  // panels that kept some of their series: titled by what is left
    {
        const TPanelModel::TChangeScope change(m_panels, TPanelChange::Combine);
        for (const int k : vectors) {
            if (k < 0 || k >= series.size())
                continue;
            TFastLineSeries* s = series[k];
            TChart* from = s->ParentChart();
            // The null test keeps a hidden vector, whose own panel is null too, from passing as
            // already in place when a new panel is asked for.
            if (from == panel && panel != nullptr)
                continue;
            // Dropping 2 and 5 on empty space gives 2 a new panel on the first pass; panel is then
            // set, so 5 takes the other branch and joins it.
            if (panel == nullptr) {
                if (from && from->SeriesCount() <= 1 && m_panels.IndexOf(from) == m_panels.Count() - 1) {
                    panel = from;  // already alone on the last panel: that is the new panel
                    continue;
                }
                s->SetParentChart(nullptr);
                panel = NewPanelFor(k);
            } else {
                s->SetParentChart(panel);
            }
            // A source panel left without series is closed; one that keeps some is noted for a new
            // title.
            if (from && from != panel) {
                if (from->SeriesCount() == 0)
                    m_panels.Close(m_panels.IndexOf(from));
                else
                    sources.insert(from);
            }
        }
        if (panel == nullptr)
            return;
        sources.insert(panel);
        // A noted source can have been closed since: dragging both vectors of a panel of two notes
        // it after the first and empties it with the second.
        for (TChart* touched : std::as_const(sources))
            if (m_panels.Contains(touched)) {
                TitleJoined(touched);
                touched->Repaint();
            }
        m_panels.Arrange();
        if (m_host.Recolour)
            m_host.Recolour();
    }
    SyncShown();
}

// Writes the names in index order as UTF-8, the encoding LoadSignalSet reads, and replaces what
// the file held.
bool TSignalsFeature::SaveSignalSet(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QByteArray text;
    const QStringList& names = m_panels.YNames();
    for (int k = 0; k < names.size(); ++k)
        if (IsShown(k))
            text += names[k].toUtf8() + '\n';
    return file.write(text) == text.size();
}

// The file is opened before the panels are touched, so a file that can't be opened leaves them as
// they were.
bool TSignalsFeature::LoadSignalSet(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    ShowOnly(MatchSignalSet(m_panels.YNames(), ReadSignalSet(QString::fromUtf8(file.readAll()))));
    return true;
}

// Handles the drags that carry the browser's own type and returns false for the rest, so those go
// on to their usual handling.
bool TSignalsFeature::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_clientArea)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The drag enter and drag move events both derive from QDropEvent, so one cast serves for
        // the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasFormat(TSignalModel::MimeType()))
            return false;
        // The model also offers a move, after which the view would try to remove the dragged rows
        // from its model; a copy leaves the tree alone.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(TSignalModel::MimeType()))
            return false;
        // The panel under the pointer, else none: a new panel. So is the grid's right or bottom
        // edge, which a grid without a gap still has.
        TChart* target = nullptr;
        const QPoint at = drop->position().toPoint();
        // In an area 800 wide the band starts at x = 788. It is tested before the widgets, so a
        // drop there makes a new panel even when a chart covers the spot.
        const bool edge = at.x() >= m_clientArea.width() - kDropEdge || at.y() >= m_clientArea.height() - kDropEdge;
        // childAt gives the deepest widget, which may be a child of a chart, so the search climbs
        // the parents until it meets a panel of the grid or reaches the client area, which leaves
        // target null.
        for (QWidget* w = edge ? nullptr : m_clientArea.childAt(at); w && w != &m_clientArea; w = w->parentWidget())
            if (auto* chart = qobject_cast<TChart*>(w); chart && m_panels.Contains(chart)) {
                target = chart;
                break;
            }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        DropVectors(TSignalModel::Decode(drop->mimeData()->data(TSignalModel::MimeType())), target);
        return true;
    }
    default:
        return false;
    }
}
