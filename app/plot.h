#pragma once
// The main window. Declared once here and defined in app/ only: its methods are the glue between
// the window and the features, which get the panel model (panels/panelmodel.h) and hosts of what
// they need, never this header.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include "app/features.h"
#include "data/readtable.h"
#include "panels/colourschemes.h"
#include "panels/panelmodel.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <cstdint>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QWidget;
class TChart;
class TChartAxis;
class TFastLineSeries;
class TLoader;
class TSpeedButton;
class TTextFile;
class TComputedVectors;
class TReadoutBox;
namespace picture {
struct TGrid;
}
struct TDataTable;
struct TTableRead;


class TForm1 : public QMainWindow {
    Q_OBJECT
private:
    // The panels and vectors (panels/panelmodel.h). Declared first: the lists below read it.
    TPanelModel m_panels;

public:
    // What the window is built for: the screen, or the batch command's hidden window, which
    // never asks for a file and so has no file dialogs (they cost more to build and to take down
    // than a small file takes to load). Everything else is the same.
    enum class TUse { Screen, Batch };
    explicit TForm1(QWidget* parent = nullptr, TUse use = TUse::Screen);
    ~TForm1() override;
    TUse Use() const { return m_use; }

    // The window's shared state, under the names every subsystem uses. The panel and vector
    // lists are the panel model's, read only here: only its commands change them.
    TPanelModel& Panels() { return m_panels; }
    const TPanelModel& Panels() const { return m_panels; }
    const QVector<TChart*>& Charts{m_panels.Charts()};
    const QVector<TSpeedButton*>& CloseButtons{m_panels.CloseButtons()};
    const QVector<TSpeedButton*>& ReverseButtons{m_panels.ReverseButtons()};
    const QVector<TFastLineSeries*>& VectorSeries{m_panels.VectorSeries()};
    const QStringList& YNames{m_panels.YNames()};
    const QStringList& XNames{m_panels.XNames()};
    TAlphaColor BackgroundColour{0xFFFFFFFF};
    TAlphaColor ForegroundColour{0xFF000000};
    TSeriesPalette SeriesPalette{};
    bool StartBlack{false};
    TReadOptions ReadOptions;  // how loads parse their data lines (threads, chunk size)
    bool CombineVectors{false};
    // Names from a header without commas and quotes split like its data lines (File option).
    bool SplitHeaderNames{false};

    // Components, under their designer names.
    QWidget* ClientArea{};  // the central widget; panels and the read-out box live on it
    QMenuBar* MainMenu1{};
    QMenu* MenuItemFile{};
    QMenu* MenuItemGraph{};
    QMenu* MenuItemHelp{};
    QMenu* MenuItemOutput{};
    QAction* MenuItemFileLoad{};
    QAction* MenuItemGraphCombine{};
    QAction* MenuItemGraphSeparate{};
    QAction* MenuItemGraphBlack{};
    QAction* MenuItemGraphWhite{};
    QAction* MenuItemHelpAbout{};
    QAction* MenuItemHelpHelp{};
    QAction* MenuItemOutputSVG{};
    QFileDialog* OpenDialogCSV{};  // null in the batch's window, as is SaveDialogSVG
    QFileDialog* SaveDialogSVG{};
    QWidget* Rectangle1{};
    QLabel* LabelVector{};
    QLabel* LabelCoordX{};
    QLabel* LabelCoordY{};

    // Start-up (app/): arguments without the program name. The start-up load runs off the
    // window's thread (loading/loader.h): a file that cannot be opened is reported at once on
    // standard output, an error of its data once the read has finished (its box, then
    // StartupLoadFailed).
    void FormCreate(const QStringList& arguments);
    void StartupLoad(const QString& fileName);
    // The viewer's remembered options (app/features.cpp): read them and, from then on, keep
    // every change. Only the viewer calls it; tests and the batch command start with all off.
    void RestoreOptions();
    // Loads fileName as File|Load does after its dialog (app/recentfiles.cpp).
    void LoadFileFromMenu(const QString& fileName);
    // Every load command of the window (start-up, File|Load, F5, drops, recent files, the live
    // reload) reads as a job of the task pool; the panels follow when the read has finished.
    // True while such a load runs.
    bool LoadRunning() const;
    TLoader& Loader() const { return *m_loader; }
    static QString AboutText();
    static QString HelpText();  // lines separated by single carriage returns

