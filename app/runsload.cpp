// The runs of a loaded raw file on the window's panels: the load keeps them in m_fileRuns
// (app/rawload.cpp, app/loadasync.cpp), the runs view (runsview/) draws them.
#include "app/features.h"
#include "app/plot.h"
#include "runsview/runsmeasure.h"
#include "runsview/runsview.h"
#include "runs/runset.h"

void TForm1::BuildRunsView()
{
    m_runsView = new TRunsView(*this, m_panels, *m_compareBands, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
                               [this] { return m_fileRuns; });
    // The measurement table run by run, with statistics over the runs.
    m_runsMeasure = new TRunsMeasure(m_panels, *m_cursors, *m_runsView, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
                                     [this] { return m_fileRuns; });
}
