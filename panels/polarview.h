#pragma once
// A panel's right-click item "Polar view (real against imaginary)": the panel shows, for each
// of its dB traces `db(NAME)` whose `ph(NAME)` vector is loaded too, the complex vector's
// imaginary part against its real part (re = 10^(dB/20) cos(phase), im = the same with sin),
// a Nyquist plot. Its own traces leave the panel meanwhile and come back, in their order and
// with the panel's titles, when the item is clicked again or before any panel command (a load,
// a close, a combine, ...), which so always sees the panels as they were made.
// Cost: O(points) per trace to compute the parts.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class TChart;
class TFastLineSeries;
class TPanelModel;

struct TPolarViewHost {
    QMenu* Menu{};                    // the panels' right-click menu
    std::function<TChart*()> Target;  // the panel it was opened on; null when none
};

class TPolarView : public QObject {
    Q_OBJECT
public:
    TPolarView(TPanelModel& panels, TPolarViewHost host, QObject* parent);

    // The panel's dB traces that have a phase vector, as (dB, phase) vector indices.
    std::vector<std::pair<int, int>> PairsOn(const TChart* chart) const;
    bool Polar(const TChart* chart) const;
    // On: false, and nothing changed, when the panel has no such trace.
    bool SetPolar(TChart* chart, bool on);
    QAction* Action() const { return m_action; }

private:
    void Prepare();
    void RestoreAll();

    struct TPolarPanel {
        QPointer<TChart> Chart;
        std::vector<QPointer<TFastLineSeries>> Own;  // the panel's traces, in order
        std::vector<QPointer<TFastLineSeries>> Polar;  // this view's, owned by it
        QStringList Title;
        QString BottomTitle;
        QString LeftTitle;
        bool LogX{false}, LogY{false};  // asked for before; the parts are drawn on linear axes
    };
    void Restore(TPolarPanel& panel);

    TPanelModel& m_panels;
    TPolarViewHost m_host;
    QAction* m_action{};
    QPointer<TChart> m_target;
    std::vector<TPolarPanel> m_polar;
};
