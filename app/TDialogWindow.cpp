/*
 * Gives the program's secondary windows a shared behaviour. The close box and Escape both become
 * Cancel, which by default hands the window back through CloseDialog. Every show started by the
 * program centres the window. Free helpers build the folder field with its browse button and run
 * the folder picker into it. NewOkCancelRow builds the common OK/Abbrechen foot. TEventPump limits
 * how often a long run lets events through.
 */
#include "app/TDialogWindow.h"

#include "platform/Cp1252.h"
#include "platform/DialogService.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QLineEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <filesystem>
#include <system_error>

namespace kt {

void CentreOnScreen(QWidget* window) {
  // A window not yet placed on a screen falls back to the primary screen; with no screen at all,
  // the window stays where it is.
  QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  // moveCenter keeps the size. Example: a 386 × 93 frame on a 1920 × 1080 screen at origin gets
  // its top left at 767, 493.
  QRect r = window->frameGeometry();
  r.moveCenter(s->geometry().center());
  window->move(r.topLeft());
}

void TEventPump::operator()() {
  const auto now = std::chrono::steady_clock::now();
  // last_ starts at the clock's epoch, so the first call always processes events.
  if (now - last_ < std::chrono::milliseconds(10)) return;
  last_ = now;
  QCoreApplication::processEvents();
}

void BrowseFolderInto(QWidget* form, QLineEdit* field, IDialogService& dialogs, const TPathMapper& paths,
                      std::string_view title) {
  // The field's text is put into catalog form, mapped to a native path and must be an existing
  // directory. A filesystem error is caught through the error_code and counts as no folder.
  const auto namesFolder = [&] {
    std::error_code ec;
    return !field->text().isEmpty() &&
           std::filesystem::is_directory(paths.ToNative(paths.FolderToCatalogForm(field->text())), ec);
  };
  field->setFocus();
  // The form stays disabled while the picker is open, so none of its controls act meanwhile. It is
  // enabled again below.
  form->setEnabled(false);
  // Clearing a field that names no folder means the picker gets no start folder.
  if (!namesFolder()) field->clear();
  const auto chosen =
      dialogs.BrowseFolder(form, title, field->text().isEmpty() ? std::string() : paths.FolderToCatalogForm(field->text()));
  // A cancelled picker leaves the field unchanged.
  if (chosen) field->setText(FromCp1252(AsciiLower(*chosen)));
  // Checked again because the chosen folder, once lowered and put back into catalog form, may no
  // longer name an existing directory.
  if (!namesFolder()) field->clear();
  form->setEnabled(true);
  field->setFocus();  // disabling the form took it away
}

void NewFolderField(QWidget* form, const char* editName, const char* buttonName, const QRect& at, QLineEdit*& edit,
                    QPushButton*& button) {
  edit = new QLineEdit(form);
  edit->setObjectName(QLatin1String(editName));
  edit->setGeometry(at);
  // The 24-px right margin keeps text from running under the button. The button is 22 px wide and
  // starts at at.right() + 1 − 24, so it ends 2 px inside the field's right edge.
  edit->setTextMargins(0, 0, 24, 0);
  button = new QPushButton(QStringLiteral("..."), form);
  button->setObjectName(QLatin1String(buttonName));
  button->setGeometry(at.right() + 1 - 24, at.top() + 2, 22, 17);
}

void TDialogWindow::NewOkCancelRow(int lineTop, int buttonTop, QPushButton*& ok, QPushButton*& cancel) {
  auto* line = new QFrame(this);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(8, lineTop, 369, 2);
  ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setGeometry(8, buttonTop, 75, 25);
  cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel->setObjectName(QStringLiteral("Button2"));
  cancel->setGeometry(88, buttonTop, 75, 25);
}

void TDialogWindow::showEvent(QShowEvent* e) {
  // Spontaneous shows come from the window system, for example when a window is restored; only
  // shows started by the program recentre it.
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
  // Filters go only on the children that exist at the time of the call, so it must be called after
  // all controls are built.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TDialogWindow::eventFilter(QObject* watched, QEvent* e) {
  // The Escape press is consumed before the child sees it; every other event goes on to the
  // default handling.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    Cancel();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace kt
