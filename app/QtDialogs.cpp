/*
 * Carries out the dialog service with Qt widgets. A message box gets German button labels, and the
 * clicked button is mapped back to a TAnswer. The folder picker converts between catalog paths and
 * native paths through the shared path mapper. Texts and captions arrive as CP1252 bytes and are
 * converted before they are shown. When the dialog-log variable is set, a box is not shown at all:
 * it is written to the log and answered from the answer list.
 */
#include "app/QtDialogs.h"

#include "platform/Cp1252.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace kt {

namespace {

// For tests that drive the real program from outside: with
// KLANGTRUHE_DIALOG_LOG set, no box is shown; each one is written as a line
// "caption<TAB>owner<TAB>text" (UTF-8, line ends as \n) to that file and
// answered from KLANGTRUHE_DIALOG_ANSWERS ("Yes,No,Ok,...", in order; the
// first button when the list runs out).
bool LogInsteadOfShowing(QObject* owner, std::string_view text, std::string_view caption, TButtons buttons,
                         TAnswer& answer) {
  // The variable is read on every call; an empty value counts as unset.
  const char* log = std::getenv("KLANGTRUHE_DIALOG_LOG");
  if (!log || !*log) return false;
  // The answer list is read once, at the first logged box, and is used up across all later boxes,
  // so setting the variable afterwards has no effect. Empty parts are skipped: "Yes,,No" gives two
  // answers.
  static QStringList answers = QString::fromUtf8(std::getenv("KLANGTRUHE_DIALOG_ANSWERS")).split(
      QLatin1Char(','), Qt::SkipEmptyParts);
  QString body = FromCp1252(text);
  // CR LF is replaced first so that it yields one \n marker, not two. A lone LF is then replaced
  // too, so each box stays on one log line. A lone CR is left as it is.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  const QString line = FromCp1252(caption) + QLatin1Char('\t') + (owner ? owner->objectName() : QString()) +
                       QLatin1Char('\t') + body + QLatin1Char('\n');
  // The file is opened in append mode for each box. If it cannot be opened the line is lost, but
  // the box is still answered.
  if (FILE* f = std::fopen(log, "a")) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), f);
    std::fclose(f);
  }
  // Answers are matched exactly and case-sensitively. Any other word, including "Ok", and an
  // exhausted list give the set's first button: Yes for YesNo, Retry for RetryCancel, Ok
  // otherwise. A listed answer that is not in the box's set, such as No for an Ok box, is still
  // returned.
  const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
  if (a == QLatin1String("No")) answer = TAnswer::No;
  else if (a == QLatin1String("Cancel")) answer = TAnswer::Cancel;
  else if (a == QLatin1String("Yes")) answer = TAnswer::Yes;
  else if (a == QLatin1String("Retry")) answer = TAnswer::Retry;
  else answer = buttons == TButtons::YesNo ? TAnswer::Yes : buttons == TButtons::RetryCancel ? TAnswer::Retry : TAnswer::Ok;
  return true;
}

}  // namespace

TAnswer TQtDialogs::MessageBox(QObject* owner, std::string_view text, std::string_view caption, TButtons buttons,
                               TIcon icon) {
  // The logging path returns before any widget is created.
  if (TAnswer a; LogInsteadOfShowing(owner, text, caption, buttons, a)) return a;
  // An owner that is not a widget gives a null parent, so the box then has no parent window.
  QWidget* parent = qobject_cast<QWidget*>(owner);
  const bool question = buttons == TButtons::YesNo;
  // The icon is chosen in order: none when asked for; a question mark for Ja/Nein; a critical icon
  // only when the caption is exactly "Fehler"; information otherwise.
  QMessageBox box(icon == TIcon::None ? QMessageBox::NoIcon
                  : question          ? QMessageBox::Question
                  : caption == "Fehler" ? QMessageBox::Critical
                                        : QMessageBox::Information,
                  FromCp1252(caption), FromCp1252(text), QMessageBox::NoButton, parent);
  QPushButton* first = nullptr;
  QPushButton* second = nullptr;
  switch (buttons) {
    case TButtons::Ok: first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole); break;
    case TButtons::YesNo:
      first = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
      second = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
      break;
    case TButtons::RetryCancel:
      first = box.addButton(QStringLiteral("Wiederholen"), QMessageBox::AcceptRole);
      second = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
      break;
  }
  // Enter picks the first button (OK, Ja or Wiederholen). Only two-button sets get an escape
  // button, so Escape answers Nein or Abbrechen.
  box.setDefaultButton(first);
  if (second) box.setEscapeButton(second);
  box.exec();
  // For the one-button box, a close without any clicked button also counts as the first button. In
  // two-button sets, Escape and the close box click the escape button.
  const bool tookFirst = box.clickedButton() == first || (!second && box.clickedButton() == nullptr);
  switch (buttons) {
    case TButtons::Ok: return TAnswer::Ok;
    case TButtons::YesNo: return tookFirst ? TAnswer::Yes : TAnswer::No;
    case TButtons::RetryCancel: return tookFirst ? TAnswer::Retry : TAnswer::Cancel;
  }
  // Reached only for a TButtons value outside the three handled cases.
  return TAnswer::Ok;
}

// An empty start passes no folder, so the picker opens where Qt chooses. A cancelled picker
// returns an empty string, which becomes nullopt. A chosen folder is mapped back into catalog
// form.
std::optional<std::string> TQtDialogs::BrowseFolder(QObject* owner, std::string_view title, std::string_view start) {
  const QString startNative = start.empty() ? QString() : QString::fromStdString(paths_.ToNative(start).string());
  const QString chosen = QFileDialog::getExistingDirectory(qobject_cast<QWidget*>(owner), FromCp1252(title),
                                                           startNative, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return paths_.ToCatalog(std::filesystem::path(chosen.toStdString()));
}

}  // namespace kt
