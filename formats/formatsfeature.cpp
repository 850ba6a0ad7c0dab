/*
 * Keeps one remembered pair, a file path and a plot index, that decides which plot of a raw file
 * gets read. A menu load clears the pair and may set it again from a dialog; PlotFor then answers
 * from it for the read that follows. Separately, toggling the header option passes the new value
 * on and triggers the window's reload action.
 */
#include "formats/formatsfeature.h"

#include "data/spiceraw.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>

namespace {

QString CanonicalOf(const QString& fileName)
{
    // Qt returns an empty canonical path for a file that does not exist, so the absolute path
    // stands in and two missing files do not compare equal.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(fileName).absoluteFilePath() : canonical;
}

}  // namespace

TFormatsFeature::TFormatsFeature(QMainWindow& window, QAction* headerNames, std::function<void(bool)> setHeaderNames)
    : QObject(&window), m_window(window), m_setHeaderNames(std::move(setHeaderNames)), m_headerNames(headerNames)
{
    connect(m_headerNames, &QAction::toggled, this, &TFormatsFeature::HeaderNamesToggled);
}

void TFormatsFeature::HeaderNamesToggled(bool on)
{
    m_setHeaderNames(on);
    // The names follow at once: the shown file is read again, as F5 does (nothing when none is).
    if (auto* reload = m_window.findChild<QAction*>(QStringLiteral("ActionReload"), Qt::FindDirectChildrenOnly))
        reload->trigger();
}

bool TFormatsFeature::ChoosePlotBeforeMenuLoad(const QString& fileName, const QString& shownFile, bool shift)
{
    // Cleared ahead of the early returns, so a load without Shift drops an earlier choice.
    m_plotFile.clear();
    m_plot = -1;
    if (!shift || shownFile.isEmpty() || CanonicalOf(fileName) != CanonicalOf(shownFile) || !IsSpiceRawFile(fileName))
        return true;
    const std::vector<TRawPlotSummary> plots = ListSpiceRawPlots(fileName);
    if (plots.size() < 2)
        return true;
    QStringList items;
    // The leading number keeps entries distinct even when plots share a name, so indexOf finds the
    // right one: "2. ..." gives plot 1.
    for (std::size_t p = 0; p < plots.size(); ++p)
        items << QStringLiteral("%1. %2 (%3 variables, %4 points)")
                     .arg(p + 1)
                     .arg(plots[p].Plotname.isEmpty() ? QStringLiteral("Plot") : plots[p].Plotname)
                     .arg(plots[p].Variables)
                     .arg(plots[p].Points);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(&m_window, QStringLiteral("Plots"), QStringLiteral("Plot to show:"), items,
                                                 static_cast<int>(items.size() - 1), false, &ok);
    if (!ok)
        return false;
    ChoosePlot(fileName, static_cast<int>(items.indexOf(chosen)));
    return true;
}

void TFormatsFeature::ChoosePlot(const QString& fileName, int plot)
{
    m_plotFile = CanonicalOf(fileName);
    m_plot = plot;
}

int TFormatsFeature::PlotFor(const QString& fileName) const
{
    return m_plot >= 0 && CanonicalOf(fileName) == m_plotFile ? m_plot : -1;
}
