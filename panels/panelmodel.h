#pragma once
// The window's panels and the vectors drawn on them, held in one place. A panel is a chart with
// its close ("X") and reverse ("R") buttons; the panels are kept in grid order. A vector is a
// series with its Y and X names (the names may outnumber the series while a load that stopped
// early is shown). Only the commands below change the lists, so entry i of each button list
// always belongs to panel i, and every change is told once: Changing before it, Changed with
// its reason after it, however deeply commands nest.
//
// The features receive this and never the window: what only the window can do (build a panel
// with its connections, lay the panels out, colour them) it lends through TWindow.

#include "panels/gridlayout.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <functional>

class TChart;
class TFastLineSeries;
class TSpeedButton;

// What changed the panels or the series on them.
// Arrange: the user moved a trace to another or a new panel, or moved a panel in the grid.
// Grow: the file shown grew; the same series view longer columns of a new table.
enum class TPanelChange { Load, Close, Reverse, Combine, Separate, Colours, AddVector, Arrange, Grow };

class TPanelModel : public QObject {
    Q_OBJECT
public:
    struct TWindow {
        std::function<void()> AddChart;      // a new panel, which ends in Add
        std::function<void()> Arrange;       // the window's ArrangeCharts
        std::function<void()> ApplyColours;  // the window's ApplyColourScheme
        std::function<QSize()> ClientSize;   // the area the grid fills
    };

    TPanelModel() = default;
    void SetWindow(TWindow window) { m_window = std::move(window); }

    // --- reading ---
    const QVector<TChart*>& Charts() const { return m_charts; }
    const QVector<TSpeedButton*>& CloseButtons() const { return m_closeButtons; }
    const QVector<TSpeedButton*>& ReverseButtons() const { return m_reverseButtons; }
    const QVector<TFastLineSeries*>& VectorSeries() const { return m_series; }
    const QStringList& YNames() const { return m_yNames; }
    const QStringList& XNames() const { return m_xNames; }
    int Count() const { return static_cast<int>(m_charts.size()); }
    bool Contains(const TChart* chart) const { return IndexOf(chart) >= 0; }
    int IndexOf(const TChart* chart) const;
    // The grid the panels fill now: ComputeGrid over Count() and the window's client area.
    TGridLayout Grid() const;

    // --- panels ---
    // Appends a panel. Its buttons are children of chart; null only for a bare chart that was
    // built without them.
    void Add(TChart* chart, TSpeedButton* closeButton, TSpeedButton* reverseButton);
    // A new panel, built by the window; the new last panel.
    TChart* NewPanel();
    // Takes panel index out of the lists; its widgets stay where they are.
    void Remove(int index);
    // Takes every panel out of the lists and gives them, for the caller to destroy.
    QVector<TChart*> TakeAll();
    // Puts the panels in the order given, which holds each of them once; the buttons follow
    // their panels. False, and nothing changed, when order is no such permutation or is the
    // current order.
    bool Reorder(const QVector<TChart*>& order);
    void Arrange();       // lays the panels out (the window's ArrangeCharts)
    void ApplyColours();  // colours them in the window's scheme

    // --- the panel commands (the window adds colours and the layout) ---
    // Closes panel index: its series are detached (they keep their index; Separate brings them
    // back), its widgets go once the current event is over.
    void Close(int index);
    // Exchanges X and Y of every vector on panel index and the axis titles. False when the
    // panel holds none of the vectors.
    bool Reverse(int index);
    // Every series onto the first panel, shown in its legend, titled with all their names;
    // the other panels go.
    void Combine();
    // One panel per vector, titled with its names, in the vectors' order.
    void Separate();

    // --- vectors ---
    void SetNames(QStringList yNames, QStringList xNames);
    void AppendNames(const QString& yName, const QString& xName);
    void AppendVector(TFastLineSeries* series);
    void ReserveVectors(qsizetype count) { m_series.reserve(count); }
    // The series and the names leave the lists; the series are not destroyed.
    void ClearVectors();

    // Tells Changing on construction and Changed on destruction (the outermost scope only).
    class TChangeScope {
    public:
        TChangeScope(TPanelModel& model, TPanelChange change);
        ~TChangeScope();
        TChangeScope(const TChangeScope&) = delete;
        TChangeScope& operator=(const TChangeScope&) = delete;
    private:
        TPanelModel& m_model;
        TPanelChange m_change;
    };

signals:
    // Around a load or a panel command (Close, Reverse, Combine, Separate, a colour scheme, a
    // vector added): features that put series of their own on the panels take them off before,
    // so the command sees the panels as it made them, and put them back after.
    void Changing();
    void Changed(TPanelChange change);
    // The panels were laid out again (after a load, a close, a combine, a separate or a resize).
    void Arranged();

private:
    TWindow m_window;
    QVector<TChart*> m_charts;
    QVector<TSpeedButton*> m_closeButtons;
    QVector<TSpeedButton*> m_reverseButtons;
    QVector<TFastLineSeries*> m_series;
    QStringList m_yNames;
    QStringList m_xNames;
    int m_changeDepth{0};
};
