// The features beyond the base form, connected to the window in one place.
#include "app/features.h"

#include "app/application.h"
#include "app/computed.h"
#include "app/keyswindow.h"
#include "app/measstatements.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "app/recentfiles.h"
#include "app/reload.h"
#include "chart/fastlineseries.h"
#include "comparison/comparebands.h"
#include "comparison/comparefeature.h"
#include "comparison/comparefeature.h"
#include "data/table.h"
#include "data/units.h"
#include "export/outputcommands.h"
#include "cursors/cursorsfeature.h"
#include "formats/formatsfeature.h"
#include "loading/loader.h"
#include "panels/bodeview.h"
#include "panels/polarview.h"
#include "panels/unitaxes.h"
#include "signals/signalsfeature.h"
#include "spectra/spectrumfeature.h"
#include "chart/chart.h"
#include "cursors/cursortool.h"
#include "view/viewoptions.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace {

// The menus after the base ones, in their order.
const char* const kExtraMenuOrder[] = {"View", "Tools"};

// The place of an extra menu's title: View gives 0, Tools 1, and any other title 2, which puts it
// after both.
int ExtraRank(const QString& title)
{
    for (int i = 0; i < int(std::size(kExtraMenuOrder)); ++i)
        if (title == QLatin1String(kExtraMenuOrder[i]))
            return i;
    return int(std::size(kExtraMenuOrder));
}

}  // namespace

// Each call opens a new object on the same per-user INI file. The caller owns it, and changes are
// written to the file at the latest when it is destroyed, so short-lived use is enough to save a
// value.
std::unique_ptr<QSettings> OpenZintraSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Zintra"), QStringLiteral("zintra"));
}

// Finds the menu or makes it, so features can ask for the same one in any order. If Tools exists
// when View is first asked for, the loop stops at Tools, whose rank 1 is above 0, and View goes in
// before it.
QMenu* ExtraMenu(QMenuBar* bar, const QString& title)
{
    const QString name = QStringLiteral("Menu") + title;
    // Found again by its object name, which is built from the title; the title therefore has to be
    // spelled the same in every call.
    if (auto* menu = bar->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly))
        return menu;
    auto* menu = new QMenu(title, bar);
    menu->setObjectName(name);
    // Before the first extra menu that ranks after this one, else at the end.
    QAction* before = nullptr;
    for (QAction* action : bar->actions()) {
        QMenu* other = action->menu();
        // The property marks menus made here, so base menus are passed over. Equal ranks do not
        // stop the search, which keeps menus of unlisted titles in the order they were made.
        if (other && other->property("zintraExtra").toBool() && ExtraRank(other->title()) > ExtraRank(title)) {
            before = action;
            break;
        }
    }
    menu->setProperty("zintraExtra", true);
    // With before still null, insertMenu appends at the end of the bar.
    bar->insertMenu(before, menu);
    return menu;
}

// The property on the menu records that its separator is there, so however many items follow, the
// menu gets one.
void AddExtraSeparator(QMenu* baseMenu)
{
    if (!baseMenu->property("zintraExtraSeparator").toBool()) {
        baseMenu->addSeparator();
        baseMenu->setProperty("zintraExtraSeparator", true);
    }
}

