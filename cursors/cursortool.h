#pragma once
// The A and B cursors: two vertical lines at X values, drawn on every panel given to them as
// chart markers. A and B (PlaceAtPointer) put a cursor at the pointer's X over such a panel;
// a left press on a line drags it; Step moves the cursor moved last to the previous or next X
// sample; Clear removes both. The tool watches its panels through an event filter and takes
// only the presses that grab a line, so zoom, pan, the read-out and the panel buttons work as
// before. A cursor always lies inside the X range of the data.
// Two level cursors (horizontal lines at values of a panel's left axis) live on one panel:
// PlaceLevelAtPointer puts one at the pointer's Y, on the panel under it (the other one goes
// when that is another panel). Clear removes them too.

#include "columns/columnview.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include <optional>

class QEvent;
class TChart;

class TCursorTool : public QObject {
    Q_OBJECT
public:
    enum TWhich { A = 0, B = 1 };
    static constexpr int GrabPixels = 4;  // a press this close to a line grabs it

    explicit TCursorTool(QObject* parent = nullptr);

    // The panels the cursors cross and the X samples that Step walks (ascending), which give
    // the data's X range. An empty view removes the cursors.
    void SetPanels(const QVector<TChart*>& panels, TColumnView samples);
    // Lets go of the samples while the panels change (a load frees its columns), keeping the
    // cursors where they are; nothing moves them until the next SetPanels.
    void ReleaseSamples() { m_samples = {}; }
    QVector<TChart*> Panels() const;
    // Charts whose pointer moves and presses are watched (the panels and any other panel).
    void Watch(TChart* chart);

    std::optional<double> Position(TWhich which) const { return m_at[which]; }
    int CursorCount() const { return int(m_at[A].has_value()) + int(m_at[B].has_value()); }
    void Set(TWhich which, double x);  // clamped to the samples' range
    bool PlaceAtPointer(TWhich which);  // false when the pointer is over no panel of the tool
    void Step(int direction);           // -1 previous sample, +1 next
    void Clear();
    // The cursor moved last, which Step and the snapping keys move.
    TWhich Last() const { return m_last; }

    std::optional<double> Level(TWhich which) const { return m_level[which]; }
    TChart* LevelPanel() const;  // nullptr while no level is set
    bool PlaceLevelAtPointer(TWhich which);  // false when the pointer is over no panel of the tool
    void SetLevel(TWhich which, TChart* panel, double y);
    // The level placed last; the crossing keys snap to it.
    TWhich LastLevel() const { return m_lastLevel; }

    // The panel the pointer is over, or was over last; nullptr when none of the tool's.
    TChart* PointerPanel() const;
    bool Dragging() const { return m_drag.has_value(); }

signals:
    void Changed();      // a cursor moved, appeared or went
    void ViewChanged();  // the pointer moved over a panel, or a panel's view may have changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChart* PanelOf(QObject* watched) const;
    std::optional<TWhich> LineNear(TChart& chart, QPoint pos) const;
    void UpdateMarkers();
    double Clamped(double x) const;

    // Held as QObject: a chart may be half destroyed when an event reaches the filter, and only
    // qobject_cast then tells safely whether it is still a chart.
    static TChart* AsChart(const QPointer<QObject>& object);
    QVector<QPointer<QObject>> m_panels;
    QVector<QPointer<QObject>> m_watched;
    QVector<QPointer<QObject>> m_marked;  // charts that were given markers
    TColumnView m_samples;
    std::optional<double> m_at[2];
    TWhich m_last{A};
    std::optional<double> m_level[2];
    QPointer<QObject> m_levelPanel;
    TWhich m_lastLevel{A};
    std::optional<TWhich> m_drag;
    QPointer<QObject> m_pointerPanel;
    QPoint m_pointer;
    bool m_pointerInside{false};
    bool m_shapeSet{false};
};
