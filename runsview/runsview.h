#pragma once
// The runs of a file that holds several (an appended ngspice raw, a stepped plot, Xyce's step
// plots) drawn together on each vector's panel: the chart's run group of the vector's series,
// which is the first run, so that the other runs' traces lie under it in a ramp of its colour
// and it stays on top in its own. Its legend entry says "(N runs)" after the vector's name (the
// series keeps its title, by which measurements and read-outs name it). View|Envelope over runs and
// View|Percentile bands fill these runs' bands too. A file of one run is left as it is.
//
// Cost: on every change of the panels or of those options, one pass over each run's columns
// per panel for the automatic ranges (the chart's SetRunGroup).

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class TCompareBands;
class TPanelModel;
class TRunsDock;
class QString;
struct TRunSet;

// The runs after the first in the order of their colour ramp: by the value of parameter (numbers
// by size, then texts, then the runs without it), or by run for an empty name.
std::vector<std::size_t> RunColourOrder(const TRunSet& set, const QString& parameter);

class TRunsView : public QObject {
    Q_OBJECT
public:
    using TRunsOf = std::function<std::shared_ptr<const TRunSet>()>;
    // runs: the loaded file's runs, null for a file of one. Tools|Runs goes into tools and
    // opens the runs' dock on window.
    TRunsView(QMainWindow& window, TPanelModel& panels, TCompareBands& bands, QMenu& tools, TRunsOf runs);

    QAction* RunsAction() const { return m_runsAction; }
    // Tools|Runs: shows the dock (made on first use).
    void MenuItemToolsRunsClick();
    TRunsDock* Dock() const { return m_dock; }

public slots:
    // Gives each vector's panel the file's runs again: those shown in the dock, its selection
    // highlighted.
    void Update();

private:
    QMainWindow& m_window;
    TPanelModel& m_panels;
    TCompareBands& m_bands;
    TRunsOf m_runs;
    QAction* m_runsAction{};
    TRunsDock* m_dock{};
    std::shared_ptr<const TRunSet> m_listed;  // the set the dock lists
};
