#pragma once
// The Output menu's picture commands: the whole window as PNG or PDF, and one panel to the
// clipboard (also Ctrl+C, unless a table or a text field has the focus, which then gets the
// key for its own copy). The drawing is export/windowpicture.h's, shared with zintra-export.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QFileDialog;
class TChart;
class TForm1;

class TOutputCommands : public QObject {
    Q_OBJECT
public:
    explicit TOutputCommands(TForm1& form);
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

    TForm1& m_form;
    QAction* m_png{};
    QAction* m_pdf{};
    QAction* m_copy{};
    QAction* m_copyKey{};
    QFileDialog* m_pngDialog{};
    QFileDialog* m_pdfDialog{};
    QObject* m_client{};  // the window's client area, whose new children are watched
    QPointer<TChart> m_lastPanel;
};
