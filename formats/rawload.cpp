// A raw file shown by the window: its plot read into a table by the raw reader, handed to the
// window as a finished read, so the panels, series and colours are those of a text file's table.
#include "app/plot.h"
#include "data/errors.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "formats/formatsfeature.h"

#include <exception>
#include <memory>

TTableRead TForm1::ReadSpiceRawTable(const QString& fileName) const
{
    TSpiceRawResult raw = ReadSpiceRaw(fileName, m_formats ? m_formats->PlotFor(fileName) : -1);
    TTableRead read;
    if (!raw.Error.isEmpty())
        read.Error = std::make_exception_ptr(EConvertError(raw.Error.toStdString()));
    const TDataTable& table = raw.Table;
    if (table.Names.isEmpty()) {
        read.Stage = TTableRead::TStage::VectorCount;  // no plot was read: nothing to show
        return read;
    }
    const int n = static_cast<int>(table.Names.size()) - 1;
    read.VectorCount = n;
    read.YNames = table.Names.mid(1);
    read.XNames = QStringList(n, table.Names[0]);
    read.NamedVectors = n;
    read.Stage = read.Error ? TTableRead::TStage::Data : TTableRead::TStage::Done;
    if (n > 0)
        read.Table = std::make_shared<const TDataTable>(std::move(raw.Table));
    return read;
}