    // Loading (app/loadcsvfile.cpp): reads the file into a table, then shows it (ShowTable).
    void LoadCSVFile(TTextFile& file);
    // Replaces the window's contents with a finished read: the panels and one series per vector,
    // as views of the table's columns. Rethrows the error the read stopped at, after building
    // what a load reaches before that error.
    void ShowTable(TTableRead read);
    // The current file's table, which every series of VectorSeries views; null when there is none.
    std::shared_ptr<const TDataTable> Table() const;
    // A raw file of another simulator (app/rawload.cpp) as a finished read: its plot (the
    // one chosen with Shift+File|Load, else the last) with the reader's error, if any; when it is
    // one run of several, the first of them, and the runs in FileRuns().
    TTableRead ReadSpiceRawTable(const QString& fileName);
    class TFormatsFeature* Formats() const { return m_formats; }

    // Panels: built here (app/addchart.cpp), changed by the panel model.
    void AddChart();
    void ArrangeCharts();
    void ApplyColourScheme();
    void ChartCloseClick(int cSB);
    void ReverseChart(int rC);
    // A vector added to the current file after its load (app/addvector.cpp): values (at most
    // as many as the first column, with their stats) become a new column of the table, drawn
    // against its first column on a panel of its own or on the combined panel when the window
    // shows one. Returns its index in VectorSeries; Table() then holds it as column index + 1.
    int AddVector(const QString& name, std::vector<double> values, const TValueStats& stats);

    // Computed vectors (app/computed.h).
    class TNoteBar& Notes() const { return *m_notes; }  // the notes below the panels
    TComputedVectors& ComputedVectors() { return *m_computedVectors; }
    const TComputedVectors& ComputedVectors() const { return *m_computedVectors; }

signals:
    // A file was loaded without an error (start-up, File|Load, F5, a drop, a recent entry).
    void FileLoaded(const QString& fileName);
    // RestoreOptions has run: features that keep more than options read it now.
    void OptionsRestored();
    // The start-up load stopped at an error of its data, after its error box: the viewer ends
    // with exit code 1.
    void StartupLoadFailed();

public slots:
    void FormResize();
    void MenuItemFileLoadClick();
    void MenuItemHelpAboutClick();
    void MenuItemHelpHelpClick();
    void MenuItemGraphCombineClick();
    void MenuItemGraphSeparateClick();
    void MenuItemGraphBlackClick();
    void MenuItemGraphWhiteClick();
    void AssignSeries0Colours();
    void MenuItemOutputSVGClick();

    void ChartMouseUp(TSpeedButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                      double x, double y);
    void ChartReverseMouseUp(TSpeedButton* sender, Qt::MouseButton button,
                             Qt::KeyboardModifiers shift, double x, double y);

    // Read-out (app/readout.cpp).
    void SeriesMouseEnter(TFastLineSeries* sender);
    void SeriesMouseExit(TFastLineSeries* sender);
    void ChartMouseMove(TChart* sender, Qt::KeyboardModifiers shift, double x, double y);
    void ChartMouseExit(TChart* sender);
    void ChartViewChanged(TChart* sender);
    void ChartGetAxisLabel(TChartAxis* sender, TFastLineSeries* series, int valueIndex,
                           QString& labelText);

public:
    // Export (app/svgexport.cpp).
    void WriteChartSVG(int panelIndex, const QString& folder, const QString& baseName);
    // The file name of panel panelIndex: folder + baseName + "-" + index + "-" + the title line
    // through KeepNameChars + ".svg".
    QString ChartSVGFileName(int panelIndex, const QString& folder, const QString& baseName) const;
    // Writes panel panelIndex to fileName. False when the file cannot be created (nothing
    // written); throws EInOutError when writing fails or the name is too long.
    bool WriteChartSVGFile(int panelIndex, const QString& fileName);
    // Every panel as the Output menu writes it after its dialog, with chosenPath as the chosen
    // path; a panel whose file cannot be created is skipped and listed in failed (and why, in
    // the same order, in reasons).
    QStringList WriteAllChartsSVG(const QString& chosenPath, QStringList* failed = nullptr, QStringList* reasons = nullptr);
    // The client area and its panels as the Output menu's pictures and the batch command draw
    // them (export/windowpicture.h).
    picture::TGrid PictureGrid();

public:
    class TCompareFeature& Compare() const { return *m_compare; }  // File|Add file to compare (compare/)
    // File|Open runs… (app/openruns.cpp): the files as one set of runs, each file its runs; the
    // first run shown as File|Load shows a file, the others drawn with it (runsview/); the files
    // that fail in one error box. F5 and the live reload open the set again.
    void OpenRuns(const QStringList& fileNames);
    void MenuItemFileOpenRunsClick();
    // File|Load run parameters…: a CSV of parameters, one line per run, given to the runs shown;
    // what does not fit in a note.
    void LoadRunParameters(const QString& csvFile);
    void MenuItemFileLoadRunParametersClick();
    class TCompareBands& CompareBands() const { return *m_compareBands; }  // View|Envelope over runs, bands
    // The runs of the file loaded when it holds several (app/runsload.cpp), its first run being
    // Table(); null for a file of one run. Drawn together on each vector's panel (runsview/).
    std::shared_ptr<const struct TRunSet> FileRuns() const { return m_fileRuns; }
    class TRunsView& RunsView() const { return *m_runsView; }
    class TRunsMeasure& RunsMeasure() const { return *m_runsMeasure; }  // the table run by run

