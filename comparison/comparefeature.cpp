/*
 * Compares added files with the one loaded first: every added file is a run, with a line series
 * per vector, drawn on the panel of the first file's vector it is matched with or on a panel of
 * its own. AddFile and AddFileFromUser both end in AddRead, which appends the run and calls Place.
 * When the panel model changes, Changing detaches the series and notes where they were, and
 * Changed calls Place to put them back. Place also keeps the difference curves and their panels up
 * to date; m_placing stops it from being started again by its own changes to the panels.
 */
#include "comparison/comparefeature.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "comparison/runshade.h"
#include "comparison/tolerancedialog.h"
#include "comparison/tolerancedialog.h"
#include "data/errors.h"
#include "data/numbertext.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "loading/loader.h"
#include "panels/panelmodel.h"
#include "panels/speedbutton.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

const QString kTitle = QStringLiteral("Add file to compare");

// The k-th added run's difference line: its vector's colour moved this far towards the
// background, a step lighter for each later run.
double Shade(int run)
{
    // The step stops at run 7. The difference lines use Shade(r) - Shade(0), which is 0 for the
    // first added run, 0.07 for the next and at most 7 * 0.07 = 0.49, so even a late run keeps
    // about half of its vector's colour.
    return 0.30 + 0.07 * std::min(run, 7);
}

