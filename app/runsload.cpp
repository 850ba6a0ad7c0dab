// The runs of a loaded raw file on the window's panels: the load keeps them in m_fileRuns
// (app/rawload.cpp, app/loadasync.cpp), the runs view (runsview/) draws them; the read-out names
// the run under the pointer.
#include "app/features.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "readout/readoutbox.h"
#include "runsview/runsmeasure.h"
#include "runsview/runsreadout.h"
#include "runsview/runsview.h"
#include "runs/runset.h"

#include <QLabel>
#include <QPalette>

void TForm1::BuildRunsView()
{
    m_runsView = new TRunsView(*this, m_panels, *m_compareBands, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
                               [this] { return m_fileRuns; });
    // The measurement table run by run, with statistics over the runs.
    m_runsMeasure = new TRunsMeasure(m_panels, *m_cursors, *m_runsView, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
                                     [this] { return m_fileRuns; });
    m_runsReadout = new TRunsReadout(this, m_panels, *m_runsView, [this] { return m_fileRuns; });
    // What a file's runs left out (a log of fewer .step lines, a bad parameters file) is said.
    connect(&m_panels, &TPanelModel::Changed, this, &TForm1::ShowRunNotes);
}

void TForm1::SetRunsNote(const QString& text)
{
    m_notes->SetNote(QStringLiteral("Runs"), text);
}

void TForm1::ShowRunNotes()
{
    // By owner, so that a set gone since is told from no set.
    if (!m_notedRuns.owner_before(m_fileRuns) && !m_fileRuns.owner_before(m_notedRuns))
        return;
    m_notedRuns = m_fileRuns;
    SetRunsNote(m_fileRuns ? m_fileRuns->Notes.join(u'\n') : QString());
}

bool TForm1::ShowRunReadout(TChart& chart, double x, double y)
{
    const TRunsReadout::THit hit = m_runsReadout ? m_runsReadout->RunAt(chart, {x, y}) : TRunsReadout::THit{};
    if (hit.Run < 0)
        return false;
    LabelVector->setText(hit.Name);
    QPalette palette = LabelVector->palette();
    palette.setColor(QPalette::WindowText, hit.Series->SeriesColor());
    LabelVector->setPalette(palette);
    m_runReadout = true;
    ReadoutBox().SetParent(&chart);
    ShowReadoutValues(x, y, &chart, hit.X, hit.Y);
    return true;
}
