/*
 * Adds two entries to the tools menu, one for a spectrum dialog and one for an AC margins dialog,
 * and runs both. Data comes in through the functions of TSpectrumHost, which are asked again at
 * each computation, so the dialogs hold no series of their own. In TSpectrumDialog each change of
 * a control leads to Compute, which builds m_request, analyses it and stores the rows as table,
 * text and Markdown; the copy and panel buttons then use what was stored. TSpectrumFeature does
 * the same for margins through ShowMargins, and also keeps the marks drawn on the charts, which it
 * must clear when the dialog closes or the panels change.
 */
#include "spectra/spectrumfeature.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/panelmodel.h"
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
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The window combo box is filled in this order and its index is used to look the kind up again.
// Compute also tests for index 4, Kaiser, and the constructor selects index 1, Hann, so a
// reordering must change those numbers too.
const spectrum::TWindowKind kWindows[] = {spectrum::TWindowKind::Rectangular, spectrum::TWindowKind::Hann,
                                          spectrum::TWindowKind::BlackmanHarris4, spectrum::TWindowKind::FlatTop,
                                          spectrum::TWindowKind::Kaiser};

}  // namespace

// Widgets are created and given their defaults first, signals are connected next, and Refresh
// comes last. Compute touches nearly all of the widgets, so it must not run before they exist;
// setting the defaults before connecting also avoids a computation for each of them.
TSpectrumDialog::TSpectrumDialog(QWidget* parent, TSpectrumHost host, TSpectrumPanels* panels)
    : QDialog(parent), m_host(std::move(host)), m_panels(panels)
{
    setWindowTitle(QStringLiteral("Spectrum"));
    setObjectName(QStringLiteral("SpectrumDialog"));
    auto* form = new QFormLayout;
    m_vector = new QComboBox(this);
    m_window = new QComboBox(this);
    for (const spectrum::TWindowKind kind : kWindows)
        m_window->addItem(WindowTitle(kind));
    m_window->setCurrentIndex(1);
    m_beta = new QDoubleSpinBox(this);
    m_beta->setRange(0.0, 100.0);
    m_beta->setValue(9.0);
    m_points = new QSpinBox(this);
    m_points->setRange(0, 100000000);
    // A spin box shows its special text at its minimum, so 0 points reads "chosen" and is passed
    // on as 0.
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
    // The block as the measurement dock shows its rows: a read-only table, copied whole as text
    // (Ctrl+C or its button) or as Markdown.
    m_block = new QTableWidget(0, 2, this);
    m_block->setObjectName(QStringLiteral("SpectrumBlock"));
    m_block->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value")});
    m_block->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_block->setSelectionMode(QAbstractItemView::NoSelection);
    // Selection is off, but a click must still give the table focus, since the copy shortcut below
    // works only while the table or a child of it has focus.
    m_block->setFocusPolicy(Qt::ClickFocus);
    m_block->verticalHeader()->setVisible(false);
    m_block->horizontalHeader()->setStretchLastSection(true);
    m_block->setWordWrap(false);
    // The narrow context leaves Ctrl+C in the fundamental's edit field to that field. The shortcut
    // copies the whole block, whatever cell was clicked.
    auto* copyShortcut = new QShortcut(QKeySequence::Copy, m_block, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(copyShortcut, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(m_text); });
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("SpectrumError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #c62828"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_panelButton = buttons->addButton(QStringLiteral("Open as &panel"), QDialogButtonBox::ActionRole);
    m_panelButton->setObjectName(QStringLiteral("SpectrumPanelButton"));
    // Without a panel model there is nowhere to open a panel, so the button is hidden.
    m_panelButton->setVisible(m_panels != nullptr);
    QPushButton* copyText = buttons->addButton(QStringLiteral("Copy as text"), QDialogButtonBox::ActionRole);
    QPushButton* copyMarkdown = buttons->addButton(QStringLiteral("Copy as Markdown"), QDialogButtonBox::ActionRole);
    connect(copyText, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_text); });
    connect(copyMarkdown, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_markdown); });
    // Opens the request that the last Compute built, so the panel gets the choices behind the
    // numbers on show. A refusal is written to the label only; m_error stays empty, and the next
    // Compute replaces the message.
    connect(m_panelButton, &QPushButton::clicked, this, [this] {
        QString error;
        if (m_panels && m_error.isEmpty() && !m_panels->Open(m_request, error))
            m_errorLabel->setText(error);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_coherent);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_block, 1);
    layout->addWidget(buttons);
    resize(520, 640);

    // Every change recomputes: the preview follows the choices.
    connect(m_vector, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_window, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_beta, &QDoubleSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    connect(m_points, &QSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    // Fires on Enter or when the field loses focus, not at each key, so a half-typed number such
    // as "1e" is not reported as an error while typing.
    connect(m_fundamental, &QLineEdit::editingFinished, this, &TSpectrumDialog::Compute);
    connect(m_harmonics, &QSpinBox::valueChanged, this, &TSpectrumDialog::Compute);
    connect(m_fold, &QCheckBox::toggled, this, &TSpectrumDialog::Compute);
    connect(m_periods, &QComboBox::currentIndexChanged, this, &TSpectrumDialog::Compute);
    connect(m_linear, &QCheckBox::toggled, this, &TSpectrumDialog::Compute);
    Refresh();
}

// Keeps the choice by name, because the index of a vector may differ in the new list. The order of
// preference is the vector under the pointer, then the name chosen before, then the first one.
void TSpectrumDialog::Refresh()
{
    const QString current = m_vector->currentText();
    // Clearing and filling the box would emit index changes, each starting a Compute on a
    // half-built list. They are blocked here, and Compute is called once at the end.
    const QSignalBlocker block(m_vector);
    m_vector->clear();
    m_vector->addItems(m_host.Names ? m_host.Names() : QStringList());
    const int pointed = m_host.PointerVector ? m_host.PointerVector() : -1;
    const int again = m_vector->findText(current);
    // The host's index is checked against the list before use. On an empty list the box stays at
    // index -1, which Compute reports as no vector.
    m_vector->setCurrentIndex(pointed >= 0 && pointed < m_vector->count() ? pointed : again >= 0 ? again : 0);
    Compute();
}

// Builds the request from the controls, then either analyses it or sets an error. Both ends update
// the label, table, text and Markdown together, so that no copy holds the numbers of an earlier
// choice.
void TSpectrumDialog::Compute()
{
    const int k = m_vector->currentIndex();
    const TFastLineSeries* series = k >= 0 && m_host.Series ? m_host.Series(k) : nullptr;
    std::optional<std::pair<double, double>> range = m_host.Cursors ? m_host.Cursors() : std::nullopt;
    // Starting from a fresh request drops values that are set only under a condition, such as the
    // range and a typed fundamental.
    m_request = TSpectrumRequest{};
    m_request.Cursors = range.has_value();
    // The view's range stands in only when the cursors give none; m_request.Cursors was set before
    // this, so it still tells which of the two was used.
    if (!range && m_host.View)
        range = m_host.View();
    // Beta is a parameter of the Kaiser window, which is entry 4 of kWindows.
    m_beta->setEnabled(m_window->currentIndex() == 4);
    QString error;
    spectrum::TRecordResult r;
    spectrum::TRecordOptions& o = m_request.Options;
    // A combo box without a selection has index -1; the maximum keeps the array index from going
    // below 0.
    o.Spectrum.Window = {kWindows[std::max(0, m_window->currentIndex())], m_beta->value()};
    o.Spectrum.Harmonics = m_harmonics->value();
    o.Spectrum.Fold = m_fold->isChecked();
    o.Points = static_cast<std::size_t>(m_points->value());
    o.Linear = m_linear->isChecked();
    m_request.Vector = m_vector->currentText();
    m_request.WindowTitle = m_window->currentText();
    // The index is cast straight to the enumeration, so the items of the record box must stand in
    // the order of its values.
    m_request.Periods = static_cast<TSpectrumRequest::TPeriods>(std::max(0, m_periods->currentIndex()));
    if (range) {
        m_request.From = range->first;
        m_request.To = range->second;
    }
    // An empty field leaves Fundamental at its default, which the placeholder presents as
    // auto-detected. Otherwise the text must be a number in C notation: "1e3" gives 1000, while
    // "1k" clears ok.
    const QString typed = m_fundamental->text().trimmed();
    bool ok = true;
    if (!typed.isEmpty())
        o.Spectrum.Fundamental = typed.toDouble(&ok);
    if (!series || !range) {
        error = QStringLiteral("no vector to analyse");
    } else if (!ok || (!typed.isEmpty() && !(o.Spectrum.Fundamental > 0.0 && std::isfinite(o.Spectrum.Fundamental)))) {
        error = QStringLiteral("the fundamental is no frequency above 0");
    } else {
        r = AnalyseRequest(*series, m_request);
        error = QString::fromStdString(r.Error);
    }
    m_error = error;
    m_panelButton->setEnabled(error.isEmpty());
    if (!error.isEmpty()) {
        // The message takes the place of the numbers in the text and the Markdown as well, so the
        // copy buttons give the error and not the previous block.
        m_text = QStringLiteral("Spectrum: ") + error;
        m_markdown = m_text;
        m_coherent->clear();
        m_errorLabel->setText(m_text);
        ShowBlock({});
        return;
    }
    m_errorLabel->clear();
    const spectrum::TSpectrumResult& s = r.Spectrum;
    // Uses the range and fundamental of the result, not those requested, so a detected fundamental
    // counts too. The hint appears only while the record is left as chosen and an odd count was
    // found; with whole periods already selected it would be pointless.
    const spectrum::TCoherent coherent = spectrum::CoherentPeriods(r.From, r.To, s.Fundamental);
    m_coherent->setText(coherent.OddPeriods > 0 && m_periods->currentIndex() == 0
                            ? QStringLiteral("A record of %1 whole periods (odd; %2 is prime) puts the tone on one bin: "
                                             "no window is needed then.")
                                  .arg(coherent.OddPeriods)
                                  .arg(coherent.PrimePeriods)
                            : QString());
    // Text, Markdown and table come from one list of rows, which keeps them in agreement.
    const QList<TSpectrumBlockRow> rows = SpectrumBlock(m_request, r);
    m_text = SpectrumBlockText(rows);
    m_markdown = SpectrumBlockMarkdown(rows);
    ShowBlock(rows);
}

// An empty list leaves no rows, which is how an error clears the table. The table owns its items:
// setItem deletes the one it replaces, so refilling does not leak.
void TSpectrumDialog::ShowBlock(const QList<TSpectrumBlockRow>& rows)
{
    m_block->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_block->setItem(i, 0, new QTableWidgetItem(rows[i].Name));
        m_block->setItem(i, 1, new QTableWidgetItem(rows[i].Value));
    }
    m_block->resizeColumnToContents(0);
}