// The separator comes with the first extra item, so a base menu that gets none has no stray line
// at its end. The menu owns the action.
QAction* AddExtraItem(QMenu* baseMenu, const char* objectName, const QString& text)
{
    AddExtraSeparator(baseMenu);
    QAction* action = baseMenu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

// Gathers what the compare feature needs from the window as functions. They capture the form and
// read its members when called, so they follow later changes of the table, colours and options,
// and can reach features made after this one.
TCompareHost TForm1::CompareHost()
{
    TCompareHost host;
    host.AddFileItem = [this](const char* name, const QString& text) { return AddExtraItem(MenuItemFile, name, text); };
    host.Tools = ExtraMenu(MainMenu1, QStringLiteral("Tools"));
    host.AddOption = [this](QMenu* menu, const char* name, const QString& text, const QString& key) {
        return AddOption(menu, name, text, key);
    };
    host.Table = [this] { return Table(); };
    // m_formats is made later in BuildFeatures; until then the answer is -1.
    host.PlotFor = [this](const QString& fileName) { return m_formats ? m_formats->PlotFor(fileName) : -1; };
    host.Loader = [this]() -> TLoader& { return Loader(); };
    host.ReadOptions = [this] {
        // A copy, so the header switch of this moment is added without changing the form's own
        // ReadOptions.
        TReadOptions options = ReadOptions;
        options.SplitHeaderNames = SplitHeaderNames;
        return options;
    };
    host.Background = [this] { return QColor::fromRgba(BackgroundColour); };
    host.Palette = [this] {
        QVector<QColor> palette;
        for (const TAlphaColor colour : SeriesPalette)
            palette.append(QColor::fromRgba(colour));
        return palette;
    };
    host.ShowInReadout = [this](TFastLineSeries* series) {
        // The added series use the same handlers as the form's own; the form as receiver ends the
        // connections when either side is destroyed.
        connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
        connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
    };
    host.DroppedFile = [](const QMimeData& data) { return FirstDroppableFile(data); };
    return host;
}

// The order of the lines matters: it sets the order of items within a menu, and several features
// are handed members made above them. Functions passed to a feature may name later members, but
// then test the pointer or run only after everything is built. RestoreOptions acts on the options
// registered by then, so it belongs after this.
void TForm1::BuildFeatures()
{
    // Each feature: one line that makes its member, which adds its menu items and connections.
    m_loader = new TLoader(*this, *ClientArea);  // loads off the window's thread, their progress and Esc
    BuildViewOptions();
    BuildArrangement();
    m_outputCommands = new TOutputCommands(
        *this, m_panels,
        {MenuItemOutput, [this](const char* name, const QString& text) { return AddExtraItem(MenuItemOutput, name, text); },
         m_use == TUse::Screen, [this] { return PictureGrid(); }, [](const QString& message) { TApplication::ShowError(message); },
         OpenZintraSettings});
    m_recentFiles = new TRecentFiles(*this);
    m_keysCommand = new TKeysCommand(*this);
    // The functions here test their pointers because the table may be absent and m_computedVectors
    // is made further down. Without a table the first column is an empty buffer, and without
    // computed vectors the NaN count is 0.
    m_cursors = new TCursorsFeature(*this, *ClientArea, *ExtraMenu(MainMenu1, QStringLiteral("Tools")), Charts, VectorSeries,
                                    {[this] { return m_table && !m_table->Columns.empty() ? m_table->Columns[0] : TValueBuffer(); },
                                     [this] { return m_viewOptions && m_viewOptions->Engineering(); },
                                     [this](int k) { return m_computedVectors ? m_computedVectors->NanCount(k) : 0; },
                                     OpenZintraSettings,
                                     [this](QMenu* menu, const char* name, const QString& text, const QString& key) {
                                         return AddOption(menu, name, text, key);
                                     }});
    m_notes = new TNoteBar(*this);
    m_computedVectors = new TComputedVectors(*this);
    connect(AddExtraItem(MenuItemFile, "MenuItemFileOpenRuns", QStringLiteral("Open runs…")), &QAction::triggered, this,
            &TForm1::MenuItemFileOpenRunsClick);
    connect(AddExtraItem(MenuItemFile, "MenuItemFileLoadRunParameters", QStringLiteral("Load run parameters…")),
            &QAction::triggered, this, &TForm1::MenuItemFileLoadRunParametersClick);
    // Has to exist before the compare bands, which take a reference to it, and before the cursors
    // are given the added runs.
    m_compare = new TCompareFeature(*this, m_panels, CompareHost());
    // A load command replaces the added files; the live reload, which tells no FileLoaded, keeps them.
    connect(this, &TForm1::FileLoaded, m_compare, &TCompareFeature::FileLoaded);
    m_compareBands = new TCompareBands(*m_compare, *this, *ExtraMenu(MainMenu1, QStringLiteral("View")),
        [this](QMenu* menu, const char* name, const QString& text, const QString& key) {
            return AddOption(menu, name, text, key);
        });
    BuildRunsView();  // a file of several runs: all of them on each vector's panel
    m_cursors->SetMoreSeries([this] {  // the added runs are measured too
        std::vector<TMeasureSeriesGroup> groups;
        // Asked anew on each call, so runs added or removed later are followed. Each run's series
        // go with that run's own first column, not with the main file's.
        for (int run = 0; run < m_compare->RunCount(); ++run)
            groups.push_back({m_compare->RunSeries(run), m_compare->RunFirstColumn(run)});
        return groups;
    });
    // After the compare feature's own handlers, so its series are back when the cursors look.
    connect(&m_panels, &TPanelModel::Changing, m_cursors, &TCursorsFeature::PanelsChanging);
    // Direct connections run in the order they were made, so moving these two above the making of
    // m_compare would let the cursors look too early.
    connect(&m_panels, &TPanelModel::Changed, m_cursors, &TCursorsFeature::PanelsChanged);
    // Before the header-names option, which stays last in File.
    m_signals = new TSignalsFeature(*this, *ClientArea, m_panels,
        {ExtraMenu(MainMenu1, QStringLiteral("Tools")),
         [this](const char* name, const QString& text) { return AddExtraItem(MenuItemFile, name, text); },
         [this] { ApplyColourScheme(); AssignSeries0Colours(); }, [](const QString& message) { TApplication::ShowError(message); },
         OpenZintraSettings});
    BuildViews();
    // AddOption runs as an argument, before the feature's constructor, so the File menu has the
    // item by then. The switch it sets is the one CompareHost copies into its read options.
    m_formats = new TFormatsFeature(*this, AddOption(MenuItemFile, "MenuItemFileHeaderNames",
        QStringLiteral("Names from blank-separated headers"), QStringLiteral("File/NamesFromBlankHeaders")),
        [this](bool on) { SplitHeaderNames = on; });
    // Everything is handed over as functions and read on request. The vector index is checked
    // against both ends, because the read-out's lookup gives -1 when its label names no vector.
    m_spectrum = new TSpectrumFeature(*this, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
        {[this] { return YNames; },
         [this](int k) -> const TFastLineSeries* { return k >= 0 && k < VectorSeries.size() ? VectorSeries[k] : nullptr; },
         [this]() -> std::optional<std::pair<double, double>> {
             const TCursorTool& tool = m_cursors->Tool();
             // Both cursors must be placed; a single one gives no span.
             if (!tool.Position(TCursorTool::A) || !tool.Position(TCursorTool::B))
                 return std::nullopt;
             return std::pair{*tool.Position(TCursorTool::A), *tool.Position(TCursorTool::B)};
         },
         [this]() -> std::optional<std::pair<double, double>> {
             // Without panels there is no range to give; otherwise the first panel's bottom axis
             // speaks for all of them.
             if (Charts.isEmpty())
                 return std::nullopt;
             return std::pair{Charts[0]->BottomAxis().Minimum(), Charts[0]->BottomAxis().Maximum()};
         },
         [this] { return static_cast<int>(YNames.indexOf(LabelVector->text())); },  // the read-out's vector
         [this] { return m_lastLoadPath; }, &m_panels},
        this);
    m_measStatements = new TMeasStatementsCommand(*this, *ExtraMenu(MainMenu1, QStringLiteral("Tools")), [this] { return Table(); });
    connect(this, &TForm1::FileLoaded, m_measStatements, &TMeasStatementsCommand::FileLoaded);
    BuildFollowing();  // View|Follow growing file, after the View menu's other options
    // After the View menu's other items.
    QMenu* view = ExtraMenu(MainMenu1, QStringLiteral("View"));
    view->addSeparator();
    auto* bode = new TBodeView(m_panels, this);
    connect(AddOption(view, "MenuItemViewMagnitudePhase", QStringLiteral("Magnitude and phase together"),
                      QStringLiteral("View/MagnitudePhase")),
            &QAction::toggled, bode, &TBodeView::SetOn);
    // The object is not kept in a member: the form as parent owns it. m_viewOptions is used here
    // without a test, so it must have been made above.
    new TPolarView(m_panels, {m_viewOptions->ContextMenu(), [this] { return m_viewOptions->ContextTarget(); }}, this);
    // k counts the vectors without the first column, while Types includes it: vector 0 takes its
    // type from entry 1. Out of range, value() gives an empty string, so a missing table or a
    // short list does no harm.
    auto* unitAxes = new TUnitAxes(m_panels, [this](int k) {
        return VectorUnit(YNames.value(k), m_table ? m_table->Types.value(k + 1) : QString());
    }, this);
    // Connected to toggled, so a click and a restored setting both reach the view the same way.
    connect(AddOption(view, "MenuItemViewUnitAxes", QStringLiteral("Y axes by unit"), QStringLiteral("View/UnitAxes")),
            &QAction::toggled, unitAxes, &TUnitAxes::SetOn);
}

// Brings each registered option to its saved state, in the order they were added.
void TForm1::RestoreOptions()
{
    // From here on changes are saved. Toggles made before this call are not written, so building
    // the window cannot overwrite the saved choices.
    m_rememberOptions = true;
    const auto settings = OpenZintraSettings();
    for (const TRememberedOption& option : m_options) {
        // An option with no saved value counts as off.
        const bool on = settings->value(option.Key(), false).toBool();
        // trigger() flips the action, so it may run only when the states differ: saved on and
        // shown off gives on, but triggering one that already matches would turn it the wrong way.
        if (option.Action()->isChecked() != on)
            option.Action()->trigger();  // through its handler, as a click would
    }
    // Sent after the loop, when the saved states of all options have been gone through.
    emit OptionsRestored();
}

// Makes a checkable item whose state is kept under key, and returns it so that the caller can
// connect its own handler to toggled. The key identifies the saved value; two options sharing one
// would overwrite each other.
QAction* TForm1::AddOption(QMenu* menu, const char* objectName, const QString& text, const QString& key)
{
    if (!menu->property("zintraExtra").toBool())
        AddExtraSeparator(menu);  // in a base menu, after its own items
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(true);
    // Registered here so that RestoreOptions finds it; an option added after that call is saved
    // when toggled but not restored.
    m_options.emplace_back(action, key);
    // The key is captured by value because the handler outlives this call.
    connect(action, &QAction::toggled, this, [this, key](bool on) {
        // The settings object is a temporary, destroyed at the end of the statement, which writes
        // the value out right away.
        if (m_rememberOptions)
            OpenZintraSettings()->setValue(key, on);
    });
    return action;
}
