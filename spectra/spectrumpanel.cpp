/*
 * Analyses a stretch of a chart series as a request describes, and shows the result as text rows
 * or as a panel of its own. AnalyseRequest makes the result that SpectrumBlock and
 * FillSpectrumPanel then read. TSpectrumPanels keeps one entry per open spectrum and follows the
 * panel model: Changing takes the series off their charts, Changed puts them back, drops the entry
 * or notes that its panel is missing, and Rebuild later makes missing panels again. Open and
 * Rebuild both go through Show, which analyses only when the entry is stale.
 */
#include "spectra/spectrumpanel.h"

#include "chart/chart.h"
#include "chart/chartmarkers.h"
#include "chart/fastlineseries.h"
#include "panels/panelmodel.h"

#include <QTimer>

#include <cmath>

namespace {

// Infinity gives the dash as well as NaN, so a harmonic without any power, whose level is minus
// infinity, prints as a dash.
QString Number(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

QString Hertz(double value)
{
    // Eight significant digits, not decimals: 1234567.891 gives "1234567.9 Hz", and 123456789
    // turns to exponent form.
    return std::isfinite(value) ? QString::number(value, 'g', 8) + QStringLiteral(" Hz") : QStringLiteral("—");
}

// A Markdown cell: a bar would end the cell.
QString MarkdownCell(QString text)
{
    // Backslashes go first. In the other order the backslash put before a bar would itself be
    // doubled, and the bar would stand unescaped again.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    return text;
}

// SpectrumBlock writes this name and SpectrumBlockText compares against it to leave out the colon,
// so both must use the one constant.
const QString kFloorRow = QStringLiteral("resampling floor");

}  // namespace

QString WindowTitle(spectrum::TWindowKind kind)
{
    switch (kind) {
    case spectrum::TWindowKind::Rectangular: return QStringLiteral("Rectangular");
    case spectrum::TWindowKind::Hann: return QStringLiteral("Hann");
    case spectrum::TWindowKind::BlackmanHarris4: return QStringLiteral("Blackman-Harris 4-term");
    case spectrum::TWindowKind::FlatTop: return QStringLiteral("Flat top (HFT95)");
    case spectrum::TWindowKind::Kaiser: return QStringLiteral("Kaiser");
    }
    return {};
}

spectrum::TRecordResult AnalyseRequest(const TFastLineSeries& series, const TSpectrumRequest& request)
{
    // Both passes run through here and differ only in their ends; with no fixed point count in the
    // options, the second pass takes its count from the shorter record.
    const auto analyse = [&](double from, double to) {
        return spectrum::AnalyseRecord(series.XValues().Data(), series.YValues().Data(),
                                       static_cast<std::size_t>(series.Count()), from, to, request.Options);
    };
    spectrum::TRecordResult r = analyse(request.From, request.To);
    // Cut to a whole number of the fundamental's periods: the tone then falls on one bin.
    if (r.Error.empty() && request.Periods != TSpectrumRequest::AsChosen) {
        // The period count needs a fundamental, which is why a full analysis comes first. r.From
        // and r.To are the ends after clipping to the data, so the cut starts where samples exist.
        const spectrum::TCoherent c = spectrum::CoherentPeriods(r.From, r.To, r.Spectrum.Fundamental);
        // A record of 10.4 ms at 1 kHz holds 10 whole periods: WholeOdd takes 9 and WholePrime
        // takes 7, so the second pass covers 9 ms or 7 ms.
        const int periods = request.Periods == TSpectrumRequest::WholeOdd ? c.OddPeriods : c.PrimePeriods;
        // The count is 0 when the record is shorter than one period, and for WholePrime also when
        // it holds a single one, as 1 is not prime.
        if (periods > 0)
            r = analyse(r.From, r.From + periods / r.Spectrum.Fundamental);
        else
            r.Error = "the record holds no whole period of the fundamental";
    }
    return r;
}

QList<TSpectrumBlockRow> SpectrumBlock(const TSpectrumRequest& request, const spectrum::TRecordResult& r)
{
    const spectrum::TSpectrumResult& s = r.Spectrum;
    QList<TSpectrumBlockRow> rows = {
        {QStringLiteral("Window"), QStringLiteral("%1 %2 … %3 (%4)")
                                       .arg(request.WindowTitle, Number(r.From, 9), Number(r.To, 9),
                                            request.Cursors ? QStringLiteral("A … B") : QStringLiteral("view"))},
        {QStringLiteral("Points"), QString::number(s.Points)},
        {QStringLiteral("Fundamental"), Hertz(s.Fundamental) + QStringLiteral(", %1 bins").arg(s.SignalBins)},
        {QStringLiteral("THD"), Number(s.Thd, 2) + QStringLiteral(" dBc (") + Number(s.ThdPercent, 4) + QStringLiteral(" %)")},
        {QStringLiteral("SNR"), Number(s.Snr, 2) + QStringLiteral(" dB")},
        {QStringLiteral("SINAD"), Number(s.Sinad, 2) + QStringLiteral(" dB")},
        {QStringLiteral("SFDR"), Number(s.Sfdr, 2) + QStringLiteral(" dB at ") + Hertz(s.SpurFrequency)},
        {QStringLiteral("ENOB"), Number(s.Enob, 2) + QStringLiteral(" bits")},
        {QStringLiteral("Noise floor"), Number(s.NoiseFloor, 1) + QStringLiteral(" dBc per bin")},
        {QStringLiteral("Bins"), QStringLiteral("DC %1, each harmonic %2, harmonics %3")
                                     .arg(s.DcBins)
                                     .arg(s.HarmonicBins)
                                     .arg(s.Folded ? QStringLiteral("folded") : QStringLiteral("not folded"))},
    };
    // One row per harmonic the analysis counted, in rising order; a folded harmonic shows the
    // frequency where it landed, not its true multiple.
    for (const spectrum::THarmonic& h : s.HarmonicList)
        rows.append({QStringLiteral("HD%1").arg(h.Order), Number(h.Level, 2) + QStringLiteral(" dBc at ") + Hertz(h.Frequency)});
    rows.append({kFloorRow, QStringLiteral("≈ %1 dBc").arg(Number(r.ResamplingFloor, 0))});
    return rows;
}

QString SpectrumBlockText(const QList<TSpectrumBlockRow>& rows)
{
    QString text;
    for (const TSpectrumBlockRow& row : rows)
        text += row.Name == kFloorRow ? row.Name + u' ' + row.Value + u'\n' : row.Name + QStringLiteral(": ") + row.Value + u'\n';
    return text;
}

QString SpectrumBlockMarkdown(const QList<TSpectrumBlockRow>& rows)
{
    QString markdown = QStringLiteral("| Quantity | Value |\n|---|---|\n");
    for (const TSpectrumBlockRow& row : rows)
        markdown += QStringLiteral("| %1 | %2 |\n").arg(MarkdownCell(row.Name), MarkdownCell(row.Value));
    return markdown;
}

void FillSpectrumPanel(TChart& chart, TFastLineSeries& series, const TSpectrumRequest& request,
                       const spectrum::TRecordResult& r)
{
    const spectrum::TSpectrumResult& s = r.Spectrum;
    // Show passes the same series again when a panel is rebuilt, so the old points must go before
    // new ones are added.
    series.Clear();
    // The size test also keeps size() - 1 from wrapping round when the result holds no bins.
    if (s.Frequency.size() > 1)
        series.AddXYs(s.Frequency.data() + 1, s.LevelDb.data() + 1, static_cast<qsizetype>(s.Frequency.size() - 1));
    series.SetLegendTitle(QStringLiteral("Spectrum of ") + request.Vector);
    series.SetShowInLegend(false);
    series.SetParentChart(&chart);
    chart.Title().Text = QStringList{QStringLiteral("Spectrum of %1 (%2, %3 points)").arg(request.Vector, request.WindowTitle).arg(s.Points)};
    chart.BottomAxis().Title.Caption = QStringLiteral("Frequency (Hz)");
    chart.LeftAxis().Title.Caption = QStringLiteral("dB");
    chart.BottomAxis().SetLogarithmic(true);
    // The fundamental, each harmonic counted and the largest spur, where they lie after folding.
    std::vector<TChartMarker> markers{{s.Fundamental, QColor(0x2e, 0x7d, 0x32), QStringLiteral("f0")}};
    // A spur that is a harmonic is said on that harmonic's mark, so the labels do not overlap.
    const double halfBin = s.Points > 0 ? 0.5 * s.SampleRate / static_cast<double>(s.Points) : 0.0;
    // Starts as true when there is no spur frequency above 0, which keeps both the loop and the
    // test after it from marking one.
    bool spurMarked = !(s.SpurFrequency > 0.0);
    for (const spectrum::THarmonic& h : s.HarmonicList) {
        // The spur is given at a bin's centre, the harmonic at a multiple of the estimated
        // fundamental, so they rarely agree exactly. With bins 1 Hz apart, a harmonic at 200.3 Hz
        // and a spur at 200 Hz count as one.
        const bool spur = !spurMarked && std::abs(h.Frequency - s.SpurFrequency) <= halfBin;
        spurMarked = spurMarked || spur;
        markers.push_back({h.Frequency, spur ? QColor(0xc6, 0x28, 0x28) : QColor(0xef, 0x6c, 0x00),
                           QStringLiteral("H%1").arg(h.Order) + (spur ? QStringLiteral(" spur") : QString())});
    }
    if (!spurMarked)
        markers.push_back({s.SpurFrequency, QColor(0xc6, 0x28, 0x28), QStringLiteral("spur")});
    chart.SetMarkers(std::move(markers));
    chart.Repaint();
}

// One open spectrum. Entries are held by unique_ptr, so a reference to one stays good while the
// list grows.
struct TSpectrumPanels::TEntry {
    // Holds the vector's name and no pointer to it; Show looks the vector up again each time.
    TSpectrumRequest Request;
    // The file shown when the spectrum was opened; Rebuild drops the entry when another file is
    // shown by then.
    QString File;
    QPointer<TChart> Chart;
    // A child of TSpectrumPanels that outlives single panels. It is deleted by hand wherever its
    // entry is dropped, and the QPointer turns null if it is deleted elsewhere.
    QPointer<TFastLineSeries> Series;
    // Kept so that a panel lost without a data change is filled again without a new analysis.
    spectrum::TRecordResult Result;
    bool Stale = false;  // the data changed: computed again when shown
};

TSpectrumPanels::TSpectrumPanels(TPanelModel& model, TSpectrumPanelHost host, QObject* parent)
    : QObject(parent), m_model(model), m_host(std::move(host))
{
    connect(&m_model, &TPanelModel::Changing, this, &TSpectrumPanels::Changing);
    connect(&m_model, &TPanelModel::Changed, this, &TSpectrumPanels::Changed);
    // The view's axis options, applied to every panel at each layout, do not fit a spectrum: its
    // frequency axis stays logarithmic and its dB axis linear.
    connect(&m_model, &TPanelModel::Arranged, this, [this] {
        for (const auto& entry : m_entries) {
            if (entry->Chart && m_model.Contains(entry->Chart)) {
                entry->Chart->BottomAxis().SetLogarithmic(true);
                entry->Chart->LeftAxis().SetLogarithmic(false);
            }
        }
    });
}

TSpectrumPanels::~TSpectrumPanels()
{
    // As children of this object the series would otherwise live until ~QObject, after the entries
    // are gone. Deleting a null pointer does nothing.
    for (const auto& entry : m_entries)
        delete entry->Series.data();
}

TChart* TSpectrumPanels::Chart(int i) const
{
    // i must lie in 0 … Count() - 1. The result can be null while a lost panel waits for Rebuild.
    return m_entries[static_cast<std::size_t>(i)]->Chart;
}

const spectrum::TRecordResult& TSpectrumPanels::Result(int i) const
{
    return m_entries[static_cast<std::size_t>(i)]->Result;
}

const TSpectrumRequest& TSpectrumPanels::Request(int i) const
{
    return m_entries[static_cast<std::size_t>(i)]->Request;
}

TChart* TSpectrumPanels::Open(const TSpectrumRequest& request, QString& error)
{
    auto entry = std::make_unique<TEntry>();
    entry->Request = request;
    entry->File = m_host.FileName ? m_host.FileName() : QString();
    entry->Stale = true;
    // Moving the unique_ptr into the list does not move the entry, so this reference stays valid.
    TEntry& shown = *entry;
    m_entries.push_back(std::move(entry));  // listed first: the layout that shows it sets its axes
    if (!Show(shown)) {
        error = shown.Result.Error.empty() ? QStringLiteral("no vector named '%1'").arg(request.Vector)
                                           : QString::fromStdString(shown.Result.Error);
        // The series goes first, because shown refers into the entry that pop_back destroys.
        delete shown.Series.data();
        m_entries.pop_back();
        return nullptr;
    }
    return shown.Chart;
}

bool TSpectrumPanels::Show(TEntry& entry)
{
    const TFastLineSeries* vector = m_host.Vector ? m_host.Vector(entry.Request.Vector) : nullptr;
    if (!vector)
        return false;
    if (entry.Stale) {
        entry.Result = AnalyseRequest(*vector, entry.Request);
        // Cleared even when the analysis failed: the error stays in Result, and the same data is
        // not analysed again to fail the same way.
        entry.Stale = false;
    }
    // Tested before NewPanel, so a failed analysis leaves no empty panel behind.
    if (!entry.Result.Error.empty())
        return false;
    TChart* chart = m_model.NewPanel();
    if (!chart)
        return false;
    if (!entry.Series) {
        entry.Series = new TFastLineSeries(this);
        entry.Series->setObjectName(QStringLiteral("SpectrumSeries"));
    }
    entry.Series->SetSeriesColor(vector->SeriesColor());
    // Set before Arrange below, since the Arranged handler finds the charts whose axes it must set
    // through this pointer.
    entry.Chart = chart;
    chart->setObjectName(QStringLiteral("SpectrumPanel"));
    m_model.ApplyColours();
    FillSpectrumPanel(*chart, *entry.Series, entry.Request, entry.Result);
    m_model.Arrange();
    return true;
}

void TSpectrumPanels::Changing()
{
    // Off their panels while a command works, so it sees the panels as it made them and a load
    // that frees the panels leaves the series.
    for (const auto& entry : m_entries)
        if (entry->Series)
            entry->Series->SetParentChart(nullptr);
}

void TSpectrumPanels::Changed(TPanelChange change)
{
    bool missing = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        TEntry& entry = **it;
        // Marked for every entry on a load, whether its panel survived or not; other changes keep
        // the stored result.
        if (change == TPanelChange::Load)
            entry.Stale = true;
        if (entry.Chart && m_model.Contains(entry.Chart)) {
            if (entry.Series)
                entry.Series->SetParentChart(entry.Chart);
        } else if (change == TPanelChange::Close) {
            // Only its own X button takes a spectrum panel away alone: closed for good.
            delete entry.Series.data();
            it = m_entries.erase(it);
            continue;
        } else {
            // The entry stays listed without a panel until Rebuild runs from the event loop.
            missing = true;
        }
        ++it;
    }
    // After the rest of the command: a reload computes the computed vectors again after its
    // load, and restores the panels' views.
    if (missing && !m_rebuildPending) {
        // Several changes before the event loop runs again share one Rebuild. With this object as
        // the timer's context, the call is dropped if the object is destroyed first.
        m_rebuildPending = true;
        QTimer::singleShot(0, this, &TSpectrumPanels::Rebuild);
    }
}

void TSpectrumPanels::Rebuild()
{
    // Cleared before the work, so a change that comes while panels are being made can ask for
    // another pass.
    m_rebuildPending = false;
    // Compared before Show is called, so an entry from another file is dropped without making a
    // panel.
    const QString file = m_host.FileName ? m_host.FileName() : QString();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        TEntry& entry = **it;
        if (entry.Chart && m_model.Contains(entry.Chart)) {
            ++it;
            continue;
        }
        // Another file, or a vector or record the new data no longer has: the view goes.
        if (entry.File != file || !Show(entry)) {
            delete entry.Series.data();
            it = m_entries.erase(it);
            continue;
        }
        ++it;
    }
}
