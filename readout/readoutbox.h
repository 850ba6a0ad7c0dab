#pragma once
// Parent and visibility of the read-out box.
//
// The box has at most one parent: the client area at start, then the panel of the series that
// last filled it, none once the pointer has left a panel. A box without a parent is never drawn,
// whatever its visibility. Qt has no undrawn parentless widget (a QWidget without a parent is a
// top-level window), so the mapping is:
//   - with a parent: a Qt child of it, shown exactly when Visible() is set;
//   - without one: a parentless QWidget that stays hidden and is owned here, its Visible() state
//     remembered and applied when a panel takes it again.
// A panel destroyed while it holds the box hands it back first (the box would otherwise go with
// it), so the window's Rectangle1 always points to a live widget.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

class TReadoutBox : public QObject {
public:
    // Takes over box, whose current parent and visibility become the starting state.
    TReadoutBox(QWidget& box, QObject* owner);
    ~TReadoutBox() override;

    QWidget* Parent() const;
    void SetParent(QWidget* parent);  // nullptr: no parent
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Top left corner of the box, in its parent's units; coordinates far outside any screen are
    // clamped before they become whole pixels.
    void MoveTo(double x, double y);

private:
    void Apply();

    QPointer<QWidget> m_box;
    bool m_visible;
    std::unique_ptr<QWidget> m_held;  // owns the box while it has no parent
    QMetaObject::Connection m_parentGone;
};
