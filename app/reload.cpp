// Reload by hand (F5) and by itself (the loaded file is watched), loading a dropped file, and
// the window's shortcuts.
//
// A live reload must never leave the window worse than it was. The file is copied once into a
// private snapshot; the snapshot is checked line by line with the loader's own routines, and
// only when the check passes is the snapshot (not the file, which a writer may be changing
// again) handed to LoadCSVFile. So what was checked is exactly what is loaded, and a half-written
// or broken file leaves the panels untouched until the next change.

#include "app/reload.h"

#include "app/application.h"
#include "app/computed.h"
#include "comparison/comparefeature.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "following/followfeature.h"
#include "formats/formatsfeature.h"
#include "loading/loader.h"
#include "panels/panelmenu.h"
#include "panels/speedbutton.h"
#include "runs/rawruns.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Long enough to span the pauses of a writer that flushes in bursts, short enough to feel live.
constexpr int kQuietTimeMs = 400;

// Size and modification times of a file, empty when it is no regular file (or none): a cheap
// way to tell a real change of the file from other traffic in its folder, and a file still
// being written.
QString Signature(const QString& fileName)
{
    QFileInfo info(fileName);
    info.setCaching(false);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

// Copies the file's bytes into snapshot (opened and closed here); false on any read or write
// error. Only a regular file, as the reader takes: opening a named pipe would block the window
// until a writer came, and a device may never end.
bool TakeSnapshot(const QString& fileName, QTemporaryFile& snapshot, const std::atomic<bool>& cancelled)
{
    QFile source(fileName);
    if (!QFileInfo(fileName).isFile() || !source.open(QIODevice::ReadOnly) || !snapshot.open())
        return false;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        const qint64 got = source.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (snapshot.write(buffer.data(), got) != got)
            return false;
    }
    const bool flushed = snapshot.flush();
    snapshot.close();  // kept on disk until the object goes
    return flushed;
}

// The view of one panel that a live reload of the same vectors keeps.
struct TPanelView {
    QVector<int> tags;  // the vectors it shows, in its series order
    QString bottomCaption;
    QString leftCaption;
    struct TAxisRange {
        bool automatic;
        double minimum;
        double maximum;
    };
    std::array<TAxisRange, 4> ranges{};
    // Its look, whichever command gave it.
    QColor colour;
    TChartTitle title;
    struct TAxisLook {
        TChartPen axis, grid, minorGrid;
        TChartFont labelsFont, titleFont;
        TTextShape titleShape;
    };
    std::array<TAxisLook, 4> looks{};
    TChartFont legendFont;
    bool legendVisible{true};
    TLegendPlace legendPlace{TLegendPlace::Right};
    QColor closeColour;
};

// A vector's look that a live reload of the same vectors keeps: the colour of any scheme and
// what Trace style… set.
struct TSeriesLook {
    QColor colour;
    int width{0};  // chosen with Trace style…, 0 when none was
    Qt::PenStyle dash{Qt::SolidLine};
    bool markers{false};
};

std::array<TChartAxis*, 4> AxesOf(TChart& chart)
{
    return {&chart.LeftAxis(), &chart.BottomAxis(), &chart.RightAxis(), &chart.TopAxis()};
}

QVector<int> TagsOf(const TChart& chart)
{
    QVector<int> tags;
    for (int s = 0; s < chart.SeriesCount(); ++s)
        tags.append(chart.Series(s)->Tag);
    return tags;
}

TPanelView CaptureView(TChart& chart, const TSpeedButton* closeButton)
{
    TPanelView view;
    view.tags = TagsOf(chart);
    view.bottomCaption = chart.BottomAxis().Title.Caption;
    view.leftCaption = chart.LeftAxis().Title.Caption;
    const auto axes = AxesOf(chart);
    for (std::size_t a = 0; a < axes.size(); ++a) {
        const TChartAxis& axis = *axes[a];
        view.ranges[a] = {axis.Automatic(), axis.Minimum(), axis.Maximum()};
        view.looks[a] = {axis.Axis, axis.Grid, axis.MinorGrid, axis.LabelsFont, axis.Title.Font, axis.Title.Shape};
    }
    view.colour = chart.Color();
    view.title = chart.Title();
    view.legendFont = chart.Legend().Font;
    view.legendVisible = chart.Legend().Visible;
    view.legendPlace = chart.Legend().Place;
    view.closeColour = closeButton ? closeButton->FontColor() : QColor();
    return view;
}

