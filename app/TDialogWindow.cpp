#include "app/TDialogWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace kt {

void CentreOnScreen(QWidget* window) {
  QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect r = window->frameGeometry();
  r.moveCenter(s->geometry().center());
  window->move(r.topLeft());
}

void TDialogWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) CentreOnScreen(this);
}

void TDialogWindow::closeEvent(QCloseEvent* e) {
  // The window is hidden, never destroyed: it lives as long as the program.
  e->ignore();
  Cancel();
}

void TDialogWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();  // swallowed
    Cancel();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TDialogWindow::PreviewKeys() {
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TDialogWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    Cancel();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace kt
