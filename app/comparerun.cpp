/*
 * Reads one data file into a shared table and the column views a comparison works on. The short
 * Load forwards to the full one, which first clears the previous run, then chooses the raw or text
 * reader and turns the exceptions it catches into false with a message. RunColumnsOf builds the
 * same kind of columns from an open window, so both sides of a comparison have one form.
 */
#include "app/comparerun.h"

#include "app/plot.h"
#include "data/errors.h"
#include "data/spiceraw.h"
#include "data/table.h"
#include "data/textfile.h"

#include <exception>

TCompareRun::TCompareRun() = default;
TCompareRun::~TCompareRun() = default;

bool TCompareRun::Load(const QString& fileName, QString& error)
{
    return Load(fileName, TReadOptions{}, error);
}

bool TCompareRun::Load(const QString& fileName, const TReadOptions& options, QString& error, int plot)
{
    m_columns = {};
    m_table.reset();
    m_fileName = fileName;
    m_errorPlace = {fileName, 0};
    try {
        // As File|Load: the file opened first (its message when it cannot be), then read by the
        // reader its content calls for; any error the read stopped at refuses the run.
        TTextFile file;
        file.Open(fileName);
        TTableRead read;
        if (IsSpiceRawFile(fileName)) {
            TSpiceRawResult raw = ReadSpiceRaw(fileName, plot);
            // A negative plot skips this test. Asked for plot 4 of a file with 2 plots, the
            // message says "no plot 5" and "holds 2 plots".
            if (plot >= 0 && raw.Plot >= 0 && raw.Plot != plot) {
                error = MissingPlotMessage(fileName, plot, static_cast<int>(raw.Plots.size()));
                return false;
            }
            read = SpiceRawAsRead(std::move(raw));
        } else {
            read = ReadDataTable(file, {}, options);
        }
        file.Close();
        // Rethrown before the members are filled, so a partial read leaves no table or columns
        // behind.
        if (read.Error)
            std::rethrow_exception(read.Error);
        const QString header = read.XNames.value(0);
        // A file without vectors has no table: its names alone.
        m_columns = read.Table ? RunColumnsOf(*read.Table, read.YNames, header)
                               : RunColumnsOf(QVector<TFastLineSeries*>{}, read.YNames, header);
        m_table = std::move(read.Table);
    } catch (const EInOutError&) {
        m_columns = {};
        error = QStringLiteral("Cannot open file ") + fileName;
        return false;
    } catch (const std::exception& e) {
        m_columns = {};
        error = QString::fromUtf8(e.what());
        m_errorPlace = ErrorPlaceOf(e).value_or(m_errorPlace);
        return false;
    }
    return true;
}

QString MissingPlotMessage(const QString& fileName, int plot, int count)
{
    return QStringLiteral("no plot %1: %2 holds %3 plot%4")
        .arg(plot + 1)
        .arg(fileName)
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

TRunColumns RunColumnsOf(const TForm1& form)
{
    return RunColumnsOf(form.VectorSeries, form.YNames, form.XNames.isEmpty() ? QString() : form.XNames[0]);
}
