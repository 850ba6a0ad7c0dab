#include "spectra/spectrumfeature.h"

#include "chart/fastlineseries.h"
#include "spectrum/margins.h"
#include "spectrum/spectrum.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const spectrum::TWindowKind kWindows[] = {spectrum::TWindowKind::Rectangular, spectrum::TWindowKind::Hann,
                                          spectrum::TWindowKind::BlackmanHarris4, spectrum::TWindowKind::FlatTop,
                                          spectrum::TWindowKind::Kaiser};
const char* const kWindowTitles[] = {"Rectangular", "Hann", "Blackman-Harris 4-term", "Flat top (HFT95)", "Kaiser"};

// A value as the block shows it: a value that does not exist is a dash, never "nan".
QString Number(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

QString Hertz(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 8) + QStringLiteral(" Hz") : QStringLiteral("—");
}

}  // namespace

TSpectrumDialog::TSpectrumDialog(QWidget* parent, TSpectrumHost host) : QDialog(parent), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral("Spectrum"));
    setObjectName(QStringLiteral("SpectrumDialog"));
    auto* form = new QFormLayout;
    m_vector = new QComboBox(this);
    m_window = new QComboBox(this);
    for (const char* title : kWindowTitles)
        m_window->addItem(QString::fromUtf8(title));
    m_window->setCurrentIndex(1);
    m_beta = new QDoubleSpinBox(this);
    m_beta->setRange(0.0, 100.0);
    m_beta->setValue(9.0);
    m_points = new QSpinBox(this);
    m_points->setRange(0, 100000000);
    m_points->setSpecialValueText(QStringLiteral("chosen"));
    m_fundamental = new QLineEdit(this);
    m_fundamental->setPlaceholderText(QStringLiteral("auto-detected"));
    m_harmonics = new QSpinBox(this);
    m_harmonics->setRange(1, 100);
    m_harmonics->setValue(6);
    m_fold = new QCheckBox(QStringLiteral("Fold harmonics beyond Nyquist"), this);
    m_fold->setChecked(true);
    m_linear = new QCheckBox(QStringLiteral("Linear interpolation"), this);
    m_coherent = new QLabel(this);
    m_coherent->setWordWrap(true);
    m_periods = new QComboBox(this);
    m_periods->addItems({QStringLiteral("As chosen"), QStringLiteral("Whole periods, odd"),
                         QStringLiteral("Whole periods, prime")});
    form->addRow(QStringLiteral("Vector:"), m_vector);
    form->addRow(QStringLiteral("Window:"), m_window);
    form->addRow(QStringLiteral("Kaiser β:"), m_beta);
    form->addRow(QStringLiteral("Points:"), m_points);
    form->addRow(QStringLiteral("Fundamental (Hz):"), m_fundamental);
    form->addRow(QStringLiteral("Harmonics:"), m_harmonics);
    form->addRow(QStringLiteral("Record:"), m_periods);
    form->addRow(m_fold);
    form->addRow(m_linear);
    m_block = new QPlainTextEdit(this);
    m_block->setReadOnly(true);
    m_block->setObjectName(QStringLiteral("SpectrumBlock"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copyText = buttons->addButton(QStringLiteral("Copy as text"), QDialogButtonBox::ActionRole);
    QPushButton* copyMarkdown = buttons->addButton(QStringLiteral("Copy as Markdown"), QDialogButtonBox::ActionRole);
    connect(copyText, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_text); });
    connect(copyMarkdown, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_markdown); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_coherent);
    layout->addWidget(m_block, 1);
    layout->addWidget(buttons);

    // Every change recomputes: the preview follows the choices.
    connect(m_vector, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_window, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_beta, &QDoubleSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    connect(m_points, &QSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    connect(m_fundamental, &QLineEdit::editingFinished, this, &TSpectrumDialog::Compute);
    connect(m_harmonics, &QSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    connect(m_fold, &QCheckBox::toggled, this, &TSpectrumDialog::Compute);
    connect(m_periods, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_linear, &QCheckBox::toggled, this, &TSpectrumDialog::Compute);
    Refresh();
}

void TSpectrumDialog::Refresh()
{
    const QString current = m_vector->currentText();
    const QSignalBlocker block(m_vector);
    m_vector->clear();
    m_vector->addItems(m_host.Names ? m_host.Names() : QStringList());
    const int again = m_vector->findText(current);
    m_vector->setCurrentIndex(again >= 0 ? again : 0);
    Compute();
}

void TSpectrumDialog::Compute()
{
    const int k = m_vector->currentIndex();
    const TFastLineSeries* series = k >= 0 && m_host.Series ? m_host.Series(k) : nullptr;
    std::optional<std::pair<double, double>> range = m_host.Cursors ? m_host.Cursors() : std::nullopt;
    const bool cursors = range.has_value();
    if (!range && m_host.View)
        range = m_host.View();
    m_beta->setEnabled(m_window->currentIndex() == 4);
    QString error;
    spectrum::TRecordResult r;
    spectrum::TRecordOptions o;
    o.Spectrum.Window = {kWindows[std::max(0, m_window->currentIndex())], m_beta->value()};
    o.Spectrum.Harmonics = m_harmonics->value();
    o.Spectrum.Fold = m_fold->isChecked();
    o.Points = static_cast<std::size_t>(m_points->value());
    o.Linear = m_linear->isChecked();
    const QString typed = m_fundamental->text().trimmed();
    bool ok = true;
    if (!typed.isEmpty())
        o.Spectrum.Fundamental = typed.toDouble(&ok);
    if (!series || !range) {
        error = QStringLiteral("no vector to analyse");
    } else if (!ok || (!typed.isEmpty() && !(o.Spectrum.Fundamental > 0.0))) {
        error = QStringLiteral("the fundamental is no frequency above 0");
    } else {
        const auto analyse = [&](double from, double to) {
            return spectrum::AnalyseRecord(series->XValues().Data(), series->YValues().Data(),
                                           static_cast<std::size_t>(series->Count()), from, to, o);
        };
        r = analyse(range->first, range->second);
        // Cut to a whole number of the fundamental's periods: the tone then falls on one bin.
        if (r.Error.empty() && m_periods->currentIndex() > 0) {
            const spectrum::TCoherent c = spectrum::CoherentPeriods(r.From, r.To, r.Spectrum.Fundamental);
            const int periods = m_periods->currentIndex() == 1 ? c.OddPeriods : c.PrimePeriods;
            if (periods > 0)
                r = analyse(r.From, r.From + periods / r.Spectrum.Fundamental);
            else
                r.Error = "the record holds no whole period of the fundamental";
        }
        error = QString::fromStdString(r.Error);
    }
    if (!error.isEmpty()) {
        m_text = QStringLiteral("Spectrum: ") + error;
        m_markdown = m_text;
        m_coherent->clear();
        m_block->setPlainText(m_text);
        return;
    }
    const spectrum::TSpectrumResult& s = r.Spectrum;
    const spectrum::TCoherent coherent = spectrum::CoherentPeriods(r.From, r.To, s.Fundamental);
    m_coherent->setText(coherent.OddPeriods > 0 && m_periods->currentIndex() == 0
                            ? QStringLiteral("A record of %1 whole periods (odd; %2 is prime) puts the tone on one bin: "
                                             "no window is needed then.")
                                  .arg(coherent.OddPeriods)
                                  .arg(coherent.PrimePeriods)
                            : QString());
    const QString bins = QStringLiteral("%1 bins").arg(s.SignalBins);
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Window"), QStringLiteral("%1 %2 … %3 (%4)")
                                       .arg(m_window->currentText(), Number(r.From, 9), Number(r.To, 9),
                                            cursors ? QStringLiteral("A … B") : QStringLiteral("view"))},
        {QStringLiteral("Points"), QString::number(s.Points)},
        {QStringLiteral("Fundamental"), Hertz(s.Fundamental) + QStringLiteral(", ") + bins},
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
    QString text, markdown = QStringLiteral("| Quantity | Value |\n|---|---|\n");
    for (const auto& [name, value] : rows) {
        text += name + QStringLiteral(": ") + value + u'\n';
        markdown += QStringLiteral("| %1 | %2 |\n").arg(name, value);
    }
    for (const spectrum::THarmonic& h : s.HarmonicList) {
        const QString value = Number(h.Level, 2) + QStringLiteral(" dBc at ") + Hertz(h.Frequency);
        text += QStringLiteral("HD%1: ").arg(h.Order) + value + u'\n';
        markdown += QStringLiteral("| HD%1 | %2 |\n").arg(h.Order).arg(value);
    }
    const QString floor = QStringLiteral("resampling floor ≈ %1 dBc").arg(Number(r.ResamplingFloor, 0));
    text += floor + u'\n';
    markdown += QStringLiteral("\n") + floor + u'\n';
    m_text = text;
    m_markdown = markdown;
    m_block->setPlainText(m_text);
}

TSpectrumFeature::TSpectrumFeature(QWidget& window, QMenu& tools, TSpectrumHost host, QObject* parent)
    : QObject(parent), m_window(window), m_host(std::move(host))
{
    m_action = tools.addAction(QStringLiteral("Spectrum…"));
    m_action->setObjectName(QStringLiteral("MenuItemSpectrum"));
    connect(m_action, &QAction::triggered, this, [this] {
        if (!m_dialog)
            m_dialog = new TSpectrumDialog(&m_window, m_host);
        else
            m_dialog->Refresh();
        m_dialog->show();
        m_dialog->raise();
    });
    m_marginsAction = tools.addAction(QStringLiteral("AC margins…"));
    m_marginsAction->setObjectName(QStringLiteral("MenuItemAcMargins"));
    connect(m_marginsAction, &QAction::triggered, this, [this] {
        if (!m_margins) {
            m_margins = new QDialog(&m_window);
            m_margins->setWindowTitle(QStringLiteral("AC margins"));
            m_marginsBlock = new QPlainTextEdit(m_margins);
            m_marginsBlock->setReadOnly(true);
            m_marginsBlock->setObjectName(QStringLiteral("MarginsBlock"));
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_margins);
            QPushButton* copy = buttons->addButton(QStringLiteral("Copy as text"), QDialogButtonBox::ActionRole);
            connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_marginsBlock->toPlainText()); });
            connect(buttons, &QDialogButtonBox::rejected, m_margins, &QDialog::reject);
            auto* layout = new QVBoxLayout(m_margins);
            layout->addWidget(m_marginsBlock);
            layout->addWidget(buttons);
        }
        m_marginsBlock->setPlainText(MarginsText());
        m_margins->show();
        m_margins->raise();
    });
}

