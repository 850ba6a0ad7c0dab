#pragma once
// View|Back and View|Forward: each panel's X and Y ranges as they were after each zoom, pan,
// wheel turn, typed range or return to the full view, to step back and forth through as a
// browser does through pages. A new step after going back drops the steps ahead of it.
//
// The steps belong to the panel's names (its axis titles), not to the panel itself: a load of a
// file with the same names (F5, the live reload) builds new panels, and they find their steps
// again. A pan is one step however many moves it takes. When a panel shows ranges its steps do
// not hold (a reload that kept the user's zoom, linked X axes), those ranges become the newest
// step before Back or Forward go from them. At most kMostSteps steps are kept a panel, the
// oldest going first. Cost: O(1) per gesture, O(panels) per layout.

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

class TChart;
class TPanelModel;

class TZoomHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostSteps = 100;

    TZoomHistory(TPanelModel& panels, QObject* parent);

    // Follows the gestures of every panel of the model not yet followed; call after a layout.
    void Follow();
    // The chart's ranges as they are now become its newest step (a gesture just set them).
    void Record(TChart* chart);
    // To the step before or after the one shown; false, and nothing changed, when there is none.
    bool Back(TChart* chart);
    bool Forward(TChart* chart);
    bool CanGoBack(const TChart* chart) const;
    bool CanGoForward(const TChart* chart) const;
    int StepCount(const TChart* chart) const;

private:
    struct TAxisState {
        bool Automatic{true};
        double Minimum{0}, Maximum{0};
        // The same view: both follow the data, or both show the same range (a right click leaves
        // the full range shown as a fixed one).
        bool operator==(const TAxisState& o) const
        {
            return (Automatic && o.Automatic) || (Minimum == o.Minimum && Maximum == o.Maximum);
        }
    };
    struct TState {
        TAxisState X, Y;
        TAxisState Right;  // follows the data while no trace is on the right axis
        std::vector<TAxisState> Extra;  // the chart's extra Y axes, by index
        bool operator==(const TState&) const = default;
    };
    struct TSteps {
        std::vector<TState> States;
        int At{-1};
        bool InDrag{false};  // the newest step is a pan still going on
    };
    static QString Key(const TChart& chart);
    static TState StateOf(const TChart& chart);
    void Push(TSteps& steps, const TState& state);
    TSteps& Sync(TChart* chart);  // the shown ranges as the current step
    void Apply(TChart* chart, const TState& state);

    TPanelModel& m_panels;
    QHash<QString, TSteps> m_steps;
    bool m_applying{false};
};