    class TSpectrumFeature& Spectrum() const { return *m_spectrum; }  // Tools|Spectrum… (spectra/)
    class TMeasStatementsCommand& MeasStatements() const { return *m_measStatements; }  // Tools|Run measurements…
    class TViewsCommands& Views() const { return *m_views; }  // File|Save view…, File|Apply view… (views/)
    // View|Follow growing file (following/, app/followwin.cpp).
    class TFollowFeature& Follow() const { return *m_follow; }
    // The shown file grew: the series view grown's longer columns (computed vectors extended),
    // without rebuilding the panels. False, and nothing changed, when grown does not fit them.
    bool ShowGrown(std::shared_ptr<const TDataTable> grown);
    struct TViewsHost ViewsHost();  // what a saved view reads and sets of the window (app/viewsfeature.cpp)

private:
    class TCompareFeature* m_compare{};
    class TCompareBands* m_compareBands{};
    class TRunsView* m_runsView{};
    class TRunsMeasure* m_runsMeasure{};
    class TRunsReadout* m_runsReadout{};
    std::shared_ptr<const struct TRunSet> m_fileRuns;
    QStringList m_runFiles;  // the files File|Open runs… opened as the set shown; empty for a load
    void BuildRunsView();  // app/runsload.cpp
    std::weak_ptr<const struct TRunSet> m_notedRuns;  // the set whose notes the note bar shows
    void ShowRunNotes();                    // the notes of the set shown, once per set
    void SetRunsNote(const QString& text);  // what a set left out, below the panels
    class TFollowFeature* m_follow{};
    QAction* m_followOption{};
    void BuildFollowing();  // app/followwin.cpp
    void FollowingCaptionChanged();
    QString CaptionNotFollowing() const;  // the caption without the following mark
    class TSpectrumFeature* m_spectrum{};
    class TMeasStatementsCommand* m_measStatements{};
    class TViewsCommands* m_views{};
    void BuildForm(TUse use);  // the form description: every component with its settings
    void BuildFeatures();  // everything beyond the base form, connected in one place
    void BuildViews();     // File|Save view…, File|Apply view… (app/viewsfeature.cpp)
    void ApplyViewAfterLoad(const QString& viewFile);  // zintra --view FILE: once the next load is shown
    struct TCompareHost CompareHost();  // what File|Add file to compare takes of the window

    // A checkable, remembered option (off by default) appended to menu; in a base menu after
    // the separator that ends its own items.
    QAction* AddOption(QMenu* menu, const char* objectName, const QString& text, const QString& key);
    std::vector<class TRememberedOption> m_options;
    bool m_rememberOptions{false};
    TComputedVectors* m_computedVectors{};  // Tools|Add computed vector, kept over reloads
    class TNoteBar* m_notes{};

