/*
 * Turns the state of a window into a saved view and puts a saved view back onto a window, through
 * the callbacks and objects of a host. Saving reads panels, traces, options and cursors into one
 * value that is written as JSON; applying goes the other way, matching vectors by name, since the
 * file at hand may hold other vectors than the one the view was saved from. The panels are rebuilt
 * first, then runs, spectra, measurements and lastly cursors follow. Names not found and steps
 * that failed are gathered into a note while the rest is still applied. Most host members are
 * optional, and a step whose member is not set is passed over.
 */
#include "views/viewsfeature.h"

#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "cursors/cursortool.h"
#include "panels/panelmenu.h"
#include "panels/panelmodel.h"
#include "view/viewoptions.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QSet>

// An exact match anywhere wins over an earlier one that differs only in case. With names "v(OUT)",
// "V(out)", asking for "V(out)" gives 1, while "v(out)" has no exact match and gives 0, the first
// that fits. Gives -1 when nothing matches.
int FindVectorName(const QStringList& names, const QString& name)
{
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return static_cast<int>(exact);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// The trace's place in VectorSeries is also the place of its name in YNames, so both lists must
// keep the same order. host.Panels must be set; the other members read here may be missing and
// leave their fields at the defaults.
TSavedView CaptureView(const TViewsHost& host)
{
    TSavedView view;
    const TPanelModel& model = *host.Panels;
    if (host.Options) {
        view.logX = host.Options->LogX();
        view.engineering = host.Options->Engineering();
        view.linkX = host.Options->LinkX();
    }
    view.black = host.Black && host.Black();
    const TValueBuffer first = host.FirstColumn ? host.FirstColumn() : TValueBuffer();
    const QVector<TFastLineSeries*>& series = model.VectorSeries();
    const QStringList& names = model.YNames();
    int onPanels = 0;
    for (TChart* chart : model.Charts()) {
        TSavedPanel panel;
        for (int s = 0; s < chart->SeriesCount(); ++s) {
            const TFastLineSeries* trace = chart->Series(s);
            const qsizetype k = series.indexOf(trace);
            if (k < 0 || k >= names.size())
                continue;  // a trace of another feature (an added run, a spectrum)
            panel.vectors.append(names[k]);
            if (trace->StyledPenWidth() > 0)  // its style was chosen (Trace style…)
                panel.styles.append({names[k], trace->SeriesColor().name(), trace->StyledPenWidth(),
                                     static_cast<int>(trace->LinePenStyle()), trace->SampleMarkers()});
            // Reversing exchanges the lists, so the file's X column is then the trace's Y.
            if (first && trace->YValues().Buffer() == first)
                panel.reversed = true;
        }
        // A panel holding only other features' traces is left out; spectrum panels come through
        // host.Spectra instead.
        if (panel.vectors.isEmpty())
            continue;
        onPanels += static_cast<int>(panel.vectors.size());
        panel.logY = chart->LeftAxis().Logarithmic();
        panel.legendVisible = chart->Legend().Visible;
        panel.legendPlace = static_cast<int>(chart->Legend().Place);
        // One fixed axis is enough to store all four limits, so applying the view fixes both axes
        // at the ranges seen when it was saved.
        if (!chart->BottomAxis().Automatic() || !chart->LeftAxis().Automatic())
            panel.zoom = TSavedRange{chart->BottomAxis().Minimum(), chart->BottomAxis().Maximum(),
                                     chart->LeftAxis().Minimum(), chart->LeftAxis().Maximum()};
        view.panels.append(panel);
    }
    // True only when the single saved panel holds every vector. Of three vectors, a panel with all
    // three counts as combined; a panel with two, the third closed, does not (2 against 3), as
    // combining again would bring the closed one back. A lone vector is left as an ordinary panel.
    view.combined = view.panels.size() == 1 && onPanels > 1 && onPanels == series.size();
    if (host.Cursors) {
        view.cursorA = host.Cursors->Position(TCursorTool::A);
        view.cursorB = host.Cursors->Position(TCursorTool::B);
    }
    if (host.Computed)
        view.computed = host.Computed();
    if (host.Meas)
        view.meas = host.Meas();
    if (host.Runs)
        view.runs = host.Runs();
    if (host.Spectra)
        view.spectra = host.Spectra();
    return view;
}

namespace {

// Expects the panel to hold its final traces already and to be unreversed, since a saved reversal
// is applied without looking at the present state.
void ApplyPanel(const TViewsHost& host, TChart* chart, const TSavedPanel& saved)
{
    TPanelModel& model = *host.Panels;
    const int index = model.IndexOf(chart);
    if (index < 0)
        return;
    if (saved.reversed && host.Reverse)
        host.Reverse(index);
    if (host.Options && chart->LeftAxis().Logarithmic() != saved.logY)
        host.Options->SetLogY(chart, saved.logY);
    // The trace may be on another panel, as a vector listed on two saved panels goes to the first
    // only; the parent check keeps this panel's style off it.
    for (const TSavedStyle& style : saved.styles) {
        // As Trace style… sets it, on the trace of that name on this panel.
        const int k = FindVectorName(model.YNames(), style.vector);
        TFastLineSeries* trace = k >= 0 && k < model.VectorSeries().size() ? model.VectorSeries()[k] : nullptr;
        if (!trace || trace->ParentChart() != chart)
            continue;
        trace->SetSeriesColor(QColor(style.colour));
        // A styled width above 0 is what CaptureView takes as a chosen style, so setting it here
        // lets the style be kept when the view is saved again.
        trace->SetStyledPenWidth(style.width);
        trace->SetLinePenWidth(style.width);
        trace->SetLinePenStyle(static_cast<Qt::PenStyle>(style.dash));
        trace->SetSampleMarkers(style.markers);
    }
    const auto place = static_cast<TLegendPlace>(saved.legendPlace);
    if (host.PanelMenu && (chart->Legend().Visible != saved.legendVisible || chart->Legend().Place != place))
        host.PanelMenu->SetLegend(chart, saved.legendVisible, place);
    if (saved.zoom) {
        const TSavedRange& r = *saved.zoom;
        if (host.PanelMenu) {
            host.PanelMenu->SetRanges(chart, r.xMinimum, r.xMaximum, r.yMinimum, r.yMaximum);
        } else {
            chart->BottomAxis().SetMinMax(r.xMinimum, r.xMaximum);
            chart->LeftAxis().SetMinMax(r.yMinimum, r.yMaximum);
        }
    }
}

}  // namespace

namespace {

// Everything but the cursors, in one change of the panels.
void ApplyPanels(const TViewsHost& host, const TSavedView& view, TViewApplied& applied)
{
    TPanelModel& model = *host.Panels;
    // Lives until the function returns, so all the moves, closings and reorderings below fall
    // within this one change.
    const TPanelModel::TChangeScope change(model, TPanelChange::Arrange);
    if (host.Options) {
        host.Options->SetLogX(view.logX);
        host.Options->SetEngineering(view.engineering);
        host.Options->SetLinkX(view.linkX);
    }
    // Set only when it differs, or when the host cannot tell its present state.
    if (host.SetBlack && (!host.Black || host.Black() != view.black))
        host.SetBlack(view.black);

    // Made before the saved panels' names are looked up, so a panel can show a computed vector. A
    // name already present is kept as it is, its expression not compared.
    for (const auto& [name, expression] : view.computed) {
        if (FindVectorName(model.YNames(), name) >= 0 || !host.AddComputed)
            continue;  // made already (the file kept it over a reload)
        const QString reason = host.AddComputed(name, expression);
        if (!reason.isEmpty())
            applied.notes.append(QStringLiteral("Computed vector %1 = %2 not made: %3").arg(name, expression, reason));
    }

    if (host.Separate)
        host.Separate();
    // Separate titles the panels afresh but leaves a reversed vector's lists exchanged: turned
    // back here, so the view's reversals start from the file's own X.
    const TValueBuffer first = host.FirstColumn ? host.FirstColumn() : TValueBuffer();
    for (TFastLineSeries* trace : model.VectorSeries())
        if (first && trace->YValues().Buffer() == first && trace->XValues().Buffer() != first)
            trace->ExchangeXY();
    // The vectors of each saved panel, each vector once, in the view's order.
    QVector<QVector<int>> groups;
    // Keyed by index, not by name, so spellings differing in case count as one vector. With a, b,
    // c at 0, 1, 2, saved panels [a, b] and [b, c] give the groups {0, 1} and {2}.
    QSet<int> used;
    QSet<QString> missing;
    for (const TSavedPanel& panel : view.panels) {
        QVector<int> group;
        for (const QString& name : panel.vectors) {
            const int k = FindVectorName(model.YNames(), name);
            if (k < 0 || k >= model.VectorSeries().size()) {
                if (!missing.contains(name)) {
                    missing.insert(name);
                    applied.missing.append(name);
                }
            } else if (!used.contains(k)) {
                used.insert(k);
                group.append(k);
            }
        }
        // Appended even when empty, so that groups[i] stays the group of view.panels[i].
        groups.append(group);
    }

    // Combining takes in the file's vectors without regard to the groups, which here have served
    // only to find the missing names.
    if (view.combined) {
        if (host.Combine)
            host.Combine();
        if (!model.Charts().isEmpty() && !view.panels.isEmpty())
            ApplyPanel(host, model.Charts().constFirst(), view.panels.constFirst());
    } else {
        // A copy, so the indices in the groups keep their meaning while traces are moved and
        // panels closed.
        const QVector<TFastLineSeries*> series = model.VectorSeries();
        QVector<TChart*> bases;  // the panel of each saved panel; null when none of its vectors is here
        for (const QVector<int>& group : groups) {
            // The panel of the group's first vector becomes the saved panel and the others are
            // moved onto it. With a, b, c, d each on its own panel and groups {0, 1} and {2}, b
            // joins a's panel, c keeps its own, and d's is closed below.
            TChart* base = group.isEmpty() ? nullptr : series[group.constFirst()]->ParentChart();
            for (qsizetype i = 1; i < group.size() && host.PanelMenu; ++i)
                host.PanelMenu->MoveTrace(series[group[i]], base);
            bases.append(base);
        }
        // The panels of vectors the view does not show were closed when it was saved.
        for (int i = model.Count() - 1; i >= 0; --i) {
            TChart* chart = model.Charts()[i];
            if (!bases.contains(chart) && host.Close)
                host.Close(i);
        }
        // Saved panels first, in the view's order, then those still open that the view does not
        // name, so that the new order covers every chart of the model.
        QVector<TChart*> order;
        for (TChart* base : bases)
            if (base && model.Contains(base) && !order.contains(base))
                order.append(base);
        for (TChart* chart : model.Charts())
            if (!order.contains(chart))
                order.append(chart);
        model.Reorder(order);
        model.Arrange();
        for (qsizetype i = 0; i < bases.size(); ++i)
            if (bases[i])
                ApplyPanel(host, bases[i], view.panels[i]);
    }
    model.Arrange();
}

}  // namespace

TViewApplied ApplyView(const TViewsHost& host, const TSavedView& view)
{
    TViewApplied applied;
    ApplyPanels(host, view, applied);
    if (view.runs && host.SetRuns) {
        const QStringList lacking = host.SetRuns(*view.runs);
        if (!lacking.isEmpty())
            applied.notes.append(QStringLiteral("The view names runs this file lacks: %1").arg(lacking.join(QStringLiteral(", "))));
    }
    if (host.OpenSpectrum) {
        // Compared by all fields, so applying the same view twice does not open its spectra again,
        // while one with, say, another window function is opened beside the first.
        const QVector<TSavedSpectrum> open = host.Spectra ? host.Spectra() : QVector<TSavedSpectrum>();
        for (const TSavedSpectrum& spectrum : view.spectra) {
            if (open.contains(spectrum))
                continue;
            if (FindVectorName(host.Panels->YNames(), spectrum.vector) < 0) {
                // The list is shared with the panels' lookup, so a name already reported there is
                // not told twice.
                if (!applied.missing.contains(spectrum.vector))
                    applied.missing.append(spectrum.vector);
                continue;
            }
            const QString reason = host.OpenSpectrum(spectrum);
            if (!reason.isEmpty())
                applied.notes.append(QStringLiteral("Spectrum of %1 not made: %2").arg(spectrum.vector, reason));
        }
    }
    // A view without statements leaves the window's measurements alone.
    if (!view.meas.isEmpty() && host.RunMeas)
        host.RunMeas(view.meas);
    // After the panels' change is told: the cursors follow the panels it gives them.
    if (host.Cursors) {
        if (!view.cursorA && !view.cursorB)
            host.Cursors->Clear();
        if (view.cursorA)
            host.Cursors->Set(TCursorTool::A, *view.cursorA);
        if (view.cursorB)
            host.Cursors->Set(TCursorTool::B, *view.cursorB);
    }
    return applied;
}

// Empty when nothing was missing and no note was made.
QString AppliedNote(const TViewApplied& applied)
{
    QStringList lines;
    if (!applied.missing.isEmpty())
        lines.append(QStringLiteral("The view names vectors this file lacks: %1").arg(applied.missing.join(QStringLiteral(", "))));
    lines.append(applied.notes);
    return lines.join(QLatin1Char('\n'));
}

TViewFileResult ApplyViewFile(const TViewsHost& host, const QString& fileName)
{
    TViewFileResult result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open view %1").arg(fileName);
        return result;
    }
    const TSavedViewReading reading = ReadSavedView(file.readAll());
    // Returns before ApplyView is reached, so a file that cannot be read as a view leaves the
    // window unchanged.
    if (!reading.view) {
        result.error = QStringLiteral("%1: %2").arg(fileName, reading.error);
        return result;
    }
    // Replaces result.applied whole, so the note on unknown keys has to be added after it.
    result.applied = ApplyView(host, *reading.view);
    if (!reading.unknown.isEmpty())
        result.applied.notes.append(
            QStringLiteral("The view's keys not known here were passed over: %1").arg(reading.unknown.join(QStringLiteral(", "))));
    return result;
}

