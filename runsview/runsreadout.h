#pragma once
// The read-out over a set's runs: the run whose trace is nearest the pointer on a panel, named
// with its parameters ("V(out) — run 7 (r1=1k)"), and a click on a run's trace selects its row in
// Tools|Runs (which highlights it on every panel).
//
// Cost per query: for each run of the panel's groups a binary search for the pixel columns
// around the pointer and a look at the points in them; nothing else of the runs is read.

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class TChart;
class TFastLineSeries;
class TPanelModel;
class TRunsView;
struct TChartRunGroup;
struct TRunSet;

// The run of group nearest pixel at of chart (its left and bottom axes), within tolerance
// pixels of a segment of its trace: its index in group.Runs and the point nearest the pointer;
// Run -1 when none is that near. Later runs win a tie, being drawn over earlier ones, and the
// nominal run over all.
struct TGroupRunHit {
    int Run{-1};
    std::size_t Point{0};
    double X{0};
    double Y{0};
};
TGroupRunHit GroupRunNear(const TChart& chart, const TChartRunGroup& group, QPointF at, double tolerance);

class TRunsReadout : public QObject {
    Q_OBJECT
public:
    using TRunsOf = std::function<std::shared_ptr<const TRunSet>()>;
    TRunsReadout(QObject* parent, TPanelModel& panels, TRunsView& view, TRunsOf runs);

    struct THit {
        int Run{-1};  // in the set, -1 for none
        const TFastLineSeries* Series{};
        double X{0};
        double Y{0};
        QString Name;  // the vector's name, the run's label and its parameters
    };
    // The run under pixel at of chart.
    THit RunAt(const TChart& chart, QPointF at) const;
    // Selects run's row in the runs' dock, when it has been opened.
    void SelectRun(int run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchPanels();

    TPanelModel& m_panels;
    TRunsView& m_view;
    TRunsOf m_runs;
    QPoint m_pressed{-1, -1};
};
