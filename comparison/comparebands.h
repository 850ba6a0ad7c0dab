#pragma once
// The compared files as a set of runs on each vector's panel: View|Envelope over runs fills the
// min/max band of the first file's vector and every added file's, View|Percentile bands the
// bands of their percentiles (5/50/95 % unless View|Band percentiles… sets others) with a dashed
// median, both under the series, which keep their look. Both are off by default and remembered;
// with no added file,
// or X not ascending (after a Reverse), nothing is drawn. What a pixel column shows is that of
// the chart's run groups (chart/runbands.h).
//
// Cost: after every placing of the added series, one pass over each run's columns per panel for
// the automatic ranges (the chart's SetRunGroup); each paint then costs the bands' engine over
// the runs of each vector.

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QString;
class QWidget;
class TCompareFeature;

// Percentiles from a list such as "5, 50, 95", each from 0 to 100; false (out unchanged) when
// the text is not such a list.
bool ParsePercentiles(const QString& text, std::vector<double>& out);

class TCompareBands : public QObject {
    Q_OBJECT
public:
    // Makes a remembered checkable option (the window's AddOption).
    using TOptionMaker = std::function<QAction*(QMenu* menu, const char* objectName, const QString& text,
                                                const QString& key)>;
    // window: the dialog's parent.
    TCompareBands(TCompareFeature& compare, QWidget& window, QMenu& view, const TOptionMaker& addOption);

    QAction* EnvelopeAction() const { return m_envelope; }
    QAction* BandsAction() const { return m_bands; }
    QAction* PercentilesAction() const { return m_percentilesAction; }
    const std::vector<double>& Percentiles() const { return m_percentiles; }
    // Each in 0 .. 100; an empty list keeps the one there.
    void SetPercentiles(std::vector<double> percentiles);

    // Gives each vector's panel its runs again (after the added series were placed).
    void Update();

signals:
    // After every Update: the groups of the compared files' vectors are set.
    void Updated();

public slots:
    // View|Band percentiles…: asks for the list; one that is not a list changes nothing.
    void MenuItemViewBandPercentilesClick();

private:
    TCompareFeature& m_compare;
    QWidget& m_window;
    QAction* m_envelope{};
    QAction* m_bands{};
    QAction* m_percentilesAction{};
    std::vector<double> m_percentiles{5.0, 50.0, 95.0};
};
