#pragma once
// The spectrum of a record as a panel of its own: level in dB against frequency on a logarithmic
// axis, the harmonics and the largest spur marked. The panel is a computed view: it remembers
// what it was made of (the vector's name, the record, the options) and is made again from the
// new data when the file is reloaded; a panel command that rebuilds the panels (Separate,
// Combine) brings it back beside them, its own X button closes it for good. The window and the
// batch command fill the panel through the same FillSpectrumPanel.

#include "spectrum/spectrum.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TChart;
class TFastLineSeries;
class TPanelModel;
enum class TPanelChange;

// What a spectrum is made of; the record is cut to whole periods of the fundamental when asked.
struct TSpectrumRequest {
    QString Vector;
    double From = 0.0, To = 0.0;
    bool Cursors = false;       // the record is A … B, else the panel's view
    QString WindowTitle;        // as the dialog names the window
    spectrum::TRecordOptions Options;
    enum TPeriods { AsChosen, WholeOdd, WholePrime } Periods = AsChosen;
};

// The window's name as the dialog and the panel's title show it ("Hann", "Flat top (HFT95)").
QString WindowTitle(spectrum::TWindowKind kind);

spectrum::TRecordResult AnalyseRequest(const TFastLineSeries& series, const TSpectrumRequest& request);

// The result block: quantity and value per row, then the resampling floor; as "Name: value"
// lines and as a Markdown table. A value that does not exist is a dash, never "nan".
struct TSpectrumBlockRow {
    QString Name;
    QString Value;
};
QList<TSpectrumBlockRow> SpectrumBlock(const TSpectrumRequest& request, const spectrum::TRecordResult& result);
QString SpectrumBlockText(const QList<TSpectrumBlockRow>& rows);
QString SpectrumBlockMarkdown(const QList<TSpectrumBlockRow>& rows);

// Shows the result on chart through series (attached to it here): bins 1 … Nyquist (DC has no
// place on a log axis), titles, the log frequency axis and the markers.
void FillSpectrumPanel(TChart& chart, TFastLineSeries& series, const TSpectrumRequest& request,
                       const spectrum::TRecordResult& result);

struct TSpectrumPanelHost {
    std::function<QString()> FileName;                                    // the file shown
    std::function<const TFastLineSeries*(const QString& name)> Vector;   // the vector named, or null
};

class TSpectrumPanels : public QObject {
    Q_OBJECT
public:
    TSpectrumPanels(TPanelModel& model, TSpectrumPanelHost host, QObject* parent);
    ~TSpectrumPanels() override;

    // A new panel with the request's spectrum; null, with error set, when the record gives none.
    TChart* Open(const TSpectrumRequest& request, QString& error);
    int Count() const { return static_cast<int>(m_entries.size()); }
    TChart* Chart(int i) const;
    const spectrum::TRecordResult& Result(int i) const;
    const TSpectrumRequest& Request(int i) const;  // what panel i is made of

private:
    struct TEntry;
    void Changing();
    void Changed(TPanelChange change);
    void Rebuild();  // the panels the last change took away, made again from the data shown now
    bool Show(TEntry& entry);

    TPanelModel& m_model;
    TSpectrumPanelHost m_host;
    std::vector<std::unique_ptr<TEntry>> m_entries;
    bool m_rebuildPending = false;
};
