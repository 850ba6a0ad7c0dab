// The runs of a loaded raw file on the window's panels: the load keeps them in m_fileRuns
// (app/rawload.cpp, app/loadasync.cpp), the runs view (runsview/) draws them; the read-out names
// the run under the pointer.
#include "app/features.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "readout/readoutbox.h"
#include "runsview/runsreadout.h"
#include "runsview/runsview.h"
#include "runs/runset.h"

#include <QLabel>
#include <QPalette>

void TForm1::BuildRunsView()
{
    m_runsView = new TRunsView(*this, m_panels, *m_compareBands, *ExtraMenu(MainMenu1, QStringLiteral("Tools")),
                               [this] { return m_fileRuns; });
    m_runsReadout = new TRunsReadout(this, m_panels, *m_runsView, [this] { return m_fileRuns; });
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
