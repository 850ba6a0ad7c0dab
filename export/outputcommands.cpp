#include "export/outputcommands.h"

#include "chart/chart.h"
#include "export/windowpicture.h"
#include "panels/panelmodel.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSettings>
#include <QTextEdit>

namespace {

const QString kPngFilter = QStringLiteral("PNG, %1 x the window's size (*.png)");

// Widgets with a copy of their own: Ctrl+C is theirs while they have the focus.
bool CopiesByItself(const QWidget* widget)
{
    return qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

QFileDialog* MakeSaveDialog(QWidget* parent, const char* name, const QString& suffix, const QStringList& filters,
                            const QString& file)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilters(filters);
    dialog->selectFile(file);
    return dialog;
}

// The chosen file of an accepted dialog, else empty (also without a dialog: the batch's window).
QString Choose(QFileDialog* dialog, const std::function<std::unique_ptr<QSettings>()>& settings)
{
    if (!dialog)
        return {};
    const QString folder = settings()->value(TOutputCommands::kFolderKey).toString();
    if (!folder.isEmpty() && QDir(folder).exists()) {
        // Moving to the folder must not lose the name the dialog offers.
        const QStringList offered = dialog->selectedFiles();
        dialog->setDirectory(folder);
        if (!offered.isEmpty())
            dialog->selectFile(QFileInfo(offered.constFirst()).fileName());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog->selectedFiles().constFirst();
    settings()->setValue(TOutputCommands::kFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

}  // namespace

TOutputCommands::TOutputCommands(QMainWindow& window, const TPanelModel& panels, TOutputHost host)
    : QObject(&window), m_panels(panels), m_host(std::move(host))
{
    setObjectName(QStringLiteral("OutputCommands"));
    m_png = m_host.AddOutputItem("MenuItemOutputPNG", QStringLiteral("Write window to PNG…"));
    m_pdf = m_host.AddOutputItem("MenuItemOutputPDF", QStringLiteral("Write window to PDF…"));
    m_copy = m_host.AddOutputItem("MenuItemOutputCopy", QStringLiteral("Copy panel to clipboard"));

    QStringList pngFilters;
    for (int scale = 1; scale <= picture::kMaxScale; ++scale)
        pngFilters << kPngFilter.arg(scale);
    if (m_host.Dialogs) {
        m_pngDialog = MakeSaveDialog(&window, "SaveDialogPNG", QStringLiteral("png"), pngFilters, QStringLiteral("window.png"));
        m_pngDialog->selectNameFilter(kPngFilter.arg(picture::kDefaultScale));
        m_pdfDialog = MakeSaveDialog(&window, "SaveDialogPDF", QStringLiteral("pdf"), {QStringLiteral("PDF (*.pdf)")},
                                     QStringLiteral("window.pdf"));
    }

    m_copyKey = new QAction(&window);
    m_copyKey->setObjectName(QStringLiteral("ActionCopyPanel"));
    m_copyKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    window.addAction(m_copyKey);

    connect(m_png, &QAction::triggered, this, &TOutputCommands::WritePng);
    connect(m_pdf, &QAction::triggered, this, &TOutputCommands::WritePdf);
    connect(m_copy, &QAction::triggered, this, [this] { CopyPanel(PanelForCopy()); });
    connect(m_copyKey, &QAction::triggered, this, &TOutputCommands::CopyKey);
    // Opened from the keyboard, the menu leaves the pointer where it was: remember its panel.
    connect(m_host.Output, &QMenu::aboutToShow, this, [this] {
        if (TChart* chart = PanelAt(QCursor::pos()))
            m_lastPanel = chart;
    });
    m_client = m_host.Grid().ClientArea;
    m_client->installEventFilter(this);
}

bool TOutputCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Every panel is watched from its creation, for the last one the pointer was over.
    // Only pointers are compared here: the filter still sees events while the window is being
    // destroyed, when the window must not be read.
    if (watched == m_client && event->type() == QEvent::ChildAdded)
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    else if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
        if (auto* chart = qobject_cast<TChart*>(watched))
            m_lastPanel = chart;
    return false;
}

TChart* TOutputCommands::PanelAt(const QPoint& globalPos) const
{
    for (TChart* chart : m_panels.Charts()) {
        if (chart && chart->isVisible() && chart->rect().contains(chart->mapFromGlobal(globalPos)))
            return chart;
    }
    return nullptr;
}

TChart* TOutputCommands::PanelForCopy() const
{
    if (TChart* chart = PanelAt(QCursor::pos()))
        return chart;
    if (m_lastPanel && m_panels.Contains(m_lastPanel.data()))
        return m_lastPanel.data();
    return m_panels.Charts().value(0);
}

bool TOutputCommands::CopyPanel(TChart* chart)
{
    if (!chart)
        return false;
    QApplication::clipboard()->setMimeData(picture::PanelMimeData(*chart).release());
    return true;
}

void TOutputCommands::CopyKey()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && CopiesByItself(focus)) {
        // The window's shortcut came first; hand the key to the widget's own copy. The key goes
        // through the shortcut map again on its way: with the action off it cannot come back here.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        m_copyKey->setEnabled(false);
        QCoreApplication::sendEvent(focus, &press);
        m_copyKey->setEnabled(true);
        return;
    }
    if (TChart* chart = PanelAt(QCursor::pos()))
        CopyPanel(chart);
}

void TOutputCommands::WritePng()
{
    const QString fileName = Choose(m_pngDialog, m_host.Settings);
    if (fileName.isEmpty())
        return;
    int scale = picture::kDefaultScale;
    for (int s = 1; s <= picture::kMaxScale; ++s)
        if (m_pngDialog->selectedNameFilter() == kPngFilter.arg(s))
            scale = s;
    if (const QString error = picture::WriteGridPng(m_host.Grid(), fileName, scale); !error.isEmpty())
        m_host.ShowError(error);
}

void TOutputCommands::WritePdf()
{
    const QString fileName = Choose(m_pdfDialog, m_host.Settings);
    if (fileName.isEmpty())
        return;
    if (const QString error = picture::WriteGridPdf(m_host.Grid(), fileName); !error.isEmpty())
        m_host.ShowError(error);
}