TSpectrumFeature::TSpectrumFeature(QWidget& window, QMenu& tools, TSpectrumHost host, QObject* parent)
    : QObject(parent), m_window(window), m_host(std::move(host))
{
    m_action = tools.addAction(QStringLiteral("Spectrum…"));
    m_action->setObjectName(QStringLiteral("MenuItemSpectrum"));
    // Spectrum panels ask for a series by name, and the name is looked up in the current list at
    // each call, so a vector that has moved to another index is still found. An unknown name gives
    // null.
    if (m_host.Panels)
        m_panels = new TSpectrumPanels(*m_host.Panels, {m_host.FileName, [this](const QString& name) -> const TFastLineSeries* {
                                           const QStringList names = m_host.Names ? m_host.Names() : QStringList();
                                           const int k = static_cast<int>(names.indexOf(name));
                                           return k >= 0 && m_host.Series ? m_host.Series(k) : nullptr;
                                       }},
                                       this);
    // The dialog is made on first use and then kept, with the window as its owner. Its constructor
    // already ends in Refresh, so only later openings need to call it.
    connect(m_action, &QAction::triggered, this, [this] {
        if (!m_dialog)
            m_dialog = new TSpectrumDialog(&m_window, m_host, m_panels);
        else
            m_dialog->Refresh();
        m_dialog->show();
        m_dialog->raise();
    });
    m_marginsAction = tools.addAction(QStringLiteral("AC margins…"));
    m_marginsAction->setObjectName(QStringLiteral("MenuItemAcMargins"));
    // The dialog is built once, but each use of the action fills the vector box anew, since the
    // names may have changed in between.
    connect(m_marginsAction, &QAction::triggered, this, [this] {
        if (!m_margins) {
            m_margins = new QDialog(&m_window);
            m_margins->setWindowTitle(QStringLiteral("AC margins"));
            m_margins->setObjectName(QStringLiteral("MarginsDialog"));
            m_marginsVector = new QComboBox(m_margins);
            m_marginsVector->setObjectName(QStringLiteral("MarginsVector"));
            m_marginsBlock = new QTableWidget(0, 2, m_margins);
            m_marginsBlock->setObjectName(QStringLiteral("MarginsBlock"));
            m_marginsBlock->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value")});
            m_marginsBlock->setEditTriggers(QAbstractItemView::NoEditTriggers);
            m_marginsBlock->setSelectionMode(QAbstractItemView::NoSelection);
            m_marginsBlock->verticalHeader()->setVisible(false);
            m_marginsBlock->horizontalHeader()->setStretchLastSection(true);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_margins);
            QPushButton* copy = buttons->addButton(QStringLiteral("Copy as text"), QDialogButtonBox::ActionRole);
            QPushButton* markdown = buttons->addButton(QStringLiteral("Copy as Markdown"), QDialogButtonBox::ActionRole);
            connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(MarginsText()); });
            // The leading :: is needed: inside the class, MarginsBlock names the member that
            // returns the table and hides the function that makes the rows.
            connect(markdown, &QPushButton::clicked, this, [this] {
                QApplication::clipboard()->setText(SpectrumBlockMarkdown(::MarginsBlock(m_marginsResult)));
            });
            connect(buttons, &QDialogButtonBox::rejected, m_margins, &QDialog::reject);
            // The marks belong to the open dialog.
            connect(m_margins, &QDialog::finished, this, [this] {
                MarkMargins({}, {}, {}, m_marks);
            });
            connect(m_marginsVector, &QComboBox::currentIndexChanged, this, &TSpectrumFeature::ShowMargins);
            auto* form = new QFormLayout;
            form->addRow(QStringLiteral("Vector:"), m_marginsVector);
            auto* layout = new QVBoxLayout(m_margins);
            layout->addLayout(form);
            layout->addWidget(m_marginsBlock);
            layout->addWidget(buttons);
            m_margins->resize(420, 320);
        }
        const QStringList names = m_host.Names ? m_host.Names() : QStringList();
        const QStringList choices = AcVectorNames(names);
        // The vector the pointer was last on, when it is one of a sweep's, else the default.
        QString wanted = AcMarginsOf(names, m_host.Series, {}).Name;
        const int pointed = m_host.PointerVector ? m_host.PointerVector() : -1;
        // The pointer may be on either the gain or the phase, so only the ending is compared: with
        // the pointer on ph(out) or db(out), the ending "(out)" selects the choice out.
        for (const QString& name : choices)
            if (pointed >= 0 && pointed < names.size() && names[pointed].endsWith(u'(' + name + u')'))
                wanted = name;
        {
            // As in the spectrum dialog, filling the box must not trigger ShowMargins for each
            // step; the block ends before the one direct call that follows.
            const QSignalBlocker block(m_marginsVector);
            m_marginsVector->clear();
            m_marginsVector->addItems(choices);
            // With no choices, wanted is empty and indexOf gives -1, which is raised to 0; the
            // empty box then keeps no selection.
            m_marginsVector->setCurrentIndex(std::max(0, static_cast<int>(choices.indexOf(wanted))));
        }
        ShowMargins();
        m_margins->show();
        m_margins->raise();
    });
    // A panel command or a load rebuilds the panels: the marks go with the panels they were on.
    if (m_host.Panels)
        connect(m_host.Panels, &TPanelModel::Changed, this, [this] { MarkMargins({}, {}, {}, m_marks); });
}

