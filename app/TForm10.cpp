/*
 * Builds the remote-control dialog and keeps its edits in a working copy until OK. The constructor
 * lays out one row per slot and wires each Record button to RecordClick. FormShow loads the fields
 * and names_ from remote_.Map. A learn runs through state shared with the remote: RecordClick sets
 * LearnPending and LearnSlot and opens the link, then LearnButton stores the key text under
 * LearnSlot. SaveRemoteSettings copies names_ and the numbers back into the map and writes the
 * file. OK, Abbrechen and Cancel first ask whether to abandon a pending learn.
 */
#include "app/TForm10.h"

#include "app/Artwork.h"
#include "platform/Cp1252.h"
#include "platform/WholeNumber.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kt {

namespace {

// The Record buttons' names, by slot.
constexpr const char* kRecordButtons[kRemoteSlotCount] = {
    "Button13", "Button3", "Button4",  "Button6",  "Button7",  "Button8",  "Button9", "Button10",
    "Button11", "Button12", "Button5", "Button14", "Button15", "Button18", "Button16"};

// Row 0 sits at y 64 and each further row 24 lower, so the fifteenth row lands at 64 + 14 × 24 =
// 400, above the OK row at 432.
constexpr int kRowTop = 64, kRowStep = 24;

}  // namespace

TForm10::TForm10(TRemoteControl& remote, IDialogService& dialogs, std::filesystem::path settingsFile)
    : TDialogWindow(Qt::Tool), remote_(remote), dialogs_(dialogs), settingsFile_(std::move(settingsFile)) {
  setObjectName(QStringLiteral("Form10"));
  setWindowTitle(QStringLiteral("WinLIRC konfiurieren..."));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(art::DesignFont());

  auto label = [this](const char* name, const QString& text, QRect at) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at);
    return l;
  };
  auto number = [this](const char* name, int y) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(320, y, 57, 21);
    return e;
  };
  Label1 = label("Label1", QStringLiteral("Anzahl der Ziffern zur Auswahl eines Tracks"), QRect(8, 10, 300, 17));
  Edit2 = number("Edit2", 8);
  Label2 = label("Label2", QStringLiteral("Maximaler Zeitabstand zwischen 2 Ziffern (s)"), QRect(8, 36, 300, 17));
  Edit3 = number("Edit3", 34);

  // Rows follow kRemoteSlotRowOrder on screen, but Captions, Names and Records are indexed by
  // slot, so a row's position and its slot number can differ.
  for (int row = 0; row < kRemoteSlotCount; ++row) {
    const int slot = kRemoteSlotRowOrder[size_t(row)];
    const int y = kRowTop + row * kRowStep;
    Captions[size_t(slot)] = label(("LabelSlot" + std::to_string(slot)).c_str(),
                                   QString::fromLatin1(RemoteSlotCaption(slot)), QRect(8, y + 2, 90, 17));
    QLabel* name = label(("Name" + std::to_string(slot)).c_str(), QString::fromLatin1(kNotLearned), QRect(100, y, 200, 21));
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    name->setAutoFillBackground(true);
    name->setTextFormat(Qt::PlainText);
    Names[size_t(slot)] = name;
    auto* record = new QPushButton(QStringLiteral("Record"), this);
    record->setObjectName(QLatin1String(kRecordButtons[slot]));
    record->setGeometry(306, y, 71, 21);
    // The slot is captured by value, so each button starts a learn for its own slot.
    connect(record, &QPushButton::clicked, this, [this, slot] { RecordClick(slot); });
    Records[size_t(slot)] = record;
  }

  NewOkCancelRow(432, 440, Button1, Button2);
  CheckBox1 = new QCheckBox(QStringLiteral("WinLIRC-Unterstützung aktivieren"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(176, 444, 201, 17);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  // Everything but OK, Abbrechen and the check box starts disabled.
  CheckBox1Click();
  PreviewKeys();
}

void TForm10::showEvent(QShowEvent* e) {
  TDialogWindow::showEvent(e);  // centred
  // Only a show the program asks for reloads the fields. A show coming from outside the
  // application leaves unsaved edits in place.
  if (!e->spontaneous()) FormShow();
}

void TForm10::FormShow() {
  // Always from the key map in memory: what an earlier visit did not save is gone.
  const TRemoteKeyMap& map = remote_.Map;
  Edit2->setText(QString::number(map.DigitCount));
  Edit3->setText(QString::number(map.DigitInterval));
  for (int slot = 0; slot < kRemoteSlotCount; ++slot) {
    // names_ is the working copy, and only SaveRemoteSettings copies it back into the map.
    names_[size_t(slot)] = map.ButtonNames[size_t(slot)];
    Names[size_t(slot)]->setText(FromCp1252(names_[size_t(slot)]));
    ShowWaiting(slot, false);
  }
  CheckBox1->setChecked(map.RemoteEnabled);
  CheckBox1->setEnabled(!remote_.Link.LinkError);
  // Brings the dependent widgets in line with the state just loaded.
  CheckBox1Click();
}

void TForm10::CheckBox1Click() {
  // After a link error the dialog can only be closed.
  const bool on = CheckBox1->isChecked() && !remote_.Link.LinkError;
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Edit2, Edit3}) w->setEnabled(on);
  for (int slot = 0; slot < kRemoteSlotCount; ++slot) {
    Captions[size_t(slot)]->setEnabled(on);
    Names[size_t(slot)]->setEnabled(on);
  }
  EnableRecords();
}