    // Each subsystem adds its private members in its own block below.
    // --- app ---
    // Reload, live reload, drops and shortcuts (app/reload.cpp).
    enum class TLoadOrigin { None, Startup, Menu };  // how the last file came: caption rule
    QString m_lastLoadPath;
    TLoadOrigin m_lastLoadOrigin{TLoadOrigin::None};
    class QFileSystemWatcher* m_fileWatcher{};
    class QTimer* m_reloadTimer{};  // single shot, restarted on every change: a burst gives one reload
    bool m_reloadPending{false};  // the file itself reported a change since the last reload
    QString m_loadedSignature;    // size and time of the file as last read, to tell real changes
    void BuildComforts();         // shortcuts, drops, the watcher; part of the form
    QFileDialog* MakeOpenDialogCSV();  // File|Load's dialog, as the form describes it
    void BuildFileDialogs();
    QString ChooseFileToLoad();   // File|Load's dialog on a fresh dialog; empty when cancelled
    // signature: the file's as it was before it was read, when taken then (else now).
    void RememberLoad(const QString& fileName, TLoadOrigin origin, const QString* signature = nullptr);
    // A load command with that path: the file becomes the one F5 and the watch follow only once
    // it has been opened and read. Errors go to the error box; an unreadable file is ignored
    // silently. after runs when the load has ended, whatever the outcome, but not after a cancel;
    // beforeShow just before a finished read is shown.
    void LoadFileAs(const QString& fileName, TLoadOrigin origin, std::function<void()> after = {},
                    std::function<void()> beforeShow = {});
    // Reads file on the load's thread as LoadCSVFile reads it, then gives the read to show on the
    // window's thread; onCancel runs instead when the load is cancelled.
    void StartTableRead(std::shared_ptr<TTextFile> file, std::function<void(TTableRead)> show,
                        std::function<void()> onCancel = {});
    TLoader* m_loader{};
    void ReloadLastFile();        // F5
    void FileWatchChanged();      // the watcher saw the file or its folder change
    void LiveReload();            // after the quiet time
    void ShowReloaded(TTableRead read);  // a live reload's read, with the panels as they were
    void WatchLoadedFile();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // --- measure ---
public:
    class TCursorsFeature* Cursors() const { return m_cursors; }  // A/B cursors and the table
private:
    class TCursorsFeature* m_cursors{};
    // --- data ---
    class TFormatsFeature* m_formats{};  // files of other simulators (formats/)
    // The window's series of the current load, as children of one holder owned by the window:
    // deleting the holder frees them all in one linear pass, where deleting each from the
    // window's own child list would cost that whole list every time.
    QObject* m_seriesHolder{};
    TUse m_use{TUse::Screen};
    std::shared_ptr<const TDataTable> m_table;  // the columns VectorSeries view
    void DiscardLoad();  // the series, panels and names of the current load
    // --- panels ---
    // --- readout ---
    // The read-out box's parent and visibility (readout/readoutbox.h).
    TReadoutBox* m_readoutBox{};  // made on first use, a child of the window
    TReadoutBox& ReadoutBox();
    bool ShowSeriesReadout(const TFastLineSeries& series);
    void ShowReadoutPoint(double x, double y, const TFastLineSeries& series, int index);
    // The box at pointer (x, y) of chart with the point (valueX, valueY).
    void ShowReadoutValues(double x, double y, const TChart* chart, double valueX, double valueY);
    bool m_runReadout{false};  // the box names a run of a set (app/runsload.cpp)
    bool ShowRunReadout(TChart& chart, double x, double y);
    void FitReadoutBox();  // wide enough for its three texts
    // --- export ---
    void OfferSVGPath(const QString& path);  // what the save dialog shows on its next use
    // --- view ---
    // The View menu's axis options (view/viewoptions.h), built by BuildViewOptions (app/viewfeature.cpp).
    class TViewOptions* m_viewOptions{};
    void BuildViewOptions();

public:
    TViewOptions& ViewOptions() const { return *m_viewOptions; }

    // --- features ---
    // A panel's right-click items, View|Back and View|Forward, dragging panels by their titles
    // (app/arrangefeature.cpp).
    class TPanelMenu* m_panelMenu{};
    class TZoomHistory* m_zoomHistory{};
    class TPanelDrag* m_panelDrag{};
    void BuildArrangement();
    class TOutputCommands* m_outputCommands{};  // Output: PNG, PDF, clipboard (export/)
    class TRecentFiles* m_recentFiles{};        // File: Recent files, Reload (app/recentfiles.h)
    class TKeysCommand* m_keysCommand{};        // Help: Keys and mouse (app/keyswindow.h)
    class TSignalsFeature* m_signals{};         // Tools|Signals, File|signal sets (signals/)
    class TSignalsFeature& Signals() const { return *m_signals; }
};
