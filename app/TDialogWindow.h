#pragma once
// A window opened over the main window with ShowDialog; its close box and
// Escape hand it back through CloseDialog.

#include <QWidget>

#include <chrono>
#include <functional>
#include <string_view>

class QLineEdit;
class QPushButton;

namespace kt {

class IDialogService;
class TPathMapper;

// A browse button beside a folder field: the picker opens at the field's
// folder (a field that names none is emptied first); the chosen folder goes
// into the field in lower case (ASCII letters only), and the field is
// emptied when it then names no existing folder. The form is disabled while
// the picker is open; the field has the focus afterwards.
void BrowseFolderInto(QWidget* form, QLineEdit* field, IDialogService& dialogs, const TPathMapper& paths,
                      std::string_view title);
// A folder field at `at` with its browse button "..." inside its right end.
void NewFolderField(QWidget* form, const char* editName, const char* buttonName, const QRect& at, QLineEdit*& edit,
                    QPushButton*& button);

// Places a top-level window in the middle of its screen, frame included once
// the window manager has given it one.
void CentreOnScreen(QWidget* window);

// Lets pending events through, at most every 10 ms: a long run keeps the
// windows painted and answering without spending its time in the event loop.
class TEventPump {
 public:
  void operator()();

 private:
  std::chrono::steady_clock::time_point last_{};
};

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
  // The dialogs' foot: a dividing line at lineTop, "OK" (Button1) and
  // "Abbrechen" (Button2) side by side at buttonTop.
  void NewOkCancelRow(int lineTop, int buttonTop, QPushButton*& ok, QPushButton*& cancel);
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Every opening centres the window on the screen.
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace kt
