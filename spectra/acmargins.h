#pragma once
// AC margins of a sweep's vectors as the window and the batch command both choose and compute
// them, the block that states them, and the marks they leave on the Bode panels.
//
// A sweep's vector NAME has a gain, db(NAME) or mag(NAME), and a phase, ph(NAME): a SPICE raw
// file of complex values gives both for every complex variable (data/spiceraw.h), a table
// names them so. Asked for no name, the first such vector whose gain falls through 0 dB is
// taken (an input held at 0 dB has no margins), else the first.

#include "spectra/spectrumpanel.h"
#include "spectrum/margins.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TChart;
class TFastLineSeries;

struct TAcMarginsResult {
    QString Error;  // empty when the margins below were computed
    QString Name;
    int Gain = -1, Phase = -1;  // vector indices
    spectrum::TMargins Margins;
};

// The names NAME that have a gain and a phase among names, in their order.
QStringList AcVectorNames(const QStringList& names);

TAcMarginsResult AcMarginsOf(const QStringList& names, const std::function<const TFastLineSeries*(int)>& series,
                             const QString& asked);

// "Name: value" rows; a value that does not exist is a dash.
QList<TSpectrumBlockRow> MarginsBlock(const TAcMarginsResult& result);
QString MarginsBlockText(const TAcMarginsResult& result);

// Vertical dashed lines with a label at the top, drawn over a chart's plot at values of its
// bottom axis (the margins' frequencies on a Bode panel). A child of the chart that follows
// its size and lets the pointer through; the chart's own repaints paint it again.
class TChartMarks : public QWidget {
    Q_OBJECT
public:
    struct TMark {
        double X;
        QString Label;
    };
    TChartMarks(TChart& chart, std::vector<TMark> marks);
    const std::vector<TMark>& Marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChart& m_chart;
    std::vector<TMark> m_marks;
};

// The marks of result on the panels showing its gain and its phase (-3 dB, 0 dB at the
// unity-gain frequency, -180 degrees at the phase crossover); the marks made before go.
void MarkMargins(const TAcMarginsResult& result, const QList<TChart*>& panels,
                 const std::function<const TFastLineSeries*(int)>& series, std::vector<QPointer<TChartMarks>>& made);
