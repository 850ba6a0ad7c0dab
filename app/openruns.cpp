// File|Open runs…: several files chosen at once, as one set of runs. The first that opens is
// shown as File|Load shows a file, the others are added to it as File|Add file to compare… adds
// them (lighter shades of their vector's colour, "name — file" in the legend). A file that
// cannot be opened or added leaves the others shown; one error box names each with its cause.
#include "app/application.h"
#include "app/plot.h"
#include "comparison/comparefeature.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

void TForm1::OpenRuns(const QStringList& fileNames)
{
    QStringList failures;
    QString first;
    QStringList added;
    for (const QString& fileName : fileNames) {
        if (!first.isEmpty()) {
            added << fileName;
            continue;
        }
        QFile file(fileName);
        if (QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly))
            first = fileName;
        else
            failures << QStringLiteral("Cannot open file ") + fileName;
    }
    const auto report = [](const QStringList& messages) {
        if (!messages.isEmpty())
            TApplication::ShowError(messages.join(u'\n'));
    };
    if (first.isEmpty()) {
        report(failures);
        return;
    }
    LoadFileAs(first, TLoadOrigin::Menu, [this, added, failures, report]() mutable {
        for (const QString& fileName : added) {
            const QString refusal = m_compare->AddFile(fileName);
            if (!refusal.isEmpty())
                failures << refusal;
        }
        report(failures);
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
