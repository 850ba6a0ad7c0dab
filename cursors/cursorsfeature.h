#pragma once
// The cursors and the measurement table as one feature of the window: the Tools menu's items
// (Cursors shows the table; set A, set B, the level cursors, step, snap, remove, copy, each with
// its key; the values on the traces as an option), the cursors on the panels whose bottom axis
// is the first column, and the table kept up to date. Rows are
// measured over A ... B, or over the view's X range of the panel under the pointer while fewer
// than two cursors are set. The window's own state is read through the references given, never
// changed.

#include "cursors/cursortool.h"
#include "cursors/measuresources.h"
#include "cursors/measuretable.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class TChart;
class TFastLineSeries;
class TMeasureTable;
class QSettings;

// Series of another file drawn on the panels (an added run), with that file's first column.
struct TMeasureSeriesGroup {
    QVector<TFastLineSeries*> Series;
    TValueBuffer FirstColumn;
};

// What the feature reads of the window besides its panels and vectors, without knowing it.
struct TCursorsHost {
    std::function<TValueBuffer()> FirstColumn;  // the current file's first column; null when none
    std::function<bool()> Engineering;          // View|Engineering labels is on
    // The points of vector k that are no number (a computed vector's domain errors), said in
    // its row; null, or 0, when there are none.
    std::function<qsizetype(int k)> NanPoints;
    // Where the table's level, settling band and delay reference are remembered; null: nowhere.
    std::function<std::unique_ptr<QSettings>()> Settings;
    // Adds a remembered option (off by default) to a menu: objectName, text, settings key. Null:
    // a plain checkable item.
    std::function<QAction*(QMenu*, const char*, const QString&, const QString&)> AddOption;
};

// The window a refresh measures, for rows made elsewhere (SetRowsInstead).
struct TMeasureWindow {
    double From{};
    double To{};
    bool Any{};  // a window is measured (else only the values at the cursors are shown)
    std::optional<double> A;
    std::optional<double> B;
    TMeasureOptions Options;
    QString DelayReference;  // the vector the delays are measured from
    TChart* PointerPanel{};  // the panel under the pointer, or null
    bool Engineering{};
};

// Rows in place of the vectors' own: fills rows and answers true, or answers false to keep them.
struct TMeasureRowsInstead {
    std::function<bool(const std::vector<TMeasureVector>&, const TMeasureWindow&, std::vector<TMeasureRowText>&)> Rows;
    std::function<QString()> Key;  // changes whenever the rows would
};

class TCursorsFeature : public QObject {
    Q_OBJECT
public:
    // window: gets the table as a dock; tools: the menu for the items; charts and series: the
    // window's panels and vectors, read at every refresh.
    TCursorsFeature(QMainWindow& window, QWidget& clientArea, QMenu& tools, const QVector<TChart*>& charts,
                    const QVector<TFastLineSeries*>& series, TCursorsHost host);
    ~TCursorsFeature() override;

    // While the table is docked the panels keep this much width; the dock gives way first.
    static constexpr int kPanelsMinimumWidth = 320;

    TCursorTool& Tool() { return *m_tool; }
    TMeasureTable* Table() const { return m_table; }  // made on first show
    QAction* CursorsAction() const { return m_cursorsAction; }
    QAction* CopyAction() const { return m_copyAction; }
    // The option that writes each trace's value beside every cursor's crossing with it.
    QAction* ValueLabelsAction() const { return m_valueLabelsAction; }

    // The cursor moved last to the previous (direction < 0) or next local extreme of the trace
    // (SnapToExtreme), or crossing of the level placed last (SnapToCrossing); the trace is the
    // one under the pointer, else the first of the panel under the pointer (for a crossing: of
    // the level's panel). Nothing moves when there is none that way.
    void SnapToExtreme(int direction);
    void SnapToCrossing(int direction);

    // Series of other files drawn on the panels (added runs), one group per file: each group has
    // a first column of its own. Their vectors get rows after the window's own.
    void SetMoreSeries(std::function<std::vector<TMeasureSeriesGroup>()> more) { m_more = std::move(more); }
    // Rows that may replace the vectors' own (a set of runs measured run by run).
    void SetRowsInstead(TMeasureRowsInstead instead) { m_instead = std::move(instead); }

    void ShowTable(bool show);
    // The table is asked for (it shows whenever the window does).
    bool TableShown() const;
    // Reads the window's panels and vectors again, places the cursors and fills a shown table.
    void Refresh();
    // Around a change of the panels (a load, a close, a combine): the cursors let go of the
    // samples before it and take the new ones at once after it, so no key, drag or menu item
    // handled in between reads a column that went.
    void PanelsChanging() { m_tool->ReleaseSamples(); }
    void PanelsChanged() { Refresh(); }
    // The texts of the table's header and rows, as Refresh computes them (the table shows these).
    QStringList HeaderTexts(const std::vector<TMeasureVector>& vectors, double& from, double& to, bool& any) const;

    // A number as the table shows it: with engineering labels a mantissa and an SI prefix (six
    // significant digits), else the read-out's number text; "—" for a value that does not exist.
    static QString Number(double value, bool engineering = false);
    // A number as the table shows it now, with the window's option.
    QString Text(double value) const;
    // Shown in a measurement's cell while the vector's sums are being built.
    static QString PendingText() { return QStringLiteral("…"); }

    // The sums of the shown vectors (built off the window's thread).
    TMeasureCache& Cache() { return *m_cache; }
    // The vectors as the table reads them, with the window's first column, then those of the
    // other files' series (SetMoreSeries), each with its file's first column.
    std::vector<TMeasureVector> Vectors() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ScheduleRefresh();
    void CheckStructure();  // something was painted or added: refresh if the panels changed
    void PlaceAtPointer(TCursorTool::TWhich which);
    void PlaceLevelAtPointer(TCursorTool::TWhich which);
    void Typed(int which, bool level, const QString& text);
    // The vector snapping follows on panel, or nullptr.
    const TMeasureVector* SnapTrace(const std::vector<TMeasureVector>& vectors, const TChart* panel) const;
    void UpdateValueLabels(const std::vector<TMeasureVector>& vectors);
    // The x of the crossings of the level cursor which by v over [from, to], as the table says them.
    QString LevelCrossings(const TMeasureVector& v, TCursorTool::TWhich which, double from, double to) const;
    void FillTable(const std::vector<TMeasureVector>& vectors);
    void SumsFinished();  // the builder has columns ready
    QString StructureKey(const std::vector<TMeasureVector>& vectors) const;

    QMainWindow& m_window;
    const QVector<TChart*>& m_charts;
    const QVector<TFastLineSeries*>& m_series;
    TCursorsHost m_host;
    TColumnKey m_firstColumn;  // the file the cache holds sums of
    QSet<const QObject*> m_knownSeries;  // their end cancels the cache's work
    TCursorTool* m_tool{};
    TMeasureTable* m_table{};
    QAction* m_cursorsAction{};
    QAction* m_copyAction{};
    QAction* m_valueLabelsAction{};
    QVector<QPointer<TChart>> m_labelled;  // panels given value labels
    QTimer* m_refreshTimer{};
    std::unique_ptr<TMeasureCache> m_cache;
    QString m_structure;
    bool m_refreshing{false};
    std::function<std::vector<TMeasureSeriesGroup>()> m_more;
    TMeasureRowsInstead m_instead;
};
