// The View menu: the axis options of view/viewoptions.h, with their keys, on the window.
#include "app/features.h"
#include "app/plot.h"
#include "view/viewoptions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSettings>

// Creates the View menu's actions and a host of callbacks into the window, then hands both to a
// new TViewOptions, which hears through signals when the panels are arranged or a file has loaded.
// The callbacks read the window's members at each call, so they follow a later file; ClientArea is
// copied here and has to be set before. Actions and host must be complete before the constructor
// call that takes them.
void TForm1::BuildViewOptions()
{
    QMenu* view = ExtraMenu(MainMenu1, QStringLiteral("View"));
    TViewActions actions;
    actions.Menu = view;
    actions.LogX = AddOption(view, "MenuItemViewLogX", QStringLiteral("Logarithmic X axis"), QStringLiteral("View/LogX"));
    // Per panel: its state is the current panel's, remembered by vector name (not a single flag).
    actions.LogY = view->addAction(QStringLiteral("Logarithmic Y axis"));
    actions.LogY->setObjectName(QStringLiteral("MenuItemViewLogY"));
    actions.LogY->setCheckable(true);
    actions.Engineering = AddOption(view, "MenuItemViewEngineering", QStringLiteral("Engineering labels"),
                                    QStringLiteral("View/Engineering"));
    actions.LinkX = AddOption(view, "MenuItemViewLinkX", QStringLiteral("Link X axes"), QStringLiteral("View/LinkX"));
    actions.LogX->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    actions.LogY->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    actions.Engineering->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actions.LinkX->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    TViewHost host;
    host.Charts = [this] { return Charts; };
    // value(0) gives an empty name while XNames has no entries, where an index would read past the
    // end.
    host.FirstColumn = [this] { return XNames.value(0); };
    host.ClientArea = ClientArea;
    host.Recall = [this](const QString& key) {
        // Tested at each call: with remembering off the answer is an invalid QVariant, while a key
        // not yet stored gives an empty list.
        if (!m_rememberOptions)
            return QVariant();
        return OpenZintraSettings()->value(key, QStringList());
    };
    host.Remember = [this](const QString& key, const QVariant& value) {
        if (m_rememberOptions)
            OpenZintraSettings()->setValue(key, value);
    };
    host.FileLogX = [this] { return m_table && m_table->FirstColumnLogarithmic; };
    m_viewOptions = new TViewOptions(std::move(host), actions, this);
    connect(&m_panels, &TPanelModel::Arranged, m_viewOptions, &TViewOptions::ChartsChanged);
    connect(this, &TForm1::FileLoaded, m_viewOptions, &TViewOptions::FileLoaded);
}