void TForm10::EnableRecords() {
  // Edit2's enabled state carries the check box's effective state set just before in
  // CheckBox1Click. The Record buttons stay off while a learn is pending, so only one slot learns
  // at a time.
  const bool on = Edit2->isEnabled() && !remote_.LearnPending;
  for (QPushButton* b : Records) b->setEnabled(on);
}

void TForm10::ShowWaiting(int slot, bool waiting) {
  QLabel* name = Names[size_t(slot)];
  QPalette p = name->palette();
  if (waiting) p.setColor(QPalette::Window, Qt::red);
  else p = palette();
  name->setPalette(p);
}

void TForm10::RecordClick(int slot) {
  // A second Record click during a pending learn is ignored.
  if (remote_.LearnPending) return;
  ShowWaiting(slot, true);
  remote_.LearnPending = true;
  remote_.LearnSlot = slot;
  for (QPushButton* b : Records) b->setEnabled(false);
  // The dialog listens for itself, whether remote support is on or not.
  remote_.Link.Open();
}

void TForm10::LearnButton(const std::string& keyText) {
  // The link has closed and the learn has ended with the key.
  const int slot = remote_.LearnSlot;
  // LearnSlot was set by RecordClick. The key text reaches only names_, not the map, until OK.
  names_[size_t(slot)] = keyText;
  Names[size_t(slot)]->setText(FromCp1252(keyText));
  ShowWaiting(slot, false);
  EnableRecords();
}

void TForm10::LinkFailed() {
  // A disabled check box also makes SaveRemoteSettings return without writing anything.
  CheckBox1->setEnabled(false);
  CheckBox1Click();
}

void TForm10::AbandonLearn() {
  // Pending is cleared before EnableRecords, so the Record buttons come back on.
  remote_.LearnPending = false;
  remote_.Link.Close();
  ShowWaiting(remote_.LearnSlot, false);
  EnableRecords();
}

bool TForm10::AskAbandonLearn() {
  // Returns true only for Cancel. Retry leaves the learn running and the dialog open.
  if (dialogs_.MessageBox(this, "Konfiguration nicht abgeschlossen!", "Fehler", TButtons::RetryCancel) !=
      TAnswer::Cancel)
    return false;
  AbandonLearn();
  return true;
}

void TForm10::Button2Click() {
  if (remote_.LearnPending && !AskAbandonLearn()) return;
  CloseDialog();
}

void TForm10::Button1Click() {
  if (remote_.LearnPending && !AskAbandonLearn()) return;
  // The dialog stays open when validation or writing fails.
  if (SaveRemoteSettings()) CloseDialog();
}

bool TForm10::ReadNumber(QLineEdit* field, int32_t& value) {
  const std::string text = ToCp1252(field->text());
  if (ParseWholeNumber(text, value)) return true;
  // On bad text the field gets focus with its text selected, ready to be retyped.
  dialogs_.MessageBox(this, "'" + text + "' ist kein g\xFCltiger Integerwert", kApplicationTitle, TButtons::Ok);
  field->setFocus();
  field->selectAll();
  return false;
}

bool TForm10::SaveRemoteSettings() {
  // After a link error nothing is taken over or written.
  if (!CheckBox1->isEnabled()) return true;
  TRemoteKeyMap& map = remote_.Map;
  if (CheckBox1->isChecked()) {
    int32_t count = 0, interval = 0;
    if (!ReadNumber(Edit2, count)) return false;
    // Text that parses can still be refused. For example, "0" parses but fails the count check.
    if (count < 1) {
      dialogs_.MessageBox(this, "Die Anzahl der Ziffern muss mindestens 1 sein.", "Fehler", TButtons::Ok);
      Edit2->setFocus();
      return false;
    }
    map.DigitCount = count;
    if (!ReadNumber(Edit3, interval)) return false;
    // Zero is accepted as an interval.
    if (interval < 0) {
      dialogs_.MessageBox(this, "Der Zeitabstand zwischen 2 Ziffern darf nicht negativ sein.", "Fehler",
                          TButtons::Ok);
      Edit3->setFocus();
      return false;
    }
    map.DigitInterval = interval;
    map.ButtonNames = names_;
    map.RemoteEnabled = true;
    // Called after the map holds the new interval.
    remote_.ApplyDigitInterval();
  } else {
    // The check box is a real switch: off is written as off.
    map.RemoteEnabled = false;
  }
  // The file is written whether support is on or off. An empty string means success.
  const std::string error = kt::SaveRemoteSettings(settingsFile_, map);
  if (!error.empty()) {
    dialogs_.MessageBox(this, error, "Fehler", TButtons::Ok);
    return false;
  }
  return true;
}

}  // namespace kt
