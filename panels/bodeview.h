#pragma once
// View|Magnitude and phase together: each node with a dB vector `db(NAME)` and a degree vector
// `ph(NAME)` gets one panel, the dB trace on the left axis and the phase, unwrapped (whole turns
// taken out, compute/columnfunctions.h), on the right axis. Other vectors stay as they are.
//
// On: the phase trace moves onto its dB trace's panel (its own panel, left empty, is closed).
// Off: every phase trace gets its read values back and leaves the right axis; one this view
// moved gets a panel of its own again, right after its dB panel, titled as Graph|Separate
// titles it. Around the other panel commands (a load, a close, a combine, ...) the phase keeps
// its read values while the command runs, and the view is applied again after it.
// Cost: O(vectors) to find the pairs, O(points) per phase trace to unwrap.

#include "chart/chartstyle.h"
#include "columns/valuebuffer.h"
#include "panels/panelmodel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class TFastLineSeries;

class TBodeView : public QObject {
    Q_OBJECT
public:
    TBodeView(TPanelModel& panels, QObject* parent);

    bool On() const { return m_on; }
    void SetOn(bool on);

    // The (dB, phase) vector indices of yNames: `db(NAME)` and `ph(NAME)` of one NAME, each
    // pair once, in the order of the dB vectors.
    static std::vector<std::pair<int, int>> Pairs(const QStringList& yNames);

private:
    // Phase traces this view moved onto their dB panel, with that trace and where the panel's
    // legend was before.
    struct TMoved {
        QPointer<TFastLineSeries> Phase;
        QPointer<TFastLineSeries> Magnitude;
        TLegendPlace Place;
    };
    void PanelsChanging();
    void PanelsChanged(TPanelChange change);
    void Apply();
    // The phase traces get their read values back and leave the right axis; with split, the
    // ones this view moved get their own panels again.
    void Restore(bool split);
    void SplitOff(const TMoved& moved);

    struct TShown {
        QPointer<TFastLineSeries> Phase;
        TValueBuffer Xs;  // the values read, given back on Restore
        TValueBuffer Ys;
        qsizetype Count{0};
    };
    TPanelModel& m_panels;
    bool m_on{false};
    bool m_busy{false};  // inside Apply or Restore: the panel changes they make are their own
    std::vector<TShown> m_shown;
    std::vector<TMoved> m_moved;
};
