#pragma once
// The progress of a slow load, over the client area: the file's name, a thin bar, the share of
// the file read and "Esc cancels", with a Cancel button. A child of the client area placed by
// hand (centred, its own size), so the client area keeps its size and the panels their layout;
// the panels stay visible around it.

#include <QWidget>

class QLabel;
class QPushButton;

class TLoadOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TLoadOverlay(QWidget& clientArea);

    void SetFileName(const QString& fileName);
    // done of total bytes read; total < 0 when the size is not known (no share shown).
    void SetProgress(qint64 done, qint64 total);

    QString FileNameText() const;
    QString ProgressText() const;  // "37 % read · Esc cancels"
    double Fraction() const { return m_fraction; }  // of the bar, 0 to 1
    QPushButton* CancelButton() const { return m_cancel; }

signals:
    void CancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // follows the client area's size
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QWidget& m_clientArea;
    QString m_fileName;
    QLabel* m_name{};
    QLabel* m_progress{};
    QPushButton* m_cancel{};
    double m_fraction{0};
};
