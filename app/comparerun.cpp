#include "app/comparerun.h"

#include "app/plot.h"
#include "data/errors.h"
#include "data/textfile.h"

#include <exception>

TCompareRun::TCompareRun() = default;
TCompareRun::~TCompareRun() = default;

bool TCompareRun::Load(const QString& fileName, QString& error)
{
    m_columns = {};
    m_fileName = fileName;
    m_form = std::make_unique<TForm1>(nullptr, TForm1::TUse::Batch);
    try {
        TTextFile file;
        file.Open(fileName);
        m_form->LoadCSVFile(file);
        file.Close();
    } catch (const EInOutError&) {
        error = QStringLiteral("Cannot open file ") + fileName;
        return false;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    m_columns = RunColumnsOf(*m_form);
    return true;
}

TRunColumns RunColumnsOf(const TForm1& form)
{
    return RunColumnsOf(form.VectorSeries, form.YNames, form.XNames.isEmpty() ? QString() : form.XNames[0]);
}