// t = 0 gives colour and t = 1 background, channel by channel; the result is opaque whatever the
// alpha of the two.
QColor Blend(QColor colour, QColor background, double t)
{
    // Adding 0.5 before the cast rounds to the nearest step, as the sum is not negative for t in 0
    // .. 1: 200 towards 255 at t = 0.07 is 203.85, with 0.5 added 204.35, so 204.
    auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

QString Number(double value)
{
    return NumberText(value, 4, 2);
}

// Lets two spellings of one path compare equal: a relative name becomes absolute, and
// /data/x/../a.csv becomes /data/a.csv. It works on the text of the path, so symbolic links are
// not followed.
QString Canonical(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// The series of the first file on a panel (the feature's own series have negative tags).
int BaseSeriesOn(const TChart& chart)
{
    int n = 0;
    for (int s = 0; s < chart.SeriesCount(); ++s)
        n += chart.Series(s)->Tag >= 0;
    return n;
}

}  // namespace

// host is moved into m_host before the body runs, so everything below must go through m_host.
TCompareFeature::TCompareFeature(QMainWindow& window, TPanelModel& panels, TCompareHost host)
    : QObject(&window), m_window(window), m_panels(panels), m_host(std::move(host))
{
    setObjectName(QStringLiteral("CompareFeature"));
    // Given as parent to each series when it is made, so one that has not yet been put on a chart
    // still has an owner.
    m_holder = new QObject(this);
    m_addAction = m_host.AddFileItem("MenuItemFileAddCompare", QStringLiteral("Add file to compare\u2026"));
    connect(m_addAction, &QAction::triggered, this, &TCompareFeature::MenuItemFileAddCompareClick);
    m_removeAction = m_host.AddFileItem("MenuItemFileRemoveCompare", QStringLiteral("Remove compared files"));
    // Enabled by AddRead once a run is in, and disabled again by RemoveAll.
    m_removeAction->setEnabled(false);
    connect(m_removeAction, &QAction::triggered, this, &TCompareFeature::RemoveAll);

    QMenu* tools = m_host.Tools;
    tools->addSeparator();
    m_differencesAction = m_host.AddOption(tools, "MenuItemToolsShowDifferences", QStringLiteral("Show differences"),
                                    QStringLiteral("Tools/ShowDifferences"));
    // Both ways go through Place: switched on, PlaceDifferences makes the curves and their panels;
    // switched off, it finds no pair in use and removes them.
    connect(m_differencesAction, &QAction::toggled, this, [this] { Place(TReason::Differences); });
    m_dashAction = m_host.AddOption(tools, "MenuItemToolsDashLaterRuns", QStringLiteral("Dash runs beyond the second"),
                                    QStringLiteral("Tools/DashLaterRuns"));
    // A dash changes nothing but the pen, so the series are restyled where they are, without a new
    // placing.
    connect(m_dashAction, &QAction::toggled, this, [this] {
        for (std::size_t r = 0; r < m_runs.size(); ++r)
            for (const TOverlay& o : m_runs[r]->Overlays)
                if (o.Series)
                    o.Series->SetLinePenStyle(RunPenStyle(static_cast<int>(r)));
    });
    m_tolerancesAction = tools->addAction(QStringLiteral("Compare tolerances\u2026"));
    m_tolerancesAction->setObjectName(QStringLiteral("MenuItemToolsTolerances"));
    connect(m_tolerancesAction, &QAction::triggered, this, &TCompareFeature::MenuItemToolsTolerancesClick);

    // The two work as a pair: Changing notes the X columns and the panels of the series as they
    // were, and the Place called from Changed compares with those notes.
    connect(&panels, &TPanelModel::Changing, this, &TCompareFeature::PanelsChanging);
    connect(&panels, &TPanelModel::Changed, this, &TCompareFeature::PanelsChanged);
    // A new grid (a resize) can bring a vector with differences to a column's last cell.
    connect(&panels, &TPanelModel::Arranged, this, [this] {
        // Place orders the panels itself and arranges them while m_placing is still set, so its
        // own Arranged must not start a second ordering here.
        if (m_placing || m_differencePanels.isEmpty())
            return;
        bool layout = false;
        Order(layout);
        if (layout)
            m_panels.Arrange();  // tells Arranged again, with nothing left to move
    });
    window.installEventFilter(this);  // a drop with Shift held
}

TCompareFeature::~TCompareFeature() = default;

Qt::PenStyle TCompareFeature::RunPenStyle(int run) const
{
    // The first file is the first run and added run 0 the second, drawn solid in their shades.
    return run >= 1 && m_dashAction->isChecked() ? Qt::DashLine : Qt::SolidLine;
}

// Runs are numbered from 0 in the order they were added, without the first file. A number out of
// range gives an empty name here, and 0, null or an empty result in the methods below.
QString TCompareFeature::RunName(int run) const
{
    return run >= 0 && run < RunCount() ? m_runs[static_cast<std::size_t>(run)]->ShortName : QString();
}

int TCompareFeature::RunVectorCount(int run) const
{
    return run >= 0 && run < RunCount() ? static_cast<int>(m_runs[static_cast<std::size_t>(run)]->Overlays.size()) : 0;
}

// RunVectorCount is 0 for a bad run, so the one test on k covers both arguments. A valid pair can
// still give null if the series itself has been deleted.
TFastLineSeries* TCompareFeature::RunSeries(int run, int k) const
{
    if (k < 0 || k >= RunVectorCount(run))
        return nullptr;
    return m_runs[static_cast<std::size_t>(run)]->Overlays[static_cast<std::size_t>(k)].Series;
}

// Series that are gone are left out, so a position in the result need not be the vector's number;
// use RunSeries(run, k) for that.
QVector<TFastLineSeries*> TCompareFeature::RunSeries(int run) const
{
    QVector<TFastLineSeries*> out;
    if (run >= 0 && run < RunCount())
        for (const TOverlay& o : m_runs[static_cast<std::size_t>(run)]->Overlays)
            if (o.Series)
                out.append(o.Series);
    return out;
}

// The column that all the run's series took as X when they were made; a later ExchangeXY of a
// series does not change it.
TValueBuffer TCompareFeature::RunFirstColumn(int run) const
{
    if (run < 0 || run >= RunCount() || m_runs[static_cast<std::size_t>(run)]->Table->Columns.empty())
        return {};
    return m_runs[static_cast<std::size_t>(run)]->Table->Columns[0];
}

bool TCompareFeature::DifferencesShown() const
{
    return m_differencesAction->isChecked();
}

// A pointer that is not null is not enough: RemovePanel takes a panel out of the model at once but
// deletes it later, and until then a QPointer still points to it. Hence the question to the model.
bool TCompareFeature::IsShown(const TChart* chart) const
{
    return chart && m_panels.Contains(chart);
}

// Taken from the series as they now stand on the panels, so after a Reverse X and Y of a vector
// are exchanged here. Results and PlaceDifferences turn them back before comparing.
TRunColumns TCompareFeature::FirstColumns() const
{
    return RunColumnsOf(m_panels.VectorSeries(), m_panels.YNames(), m_panels.XNames().value(0));
}

QString TCompareFeature::FirstShortName() const
{
    const auto table = m_host.Table();
    return table ? QFileInfo(table->FileName).completeBaseName() : QString();
}

// The name must differ from the first file's and every run's, since SetTolerances finds a pair's
// result by it. With "a" taken, run2/a.csv becomes "run2/a"; if that is taken too, it becomes "a
// (2)", then "a (3)" and so on.
QString TCompareFeature::ShortNameFor(const QString& fileName) const
{
    const QFileInfo info(fileName);
    QStringList taken{FirstShortName()};
    for (const auto& run : m_runs)
        taken << run->ShortName;
    QString name = info.completeBaseName();
    if (taken.contains(name))
        name = info.dir().dirName() + u'/' + name;  // the same name in another folder
    for (int k = 2; taken.contains(name); ++k)
        name = info.completeBaseName() + QStringLiteral(" (%1)").arg(k);
    return name;
}

// --- adding and removing files ---

QString TCompareFeature::Refusal(const QString& fileName) const
{
    // An empty answer means the file may be added. It is asked before the read, to spare a useless
    // one, and again in AddRead. The first test must stay first, as the last one uses
    // m_host.Table() without checking it.
    const QString shown = QFileInfo(fileName).fileName();
    if (m_panels.VectorSeries().isEmpty() || !m_host.Table())
        return QStringLiteral("Load a file with File|Load first: added files are compared with it.");
    if (RunCount() >= kMaxAddedFiles)
        return QStringLiteral("At most %1 files can be added to compare; %2 was not added.").arg(kMaxAddedFiles).arg(shown);
    const QString canonical = Canonical(fileName);
    bool already = Canonical(m_host.Table()->FileName) == canonical;
    for (const auto& run : m_runs)
        already = already || Canonical(run->FileName) == canonical;
    if (already)
        return QStringLiteral("%1 is already in the window.").arg(shown);
    return {};
}

// Collects from the host all that Read needs, so that Read can run on another thread without
// asking the window. Plot stays -1 when the host has no PlotFor.
TCompareFeature::TReadRequest TCompareFeature::ReadRequest(const QString& fileName) const
{
    TReadRequest request;
    request.FileName = fileName;
    request.Options = m_host.ReadOptions();
    request.Plot = m_host.PlotFor ? m_host.PlotFor(fileName) : -1;
    return request;
}

// As File|Load reads it: raw files by their content, the window's read options otherwise. Runs
// on any thread: it touches nothing of the window.
TTableRead TCompareFeature::Read(const TReadRequest& request)
{
    if (IsSpiceRawFile(request.FileName))
        return SpiceRawAsRead(ReadSpiceRaw(request.FileName, request.Plot, request.Options));
    TTextFile file;
    file.Open(request.FileName);
    return ReadDataTable(file, {}, request.Options);
}

// Reads on the caller's thread, so on return the run is either placed (empty string) or turned
// down (the message to show). Unlike AddFileFromUser it opens no message box.
QString TCompareFeature::AddFile(const QString& fileName)
{
    if (QString refusal = Refusal(fileName); !refusal.isEmpty())
        return refusal;
    TTableRead read;
    // A thrown failure is carried on as an exception_ptr, the form in which the loader hands it
    // over too, so AddRead makes the messages for both ways in.
    std::exception_ptr failure;
    try {
        read = Read(ReadRequest(fileName));
    } catch (...) {
        failure = std::current_exception();
    }
    return AddRead(fileName, std::move(read), failure);
}

// Takes over a finished read; an empty answer means it was added. The run stays a local object,
// with no series made, until all the checks have passed, so a file turned down leaves the earlier
// runs and the panels as they were.
QString TCompareFeature::AddRead(const QString& fileName, TTableRead read, std::exception_ptr failure)
{
    // The window may have changed while the file was read.
    if (QString refusal = Refusal(fileName); !refusal.isEmpty())
        return refusal;
    const QString shown = QFileInfo(fileName).fileName();
    // A failure comes either from an exception thrown during the read or from read.Error, which
    // the reader filled in itself. Both are thrown again here so that the same handlers word the
    // message.
    try {
        if (failure)
            std::rethrow_exception(failure);
        if (read.Error)
            std::rethrow_exception(read.Error);
    } catch (const EInOutError&) {
        return QStringLiteral("Cannot open file ") + fileName;
    } catch (const std::exception& e) {
        return QStringLiteral("%1 was not added: %2").arg(shown, QString::fromUtf8(e.what()));
    }
    if (!read.Table || read.VectorCount <= 0)
        return QStringLiteral("%1 was not added: it has no vectors.").arg(shown);

    auto run = std::make_unique<TRun>();
    run->FileName = fileName;
    run->ShortName = ShortNameFor(fileName);
    run->Table = read.Table;
    run->Columns = RunColumnsOf(*run->Table, read.YNames, read.XNames.value(0));
    // FirstColumnMismatch gives the reason in words, or an empty string when the X columns can be
    // compared. This must come before the series are made; returning here simply drops the run.
    if (const QString mismatch = FirstColumnMismatch(FirstColumns(), run->Columns); !mismatch.isEmpty())
        return QStringLiteral("%1 was not added. %2").arg(shown, mismatch);

    const TDataTable& table = *run->Table;
    for (int k = 0; k < table.VectorCount(); ++k) {
        TOverlay overlay;
        overlay.Vector = k;
        const QString name = run->Columns.Named ? read.YNames.value(k) : QString();
        // The key under which OwnPanel finds a panel for a vector with no partner, so unmatched
        // vectors of the same name in two runs share one. Without names the position serves: "#1"
        // for k = 0.
        overlay.Key = name.isEmpty() || !run->Columns.Named ? QStringLiteral("#%1").arg(k + 1) : name;
        auto* series = new TFastLineSeries(m_holder);
        // Tags count down, and the difference series draw from the same counter, so no two are
        // alike. Their negative sign is what keeps these series out of BaseSeriesOn and out of
        // m_baseLegends.
        series->Tag = m_nextTag--;
        series->XValues().Order = loNone;
        // Column 0 is X, so vector k is in column k + 1, while Counts has no entry for X: vector 2
        // takes Columns[3], ColumnStats[3] and Counts[2].
        const auto column = static_cast<std::size_t>(k) + 1;
        series->SetColumns(table.Columns[0], table.Columns[column], table.Counts[column - 1], table.FirstColumnStats(k),
                           table.ColumnStats[column]);
        series->SetLegendTitle((name.isEmpty() ? overlay.Key : name) + QStringLiteral(" \u2014 ") + run->ShortName);
        series->DrawAllPoints = false;
        m_host.ShowInReadout(series);
        overlay.Series = series;
        run->Overlays.push_back(overlay);
    }
    // The run must be in the list before Place is called, since Place goes through m_runs to find
    // what to put on the panels.
    m_runs.push_back(std::move(run));
    m_removeAction->setEnabled(true);
    Place(TReason::Added);
    return {};
}

void TCompareFeature::AddFileFromUser(const QString& fileName)
{
    if (const QString refusal = Refusal(fileName); !refusal.isEmpty()) {
        QMessageBox::warning(&m_window, kTitle, refusal);
        return;
    }
    // Read through the window's loader, as every load is: off the window's thread, with its
    // progress shown and Esc to cancel it.
    auto read = std::make_shared<TTableRead>();
    // The table travels in the shared read: the first function fills it and the second takes it
    // out. The request is built here, before the start, because it asks the host; the reading
    // function changes a copy, as its captured request is const. AddRead checks for a refusal once
    // more, since the window can change meanwhile.
    m_host.Loader().Start(fileName, [request = ReadRequest(fileName), read](TLoadControl& control) {
        TReadRequest mine = request;
        mine.Options = control.Options(mine.Options);
        *read = Read(mine);
    }, [this, fileName, read](std::exception_ptr failure) {
        if (const QString error = AddRead(fileName, std::move(*read), failure); !error.isEmpty())
            QMessageBox::warning(&m_window, kTitle, error);
    });
}

void TCompareFeature::MenuItemFileAddCompareClick()
{
    QFileDialog dialog(&m_window, kTitle);
    dialog.setObjectName(QStringLiteral("OpenDialogCompare"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("All supported formats (*.csv *.dat)"), QStringLiteral("csv (*.csv)"),
                           QStringLiteral("dat (*.dat)"), QStringLiteral("raw (*.raw)")});
    // Starts in the first file's folder. With no file loaded the dialog still opens, and
    // AddFileFromUser then answers the choice with its refusal.
    if (const auto table = m_host.Table())
        dialog.setDirectory(QFileInfo(table->FileName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    AddFileFromUser(dialog.selectedFiles().constFirst());
}

// Holds for one load. The next FileLoaded clears the mark whatever file it was: after marking
// a.csv, loading b.csv removes the runs, and a later load of a.csv does not keep any either.
void TCompareFeature::KeepOverNextLoadOf(const QString& fileName)
{
    m_keepOverLoadOf = Canonical(fileName);
}

void TCompareFeature::FileLoaded(const QString& fileName)
{
    const bool keep = !m_keepOverLoadOf.isEmpty() && Canonical(fileName) == m_keepOverLoadOf;
    m_keepOverLoadOf.clear();
    if (!keep)
        RemoveAll();
}

// The order matters: the series leave their charts, then are deleted, then the lists are emptied,
// and only then do the panels close.
void TCompareFeature::RemoveAll()
{
    if (m_runs.empty() && m_differences.empty())
        return;
    DetachAll();
    for (auto& run : m_runs)
        for (TOverlay& o : run->Overlays)
            delete o.Series.data();
    for (TDifference& d : m_differences)
        delete d.Series.data();
    // Emptied before the panels are removed, because m_placing is not set here: with both lists
    // empty, PanelsChanging and PanelsChanged return at once should the removals set them off.
    m_runs.clear();
    m_differences.clear();
    bool removed = false;
    for (const QPointer<TChart>& panel : std::as_const(m_ownPanels))
        if (IsShown(panel)) {
            RemovePanel(panel);
            removed = true;
        }
    for (const QPointer<TChart>& panel : std::as_const(m_differencePanels))
        if (IsShown(panel)) {
            RemovePanel(panel);
            removed = true;
        }
    // Cleared before Arrange, so that the Arranged slot finds no difference panels and does not
    // order anything.
    m_ownPanels.clear();
    m_differencePanels.clear();
    m_removeAction->setEnabled(false);
    if (removed)
        m_panels.Arrange();
    // A removal does not go through Place, so those who follow Placed are told from here.
    emit Placed();
}

// Takes over drops on the window made with Shift but without Ctrl. Returning true keeps the event
// from the window; in the other cases it goes on to the window's own handling.
bool TCompareFeature::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Shift+Ctrl opens the files dropped as runs (the window's own drop).
        if ((drop->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == Qt::ShiftModifier) {
            // The name is taken out now, as the mime data belongs to the event and may be gone
            // when the timer runs; the timer's function holds just the name.
            const QString fileName = drop->mimeData() ? m_host.DroppedFile(*drop->mimeData()) : QString();
            if (fileName.isEmpty())
                return false;
            drop->acceptProposedAction();
            // Added once the drop has been answered, as a dropped load is.
            QTimer::singleShot(0, this, [this, fileName] { AddFileFromUser(fileName); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- following the window's panels ---

void TCompareFeature::DetachAll()
{
    // WasOn is what Place later uses to put a vector without a partner back. It is overwritten on
    // each call, so a second call with no Place in between would record null and lose the panel.
    // That is why Place detaches by itself only for Added and Differences, which come without a
    // Changing.
    for (auto& run : m_runs)
        for (TOverlay& o : run->Overlays)
            if (o.Series) {
                o.WasOn = o.Series->ParentChart();
                o.Series->SetParentChart(nullptr);
            }
    for (TDifference& d : m_differences)
        if (d.Series) {
            d.WasOn = d.Series->ParentChart();
            d.Series->SetParentChart(nullptr);
        }
    // The first file's legends as its commands left them.
    for (auto it = m_baseLegends.cbegin(); it != m_baseLegends.cend(); ++it)
        if (m_panels.VectorSeries().contains(it.key()))
            it.key()->SetShowInLegend(it.value());
    // Entries whose series is no longer in the model are dropped without touching the series,
    // which may not exist any more.
    m_baseLegends.clear();
}

void TCompareFeature::PanelsChanging()
{
    if (m_placing || (m_runs.empty() && m_differences.empty()))
        return;
    // The X column of every first-file vector before the change. On a Reverse, Place compares it
    // with the column afterwards to find which vectors were turned, so that the added series on
    // other panels are left alone.
    m_baseX.clear();
    for (const TFastLineSeries* base : std::as_const(m_panels.VectorSeries()))
        m_baseX.insert(base, TColumnKey(base->XValues().Buffer(), static_cast<std::size_t>(base->Count())));
    DetachAll();
}

void TCompareFeature::PanelsChanged(TPanelChange change)
{
    if (m_placing || (m_runs.empty() && m_differences.empty()))
        return;
    // Indexed by the value of TPanelChange, so the entries must stand in the order of that enum,
    // and a new kind of change needs an entry here.
    static constexpr TReason kReasons[] = {TReason::Load,     TReason::Close,   TReason::Reverse,  TReason::Combine,
                                           TReason::Separate, TReason::Colours, TReason::AddVector,
                                           TReason::Close,   // Arrange: the added runs follow their vectors
                                           TReason::AddVector};  // Grow: the same vectors, longer
    Place(kReasons[static_cast<int>(change)]);
}

// One panel for each key, made on first use and made anew when the earlier one has been closed.
// panel is a reference into m_ownPanels, so nothing may add to or remove from that map before it
// is assigned below.
TChart* TCompareFeature::OwnPanel(const QString& key)
{
    QPointer<TChart>& panel = m_ownPanels[key];
    if (IsShown(panel))
        return panel;
    // The Reverse button connected below is the last one in the model's list, so it has to be
    // fetched before another panel is made.
    TChart* chart = m_panels.NewPanel();
    const QString x = m_panels.XNames().value(0);
    chart->Title().Text.append(key + QStringLiteral(" vs ") + x);
    chart->BottomAxis().Title.Caption = x;
    chart->LeftAxis().Title.Caption = key;
    // The window's Reverse turns the first file's vectors only; this panel holds none of them.
    connect(m_panels.ReverseButtons().constLast(), &TSpeedButton::OnMouseUp, this,
            [this, chart](TSpeedButton*, Qt::MouseButton button, Qt::KeyboardModifiers, double, double) {
                if (button == Qt::LeftButton)
                    ReverseOwnPanel(chart);
            });
    panel = chart;
    return chart;
}

// Turns the series of every run on this panel and flips their Reversed flags, so a second press
// restores them. The axis captions are exchanged only if a series was turned, which keeps them in
// step with the data.
void TCompareFeature::ReverseOwnPanel(TChart* panel)
{
    if (!IsShown(panel))
        return;
    bool reversed = false;
    for (auto& run : m_runs)
        for (TOverlay& o : run->Overlays)
            if (o.Series && o.Series->ParentChart() == panel) {
                o.Series->ExchangeXY();
                o.Reversed = !o.Reversed;
                reversed = true;
            }
    if (reversed) {
        std::swap(panel->BottomAxis().Title.Caption, panel->LeftAxis().Title.Caption);
        panel->Repaint();
    }
}

// Puts each run's series on a panel, then the differences, then settles legends, panel order and
// layout. The reason decides whether vectors without a partner get a panel again and whether the
// series follow a Reverse. Series are expected to be detached when it starts.
void TCompareFeature::Place(TReason reason)
{
    if (m_placing)
        return;
    // Stays set until Arrange is done. Making, closing and arranging panels makes the model
    // signal, and without the flag the slots would detach series just placed or enter Place again.
    m_placing = true;
    if (reason == TReason::Added || reason == TReason::Differences)
        DetachAll();  // placed afresh, as after a window change
    const QVector<TChart*>& charts = m_panels.Charts();
    // charts refers to the model's own list and follows the panels made below, so the count is
    // copied now to show at the end whether their number changed.
    const int panelsBefore = static_cast<int>(charts.size());
    bool layout = false;
    const bool hasFirst = !m_panels.VectorSeries().isEmpty();
    // A single panel with two or more first-file vectors; a new vector without a partner then
    // joins it instead of opening a panel.
    const bool combined = charts.size() == 1 && BaseSeriesOn(*charts[0]) > 1;
    const TRunColumns first = FirstColumns();
    const QColor background = m_host.Background();
    const QVector<QColor> palette = m_host.Palette();

    int ownIndex = 0;
    for (std::size_t r = 0; r < m_runs.size(); ++r) {
        TRun& run = *m_runs[r];
        const TRunMatch match = MatchRuns(first, run.Columns);
        // For each of the run's vectors, the number of its partner in the first file, or -1 for
        // none. With three vectors and the pairs First 0 / Other 2 and First 1 / Other 0, it
        // becomes {1, -1, 0}.
        std::vector<int> baseOf(run.Overlays.size(), -1);
        for (const TRunPair& pair : match.Pairs)
            baseOf[static_cast<std::size_t>(pair.Other)] = pair.First;
        for (std::size_t k = 0; k < run.Overlays.size(); ++k) {
            TOverlay& o = run.Overlays[k];
            TFastLineSeries* s = o.Series;
            if (!s)
                continue;
            if (reason == TReason::Load && o.Reversed) {
                s->ExchangeXY();  // a fresh load shows its vectors the right way round
                o.Reversed = false;
            }
            TChart* target = nullptr;
            QColor colour;
            if (const int b = baseOf[k]; b >= 0 && b < m_panels.VectorSeries().size()) {
                TFastLineSeries* base = m_panels.VectorSeries()[b];
                const auto was = m_baseX.constFind(base);
                // Follows a Reverse only if this vector's X column is no longer the one noted in
                // PanelsChanging. Reversed is flipped along with the data, since the comparisons
                // use it to find the file's own columns.
                if (reason == TReason::Reverse && was != m_baseX.constEnd() &&
                    !was->Of(base->XValues().Buffer(), static_cast<std::size_t>(base->Count()))) {
                    s->ExchangeXY();
                    o.Reversed = !o.Reversed;
                }
                // Null when the first file's vector is on no panel; the added series then stays
                // off the charts with it.
                target = base->ParentChart();
                colour = AddedRunShade(base->SeriesColor(), background, static_cast<int>(r));
            } else if (hasFirst) {
                // A vector without a partner gets a panel the first time and after a Load or
                // Separate. Otherwise it returns to where DetachAll found it, or stays off if that
                // panel has been closed, so a change of colours does not reopen it. On Combine,
                // those still on a panel join the first one.
                const bool fresh = !o.Placed || reason == TReason::Load || reason == TReason::Separate;
                if (reason == TReason::Combine)
                    target = o.WasOn ? charts.value(0) : nullptr;
                else if (fresh)
                    target = combined ? charts.value(0) : OwnPanel(o.Key);
                else
                    target = IsShown(o.WasOn) ? o.WasOn.data() : nullptr;
                // Unmatched vectors take the palette's colours after those of the first file,
                // counted across all runs, and start over at the end: with 3 first-file vectors
                // and 8 colours, ownIndex 0 gives entry 3 and ownIndex 5 gives entry 0. The
                // palette must not be empty.
                const auto entry = static_cast<std::size_t>((first.Vectors.size() + static_cast<std::size_t>(ownIndex)) %
                                                            static_cast<std::size_t>(palette.size()));
                colour = AddedRunShade(palette[static_cast<qsizetype>(entry)], background, static_cast<int>(r));
                ++ownIndex;
            }
            // With no first file neither branch has run, so target is null and the series waits
            // off the charts for the next load.
            o.Placed = true;
            s->SetSeriesColor(colour);
            s->SetLinePenStyle(RunPenStyle(static_cast<int>(r)));
            s->SetShowInLegend(true);
            s->SetParentChart(target);
        }
    }

    // Comes after the runs, whose Reversed flags it reads, and before the legends and Order, which
    // need the panels it opens and closes.
    PlaceDifferences(reason, layout);

    // A panel with series of several files names them all in its legend.
    for (TChart* chart : std::as_const(charts)) {
        // Only first-file series here, so their legends stay as they are.
        if (BaseSeriesOn(*chart) == chart->SeriesCount())
            continue;
        for (int i = 0; i < chart->SeriesCount(); ++i) {
            TFastLineSeries* s = chart->Series(i);
            if (s->Tag >= 0 && !s->ShowInLegend()) {
                // Only hidden entries are noted, hence the fixed false; DetachAll hides them again
                // before the next placing.
                m_baseLegends.insert(s, false);
                s->SetShowInLegend(true);
            }
        }
        chart->Repaint();
    }
    Order(layout);
    if (layout || charts.size() != panelsBefore) {
        m_panels.ApplyColours();
        m_panels.Arrange();
    }
    m_placing = false;
    emit Placed();
}

// --- differences ---

TCompareFeature::TDifference* TCompareFeature::FindDifference(int base, int run)
{
    // The pointer goes into the vector m_differences and holds only until an element is added or
    // erased, so it must not be kept from one pair to the next.
    for (TDifference& d : m_differences)
        if (d.Base == base && d.Run == run)
            return &d;
    return nullptr;
}

TFastLineSeries* TCompareFeature::DifferenceSeries(int base, int run) const
{
    for (const TDifference& d : m_differences)
        if (d.Base == base && d.Run == run)
            return d.Series;
    return nullptr;
}

// Goes through the model's charts rather than the map, so the result is in the order of the window
// and leaves out panels already closed.
QVector<TChart*> TCompareFeature::DifferencePanels() const
{
    QVector<TChart*> out;
    for (TChart* chart : m_panels.Charts())
        for (const QPointer<TChart>& panel : m_differencePanels)
            if (panel == chart)
                out.append(chart);
    return out;
}

void TCompareFeature::ComputeDifferences(std::vector<TDifferenceJob>& jobs)
{
    // One pair after another: each difference and comparison already runs on every core.
    for (TDifferenceJob& job : jobs) {
        job.Curve = DifferenceCurve(job.XA, job.YA, job.XB, job.YB);
        job.Result = CompareCurves(job.XA, job.YA, job.XB, job.YB, job.Tolerance);
    }
    for (TDifferenceJob& job : jobs) {
        // Found by index, since adding later pairs may have moved the elements after the job was
        // written.
        TDifference& d = m_differences[job.Index];
        d.Result = job.Result;
        // Taken before the columns are moved out of the curve, as their size could not be relied
        // on afterwards.
        const auto count = static_cast<qsizetype>(job.Curve.X.size());
        d.Series->SetColumns(MakeValueBuffer(std::move(job.Curve.X)),
                             MakeValueBuffer(std::move(job.Curve.D)), count);
    }
}

TFastLineSeries* TCompareFeature::NewDifferenceSeries()
{
    auto* series = new TFastLineSeries(m_holder);
    series->Tag = m_nextTag--;
    series->XValues().Order = loNone;
    series->DrawAllPoints = false;
    m_host.ShowInReadout(series);
    return series;
}

void TCompareFeature::PlaceDifferences(TReason reason, bool& layout)
{
    // All start as unused; the pairs that still exist are marked below and the rest deleted. With
    // the view off or no first file, none is marked and all of them go.
    for (TDifference& d : m_differences)
        d.Used = false;
    const bool on = DifferencesShown() && !m_panels.VectorSeries().isEmpty();
    std::vector<TDifferenceJob> jobs;
    if (on) {
        const TRunColumns first = FirstColumns();
        // For these reasons a missing panel is made again. For the others, such as a change of
        // colours, a difference placed before whose panel was closed stays off; a new one still
        // gets its panel.
        const bool freshPanels = reason == TReason::Load || reason == TReason::Separate || reason == TReason::Combine ||
                                 reason == TReason::Added || reason == TReason::Differences;
        for (std::size_t r = 0; r < m_runs.size(); ++r) {
            const TRun& run = *m_runs[r];
            for (const TRunPair& pair : MatchRuns(first, run.Columns).Pairs) {
                if (pair.First >= m_panels.VectorSeries().size())
                    continue;
                TFastLineSeries* base = m_panels.VectorSeries()[pair.First];
                const bool reversed = run.Overlays[static_cast<std::size_t>(pair.Other)].Reversed;
                TDifference* d = FindDifference(pair.First, static_cast<int>(r));
                if (!d) {
                    m_differences.push_back({});
                    d = &m_differences.back();
                    d->Base = pair.First;
                    d->Run = static_cast<int>(r);
                }
                d->Used = true;
                // After a Reverse the base series holds X and Y exchanged, so they are swapped
                // back here to match the run's columns, which stay as read. The difference is
                // therefore the same before and after, and the keys below still fit.
                const TChartValueList& bx = reversed ? base->YValues() : base->XValues();
                const TChartValueList& by = reversed ? base->XValues() : base->YValues();
                const auto count = static_cast<std::size_t>(base->Count());
                // Computed again only for a new pair or when the first file's columns changed. The
                // run's side needs no key of its own, as its columns do not change after AddRead.
                // New tolerances are dealt with in SetTolerances.
                if (!d->Series || d->Vector != pair.Other || d->Name != pair.Name || !d->BaseX.Of(bx.Buffer(), count) ||
                    !d->BaseY.Of(by.Buffer(), count)) {
                    // Computed below, all pairs at once.
                    d->Vector = pair.Other;
                    d->Name = pair.Name;
                    d->BaseX = TColumnKey(bx.Buffer(), count);
                    d->BaseY = TColumnKey(by.Buffer(), count);
                    if (!d->Series)
                        d->Series = NewDifferenceSeries();
                    const auto n = static_cast<std::size_t>(base->Count());
                    const TRunVector& other = run.Columns.Vectors[static_cast<std::size_t>(pair.Other)];
                    // The job holds the difference by index and the base columns as views without
                    // a copy, so ComputeDifferences must run before anything is erased or the base
                    // series gets other data.
                    jobs.push_back({static_cast<std::size_t>(d - m_differences.data()), {bx.Data(), n}, {by.Data(), n},
                                    other.X, other.Y, m_tolerances.For(pair.Name.toStdString()), {}, {}});
                }
                // Set at every placing, not just after computing: runs kept over a load can find
                // another FirstShortName.
                d->Series->SetLegendTitle(
                    QStringLiteral("\u0394 %1 \u2014 %2 \u2212 %3").arg(d->Name, run.ShortName, FirstShortName()));
                TChart* vectorPanel = base->ParentChart();
                TChart* target = nullptr;
                if (vectorPanel) {
                    // One difference panel for each panel of vectors: after a Combine, the
                    // differences of all its vectors share one.
                    QPointer<TChart>& panel = m_differencePanels[vectorPanel];
                    if (IsShown(panel)) {
                        target = panel;
                    } else if (freshPanels || !d->Placed) {
                        panel = m_panels.NewPanel();
                        panel->BottomAxis().Title.Caption = m_panels.XNames().value(0);
                        target = panel;
                        layout = true;
                    }
                }
                d->Placed = true;
                // The first added run's in its vector's own colour, later ones a step lighter each.
                d->Series->SetSeriesColor(Blend(base->SeriesColor(), m_host.Background(),
                                                Shade(static_cast<int>(r)) - Shade(0)));
                d->Series->SetShowInLegend(true);
                d->Series->SetParentChart(target);
            }
        }
    }
    // Must come before the erasing below, which would shift the indexes the jobs hold.
    ComputeDifferences(jobs);
    // Pairs gone (their file, their vector, or the view itself): their series go too.
    for (auto it = m_differences.begin(); it != m_differences.end();) {
        if (it->Used) {
            ++it;
            continue;
        }
        delete it->Series.data();
        it = m_differences.erase(it);
    }
    // Panels left without differences close; the others say what they show.
    for (auto it = m_differencePanels.begin(); it != m_differencePanels.end();) {
        TChart* panel = it.value();
        // Empty means that no difference was placed on it above, for example because its vector's
        // panel was closed.
        if (IsShown(panel) && panel->SeriesCount() == 0) {
            RemovePanel(panel);
            layout = true;
        }
        // Also true for the panel just taken out by RemovePanel, and for a pointer that became
        // null when its panel was deleted.
        if (!IsShown(panel)) {
            it = m_differencePanels.erase(it);
            continue;
        }
        UpdateDifferenceTitle(panel);
        ++it;
    }
    // Own panels left empty (their files removed) close too.
    for (auto it = m_ownPanels.begin(); it != m_ownPanels.end();) {
        // The same rule as above, for panels made by OwnPanel; if the key turns up again, a new
        // panel is made.
        TChart* panel = it.value();
        if (IsShown(panel) && panel->SeriesCount() == 0) {
            RemovePanel(panel);
            layout = true;
        }
        it = IsShown(panel) ? std::next(it) : m_ownPanels.erase(it);
    }
}

// Writes one title line for each difference on the panel and names each vector once on the axis:
// two runs of u and one of v give three lines and "Δ u, v".
void TCompareFeature::UpdateDifferenceTitle(TChart* panel)
{
    QStringList lines;
    QStringList names;
    for (const TDifference& d : m_differences) {
        if (!d.Series || d.Series->ParentChart() != panel)
            continue;
        const TCurveComparison& c = d.Result;
        const QString run = m_runs[static_cast<std::size_t>(d.Run)]->ShortName;
        QString line;
        // The order of the tests counts: the largest difference and the verdict are shown only
        // when X ascends and the ranges overlap.
        if (!c.Ordered)
            line = QStringLiteral("\u0394 %1 (%2): X values not ascending").arg(d.Name, run);
        else if (!c.Overlaps)
            line = QStringLiteral("\u0394 %1 (%2): X ranges do not overlap").arg(d.Name, run);
        else
            line = QStringLiteral("\u0394 %1 (%2): max |\u0394| %3 at %4, %5")
                       .arg(d.Name, run, Number(c.MaxAbsDiff), Number(c.At),
                            c.Pass() ? QStringLiteral("pass") : QStringLiteral("FAIL"));
        lines << line;
        if (!names.contains(d.Name))
            names << d.Name;
    }
    panel->Title().Text = lines;
    panel->LeftAxis().Title.Caption = QStringLiteral("\u0394 ") + names.join(QStringLiteral(", "));
    panel->Repaint();
}

// Each panel of differences directly after its vector's panel, in the same column of the grid,
// so it sits under it.
void TCompareFeature::Order(bool& layout)
{
    // Groups every panel with its difference panel and lets KeepPairsInColumns order the groups
    // for the grid's rows. With charts A, B, dA, where dA shows A's differences, the groups are
    // {A, dA} and {B} and the sizes {2, 1}; dA follows A wherever that group goes.
    const QVector<TChart*>& charts = m_panels.Charts();
    QVector<TChart*> differencePanels;
    for (const QPointer<TChart>& p : std::as_const(m_differencePanels))
        if (IsShown(p))
            differencePanels.append(p);
    QVector<QVector<TChart*>> groups;
    std::vector<int> sizes;
    for (TChart* chart : std::as_const(charts)) {
        if (differencePanels.contains(chart))
            continue;
        groups.append({chart});
        if (const QPointer<TChart> d = m_differencePanels.value(chart); d && IsShown(d))
            groups.back().append(d);
        sizes.push_back(static_cast<int>(groups.back().size()));
    }
    QVector<TChart*> order;
    order.reserve(charts.size());
    for (const int g : KeepPairsInColumns(sizes, m_panels.Grid().Rows))
        order += groups[g];
    // layout is only ever set here, not cleared, so a change found earlier by the caller is kept.
    if (m_panels.Reorder(order))
        layout = true;
}

void TCompareFeature::RemovePanel(TChart* panel)
{
    const int at = m_panels.IndexOf(panel);
    if (at < 0)
        return;
    // Each detached series leaves the list, so the first one is taken until none remains.
    while (panel->SeriesCount() > 0)
        panel->Series(0)->SetParentChart(nullptr);  // the series are this feature's to keep or delete
    m_panels.Remove(at);
    panel->hide();
    // Deleted once control is back in the event loop; until then pointers to the panel are not
    // null, which is why IsShown asks the model.
    panel->deleteLater();  // takes its buttons with it
}

// --- tolerances ---

std::vector<TCompareFeature::TPairResult> TCompareFeature::Results() const
{
    // Compares every matched pair afresh with the present tolerances, whether or not the
    // differences are shown, and changes no series or panel.
    std::vector<TPairResult> out;
    const TRunColumns first = FirstColumns();
    for (const auto& run : m_runs) {
        for (const TRunPair& pair : MatchRuns(first, run->Columns).Pairs) {
            const TRunVector& a = first.Vectors[static_cast<std::size_t>(pair.First)];
            const TRunVector& b = run->Columns.Vectors[static_cast<std::size_t>(pair.Other)];
            const TCompareTolerance tolerance = m_tolerances.For(pair.Name.toStdString());
            // A reversed panel holds its vector the other way round: compare the file's columns.
            const bool reversed = run->Overlays[static_cast<std::size_t>(pair.Other)].Reversed;
            const std::span<const double> x = reversed ? a.Y : a.X;
            const std::span<const double> y = reversed ? a.X : a.Y;
            out.push_back({pair.Name, run->ShortName, CompareCurves(x, y, b.X, b.Y, tolerance), tolerance});
        }
    }
    return out;
}

void TCompareFeature::SetTolerances(const TCompareTolerances& tolerances)
{
    // Stored even when no differences exist; the next ones to be computed then take their
    // tolerance from here.
    m_tolerances = tolerances;
    // The differences stay; only their verdicts change.
    const std::vector<TPairResult> results = Results();
    for (TDifference& d : m_differences) {
        const QString run = m_runs[static_cast<std::size_t>(d.Run)]->ShortName;
        // Vector name and run name together identify a pair; this relies on ShortNameFor giving
        // each run a name of its own.
        for (const TPairResult& r : results)
            if (r.Name == d.Name && r.Run == run)
                d.Result = r.Result;
    }
    for (const QPointer<TChart>& panel : std::as_const(m_differencePanels))
        if (IsShown(panel))
            UpdateDifferenceTitle(panel);
}

void TCompareFeature::MenuItemToolsTolerancesClick()
{
    TToleranceDialog dialog(&m_window, m_tolerances, [this](const TCompareTolerances& t) {
        // Results reads m_tolerances, so the dialog's trial values are put there for the call and
        // the old ones restored after it. Cancelling the dialog thus changes nothing, and only an
        // accepted one reaches SetTolerances.
        const TCompareTolerances kept = m_tolerances;
        m_tolerances = t;
        std::vector<TPairResult> results = Results();
        m_tolerances = kept;
        return results;
    });
    if (dialog.exec() == QDialog::Accepted)
        SetTolerances(dialog.Tolerances());
}