QString TSpectrumFeature::MarginsText() const
{
    const QStringList names = m_host.Names ? m_host.Names() : QStringList();
    std::vector<std::string> list;
    for (const QString& name : names)
        list.push_back(name.toStdString());
    spectrum::TAcVectors ac;
    const TFastLineSeries* gain = nullptr;
    const TFastLineSeries* phase = nullptr;
    if (spectrum::FindAcVectors(list, {}, ac) && m_host.Series) {
        gain = m_host.Series(ac.Gain);
        phase = m_host.Series(ac.Phase);
    }
    if (!gain || !phase)
        return QStringLiteral("AC margins: no db(NAME) vector with its ph(NAME)");
    const std::size_t n = static_cast<std::size_t>(std::min(gain->Count(), phase->Count()));
    std::vector<double> dB(gain->YValues().Data(), gain->YValues().Data() + n);
    if (!ac.GainInDb)
        for (double& v : dB)
            v = 20.0 * std::log10(v);
    const spectrum::TMargins m = spectrum::AcMargins(gain->XValues().Data(), dB.data(), phase->YValues().Data(), n);
    if (!m.Error.empty())
        return QStringLiteral("AC margins: ") + QString::fromStdString(m.Error);
    const QString name = QString::fromStdString(ac.Name);
    return QStringLiteral("AC margins of %1\nDC gain: %2 dB\n-3 dB bandwidth: %3\nUnity gain: %4\n"
                          "Phase margin: %5°\nGain margin: %6 dB\n")
        .arg(name, Number(m.DcGain, 3), Hertz(m.Bandwidth3dB), Hertz(m.UnityGain), Number(m.PhaseMargin, 2),
             Number(m.GainMargin, 2));
}
