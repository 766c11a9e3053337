#pragma once
// Keys as the keyboard delivers them: through the window system to the
// window, which hands each key to its focus widget (QApplication::focusWidget()
// while the window is active), after its shortcut override. Sending a key
// straight to an inner widget skips that path and proves nothing about what a
// person's keyboard reaches.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kt::test {

// The window of `w` is made the active window first, as a click on it would.
inline void TypeKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* window = w->window();
  if (QApplication::activeWindow() != window) {
    window->activateWindow();
    QApplication::processEvents();
  }
  QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
}

// Types ASCII text into whatever has the focus in the window of `w`.
inline void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QWidget* window = w->window();
    if (QApplication::activeWindow() != window) {
      window->activateWindow();
      QApplication::processEvents();
    }
    QTest::keyClick(window->windowHandle(), c.toLatin1());
  }
}

}  // namespace kt::test
