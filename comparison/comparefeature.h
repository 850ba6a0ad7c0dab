#pragma once
// Several runs in one window. File|Add file to compare… (or a drop with Shift held) adds up to
// eight files to the one shown. Each added file stays a table of its own; its vectors are drawn
// as series on the panels of the first file's vectors of the same name (by position where a file
// has no names), in a lighter shade of that vector's colour, named "name — file" in the legend
// and the read-out (dashed from the third run on, when Tools|Dash runs beyond the second is
// checked). A vector the first file lacks gets a panel of its own. Tools|Show
// differences puts under each vector's panel one with other − first on the union of both X
// grids (compare/curvediff.h), titled with its largest |Δ| and where it is; Tools|Compare
// tolerances… checks every pair with the rule zintra-export --compare applies.
//
// The added series leave the panels before every load and panel command and come back after it
// (the panel model's Changing / Changed): the commands, their colours, titles and legends stay
// those of the first file alone, and the added series follow their vector. Close hides them with
// it, Combine brings them onto the combined panel, Separate back to their vector's panel, Reverse
// turns them with it. A load command (File|Load, a recent file, a drop) replaces everything; F5
// and the live reload of the first file keep the added runs and pair them with its new data.
//
// Cost: adding a file is one read of it (the loader's reader and options) and no copy of its
// columns; the differences are computed once per pair and data (one merge pass each), not per
// command.

#include "columns/columnview.h"
#include "columns/valuebuffer.h"
#include "compare/curvediff.h"
#include "compare/runmatch.h"
#include "data/readtable.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMimeData;
class TChart;
class TFastLineSeries;
class TLoader;
class TPanelModel;
struct TDataTable;
enum class TPanelChange;

// What the feature takes of the window besides its panels, without knowing it.
struct TCompareHost {
    // Makes a remembered checkable option (the window's AddOption).
    using TOptionMaker = std::function<QAction*(QMenu* menu, const char* objectName, const QString& text,
                                                const QString& key)>;
    std::function<QAction*(const char* objectName, const QString& text)> AddFileItem;  // at the end of File
    QMenu* Tools{};
    TOptionMaker AddOption;
    std::function<std::shared_ptr<const TDataTable>()> Table;  // the first file's; null when none
    std::function<int(const QString& fileName)> PlotFor;  // the raw plot File|Load reads of it (-1: the last)
    std::function<TReadOptions()> ReadOptions;  // File|Load's
    std::function<TLoader&()> Loader;  // the window's loader, which reads off its thread with progress and Esc
    std::function<QColor()> Background;         // the colour scheme's
    std::function<QVector<QColor>()> Palette;   // the series colours, in the order dealt out
    std::function<void(TFastLineSeries*)> ShowInReadout;  // connects a series to the read-out
    std::function<QString(const QMimeData&)> DroppedFile;  // the file a drop would load, or empty
};

class TCompareFeature : public QObject {
    Q_OBJECT
public:
    using TOptionMaker = TCompareHost::TOptionMaker;
    // window: the dialogs' parent, whose drops are watched; panels: the window's.
    TCompareFeature(QMainWindow& window, TPanelModel& panels, TCompareHost host);
    ~TCompareFeature() override;

    static constexpr int kMaxAddedFiles = 8;

    // Reads fileName as File|Load reads and adds it. Empty when it was added; otherwise why not,
    // in a sentence for the user, and nothing changed.
    QString AddFile(const QString& fileName);
    // Takes every added file away.
    void RemoveAll();
    // The next load of fileName that tells FileLoaded keeps the added files (F5 reads the file
    // shown again; every other load command replaces everything).
    void KeepOverNextLoadOf(const QString& fileName);

    int RunCount() const { return static_cast<int>(m_runs.size()); }
    QString RunName(int run) const;  // the short name shown in legends
    // The series of vector k of added run `run`.
    TFastLineSeries* RunSeries(int run, int k) const;
    int RunVectorCount(int run) const;
    // Every series of added run `run`, in its vectors' order, and the column they all hold as X
    // (the file's first column).
    QVector<TFastLineSeries*> RunSeries(int run) const;
    TValueBuffer RunFirstColumn(int run) const;

    // One pair of vectors compared: the first file's vector and an added run's.
    struct TPairResult {
        QString Name;  // the first file's name, or "#k" when matched by position
        QString Run;   // the added file's short name
        TCurveComparison Result;
        TCompareTolerance Tolerance;
    };
    // Every pair of the runs against the first file, checked with the tolerances.
    std::vector<TPairResult> Results() const;
    const TCompareTolerances& Tolerances() const { return m_tolerances; }
    void SetTolerances(const TCompareTolerances& tolerances);

    bool DifferencesShown() const;
    // The panels of differences, in the window's order.
    QVector<TChart*> DifferencePanels() const;
    // The difference series of the first file's vector `base` (index in VectorSeries) and run.
    TFastLineSeries* DifferenceSeries(int base, int run) const;

