#pragma once
// What a panel's right-click menu offers beyond its axis options: Axis ranges… (typed),
// Trace style… (colour, width, dash, squares on the samples), Legend ▸ (hidden or where),
// Move trace to panel ▸ and New panel from trace ▸. The items go after a separator at the end
// of the menu the host lends; each acts on the panel the menu was opened on.
//
// Moving a trace: it leaves its panel for the other, keeping its look; a panel left empty is
// closed, and each panel the move touched is titled with its traces' names as Graph|Combine
// titles them ("a and b vs time"), a legend listing them once there are two or more.

#include "chart/chartstyle.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TChart;
class TFastLineSeries;
class TPanelModel;

struct TPanelMenuHost {
    QMenu* Menu{};                    // the panels' right-click menu
    std::function<TChart*()> Target;  // the panel it was opened on; null when none
    QWidget* DialogParent{};
};

class TPanelMenu : public QObject {
    Q_OBJECT
public:
    // The traces the lists and the style dialog offer at most: a panel's first ones.
    static constexpr int kMostListed = 200;

    TPanelMenu(TPanelModel& panels, TPanelMenuHost host, QObject* parent);

    // The commands behind the items, on any panel of the model. Typed ranges tell the chart's
    // OnRangesChanged, as a gesture does, so linked X axes and the zoom history follow.
    void SetRanges(TChart* chart, double xMinimum, double xMaximum, double yMinimum, double yMaximum);
    void SetLegend(TChart* chart, bool visible, TLegendPlace place);
    void MoveTrace(TFastLineSeries* series, TChart* to);
    TChart* NewPanelFrom(TFastLineSeries* series);  // the new panel, last in the grid

    // Items built each time the menu opens, by their object names; for the window's tests.
    QAction* AxisRangesAction() const { return m_ranges; }
    QAction* TraceStyleAction() const { return m_style; }
    QMenu* LegendMenu() const { return m_legend; }
    QMenu* MoveMenu() const { return m_move; }
    QMenu* NewPanelMenu() const { return m_newPanel; }

private:
    void Prepare();  // the menu is about to show: fill the lists for the panel it is on
    void EditRanges();
    void EditStyle();
    void Retitle(TChart* chart) const;
    QString PanelText(int index) const;

    TPanelModel& m_panels;
    TPanelMenuHost m_host;
    QPointer<TChart> m_target;  // taken when the menu opens: a dialog outlives the menu
    QAction* m_ranges{};
    QAction* m_style{};
    QMenu* m_legend{};
    QMenu* m_move{};
    QMenu* m_newPanel{};
    std::vector<QMenu*> m_traceMenus;  // Move trace's submenus, one per trace, rebuilt on each opening
};
