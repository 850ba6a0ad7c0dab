// Output|Write graphs to SVG: every panel to a file of its own, named after the path chosen in
// the save dialog, the panel's index and its title.
#include "app/application.h"
#include "app/consoleout.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "data/errors.h"
#include "data/plotstrings.h"
#include "export/svgdocument.h"
#include "export/svgfiles.h"
#include "export/windowpicture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Longest full file name the target platform's classic file functions accept.
constexpr qsizetype kMaxFullName = 259;

struct TChosenPath {
    QString folder;    // with a trailing separator, or empty for the current folder
    QString baseName;  // the name part without its extension
};

TChosenPath SplitChosenPath(const QString& chosenPath)
{
    const QString path = QDir::fromNativeSeparators(chosenPath);
    const qsizetype slash = path.lastIndexOf(u'/');
    TChosenPath result;
    // No folder part means the current folder: appending a separator to nothing would name the
    // root instead.
    if (slash >= 0)
        result.folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    result.baseName = dot >= 0 ? name.left(dot) : name;
    return result;
}

}  // namespace

void TForm1::MenuItemOutputSVGClick()
{
    if (!SaveDialogSVG)
        return;  // the batch's window asks for no file
    TApplication::ReportErrors([this] {
        // The dialog offers the path chosen last (at first "chart.svg"); a cancelled use leaves it so.
        const QString offered = SaveDialogSVG->selectedFiles().value(0);
        if (SaveDialogSVG->exec() != QDialog::Accepted || SaveDialogSVG->selectedFiles().isEmpty()) {
            OfferSVGPath(offered);
            return;
        }
        const QString chosenPath = SaveDialogSVG->selectedFiles().constFirst();
        OfferSVGPath(chosenPath);

        // The panels are written together; their lines come out in panel order, those before a
        // failure ahead of its error, as one panel after the other would give them.
        // A file that could not be created is also shown in the error box the window's other
        // writers use: a program started from the desktop has no standard output to see it on.
        QStringList failed;
        QStringList reasons;
        const auto report = [&failed, &reasons] {
            for (qsizetype i = 0; i < failed.size(); ++i)
                WriteLineToStdOut(QStringLiteral("Error writing SVG file."));
            QStringList lines;
            for (qsizetype i = 0; i < failed.size(); ++i)
                lines << QStringLiteral("Cannot create file %1: %2").arg(failed[i], reasons.value(i));
            if (!lines.isEmpty())
                TApplication::ShowError(lines.join(u'\n'));
        };
        try {
            WriteAllChartsSVG(chosenPath, &failed, &reasons);
        } catch (const EInOutError&) {
            report();
            throw;
        }
        report();
    });
}

void TForm1::OfferSVGPath(const QString& path)
{
    if (path.isEmpty() || !SaveDialogSVG)
        return;
    SaveDialogSVG->setDirectory(QFileInfo(path).absolutePath());
    SaveDialogSVG->selectFile(path);
}

void TForm1::WriteChartSVG(int panelIndex, const QString& folder, const QString& baseName)
{
    if (panelIndex < 0 || panelIndex >= Charts.size())
        return;
    if (!WriteChartSVGFile(panelIndex, ChartSVGFileName(panelIndex, folder, baseName)))
        WriteLineToStdOut(QStringLiteral("Error writing SVG file."));
}

QString TForm1::ChartSVGFileName(int panelIndex, const QString& folder, const QString& baseName) const
{
    const QString title = Charts.value(panelIndex) ? Charts[panelIndex]->Title().Text.value(0) : QString();
    return folder + baseName + u'-' + QString::number(panelIndex) + u'-' + KeepNameChars(title) +
           QStringLiteral(".svg");
}

bool TForm1::WriteChartSVGFile(int panelIndex, const QString& fileName)
{
    const TChart* chart = Charts.value(panelIndex);
    if (!chart)
        return false;
    if (QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()).size() > kMaxFullName)
        throw EInOutError(svg::WriteErrorMessage(fileName, QStringLiteral("the full name is longer than 259 characters")));

    const svg::TPanelResult result =
        svg::WritePanelFile(fileName, [chart](svg::TLineOut& out) { svg::WriteChartDocument(*chart, out); });
    if (result.outcome == svg::TPanelOutcome::Failed)
        throw EInOutError(result.error);
    return result.outcome == svg::TPanelOutcome::Written;
}

QStringList TForm1::WriteAllChartsSVG(const QString& chosenPath, QStringList* failed, QStringList* reasons)
{
    const TChosenPath parts = SplitChosenPath(chosenPath);
    // What each file needs is read here, on the window's thread; the files are then written
    // together while this thread waits, so the charts cannot change under the writers. A name
    // too long ends the export at its panel, as it would one panel after the other.
    std::vector<svg::TPanelFile> files;
    std::string tooLong;
    const qsizetype n = Charts.size();
    for (qsizetype i = 0; i < n; ++i) {
        const TChart* chart = Charts[i];
        if (!chart)
            continue;
        const QString fileName = ChartSVGFileName(static_cast<int>(i), parts.folder, parts.baseName);
        if (QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()).size() > kMaxFullName) {
            tooLong = svg::WriteErrorMessage(fileName, QStringLiteral("the full name is longer than 259 characters"));
            break;
        }
        files.push_back({fileName, svg::SnapshotChart(*chart)});
    }
    const std::vector<svg::TPanelResult> results = svg::WritePanelFiles(files);

    QStringList written;
    for (size_t i = 0; i < files.size(); ++i) {
        switch (results[i].outcome) {
        case svg::TPanelOutcome::Written:
            written << files[i].fileName;
            break;
        case svg::TPanelOutcome::NotCreated:
            if (failed)
                failed->append(files[i].fileName);
            if (reasons)
                reasons->append(QString::fromStdString(results[i].error));
            break;
        case svg::TPanelOutcome::Failed:
            throw EInOutError(results[i].error);
        case svg::TPanelOutcome::NotStarted:
            break;  // only after a failure, which has thrown above
        }
    }
    if (!tooLong.empty())
        throw EInOutError(tooLong);
    return written;
}

picture::TGrid TForm1::PictureGrid()
{
    return {ClientArea, &Charts, Rectangle1, CaptionNotFollowing()};
}
