// A raw file shown by the window: its plot read into a table by the raw reader, handed to the
// window as a finished read, so the panels, series and colours are those of a text file's table.
#include "app/plot.h"
#include "data/errors.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "formats/formatsfeature.h"
#include "runs/rawruns.h"

#include <exception>
#include <memory>

TTableRead TForm1::ReadSpiceRawTable(const QString& fileName)
{
    // The read options as a text file's load has them: its caller's cancel and progress.
    TRawRunsRead raw = ReadSpiceRawWithRuns(fileName, m_formats ? m_formats->PlotFor(fileName) : -1, ReadOptions);
    m_fileRuns = std::move(raw.Runs);
    return std::move(raw.Read);
}
