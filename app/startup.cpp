// Start-up, the load commands and the Help texts.

#include "app/application.h"
#include "app/consoleout.h"
#include "app/plot.h"
#include "data/errors.h"
#include "data/textfile.h"
#include "formats/formatsfeature.h"
#include "loading/loader.h"
#include "panels/colourschemes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include <memory>
#include <utility>

namespace {

QString JoinLines(const QStringList& lines)
{
    return lines.join(QChar(u'\r'));
}

// The texts hold carriage returns between lines; the message box shows them as line breaks.
void ShowTextBox(QWidget* parent, const QString& text)
{
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zintra"), shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void TForm1::FormCreate(const QStringList& arguments)
{
    // Numbers are read and written by locale-independent code everywhere, so the full stop
    // holds as decimal separator whatever the user's locale: nothing to set here.
    m_panels.SetNames({}, {});
    StartBlack = false;
    CombineVectors = false;
    BackgroundColour = WhiteScheme.Background;
    ForegroundColour = WhiteScheme.Foreground;
    SeriesPalette = WhiteScheme.Palette;

    if (arguments.isEmpty())
        return;
    QString view;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-b"))
            StartBlack = true;
        else if (arguments[i] == QLatin1String("-c"))
            CombineVectors = true;
        else if (arguments[i] == QLatin1String("--view") && i + 2 < arguments.size())
            view = arguments[++i];  // its file, so the last argument stays the data
        else if (arguments[i] == QLatin1String("--follow") && m_followOption && !m_followOption->isChecked()) {
            // On for this run, as the menu item would be, without being remembered.
            const bool remember = std::exchange(m_rememberOptions, false);
            m_followOption->setChecked(true);
            m_rememberOptions = remember;
        }
    }
    if (!view.isEmpty())
        ApplyViewAfterLoad(view);
    StartupLoad(arguments.constLast());
}

void TForm1::StartupLoad(const QString& fileName)
{
    m_loader->Cancel();  // before the state a cancel of this load goes back to is taken
    // Remembered now, opened or not: F5 and the live reload follow a file named at start-up even
    // when it only appears later. A cancel of this load forgets it again.
    const QString path = m_lastLoadPath;
    const TLoadOrigin origin = m_lastLoadOrigin;
    const QString signature = m_loadedSignature;
    const bool pending = m_reloadPending;
    RememberLoad(fileName, TLoadOrigin::Startup);
    auto file = std::make_shared<TTextFile>();
    try {
        file->Open(fileName);
    } catch (const EInOutError&) {
        WriteLineToStdOut(QStringLiteral("Cannot open file ") + fileName);
        return;
    }
    StartTableRead(file, [this, fileName](TTableRead read) {
        try {
            ShowTable(std::move(read));
            emit FileLoaded(fileName);
        } catch (const EInOutError&) {
            WriteLineToStdOut(QStringLiteral("Cannot open file ") + fileName);
        } catch (const std::exception& e) {
            TApplication::ShowError(e);
            emit StartupLoadFailed();
        }
    }, [this, path, origin, signature, pending] {
        RememberLoad(path, origin, &signature);
        m_reloadPending = pending;
        FileWatchChanged();  // a change seen before it began, or made while it ran, is still to be shown
    });
}

void TForm1::MenuItemFileLoadClick()
{
    // Shift held when the command was given or when the file was chosen.
    const bool shiftAtStart = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    TApplication::ReportErrors([this, shiftAtStart] {
        const QString fileName = ChooseFileToLoad();
        if (fileName.isEmpty())
            return;
        const bool shift = shiftAtStart || QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        if (!m_formats->ChoosePlotBeforeMenuLoad(fileName, m_lastLoadOrigin == TLoadOrigin::None ? QString() : m_lastLoadPath, shift))
            return;  // a raw file's plot list was cancelled
        LoadFileAs(fileName, TLoadOrigin::Menu);  // remembered for F5 and the watch once opened
    });
}

QString TForm1::ChooseFileToLoad()
{
    QFileDialog* dialog = OpenDialogCSV;
    if (!dialog)
        return {};  // the batch's window asks for no file
    // In the folder of the last file, its name selected, so typing replaces it.
    if (!m_lastLoadPath.isEmpty()) {
        const QFileInfo last(m_lastLoadPath);
        if (last.absoluteDir().exists()) {
            dialog->setDirectory(last.absolutePath());
            dialog->selectFile(last.fileName());
        }
    }
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->selectAll();
    const bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    const QString fileName = accepted ? dialog->selectedFiles().constFirst() : QString();
    // Every use gets a fresh dialog: a used one keeps its name completer, whose popup can stay
    // on screen over the panels after Return and swallow the next click.
    OpenDialogCSV = MakeOpenDialogCSV();
    dialog->hide();
    dialog->deleteLater();
    return fileName;
}

QString TForm1::AboutText()
{
    return JoinLines({QStringLiteral("Zintra version 0.0.12"), QStringLiteral("Build date 19 September 2022")});
}

QString TForm1::HelpText()
{
    return JoinLines({
        QStringLiteral("Load a Corvane .csv simulation output file with File|Load."),
        QString(),
        QStringLiteral("By default, Zintra displays every vector on a separate graph if there"),
        QStringLiteral("are 10 or fewer vectors. For more vectors, the default is to display"),
        QStringLiteral("all vectors on one graph."),
        QStringLiteral("Individual graphs can be closed with the close button in the top left"),
        QStringLiteral("corner of the graph. All visible graphs can be combined into a single"),
        QStringLiteral("graph with Graph|Combine graphs. Selecting Graph|Separate draws every,"),
        QStringLiteral("vector on its own graph (and reopends graphs that were closed before)."),
        QString(),
        QStringLiteral("To zoom in, hold left mouse button over a graph and drag to the right."
                       "Hold left button and drag to the left to zoom out. Shift a graph with"
                       "the right mouse button."),
        QStringLiteral("Zintra can be executed from the terminal or command prompt, with the"),
        QStringLiteral("simulation output .csv file name passed as the last (or only) parameter."),
        QStringLiteral("Other parameters are \"-c\" to combine all vectors into one graph at startup"),
        QStringLiteral("and \"-b\" to force a black background at startup."),
        QString(),
        QStringLiteral("Example: zintra [-c] [-b] simoutput.csv"),
    });
}

void TForm1::MenuItemHelpAboutClick()
{
    ShowTextBox(this, AboutText());
}

void TForm1::MenuItemHelpHelpClick()
{
    ShowTextBox(this, HelpText());
}