void RestoreView(TChart& chart, TSpeedButton* closeButton, const TPanelView& view)
{
    const auto axes = AxesOf(chart);
    for (std::size_t a = 0; a < axes.size(); ++a) {
        TChartAxis& axis = *axes[a];
        const TPanelView::TAxisLook& look = view.looks[a];
        axis.Axis = look.axis;
        axis.Grid = look.grid;
        axis.MinorGrid = look.minorGrid;
        axis.LabelsFont = look.labelsFont;
        axis.Title.Font = look.titleFont;
        axis.Title.Shape = look.titleShape;
        if (!view.ranges[a].automatic)
            axis.SetMinMax(view.ranges[a].minimum, view.ranges[a].maximum);
    }
    chart.SetColor(view.colour);
    chart.Title().Font = view.title.Font;
    chart.Title().Shape = view.title.Shape;
    chart.Legend().Font = view.legendFont;
    chart.Legend().Visible = view.legendVisible;
    chart.Legend().Place = view.legendPlace;
    if (closeButton && view.closeColour.isValid())
        closeButton->SetFontColor(view.closeColour);
    chart.Repaint();
}

// The panel the view was taken of, reversed or not: the same vectors and axis titles.
bool IsSamePanel(const TPanelView& view, const TChart& chart)
{
    const QString left = chart.LeftAxis().Title.Caption;
    const QString bottom = chart.BottomAxis().Title.Caption;
    return view.tags == TagsOf(chart) && ((view.leftCaption == left && view.bottomCaption == bottom) ||
                                          (view.leftCaption == bottom && view.bottomCaption == left));
}

// Vectors the user moved onto one panel (Move trace to panel) go there again, and the panels
// take the order they had (a panel dragged by its title).
void RegroupPanels(TForm1& form, const QVector<TPanelView>& views)
{
    const auto seriesOf = [&](int tag) -> TFastLineSeries* {
        for (TFastLineSeries* series : std::as_const(form.VectorSeries))
            if (series->Tag == tag)
                return series;
        return nullptr;
    };
    if (form.m_panelMenu) {
        for (const TPanelView& view : views) {
            TFastLineSeries* first = view.tags.isEmpty() ? nullptr : seriesOf(view.tags[0]);
            if (!first || !first->ParentChart())
                continue;
            for (qsizetype k = 1; k < view.tags.size(); ++k)
                if (TFastLineSeries* s = seriesOf(view.tags[k]); s && s->ParentChart() && s->ParentChart() != first->ParentChart())
                    form.m_panelMenu->MoveTrace(s, first->ParentChart());
        }
    }
    QVector<TChart*> order;
    for (const TPanelView& view : views)
        for (TChart* chart : std::as_const(form.Charts))
            if (!order.contains(chart) && TagsOf(*chart) == view.tags) {
                order.append(chart);
                break;
            }
    for (TChart* chart : std::as_const(form.Charts))
        if (!order.contains(chart))
            order.append(chart);
    if (form.Panels().Reorder(order))
        form.ArrangeCharts();
}

// After a load of the same vectors: the panels as the user had arranged them. A load that
// combined its vectors (11 or more, or -c) is separated first unless the user kept exactly that
// panel; then panels whose vectors were all closed are closed again, a combined panel is
// combined again, moved vectors are moved again and the panels take their old order, and each
// panel whose vectors match an old one takes its reversal, look and ranges; the series keep
// their looks.
void RestorePanels(TForm1& form, const QVector<TPanelView>& views, const QSet<int>& shownTags,
                   const QHash<int, TSeriesLook>& seriesLooks)
{
    const bool loadCombined = form.Charts.size() == 1 && form.Charts[0]->SeriesCount() > 1;
    if (loadCombined && !(views.size() == 1 && IsSamePanel(views[0], *form.Charts[0])))
        form.MenuItemGraphSeparateClick();
    for (qsizetype p = form.Charts.size() - 1; p >= 0; --p) {
        const QVector<int> tags = TagsOf(*form.Charts[p]);
        if (std::none_of(tags.begin(), tags.end(), [&](int tag) { return shownTags.contains(tag); }))
            form.ChartCloseClick(static_cast<int>(p));
    }
    if (views.size() == 1 && views[0].tags.size() > 1 && form.Charts.size() > 1)
        form.MenuItemGraphCombineClick();
    RegroupPanels(form, views);

    for (qsizetype p = 0; p < form.Charts.size(); ++p) {
        TChart& chart = *form.Charts[p];
        const QVector<int> tags = TagsOf(chart);
        const auto old = std::find_if(views.begin(), views.end(), [&](const TPanelView& v) { return v.tags == tags; });
        if (old == views.end())
            continue;
        const QString bottom = chart.BottomAxis().Title.Caption;
        const QString left = chart.LeftAxis().Title.Caption;
        if (old->bottomCaption != bottom && old->bottomCaption == left && old->leftCaption == bottom)
            form.ReverseChart(static_cast<int>(p));
        RestoreView(chart, form.CloseButtons.value(p), *old);
    }
    for (TFastLineSeries* series : std::as_const(form.VectorSeries))
        if (const auto look = seriesLooks.constFind(series->Tag); look != seriesLooks.constEnd()) {
            series->SetSeriesColor(look->colour);
            if (look->width > 0) {
                series->SetStyledPenWidth(look->width);
                series->SetLinePenWidth(look->width);
            }
            series->SetLinePenStyle(look->dash);
            series->SetSampleMarkers(look->markers);
        }
}

}  // namespace

