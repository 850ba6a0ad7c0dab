#pragma once
// A small flat push button that takes no keyboard focus and reports the release of any mouse
// button over it, with the button, the modifiers and the position. It draws its own face, so
// its text colour and font are the ones set here whatever the widget style.

#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    // The default size of a new button; callers that set only the width keep the height.
    static constexpr int DefaultWidth = 23;
    static constexpr int DefaultHeight = 22;

    explicit TSpeedButton(QWidget* parent = nullptr);

    QColor FontColor() const;
    void SetFontColor(QColor colour);  // repaints

signals:
    void OnMouseUp(TSpeedButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                   double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fontColor{Qt::red};
};