TViewsCommands::TViewsCommands(TViewsCommandsHost host, QObject* parent) : QObject(parent), m_host(std::move(host))
{
    // Through m_host, as the parameter host has been moved from by now.
    m_save = m_host.AddFileItem("MenuItemFileSaveView", QStringLiteral("Save view…"));
    m_apply = m_host.AddFileItem("MenuItemFileApplyView", QStringLiteral("Apply view…"));
    connect(m_save, &QAction::triggered, this, [this] {
        const QString fileName = QFileDialog::getSaveFileName(m_host.DialogParent, QStringLiteral("Save view"), QString(),
                                                              QStringLiteral("Views (*.json)"));
        // The name is empty when the dialog was cancelled.
        if (!fileName.isEmpty())
            SaveTo(fileName);
    });
    connect(m_apply, &QAction::triggered, this, [this] {
        const QString fileName = QFileDialog::getOpenFileName(m_host.DialogParent, QStringLiteral("Apply view"), QString(),
                                                              QStringLiteral("Views (*.json);;All files (*)"));
        if (!fileName.isEmpty())
            ApplyFrom(fileName);
    });
}

bool TViewsCommands::SaveTo(const QString& fileName)
{
    // Written whole or not at all: a failed save leaves an earlier view of that name as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_host.ShowError(QStringLiteral("Cannot write view %1").arg(fileName));
        return false;
    }
    const QByteArray bytes = WriteSavedView(CaptureView(m_host.Views()));
    // The file takes its final name only in commit(), so a short write returns before it and the
    // new content is dropped.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_host.ShowError(QStringLiteral("Cannot write view %1").arg(fileName));
        return false;
    }
    return true;
}

bool TViewsCommands::ApplyFrom(const QString& fileName)
{
    const TViewFileResult result = ApplyViewFile(m_host.Views(), fileName);
    if (!result.error.isEmpty()) {
        m_host.ShowError(result.error);
        return false;
    }
    m_host.SetNote(AppliedNote(result.applied));
    return true;
}
