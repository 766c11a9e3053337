#pragma once
// A window opened over the main window with ShowDialog; its close box and
// Escape hand it back through CloseDialog.

#include <QWidget>

#include <functional>

namespace kt {

// Places a top-level window in the middle of its screen, frame included once
// the window manager has given it one.
void CentreOnScreen(QWidget* window);

class TDialogWindow : public QWidget {
 public:
  explicit TDialogWindow(Qt::WindowFlags flags = Qt::Tool) : QWidget(nullptr, flags) {}
  // Called when the dialog closes in any way (the main window's CloseDialog).
  std::function<void(QWidget*)> OnCloseDialog;
  void CloseDialog() {
    if (OnCloseDialog) OnCloseDialog(this);
    else hide();
  }

 protected:
  // The close box and Escape: a dialog with an Abbrechen button does what
  // it does; the others just close.
  virtual void Cancel() { CloseDialog(); }
  // The form sees the keys before its controls: Escape in any of them cancels.
  void PreviewKeys();
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Every opening centres the window on the screen.
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace kt
