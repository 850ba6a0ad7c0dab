#pragma once
// Reordering the grid by dragging a panel by its title: a left press on the title band (above
// the plot) takes the panel instead of starting a zoom; releasing it over another panel puts it
// at that panel's place, the panels between moving up or down by one. The grid, the pictures
// and the SVG files (numbered in grid order) follow the new order. A press and release on the
// same panel does nothing.

#include <QObject>
#include <QPointer>

class TChart;
class TPanelModel;

class TPanelDrag : public QObject {
    Q_OBJECT
public:
    TPanelDrag(TPanelModel& panels, QObject* parent);

    // Follows every panel of the model not yet followed; call after a layout.
    void Follow();
    // Puts panel from at index to, the others keeping their order; false when nothing moved.
    bool MovePanel(int from, int to);
    // The panel a press at pos (the chart's coordinates) would take: its title band.
    static bool OnTitle(const TChart& chart, QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPanelModel& m_panels;
    QPointer<TChart> m_dragged;
};