// Recomputes the margins of the chosen vector and stores them in m_marginsResult, which the copy
// buttons read later. Then it refills the table and replaces the marks, so the three show the same
// result.
void TSpectrumFeature::ShowMargins()
{
    const QStringList names = m_host.Names ? m_host.Names() : QStringList();
    m_marginsResult = AcMarginsOf(names, m_host.Series, m_marginsVector ? m_marginsVector->currentText() : QString());
    if (m_marginsVector && m_marginsVector->count() == 0)
        m_marginsResult = AcMarginsOf(names, m_host.Series, {});
    // On failure the table holds a single Error row instead of a block of values.
    const QList<TSpectrumBlockRow> rows =
        m_marginsResult.Error.isEmpty() ? ::MarginsBlock(m_marginsResult)
                                        : QList<TSpectrumBlockRow>{{QStringLiteral("Error"), m_marginsResult.Error}};
    if (m_marginsBlock) {
        m_marginsBlock->setRowCount(static_cast<int>(rows.size()));
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            m_marginsBlock->setItem(i, 0, new QTableWidgetItem(rows[i].Name));
            m_marginsBlock->setItem(i, 1, new QTableWidgetItem(rows[i].Value));
        }
        m_marginsBlock->resizeColumnToContents(0);
    }
    QList<TChart*> panels;
    if (m_host.Panels)
        for (TChart* chart : m_host.Panels->Charts())
            panels << chart;
    // Called on an error too: the marks of the previous vector must go even when there are no new
    // ones to draw.
    MarkMargins(m_marginsResult, panels, m_host.Series, m_marks);
}

// Formats the result that ShowMargins last stored and computes nothing, so the text matches the
// table even if the data has changed since.
QString TSpectrumFeature::MarginsText() const
{
    return MarginsBlockText(m_marginsResult);
}
