#include "export/outputcommands.h"

#include "app/application.h"
#include "app/features.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "export/windowpicture.h"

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
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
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
QString Choose(QFileDialog* dialog)
{
    if (!dialog)
        return {};
    const QString folder = OpenZintraSettings()->value(TOutputCommands::kFolderKey).toString();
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
    OpenZintraSettings()->setValue(TOutputCommands::kFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

}  // namespace

TOutputCommands::TOutputCommands(TForm1& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("OutputCommands"));
    m_png = AddExtraItem(form.MenuItemOutput, "MenuItemOutputPNG", QStringLiteral("Write window to PNG…"));
    m_pdf = AddExtraItem(form.MenuItemOutput, "MenuItemOutputPDF", QStringLiteral("Write window to PDF…"));
    m_copy = AddExtraItem(form.MenuItemOutput, "MenuItemOutputCopy", QStringLiteral("Copy panel to clipboard"));

    QStringList pngFilters;
    for (int scale = 1; scale <= picture::kMaxScale; ++scale)
        pngFilters << kPngFilter.arg(scale);
    if (form.Use() == TForm1::TUse::Screen) {
        m_pngDialog = MakeSaveDialog(&form, "SaveDialogPNG", QStringLiteral("png"), pngFilters, QStringLiteral("window.png"));
        m_pngDialog->selectNameFilter(kPngFilter.arg(picture::kDefaultScale));
        m_pdfDialog = MakeSaveDialog(&form, "SaveDialogPDF", QStringLiteral("pdf"), {QStringLiteral("PDF (*.pdf)")},
                                     QStringLiteral("window.pdf"));
    }

    m_copyKey = new QAction(&form);
    m_copyKey->setObjectName(QStringLiteral("ActionCopyPanel"));
    m_copyKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    form.addAction(m_copyKey);

    connect(m_png, &QAction::triggered, this, &TOutputCommands::WritePng);
    connect(m_pdf, &QAction::triggered, this, &TOutputCommands::WritePdf);
    connect(m_copy, &QAction::triggered, this, [this] { CopyPanel(PanelForCopy()); });
    connect(m_copyKey, &QAction::triggered, this, &TOutputCommands::CopyKey);
    // Opened from the keyboard, the menu leaves the pointer where it was: remember its panel.
    connect(form.MenuItemOutput, &QMenu::aboutToShow, this, [this] {
        if (TChart* chart = PanelAt(QCursor::pos()))
            m_lastPanel = chart;
    });
    m_client = form.ClientArea;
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
    for (TChart* chart : std::as_const(m_form.Charts)) {
        if (chart && chart->isVisible() && chart->rect().contains(chart->mapFromGlobal(globalPos)))
            return chart;
    }
    return nullptr;
}

TChart* TOutputCommands::PanelForCopy() const
{
    if (TChart* chart = PanelAt(QCursor::pos()))
        return chart;
    if (m_lastPanel && m_form.Charts.contains(m_lastPanel.data()))
        return m_lastPanel.data();
    return m_form.Charts.value(0);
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
    const QString fileName = Choose(m_pngDialog);
    if (fileName.isEmpty())
        return;
    int scale = picture::kDefaultScale;
    for (int s = 1; s <= picture::kMaxScale; ++s)
        if (m_pngDialog->selectedNameFilter() == kPngFilter.arg(s))
            scale = s;
    if (const QString error = picture::WriteGridPng(m_form, fileName, scale); !error.isEmpty())
        TApplication::ShowError(error);
}

void TOutputCommands::WritePdf()
{
    const QString fileName = Choose(m_pdfDialog);
    if (fileName.isEmpty())
        return;
    if (const QString error = picture::WriteGridPdf(m_form, fileName); !error.isEmpty())
        TApplication::ShowError(error);
}
