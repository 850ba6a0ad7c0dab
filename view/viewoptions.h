#pragma once
// The View menu's axis options: logarithmic X (every panel), logarithmic Y (the panel under the
// pointer, also from a right click that does not move), engineering labels, and linked X axes.
// The window and the batch command set them through the same calls; the chart layer does the
// mapping, ticks and labels.
//
// Linked X: a mouse gesture that changes the X range of a panel whose bottom axis is the file's
// first column gives every such panel the same X range (a reversed panel is not linked), and the
// panels of one grid column keep their plots' left edges together, so equal X sits at equal
// screen position. Cost: O(panels) per gesture and per layout change.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TChart;

// What the options need to know of the window, without knowing the window.
struct TViewHost {
    std::function<QVector<TChart*>()> Charts;      // the panels, in grid order
    std::function<QString()> FirstColumn;          // the name of the file's first column
    // The window's remembered settings: Recall gives an invalid value while nothing is
    // remembered (tests, the batch command); Remember does nothing then.
    std::function<QVariant(const QString&)> Recall;
    std::function<void(const QString&, const QVariant&)> Remember;
    QWidget* ClientArea{};                         // where the panels live
    // The file shown says its first column is best logarithmic; null: never.
    std::function<bool()> FileLogX;
};

// The menu items, made by the window (checkable, remembered where that applies).
struct TViewActions {
    QMenu* Menu{};
    QAction* LogX{};
    QAction* LogY{};
    QAction* Engineering{};
    QAction* LinkX{};
};

class TViewOptions : public QObject {
    Q_OBJECT
public:
    TViewOptions(TViewHost host, TViewActions actions, QObject* parent);

    // The settings key of the vector names whose panels have a logarithmic Y axis.
    static QString LogYKey() { return QStringLiteral("View/LogYVectors"); }

    bool LogX() const { return m_logX; }
    bool Engineering() const { return m_engineering; }
    bool LinkX() const { return m_linkX; }
    void SetLogX(bool on);
    void SetEngineering(bool on);
    void SetLinkX(bool on);
    // Logarithmic Y on one panel (remembered by its vector name), or on every panel.
    void SetLogY(TChart* chart, bool on);
    void SetLogYEverywhere(bool on);
    // The panel "Logarithmic Y axis" acts on: the one under the pointer, else the last one the
    // pointer was over, else the first.
    TChart* CurrentChart() const;

    // Brings every panel in line with the options: new panels after a load, a combine or a
    // separate. The window calls it whenever its panels change.
    void ChartsChanged();
    // A file was loaded: a file that asks for a logarithmic X (FileLogX) gets it on its panels
    // whose bottom axis is the first column, whatever the menu item says, until the item is
    // toggled (the user's word wins for that file).
    void FileLoaded();

    // The panels' right-click menu, for more items, and the panel it was opened on while it is
    // shown (null otherwise).
    QMenu* ContextMenu() const { return m_contextMenu; }
    TChart* ContextTarget() const;

    // True when the panel's X follows the others while linked: its bottom axis is the first column.
    bool Linkable(const TChart& chart) const;

private:
    void Apply(TChart& chart);
    void Connect(TChart* chart);
    void ToggleLogY();
    void SyncLogYItem();
    void ViewChanged(TChart* sender);
    void ShowContextMenu(TChart* sender, QPoint pos);
    void LineUp();
    void LayoutChanged();
    void LoadRememberedNames();
    void SaveNames();
    static QString VectorName(const TChart& chart);

    TViewHost m_host;
    TViewActions m_actions;
    bool m_logX{false};
    bool m_fileLogXOff{false};  // the menu item was toggled since the file was loaded
    bool m_engineering{false};
    bool m_linkX{false};
    bool m_logYEverywhere{false};
    bool m_namesLoaded{false};
    bool m_linking{false};  // guards against a linked change calling back into itself
    bool m_lineUpPending{false};
    bool m_linedUp{false};  // some panel may hold a lined-up left edge
    QSet<QString> m_logYNames;
    QPointer<TChart> m_current;
    QPointer<TChart> m_contextTarget;  // the panel right-clicked, while its menu acts
    QMenu* m_contextMenu{};
};
