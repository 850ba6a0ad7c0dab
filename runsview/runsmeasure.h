#pragma once
// The measurement table of a file of several runs: one row per run for one vector (the one
// chosen in Tools|Runs, else the one under the pointer), labelled by the run, and below the rows
// a block of statistics over the runs for each of the table's columns: count, missing, mean,
// sample sigma, min, max, the percentiles (Tools|Runs keeps the list) and the yield against the
// limits set in Tools|Runs. The statistics are runs/runstats.h's, which the batch command's
// --stats prints too. A file of one run leaves the table as it is. A measurement's histogram
// over the runs opens as a panel (runsview/histogrampanel.h).
//
// Cost: one measurement of each run over the window (on the task pool) when the vector, the
// window or the options change; the statistics, O(runs log runs) per column, at every fill.

#include "cursors/cursorsfeature.h"
#include "runs/runstats.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class TPanelModel;
class TRunHistogramPanels;
class TRunsView;
struct TRun;
struct TRunSet;

// What one run's row shows in the table's columns (TMeasureTable::ValueTitles(); the values at
// the cursors alone while no window is measured): vector `vector` of the run's table measured as
// the table measures a loaded vector, the delay from the run's vector `reference` (-1: none).
// NaN where there is no value (no such vector, a first column that does not ascend).
std::vector<double> RunRowValues(const TRun& run, int vector, int reference, const TMeasureWindow& window);

class TRunsMeasure : public QObject {
    Q_OBJECT
public:
    using TRunsOf = std::function<std::shared_ptr<const TRunSet>()>;
    // cursors: the table whose rows this gives; view: Tools|Runs, whose dock gets the choices
    // below; tools: the menu for Tools|Histogram over the runs; runs: the file's runs, null
    // for a file of one.
    TRunsMeasure(TPanelModel& panels, TCursorsFeature& cursors, TRunsView& view, QMenu& tools, TRunsOf runs);
    ~TRunsMeasure() override;

    // The statistics block's row names (Count, Missing, Mean, σ, Min, Max, P…, Yield %).
    QStringList StatisticsNames() const;
    // Percentages of the percentile rows, as typed in Tools|Runs (default 5, 50, 95).
    std::vector<double> Percents() const;
    // The limits of column c (in ValueTitles()) of the vector named, as set in Tools|Runs.
    std::optional<TRunLimits> Limits(const QString& vector, int column) const;
    void SetLimits(const QString& vector, int column, std::optional<double> lower, std::optional<double> upper);

    // What the last fill showed: the vector measured (-1: none, the table as it is), its
    // values[column][run] and their statistics per column.
    int MeasuredVector() const { return m_measured; }
    QString MeasuredName() const { return m_measuredName; }
    const std::vector<std::vector<double>>& Values() const { return m_values; }
    const std::vector<TRunStatistics>& Statistics() const { return m_statistics; }

    // The dock's part: the vector measured, the percentiles, the limits (made with the dock).
    QComboBox* VectorChoice() const { return m_vectorChoice; }
    QLineEdit* PercentilesEdit() const { return m_percentiles; }
    QTableWidget* LimitsTable() const { return m_limitsTable; }
    QPushButton* HistogramButton() const { return m_histogramButton; }

    // Tools|Histogram over the runs, and the dock's button: a panel of the histogram of the
    // measurement chosen in the limits (the rise at first) over the runs, the table shown.
    QAction* HistogramAction() const { return m_histogramAction; }
    TRunHistogramPanels& Histograms() const { return *m_histograms; }
    // A histogram panel of column c (in ValueTitles()) of the vector measured; false when the
    // table measures no runs.
    bool OpenHistogram(int column);
    // Selects runs in Tools|Runs (and so highlights them on every panel).
    void SelectRuns(const std::vector<int>& runs);

private:
    bool Rows(const std::vector<TMeasureVector>& vectors, const TMeasureWindow& window, std::vector<TMeasureRowText>& rows);
    QString Key() const;
    int ChosenVector() const;
    void AddToDock();
    void ShareDocks();
    void FillLimitsTable();
    void Changed();  // an option of the table changed: fill it again

    TPanelModel& m_panels;
    TCursorsFeature& m_cursors;
    TRunsView& m_view;
    TRunsOf m_runs;
    QAction* m_histogramAction{};
    TRunHistogramPanels* m_histograms{};
    QComboBox* m_vectorChoice{};
    QLineEdit* m_percentiles{};
    QTableWidget* m_limitsTable{};
    QPushButton* m_histogramButton{};  // the four are the dock's
    // Limits per vector name and column, kept for the session.
    std::map<std::pair<QString, int>, TRunLimits> m_limits;
    int m_limitsVersion{0};
    bool m_fillingLimits{false};
    bool m_docksShared{false};

    int m_measured{-1};
    QString m_measuredName;
    std::vector<std::vector<double>> m_values;
    std::vector<TRunStatistics> m_statistics;
    // What m_values were measured of.
    QString m_valuesKey;
};
