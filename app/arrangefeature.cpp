// A panel's right-click items (panels/panelmenu.h), View|Back and View|Forward
// (panels/zoomhistory.h) and dragging panels by their titles (panels/paneldrag.h), on the window.
#include "app/features.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "panels/paneldrag.h"
#include "panels/panelmenu.h"
#include "panels/zoomhistory.h"
#include "view/viewoptions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

void TForm1::BuildArrangement()
{
    m_panelMenu = new TPanelMenu(m_panels, {m_viewOptions->ContextMenu(), [this] { return m_viewOptions->ContextTarget(); }, this},
                                 this);
    m_zoomHistory = new TZoomHistory(m_panels, this);
    m_panelDrag = new TPanelDrag(m_panels, this);

    QMenu* view = ExtraMenu(MainMenu1, QStringLiteral("View"));
    view->addSeparator();
    QAction* back = view->addAction(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("MenuItemViewBack"));
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    QAction* forward = view->addAction(QStringLiteral("Forward"));
    forward->setObjectName(QStringLiteral("MenuItemViewForward"));
    forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    // On the panel under the pointer, else the last one it was over, else the first.
    connect(back, &QAction::triggered, this, [this] { m_zoomHistory->Back(m_viewOptions->CurrentChart()); });
    connect(forward, &QAction::triggered, this, [this] { m_zoomHistory->Forward(m_viewOptions->CurrentChart()); });
}