std::optional<TTableRead> ReadLoadable(const QString& fileName, const QString& tableName, const TReadOptions& options,
                                       int rawPlot, std::shared_ptr<const TRunSet>* runs)
{
    if (IsSpiceRawFile(fileName) && runs) {
        TRawRunsRead raw = ReadSpiceRawWithRuns(fileName, rawPlot, {}, tableName);
        if (raw.Read.Error || raw.Read.VectorCount <= 0)
            return std::nullopt;
        *runs = std::move(raw.Runs);
        return std::move(raw.Read);
    }
    if (IsSpiceRawFile(fileName)) {
        TTableRead read = SpiceRawAsRead(ReadSpiceRaw(fileName, rawPlot), tableName);
        if (read.Error || read.VectorCount <= 0)
            return std::nullopt;
        return read;
    }
    try {
        TTextFile file;
        file.Open(fileName);
        TTableRead read = ReadDataTable(file, tableName, options);
        if (read.Error || read.VectorCount <= 0)
            return std::nullopt;
        return read;
    } catch (const std::exception&) {
        // Cannot be opened or no memory for it: not loadable now.
        return std::nullopt;
    }
}

QStringList DroppableFiles(const QMimeData& data)
{
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString suffix = QFileInfo(path).suffix();
        if ((suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
             || suffix.compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0
             || suffix.compare(QLatin1String("raw"), Qt::CaseInsensitive) == 0)
            && !QFileInfo(path).isDir())
            files << path;
    }
    return files;
}

QString FirstDroppableFile(const QMimeData& data)
{
    return DroppableFiles(data).value(0);
}

void TForm1::BuildComforts()
{
    MenuItemFileLoad->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    auto* closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("ActionCloseWindow"));
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    auto* reloadAction = new QAction(this);
    reloadAction->setObjectName(QStringLiteral("ActionReload"));
    reloadAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reloadAction, &QAction::triggered, this, &TForm1::ReloadLastFile);
    addAction(reloadAction);

    setAcceptDrops(true);

    m_fileWatcher = new QFileSystemWatcher(this);
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, [this] {
        m_reloadPending = true;
        FileWatchChanged();
    });
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this, &TForm1::FileWatchChanged);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(kQuietTimeMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &TForm1::LiveReload);
}

void TForm1::RememberLoad(const QString& fileName, TLoadOrigin origin, const QString* signature)
{
    m_lastLoadPath = fileName;
    m_lastLoadOrigin = origin;
    m_runFiles.clear();  // File|Open runs… sets it again after its load
    // Taken before the load reads the file: a change while it reads counts as a change.
    m_loadedSignature = signature ? *signature : Signature(fileName);
    m_reloadPending = false;
    if (m_reloadTimer)
        m_reloadTimer->stop();
    WatchLoadedFile();
}

void TForm1::WatchLoadedFile()
{
    if (!m_fileWatcher)
        return;
    if (const QStringList watched = m_fileWatcher->files() + m_fileWatcher->directories(); !watched.isEmpty())
        m_fileWatcher->removePaths(watched);
    if (m_lastLoadOrigin == TLoadOrigin::None)
        return;
    const QFileInfo info(m_lastLoadPath);
    // The folder too: editors and simulators often replace the file, which ends its own watch,
    // and a file named at start-up may only appear later.
    if (const QString folder = info.absolutePath(); QFileInfo(folder).isDir())
        m_fileWatcher->addPath(folder);
    if (info.exists() && !info.isDir())
        m_fileWatcher->addPath(info.absoluteFilePath());
}

