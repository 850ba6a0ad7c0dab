// File|Open runs… and a drop of several files with Shift+Ctrl: the files as one set of runs
// (runs/runset.h: each file its runs, labelled by its file name, vectors paired by name). The
// first run is shown as File|Load shows a file, the others are drawn with it on every vector's
// panel and listed by Tools|Runs (runsview/). A file that cannot be read leaves the others
// loaded; one error box names each with its cause. File|Load run parameters… gives the runs
// shown the parameters of a CSV.
#include "app/application.h"
#include "app/plot.h"
#include "loading/loader.h"
#include "runs/runset.h"
#include "runsview/runsview.h"

#include <QFileDialog>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace {

// A run as the read of a table the window shows: its names and columns, read whole.
TTableRead ReadOfRun(const TRun& run)
{
    TTableRead read;
    const auto n = static_cast<int>(run.YNames.size());
    read.Stage = TTableRead::TStage::Done;
    read.VectorCount = n;
    read.YNames = run.YNames;
    read.XNames = QStringList(n, run.Header);
    read.NamedVectors = n;
    if (n > 0)
        read.Table = run.Table;
    return read;
}

// A file's error as a line of the box: the message, led by the file's name unless it names it.
QString FailureLine(const TRunFileError& error)
{
    if (error.Message.contains(error.File) || error.Message.contains(QFileInfo(error.File).fileName()))
        return error.Message;
    return error.File + QStringLiteral(": ") + error.Message;
}

QString MessageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("the runs could not be read");
    }
}

}  // namespace

void TForm1::OpenRuns(const QStringList& fileNames)
{
    if (fileNames.isEmpty())
        return;
    TReadOptions options = ReadOptions;
    options.SplitHeaderNames = SplitHeaderNames;
    auto set = std::make_shared<TRunSet>();
    m_loader->Start(fileNames.front(), [fileNames, options, set](TLoadControl& control) {
        *set = LoadRunFiles(fileNames, control.Options(options));
    }, [this, fileNames, set](std::exception_ptr failure) {
        QStringList failures;
        if (failure)
            failures << MessageOf(failure);
        for (const TRunFileError& error : set->Errors)
            failures << FailureLine(error);
        if (!failure && !set->Runs.empty()) {
            const TRun& first = set->Runs.front();
            RememberLoad(first.File, TLoadOrigin::Menu);
            m_runFiles = fileNames;
            // Before the panels are made, so that the runs view finds the set.
            m_fileRuns = set->Runs.size() > 1 ? set : nullptr;
            try {
                ShowTable(ReadOfRun(first));
                setWindowTitle(QStringLiteral("Zintra (") + first.File + QStringLiteral(")"));
                emit FileLoaded(first.File);
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
            }
            SetRunsNote(set->Notes.join(u'\n'));  // a file of one run is no set, but says it too
        }
        if (!failures.isEmpty())
            TApplication::ShowError(failures.join(u'\n'));
    });
}

void TForm1::MenuItemFileOpenRunsClick()
{
    if (!OpenDialogCSV)
        return;  // the batch's window asks for no file
    // File|Load's dialog, taking several files; in the folder of the last file.
    QFileDialog* dialog = MakeOpenDialogCSV();
    dialog->setObjectName(QStringLiteral("OpenDialogRuns"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (!m_lastLoadPath.isEmpty() && QFileInfo(m_lastLoadPath).absoluteDir().exists())
        dialog->setDirectory(QFileInfo(m_lastLoadPath).absolutePath());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    dialog->hide();
    dialog->deleteLater();
    if (!files.isEmpty())
        OpenRuns(files);
}

void TForm1::LoadRunParameters(const QString& csvFile)
{
    const QString shown = QFileInfo(csvFile).fileName();
    if (!m_fileRuns) {
        SetRunsNote(QStringLiteral("%1: no set of runs is shown: its parameters are not taken").arg(shown));
        return;
    }
    auto set = std::make_shared<TRunSet>(*m_fileRuns);
    set->Notes = GiveRunParameters(*set, csvFile);
    m_fileRuns = std::move(set);
    ShowRunNotes();
    m_runsView->Update();  // the dock lists the new set
}

void TForm1::MenuItemFileLoadRunParametersClick()
{
    if (!OpenDialogCSV)
        return;
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("OpenDialogRunParameters"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("csv (*.csv)")});
    if (!m_lastLoadPath.isEmpty() && QFileInfo(m_lastLoadPath).absoluteDir().exists())
        dialog->setDirectory(QFileInfo(m_lastLoadPath).absolutePath());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    dialog->hide();
    dialog->deleteLater();
    if (!files.isEmpty())
        LoadRunParameters(files.front());
}
