#pragma once
// A small flat push button that takes no keyboard focus and reports the release of any mouse
// button over it, with the button, the modifiers and the position.

#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    QColor FontColor() const;
    void SetFontColor(QColor colour);

signals:
    void OnMouseUp(TSpeedButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                   double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fontColor{Qt::red};
};