    QAction* AddAction() const { return m_addAction; }
    QAction* RemoveAction() const { return m_removeAction; }
    QAction* DifferencesAction() const { return m_differencesAction; }
    // Tools|Dash runs beyond the second: off, every run is a solid line.
    QAction* DashAction() const { return m_dashAction; }
    // The line of added run `run`: dashed from the third run on when the option is on.
    Qt::PenStyle RunPenStyle(int run) const;
    QAction* TolerancesAction() const { return m_tolerancesAction; }

    // For each of the first file's vectors (VectorSeries' order), the added runs' series paired
    // with it and drawn on its panel (comparison/comparebands.cpp).
    std::vector<QVector<TFastLineSeries*>> RunsByVector() const;
    TPanelModel& Panels() const { return m_panels; }

signals:
    // The added series were placed again, or taken away.
    void Placed();

public slots:
    void MenuItemFileAddCompareClick();  // its file dialog, then AddFileFromUser
    void MenuItemToolsTolerancesClick(); // the tolerance dialog
    void AddFileFromUser(const QString& fileName);  // AddFile, with a message box when refused
    // A file was loaded by a load command: everything added goes unless kept (KeepOverNextLoadOf).
    void FileLoaded(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a read of a file to add takes from the window, taken on the window's thread.
    struct TReadRequest {
        QString FileName;
        TReadOptions Options;
        int Plot{-1};
    };
    // Why fileName cannot be added now (empty when it can).
    QString Refusal(const QString& fileName) const;
    TReadRequest ReadRequest(const QString& fileName) const;
    static TTableRead Read(const TReadRequest& request);
    // Adds the read of fileName (or says why not; failure: what the read threw).
    QString AddRead(const QString& fileName, TTableRead read, std::exception_ptr failure);

    // Why the added series are placed again: a window change, or one of this feature's own.
    enum class TReason { Load, Close, Reverse, Combine, Separate, Colours, AddVector, Added, Differences };
    struct TOverlay {
        int Vector{};
        QString Key;  // name, or "#k" (1-based) where the run has no names
        QPointer<TFastLineSeries> Series;
        QPointer<TChart> WasOn;  // its panel before the change being made
        bool Reversed{false};
        bool Placed{false};
    };
    struct TRun {
        QString FileName;
        QString ShortName;
        std::shared_ptr<const TDataTable> Table;
        TRunColumns Columns;
        std::vector<TOverlay> Overlays;
    };
    struct TDifference {
        int Base{};  // in VectorSeries
        int Run{};
        int Vector{};
        QString Name;
        TColumnKey BaseX;  // the values it was computed from
        TColumnKey BaseY;
        TCurveComparison Result;
        QPointer<TFastLineSeries> Series;
        QPointer<TChart> WasOn;
        bool Placed{false};
        bool Used{false};
    };

    void PanelsChanging();
    void PanelsChanged(TPanelChange change);
    void Place(TReason reason);
    TChart* OwnPanel(const QString& key);
    void PlaceDifferences(TReason reason, bool& layout);
    void UpdateDifferenceTitle(TChart* panel);
    void Order(bool& layout);
    void RemovePanel(TChart* panel);
    void ReverseOwnPanel(TChart* panel);
    TRunColumns FirstColumns() const;  // the first file's, as the window shows them
    void DetachAll();
    bool IsShown(const TChart* chart) const;
    TDifference* FindDifference(int base, int run);
    struct TDifferenceJob {
        std::size_t Index;  // into m_differences
        std::span<const double> XA, YA, XB, YB;
        TCompareTolerance Tolerance;
        TDifferenceCurve Curve;
        TCurveComparison Result;
    };
    void ComputeDifferences(std::vector<TDifferenceJob>& jobs);
    TFastLineSeries* NewDifferenceSeries();
    QString FirstShortName() const;
    QString ShortNameFor(const QString& fileName) const;

    QMainWindow& m_window;
    TPanelModel& m_panels;
    TCompareHost m_host;
    QObject* m_holder{};  // owns the added and difference series
    std::vector<std::unique_ptr<TRun>> m_runs;
    std::vector<TDifference> m_differences;
    QHash<QString, QPointer<TChart>> m_ownPanels;  // by key: vectors the first file lacks
    QHash<const TChart*, QPointer<TChart>> m_differencePanels;  // vector panel -> its differences
    QHash<TFastLineSeries*, bool> m_baseLegends;  // first-file series whose legend flag was set here
    QHash<const TFastLineSeries*, TColumnKey> m_baseX;  // their X values before the change
    TCompareTolerances m_tolerances;
    QAction* m_addAction{};
    QAction* m_removeAction{};
    QString m_keepOverLoadOf;  // canonical path
    QAction* m_differencesAction{};
    QAction* m_dashAction{};
    QAction* m_tolerancesAction{};
    int m_nextTag{-1};
    bool m_placing{false};
};
