#pragma once
// Histograms of a measurement over the runs, each a panel of the grid: the bins
// (runs/runhistogram.h) drawn as bars with the chart layer, the limits as vertical lines. A
// click on a bar tells its runs. A panel stays while the panel commands keep it; its X button,
// or a load that makes the panels anew, takes it away for good.

#include "runs/runhistogram.h"
#include "runs/runstats.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TChart;
class TFastLineSeries;
class TPanelModel;
enum class TPanelChange;

struct TRunHistogramRequest {
    QString Title;                    // what is counted ("Rise of v(out)")
    std::vector<double> Values;       // one per run; NaN where a run has none
    std::optional<TRunLimits> Limits;
    QColor Colour;
};

// Shows histogram on chart through series (attached to it here): the bars' outline, the titles
// and the limits' lines.
void FillRunHistogramPanel(TChart& chart, TFastLineSeries& series, const TRunHistogramRequest& request,
                           const TRunHistogram& histogram);

class TRunHistogramPanels : public QObject {
    Q_OBJECT
public:
    // selected: the runs of a bar clicked.
    TRunHistogramPanels(TPanelModel& model, std::function<void(const std::vector<int>&)> selected, QObject* parent);
    ~TRunHistogramPanels() override;

    // A new panel of the request's histogram; null when it has no values.
    TChart* Open(const TRunHistogramRequest& request);
    int Count() const { return static_cast<int>(m_entries.size()); }
    TChart* Chart(int i) const;
    const TRunHistogram& Histogram(int i) const;
    // What a click at x (on the bottom axis) of panel i selects: the runs of the bar there.
    std::vector<int> RunsAt(int i, double x) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry;
    void Changing();
    void Changed(TPanelChange);

    TPanelModel& m_model;
    std::function<void(const std::vector<int>&)> m_selected;
    std::vector<std::unique_ptr<TEntry>> m_entries;
    QPoint m_pressed;
};
