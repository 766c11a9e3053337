/*
 * A dialog that chooses which action the result list's context menu treats as its default: play,
 * enqueue or copy, plus the folder copies go to. The target field is enabled only while "Kopieren
 * nach" is checked. OK checks the field with `CheckTargetFolder` whatever is chosen, may create
 * the folder, and then reports the choice through `markMenuDefault_`. Abbrechen puts the radios
 * back to what `menuDefault_` returns. When `NoPlayer` is set, each showing and each activation
 * disables all three radios, and OK and Abbrechen only close.
 */
#include "app/TForm7.h"

#include "app/Artwork.h"
#include "platform/Cp1252.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <system_error>

namespace kt {

TForm7::TForm7(IDialogService& dialogs, const TPathMapper& paths, std::function<TDefaultAction()> menuDefault,
               std::function<void(TDefaultAction)> markMenuDefault)
    : dialogs_(dialogs), paths_(paths), menuDefault_(std::move(menuDefault)),
      markMenuDefault_(std::move(markMenuDefault)) {
  setObjectName(QStringLiteral("Form7"));
  setWindowTitle(QStringLiteral("Standardaktion festlegen..."));
  setFixedSize(386, 121);
  setFont(art::DesignFont());

  // The three radios use a bold copy of the dialog font.
  QFont bold = font();
  bold.setBold(true);
  auto radio = [&](const char* name, const QString& text, int y) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QLatin1String(name));
    r->setFont(bold);
    r->setGeometry(8, y, 105, 17);
    return r;
  };
  RadioButton1 = radio("RadioButton1", QStringLiteral("Abspielen"), 8);
  RadioButton2 = radio("RadioButton2", QStringLiteral("Einreihen"), 32);
  RadioButton3 = radio("RadioButton3", QStringLiteral("Kopieren nach"), 56);
  // The dialog starts on "Abspielen" with the target field disabled, matching that choice.
  RadioButton1->setChecked(true);

  NewFolderField(this, "Edit1", "Button5", QRect(120, 54, 257, 21), Edit1, Button5);
  NewOkCancelRow(82, 88, Button1, Button2);
  EnableTarget(false);

  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, RadioButton3);
  setTabOrder(RadioButton3, Edit1);
  setTabOrder(Edit1, Button5);
  setTabOrder(Button5, Button1);
  setTabOrder(Button1, Button2);

  connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
  connect(RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  PreviewKeys();
}

void TForm7::DisableCopyTo() { RadioButton3->setEnabled(false); }

// Others read the field through this, converted to catalog form each time.
std::string TForm7::TargetFolder() const { return paths_.FolderToCatalogForm(Edit1->text()); }

void TForm7::SetTargetFolder(const std::string& catalogForm) { Edit1->setText(FromCp1252(catalogForm)); }

// "Kopieren nach" wins over "Einreihen"; with neither checked the result is Play.
TDefaultAction TForm7::Choice() const {
  if (RadioButton3->isChecked()) return TDefaultAction::CopyTo;
  if (RadioButton2->isChecked()) return TDefaultAction::Enqueue;
  return TDefaultAction::Play;
}

// Play, and any value not listed, maps to the first radio.
QRadioButton* TForm7::RadioOf(TDefaultAction a) const {
  switch (a) {
    case TDefaultAction::Enqueue: return RadioButton2;
    case TDefaultAction::CopyTo: return RadioButton3;
    default: return RadioButton1;
  }
}

void TForm7::EnableTarget(bool on) {
  Edit1->setEnabled(on);
  Button5->setEnabled(on);
}

bool TForm7::FolderExists(std::string_view catalogPath) const {
  std::error_code ec;
  // An empty path is refused before the file system is asked; an error from `is_directory` also
  // gives false.
  return !catalogPath.empty() && std::filesystem::is_directory(paths_.ToNative(catalogPath), ec);
}

void TForm7::showEvent(QShowEvent* e) {
  TDialogWindow::showEvent(e);  // centred
  FormShow();
  // `FormActivate` runs on showing and again on every activation, so setting `NoPlayer` after
  // construction still takes effect.
  FormActivate();
}

void TForm7::changeEvent(QEvent* e) {
  TDialogWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm7::FormShow() {
  // Focus goes to the checked radio only while it is enabled, for example not when copying has
  // been disabled.
  QRadioButton* selected = RadioOf(Choice());
  if (selected->isEnabled()) selected->setFocus();
}

void TForm7::FormActivate() {
  if (!NoPlayer) return;
  // Nothing here enables the radios again once `NoPlayer` has disabled them.
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) r->setEnabled(false);
}

void TForm7::RadioButton1Click() { EnableTarget(false); }
void TForm7::RadioButton2Click() { EnableTarget(false); }
void TForm7::RadioButton3Click() { EnableTarget(true); }

void TForm7::Button5Click() { BrowseFolderInto(this, Edit1, dialogs_, paths_, "Zielverzeichnis w\xE4hlen"); }

void TForm7::Button1Click() {
  if (NoPlayer) {
    CloseDialog();
    return;
  }
  // Checked whatever is chosen: the field holds the target of the next copy.
  const TTargetCheck r = CheckTargetFolder(TargetFolder(), [this](std::string_view p) { return FolderExists(p); });
  // The field takes the checked text even when the check fails, so the user sees the form that was
  // examined.
  Edit1->setText(FromCp1252(r.Text));
  if (r.Verdict == TTargetVerdict::NoDrive) {
    dialogs_.MessageBox(this, "Das angegebene Zielverzeichnis existiert nicht!", "Fehler", TButtons::Ok);
    return;
  }
  if (r.Verdict == TTargetVerdict::AskCreate) {
    if (dialogs_.MessageBox(this, "Das angegebene Zielverzeichnis existiert nicht! Soll es erstellt werden?",
                            "Fehler", TButtons::YesNo) != TAnswer::Yes)
      return;
    std::error_code ec;  // not reported: the copy finds out
    // Only the last folder level is created, and any error is ignored.
    std::filesystem::create_directory(paths_.ToNative(r.Text), ec);
  }
  // The menu default changes only once the target has passed; every early return leaves it as it
  // was.
  markMenuDefault_(Choice());
  CloseDialog();
}

void TForm7::Button2Click() {
  // Back to the menu's default; the folder field keeps what was typed.
  if (!NoPlayer) {
    // The radio and the field's enabled state are both put back from the menu default, by calling
    // that radio's click handler.
    const TDefaultAction a = menuDefault_();
    RadioOf(a)->setChecked(true);
    switch (a) {
      case TDefaultAction::Play: RadioButton1Click(); break;
      case TDefaultAction::Enqueue: RadioButton2Click(); break;
      case TDefaultAction::CopyTo: RadioButton3Click(); break;
    }
  }
  CloseDialog();
}

}  // namespace kt
