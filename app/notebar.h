#pragma once
// The window's notes (computed vectors that were dropped or have points that are no numbers, a
// logarithmic axis that leaves points out): a strip below the panels, never over them. It
// wraps its text, stays until closed (its button, or a click on it) and is hidden, taking no
// room, while there is nothing to say.

#include <QList>
#include <QPair>
#include <QString>
#include <QToolBar>

class QLabel;
class QToolButton;
class TForm1;

class TNoteBar : public QToolBar {
    Q_OBJECT
public:
    explicit TNoteBar(TForm1& form);

    // The note of one source; an empty text takes it away. A new text shows the bar again.
    void SetNote(const QString& source, const QString& text);
    QString Note(const QString& source) const;
    QString Text() const;  // what the bar shows, one note a paragraph
    void Dismiss();        // closes the bar; what it said stays closed until it changes

    QLabel* Label() const { return m_label; }
    QToolButton* CloseButton() const { return m_close; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void FitHeight(int width);
    void ScheduleLogNotes();
    void TakeLogNotes();

    TForm1& m_form;
    QWidget* m_area{};  // the client area, compared only: it is watched for its panels
    QWidget* m_box{};
    QLabel* m_label{};
    QToolButton* m_close{};
    QList<QPair<QString, QString>> m_notes;      // source, text, in the order first set
    QList<QPair<QString, QString>> m_dismissed;  // what was shown when the bar was closed
    bool m_logNotesPending{false};
};
