// Saved views on the window: the host the views feature reads and sets the panels through, and
// its File items.
#include "app/application.h"
#include "app/computed.h"
#include "app/measstatements.h"
#include "app/features.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "cursors/cursorsfeature.h"
#include "cursors/cursortool.h"
#include "data/table.h"
#include "comparison/comparebands.h"
#include "panels/colourschemes.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"
#include "spectra/spectrumfeature.h"
#include "spectra/spectrumpanel.h"
#include "spectrum/spectrum.h"
#include "views/viewsfeature.h"

#include <QComboBox>
#include <QItemSelection>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <exception>
#include <memory>

namespace {
// Gives the saved-views commands their access to the window: a host of callbacks that read the
// panels, cursors, computed vectors, runs and spectra, and set them again. Reading and setting
// come in pairs that have to stay in step, SavedSpectrum with SpectrumRequest and Runs with
// SetRuns: a field added to one side alone is lost on the round trip. BuildViews passes a callback
// that makes the host when asked, and ApplyViewAfterLoad holds a view back until a file has
// loaded.
const QString kNoteSource = QStringLiteral("views");

TSavedSpectrum SavedSpectrum(const TSpectrumRequest& request)
{
    TSavedSpectrum saved;
    saved.vector = request.Vector;
    saved.from = request.From;
    saved.to = request.To;
    saved.cursors = request.Cursors;
    const spectrum::TSpectrumOptions& options = request.Options.Spectrum;
    saved.window = QString::fromStdString(spectrum::WindowName(options.Window.Kind));
    saved.beta = options.Window.Beta;
    saved.points = static_cast<int>(request.Options.Points);
    saved.fundamental = options.Fundamental;
    saved.harmonics = options.Harmonics;
    saved.fold = options.Fold;
    saved.linear = request.Options.Linear;
    // Stored as a number and cast back in SpectrumRequest, so renumbering TPeriods would change
    // the meaning of views already saved.
    saved.periods = static_cast<int>(request.Periods);
    return saved;
}

// The vector name comes from the caller, not from saved.vector, so that the request carries the
// name as the panels have it.
TSpectrumRequest SpectrumRequest(const TSavedSpectrum& saved, const QString& vector)
{
    TSpectrumRequest request;
    request.Vector = vector;
    request.From = saved.from;
    request.To = saved.to;
    request.Cursors = saved.cursors;
    spectrum::TSpectrumOptions& options = request.Options.Spectrum;
    spectrum::ParseWindow(saved.window.toStdString(), options.Window);
    // Set after ParseWindow, which is handed the whole window, so that the saved beta is the one
    // that stands.
    options.Window.Beta = saved.beta;
    request.WindowTitle = WindowTitle(options.Window.Kind);
    // A negative count would wrap to a huge size_t; it is raised to 0 first, so -5 gives 0 and
    // 1024 stays 1024.
    request.Options.Points = static_cast<std::size_t>(std::max(0, saved.points));
    options.Fundamental = saved.fundamental;
    options.Harmonics = saved.harmonics;
    options.Fold = saved.fold;
    request.Options.Linear = saved.linear;
    request.Periods = static_cast<TSpectrumRequest::TPeriods>(saved.periods);
    return request;
}

// The run of that label in set, or -1.
int RunOfLabel(const TRunSet& set, const QString& label)
{
    // With duplicate labels the first run wins.
    for (std::size_t r = 0; r < set.Runs.size(); ++r)
        if (set.Runs[r].Label == label)
            return static_cast<int>(r);
    return -1;
}
}  // namespace