void TForm1::FileWatchChanged()
{
    if (m_lastLoadOrigin == TLoadOrigin::None)
        return;
    if (m_follow && m_follow->Claim()) {
        // Followed as it grows: it hands the change back when the file must be loaded anew.
        m_reloadPending = false;
        m_reloadTimer->stop();
        return;
    }
    const QFileInfo info(m_lastLoadPath);
    const QString watched = info.absoluteFilePath();
    if (info.exists() && !info.isDir() && !m_fileWatcher->files().contains(watched)) {
        m_fileWatcher->addPath(watched);  // replaced or created: watch the new one
        m_reloadPending = true;
    }
    if (!m_reloadPending && Signature(m_lastLoadPath) != m_loadedSignature)
        m_reloadPending = true;  // a folder event that did change the file
    if (m_reloadPending)
        m_reloadTimer->start();  // restarts: the reload waits until the file has been quiet
}

void TForm1::LiveReload()
{
    if (m_lastLoadOrigin == TLoadOrigin::None || !m_reloadPending)
        return;
    if (m_follow && m_follow->Claim()) {
        m_reloadPending = false;  // a change seen before following could take it, taken now
        return;
    }
    // Never change the panels under an open dialog or message box, nor in the middle of a zoom
    // or pan, nor while another load runs; try again once that is over. The panels' own drag
    // state, not the application's button state, which a synthetic or lost release can leave set
    // for good.
    const auto dragging = [this] {
        return std::any_of(Charts.cbegin(), Charts.cend(), [](const TChart* chart) { return chart->Dragging(); });
    };
    if (QApplication::activeModalWidget() || dragging() || m_loader->Busy()) {
        m_reloadTimer->start();
        return;
    }
    if (!m_runFiles.isEmpty()) {
        // A set of files follows its first: opened again as a whole.
        m_reloadPending = false;
        OpenRuns(m_runFiles);
        return;
    }
    // The copy and its check run on the load's thread with the read: a big file never holds up
    // the window.
    struct TSnapshotRead {
        QString before;        // the file's signature before the copy; empty when it is gone
        bool changed = false;  // changed while it was copied
        std::optional<TTableRead> read;
        std::shared_ptr<const TRunSet> runs;  // the file's runs when it holds several
    };
    const auto out = std::make_shared<TSnapshotRead>();
    const QString path = m_lastLoadPath;
    TReadOptions options = ReadOptions;
    options.SplitHeaderNames = SplitHeaderNames;
    // The plot chosen with Shift stays the one shown: the snapshot has another name.
    const int plot = m_formats ? m_formats->PlotFor(path) : -1;
    m_loader->Start(path, [out, path, options, plot](TLoadControl& control) {
        out->before = Signature(path);
        if (out->before.isEmpty())
            return;  // gone for now; the folder's watch sees it come back
        QTemporaryFile snapshot(QDir::tempPath() + QStringLiteral("/zintra-reload-XXXXXX.snapshot"));
        const bool copied = TakeSnapshot(path, snapshot, control.Cancelled);
        if (Signature(path) != out->before) {
            out->changed = true;
            return;
        }
        // A file that cannot be read now (or no room for the snapshot) and content that would
        // not load alike: the window keeps what it shows, and the next change tries again.
        if (copied)
            out->read = ReadLoadable(snapshot.fileName(), path, control.Options(options), plot, &out->runs);
    }, [this, out, path, dragging](std::exception_ptr failure) {
        if (failure || out->before.isEmpty() || path != m_lastLoadPath)
            return;
        if (out->changed) {
            m_reloadTimer->start();  // changed while we copied it: wait for quiet again
            return;
        }
        m_loadedSignature = out->before;
        m_reloadPending = false;
        if (!out->read)
            return;
        if (QApplication::activeModalWidget() || dragging()) {
            // A dialog opened or a drag began while it read: read again once that is over.
            m_reloadPending = true;
            m_reloadTimer->start();
            return;
        }
        m_fileRuns = out->runs;
        ShowReloaded(std::move(*out->read));
    });
}

