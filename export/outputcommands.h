#pragma once
// The Output menu's picture commands: the whole window as PNG or PDF, and one panel to the
// clipboard (also Ctrl+C, unless a table or a text field has the focus, which then gets the
// key for its own copy). The drawing is export/windowpicture.h's, shared with zintra-export.

#include "export/windowpicture.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QMainWindow;
class QMenu;
class QSettings;
class TChart;
class TPanelModel;

// What the commands take of the window besides its panels, without knowing it.
struct TOutputHost {
    QMenu* Output{};  // the Output menu, watched for the panel under the pointer
    std::function<QAction*(const char* objectName, const QString& text)> AddOutputItem;  // at its end
    bool Dialogs{true};  // false in the batch command's window, which asks for no file
    std::function<picture::TGrid()> Grid;  // what the pictures show
    std::function<void(const QString& message)> ShowError;
    std::function<std::unique_ptr<QSettings>()> Settings;  // where the last folder written to is kept
};

class TOutputCommands : public QObject {
    Q_OBJECT
public:
    // window: the dialogs' parent, which holds the copy key; panels: the window's.
    TOutputCommands(QMainWindow& window, const TPanelModel& panels, TOutputHost host);
    // The folder the PNG and PDF dialogs last wrote to; both open there, in later sessions too.
    static inline const QString kFolderKey = QStringLiteral("output/folder");

    QAction* PngAction() const { return m_png; }
    QAction* PdfAction() const { return m_pdf; }
    QAction* CopyAction() const { return m_copy; }
    QAction* CopyKeyAction() const { return m_copyKey; }
    QFileDialog* PngDialog() const { return m_pngDialog; }
    QFileDialog* PdfDialog() const { return m_pdfDialog; }

    // The panel the copy commands take: the one under the pointer, else the one the pointer
    // was over last, else the first.
    TChart* PanelForCopy() const;
    bool CopyPanel(TChart* chart);  // false when there is no panel

private:
    void WritePng();
    void WritePdf();
    void CopyKey();
    TChart* PanelAt(const QPoint& globalPos) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const TPanelModel& m_panels;
    TOutputHost m_host;
    QAction* m_png{};
    QAction* m_pdf{};
    QAction* m_copy{};
    QAction* m_copyKey{};
    QFileDialog* m_pngDialog{};
    QFileDialog* m_pdfDialog{};
    QObject* m_client{};  // the window's client area, whose new children are watched
    QPointer<TChart> m_lastPanel;
};