TViewsHost TForm1::ViewsHost()
{
    TViewsHost host;
    host.Panels = &m_panels;
    host.Options = m_viewOptions;
    host.PanelMenu = m_panelMenu;
    // The pointers are taken when the host is made, unlike the callbacks, which look at the window
    // at each call; the cursor tool is null until m_cursors exists.
    host.Cursors = m_cursors ? &m_cursors->Tool() : nullptr;
    host.FirstColumn = [this] { return m_table && !m_table->Columns.empty() ? m_table->Columns[0] : TValueBuffer(); };
    host.Black = [this] { return BackgroundColour == BlackScheme.Background; };
    host.SetBlack = [this](bool black) { black ? MenuItemGraphBlackClick() : MenuItemGraphWhiteClick(); };
    host.Combine = [this] { MenuItemGraphCombineClick(); };
    host.Separate = [this] { MenuItemGraphSeparateClick(); };
    host.Close = [this](int index) { ChartCloseClick(index); };
    host.Reverse = [this](int index) { ReverseChart(index); };
    host.Computed = [this] {
        QList<QPair<QString, QString>> computed;
        for (const TComputedDefinition& definition : m_computedVectors->Definitions())
            computed.append({definition.name, definition.expression});
        return computed;
    };
    host.AddComputed = [this](const QString& name, const QString& expression) {
        // A std::exception from Add becomes the returned text, so one bad definition does not
        // unwind through the caller; success returns a null QString.
        try {
            m_computedVectors->Add(name, expression);
            return QString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };
    // The window shows the statements' results in its dock; the batch command runs them with
    // --meas, so its pictures keep the client area the size asked for.
    if (m_use == TUse::Screen) {
        host.Meas = [this] { return m_measStatements->Text(); };
        host.RunMeas = [this](const QString& text) { m_measStatements->RunText(text); };
    }
    host.Runs = [this]() -> std::optional<TSavedRuns> {
        const bool several = m_fileRuns && m_fileRuns->Runs.size() > 1;
        const TCompareBands& bands = *m_compareBands;
        // Nothing to save: at most one run and neither comparison switched on. A single run with
        // the envelope checked is still saved, without labels or a colour parameter.
        if (!several && !bands.EnvelopeAction()->isChecked() && !bands.BandsAction()->isChecked())
            return std::nullopt;
        TSavedRuns runs;
        runs.envelope = bands.EnvelopeAction()->isChecked();
        runs.bands = bands.BandsAction()->isChecked();
        for (const double p : bands.Percentiles())
            runs.percentiles.append(p);
        // The dock counts only with several runs. Without it, hidden, highlighted and colourBy
        // stay empty, which SetRuns takes as no reason to open it.
        if (TRunsDock* dock = several ? m_runsView->Dock() : nullptr) {
            const std::vector<bool>& shown = dock->Model().Shown();
            // Bounded by both sizes, as flags and runs are separate lists. Shown flags {1, 0, 1}
            // over runs a, b, c save only b as hidden.
            for (std::size_t r = 0; r < shown.size() && r < m_fileRuns->Runs.size(); ++r)
                if (!shown[r])
                    runs.hidden.append(m_fileRuns->Runs[r].Label);
            for (const int r : dock->SelectedRuns())
                if (r >= 0 && static_cast<std::size_t>(r) < m_fileRuns->Runs.size())
                    runs.highlighted.append(m_fileRuns->Runs[static_cast<std::size_t>(r)].Label);
            runs.colourBy = dock->ColourBy();
        }
        return runs;
    };
    // Applies what it can and returns the labels and the parameter that the loaded runs lack.
    host.SetRuns = [this](const TSavedRuns& runs) {
        TCompareBands& bands = *m_compareBands;
        // An empty list leaves the percentiles in use unchanged.
        if (!runs.percentiles.isEmpty())
            bands.SetPercentiles({runs.percentiles.begin(), runs.percentiles.end()});
        bands.EnvelopeAction()->setChecked(runs.envelope);
        bands.BandsAction()->setChecked(runs.bands);
        QStringList lacking;
        // This copy keeps the run set alive and the same throughout, even if m_fileRuns is
        // replaced while the calls below run.
        const std::shared_ptr<const TRunSet> set = m_fileRuns;
        // A label that is both hidden and highlighted is reported once.
        for (const QStringList* labels : {&runs.hidden, &runs.highlighted})
            for (const QString& label : *labels)
                if ((!set || RunOfLabel(*set, label) < 0) && !lacking.contains(label))
                    lacking.append(label);
        // Stops with fewer than two runs, or when the view asks nothing of the dock and none is
        // open. An open dock is still set from an empty view: its runs from row 1 on are checked
        // again, its selection cleared and its colours put back to index 0.
        if (!set || set->Runs.size() < 2 ||
            (runs.hidden.isEmpty() && runs.highlighted.isEmpty() && runs.colourBy.isEmpty() && !m_runsView->Dock())) {
            if (!runs.colourBy.isEmpty())
                lacking.append(QStringLiteral("parameter %1").arg(runs.colourBy));
            return lacking;
        }
        // Hidden and highlighted runs are the rows of Tools|Runs, which shows them, as it shows
        // the parameter their colours follow.
        if (!m_runsView->Dock())
            m_runsView->MenuItemToolsRunsClick();
        TRunsDock& dock = *m_runsView->Dock();
        TRunsTableModel& model = dock.Model();
        QItemSelection selection;
        // Starts at 1, so row 0 keeps its check state. Source model rows serve as indexes into
        // set->Runs, so both must keep the same order.
        for (int r = 1; r < model.rowCount(); ++r) {
            const QString& label = set->Runs[static_cast<std::size_t>(r)].Label;
            model.setData(model.index(r, 0), runs.hidden.contains(label) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        for (int r = 0; r < model.rowCount(); ++r)
            if (runs.highlighted.contains(set->Runs[static_cast<std::size_t>(r)].Label)) {
                // The table shows the proxy's rows, so the source row is mapped first; a row that
                // is filtered out maps to an invalid index and adds nothing to the selection.
                const QModelIndex row = dock.Proxy()->mapFromSource(model.index(r, 0));
                selection.select(row, row);
            }
        // Replaces the old selection in one call, and clears it when no label matched; Rows widens
        // the column 0 cells to whole rows.
        dock.Table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // "Run" (index 0) colours by run; a parameter the runs lack is said, the colours kept.
        const int colourBy = runs.colourBy.isEmpty() ? 0 : dock.ColourByBox()->findText(runs.colourBy);
        if (colourBy >= 0)
            dock.ColourByBox()->setCurrentIndex(colourBy);
        else
            lacking.append(QStringLiteral("parameter %1").arg(runs.colourBy));
        return lacking;
    };
    host.Spectra = [this] {
        QVector<TSavedSpectrum> spectra;
        const TSpectrumPanels* panels = m_spectrum ? m_spectrum->Panels() : nullptr;
        // Without spectrum panels the loop does not start and the list stays empty.
        for (int i = 0; panels && i < panels->Count(); ++i)
            spectra.append(SavedSpectrum(panels->Request(i)));
        return spectra;
    };
    host.OpenSpectrum = [this](const TSavedSpectrum& saved) {
        TSpectrumPanels* panels = m_spectrum ? m_spectrum->Panels() : nullptr;
        const int k = FindVectorName(m_panels.YNames(), saved.vector);
        if (!panels || k < 0)
            return QStringLiteral("no vector named '%1'").arg(saved.vector);
        QString error;
        // Open reports through error, which is this callback's whole answer; its return value is
        // not used.
        panels->Open(SpectrumRequest(saved, m_panels.YNames()[k]), error);
        return error;
    };
    return host;
}

void TForm1::BuildViews()
{
    m_views = new TViewsCommands(
        {[this](const char* name, const QString& text) { return AddExtraItem(MenuItemFile, name, text); },
         [this] { return ViewsHost(); }, [this](const QString& text) { m_notes->SetNote(kNoteSource, text); },
         [](const QString& message) { TApplication::ShowError(message); }, this},
        this);
}

// Applies the view once, at the next FileLoaded, so it has to be called before that signal is
// sent.
void TForm1::ApplyViewAfterLoad(const QString& viewFile)
{
    // The slot needs its own connection handle, which exists only after connect returns; the
    // shared holder is captured first and filled by the assignment.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &TForm1::FileLoaded, this, [this, viewFile, connection] {
        // Disconnects before applying, so that a later load, even one started while the view is
        // applied, does not apply it again.
        disconnect(*connection);
        m_views->ApplyFrom(viewFile);
    });
}