void TForm1::ShowReloaded(TTableRead read)
{
    // The same vectors in the same order: each panel keeps its view. Computed vectors follow the
    // file's own and are computed again after the load.
    const QList<TComputedDefinition> computed = m_computedVectors->Definitions();
    const qsizetype own = YNames.size() - computed.size();
    const bool sameVectors = read.YNames == YNames.mid(0, own) && read.XNames == XNames.mid(0, own);
    QVector<TPanelView> views;
    QHash<int, TSeriesLook> seriesLooks;
    QSet<int> shownTags;
    if (sameVectors) {
        for (qsizetype p = 0; p < Charts.size(); ++p) {
            // A panel of none of the file's vectors (a spectrum) is made again by its feature.
            if (std::none_of(VectorSeries.begin(), VectorSeries.end(),
                             [&](const TFastLineSeries* s) { return s->ParentChart() == Charts[p]; }))
                continue;
            views.append(CaptureView(*Charts[p], CloseButtons.value(p)));
            for (int tag : std::as_const(views.constLast().tags))
                shownTags.insert(tag);
        }
        for (const TFastLineSeries* series : std::as_const(VectorSeries))
            seriesLooks.insert(series->Tag, {series->SeriesColor(), series->StyledPenWidth(), series->LinePenStyle(),
                                             series->SampleMarkers()});
    }

    try {
        ShowTable(std::move(read));
        if (m_lastLoadOrigin == TLoadOrigin::Menu)
            setWindowTitle(QStringLiteral("Zintra (") + m_lastLoadPath + QStringLiteral(")"));
        m_computedVectors->Reapply(computed);
        if (sameVectors)
            RestorePanels(*this, views, shownTags, seriesLooks);
    } catch (const std::exception& e) {
        // The read ran to the end, so only a fault such as running out of memory gets here.
        TApplication::ShowError(e);
    }
}

void TForm1::LoadFileAs(const QString& fileName, TLoadOrigin origin, std::function<void()> after,
                        std::function<void()> beforeShow)
{
    m_loader->Cancel();  // a second load asked for while one runs replaces it
    auto file = std::make_shared<TTextFile>();
    try {
        file->Open(fileName);
    } catch (const EInOutError&) {
        // As File|Load: a file that cannot be opened is ignored without a message, and the file
        // shown stays the one F5 and the watch follow.
        if (after)
            after();
        return;
    }
    // Taken before the read: a change while it reads counts as a change.
    const QString signature = Signature(fileName);
    StartTableRead(file, [this, fileName, origin, signature, after, beforeShow](TTableRead read) {
        RememberLoad(fileName, origin, &signature);
        if (beforeShow)
            beforeShow();
        try {
            ShowTable(std::move(read));
            if (origin == TLoadOrigin::Menu)
                setWindowTitle(QStringLiteral("Zintra (") + fileName + QStringLiteral(")"));
            emit FileLoaded(fileName);
        } catch (const EInOutError&) {
            // An unreadable file is ignored without a message; what the loader built stays.
        } catch (const std::exception& e) {
            // The box File|Load's errors reach, shown here rather than by unwinding through the
            // toolkit's shortcut, menu and timer code, which is not built to be unwound.
            TApplication::ShowError(e);
        }
        if (after)
            after();
        if (Signature(fileName) != signature) {
            m_reloadPending = true;  // changed while it was read: the live reload shows the change
            m_reloadTimer->start();
        }
    });
}

void TForm1::ReloadLastFile()
{
    if (m_lastLoadOrigin == TLoadOrigin::None)
        return;
    if (!m_runFiles.isEmpty()) {
        OpenRuns(m_runFiles);
        return;
    }
    const QString fileName = m_lastLoadPath;
    const QList<TComputedDefinition> computed = m_computedVectors->Definitions();
    // The added files stay, as the computed vectors do: told just before the read is shown, so a
    // cancelled reload leaves nothing behind.
    LoadFileAs(fileName, m_lastLoadOrigin, [this, computed] { m_computedVectors->Reapply(computed); },
               [this, fileName] { m_compare->KeepOverNextLoadOf(fileName); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && !FirstDroppableFile(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString fileName = event->mimeData() ? FirstDroppableFile(*event->mimeData()) : QString();
    if (fileName.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (event->modifiers().testFlags(Qt::ShiftModifier | Qt::ControlModifier)) {
        const QStringList fileNames = DroppableFiles(*event->mimeData());
        QTimer::singleShot(0, this, [this, fileNames] { OpenRuns(fileNames); });
        return;
    }
    // Loaded once the drop has been answered, so the program the file came from is not kept
    // waiting for the load.
    QTimer::singleShot(0, this, [this, fileName] { LoadFileAs(fileName, TLoadOrigin::Menu); });
}
