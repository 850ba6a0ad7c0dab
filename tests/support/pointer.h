#pragma once
// Pointer input that leaves nothing behind for the next test of the same process.

#include <QTest>
#include <QWidget>

// A double click as a user makes it: QTest's double click on a widget ends pressed (its own
// button state and the application's stay set), so every later synthetic move of the process
// would go out as a drag, without enter or leave. The release ends it as a real one ends.
inline void DoubleClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    QTest::mouseDClick(widget, button, modifiers, at);
    QTest::mouseRelease(widget, button, modifiers, at);
}
