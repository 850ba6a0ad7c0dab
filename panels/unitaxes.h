#pragma once
// View|Y axes by unit: on every panel the vectors are grouped by the unit their values are in
// (data/units.h); the first unit on the panel keeps the left axis, the second gets the right
// axis, and each axis writes its unit after its labels ("5 mV", "200 µA"). Zoom and the read-out
// go by each trace's own axis, as for any trace on the right axis. A third unit and more go on the
// chart's extra axes (TChart::ExtraAxis), stacked left of the left axis in the order they come.
//
// A panel with a trace off the left axis already (Magnitude and phase together put it there) is
// left as it is. Around the other panel commands the traces leave the right axis while the
// command runs and the view is applied again after it, as the magnitude and phase view does.
// Cost: O(traces) per apply.

#include "panels/panelmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TChart;
class TFastLineSeries;

class TUnitAxes : public QObject {
    Q_OBJECT
public:
    // unitOf(k): the unit of vector k, the panel model's VectorSeries()[k].
    TUnitAxes(TPanelModel& panels, std::function<QString(int)> unitOf, QObject* parent);

    bool On() const { return m_on; }
    void SetOn(bool on);

    // The units of chart's traces in the order they first come; unitOf(series) gives a trace's
    // unit, or nullopt for one that is no vector of the file (it is left where it is).
    struct TPlaced {
        QStringList Units;                           // each unit once, in trace order
        std::vector<TFastLineSeries*> MovedRight;    // the traces this put off the left axis
    };
    // Puts the traces of chart on the axes by unit (Units[k] on TFastLineSeries::YAxis() k) and
    // sets each used axis' Unit. Nothing is done for a chart with a trace off the left axis
    // already (Units then comes back empty).
    static TPlaced Place(TChart& chart, const std::function<std::optional<QString>(const TFastLineSeries*)>& unitOf);

private:
    void PanelsChanging();
    void PanelsChanged(TPanelChange change);
    void Apply();
    void Restore();

    TPanelModel& m_panels;
    std::function<QString(int)> m_unitOf;
    bool m_on{false};
    bool m_busy{false};
    std::vector<QPointer<TFastLineSeries>> m_movedRight;
    std::vector<QPointer<TChart>> m_placed;
};
