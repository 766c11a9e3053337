/*
 * A dialog that compares the MP3 files under a source folder with the catalog and collects those
 * to be copied to a target folder. OK strips trailing backslashes from both fields and checks the
 * folders with `CheckSyncFolders`, which may ask to create the target. While the `TSync` window
 * shows progress and events are pumped, it collects the files, finds the ones missing from the
 * catalog and builds copy pairs, keeping the folder structure if the box is checked. It reports
 * the count, closes, and only then hands the pairs to the copy callback. `running_` turns OK and
 * Abbrechen into no-ops while the run pumps events.
 */
#include "app/TForm3.h"

#include "app/Artwork.h"
#include "app/TGauge.h"
#include "app/TSync.h"
#include "platform/Cp1252.h"
#include "tools/SyncFolders.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <system_error>

namespace kt {

TForm3::TForm3(IDialogService& dialogs, const TPathMapper& paths, const TCatalog& catalog, TSync& sync,
               std::function<void(const std::vector<TSyncCopy>&)> copyTrackFiles)
    : dialogs_(dialogs), paths_(paths), catalog_(catalog), sync_(sync), copyTrackFiles_(std::move(copyTrackFiles)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Synchronisieren..."));
  setFixedSize(386, 101);
  setFont(art::DesignFont());

  // Each row puts its label 4 pixels lower than the 21-pixel field so the text lines up with it,
  // and makes the field the label's buddy.
  auto folderRow = [&](const QString& caption, const char* edit, const char* button, int y, QLineEdit*& e,
                       QPushButton*& b) {
    auto* label = new QLabel(caption, this);
    label->setGeometry(8, y + 4, 90, 13);
    NewFolderField(this, edit, button, QRect(100, y, 277, 21), e, b);
    label->setBuddy(e);
  };
  folderRow(QStringLiteral("Quellverzeichnis"), "Edit1", "Button5", 8, Edit1, Button5);
  folderRow(QStringLiteral("Zielverzeichnis"), "Edit2", "Button3", 33, Edit2, Button3);

  NewOkCancelRow(61, 68, Button1, Button2);
  CheckBox1 = new QCheckBox(QStringLiteral("Ordnerstruktur \u00FCbernehmen"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(176, 72, 201, 17);

  setTabOrder(Edit1, Button5);
  setTabOrder(Button5, Edit2);
  setTabOrder(Edit2, Button3);
  setTabOrder(Button3, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, CheckBox1);

  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  // Return in a field is OK.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { Button1Click(); });
  connect(Edit2, &QLineEdit::returnPressed, this, [this] { Button1Click(); });
  PreviewKeys();
}

void TForm3::showEvent(QShowEvent* e) {
  TDialogWindow::showEvent(e);  // centred
  // Only shows started by the program reset the fields; a spontaneous show from the window system
  // keeps what was typed.
  if (!e->spontaneous()) FormShow();
}

void TForm3::FormShow() {
  Edit1->clear();
  Edit2->clear();
  CheckBox1->setChecked(false);
  Edit1->setFocus();
}

void TForm3::Button5Click() { BrowseFolderInto(this, Edit1, dialogs_, paths_, "Quellverzeichnis w\xE4hlen"); }
void TForm3::Button3Click() { BrowseFolderInto(this, Edit2, dialogs_, paths_, "Zielverzeichnis w\xE4hlen"); }

void TForm3::Button1Click() {
  // Events are pumped during the run, so a second OK could otherwise start a run inside the
  // running one.
  if (running_) return;
  // A trailing "\" goes from the fields; it would only double a separator.
  Edit1->setText(FieldWithoutTrailingBackslash(Edit1->text()));
  Edit2->setText(FieldWithoutTrailingBackslash(Edit2->text()));
  // The verdict decides between an error message, asking to create the target, or going straight
  // on.
  const TSyncFolders folders = CheckSyncFolders(Edit1->text(), Edit2->text(), paths_);
  switch (folders.Verdict) {
    case TSyncVerdict::NoSource:
      dialogs_.MessageBox(this, "Das angegebene Quellverzeichnis existiert nicht!", "Fehler", TButtons::Ok);
      return;
    case TSyncVerdict::NoTarget:
      dialogs_.MessageBox(this, "Das angegebene Zielverzeichnis existiert nicht!", "Fehler", TButtons::Ok);
      return;
    case TSyncVerdict::AskCreate: {
      if (dialogs_.MessageBox(this, "Das angegebene Zielverzeichnis existiert nicht! Soll es erstellt werden?",
                              "Fehler", TButtons::YesNo) != TAnswer::Yes)
        return;
      std::error_code ec;  // not reported: the copy makes missing folders itself
      // `create_directory` makes only the last level; its error is dropped into `ec`.
      std::filesystem::create_directory(folders.TargetNative, ec);
      break;
    }
    case TSyncVerdict::Run: break;
  }

  // The flag is set before any event is pumped and cleared only after the window is hidden again.
  running_ = true;
  sync_.Gauge1->SetRange(0, kSyncGaugeRange);
  sync_.Gauge1->SetPosition(0);
  setEnabled(false);
  sync_.ShowOnTop();
  TEventPump pump;
  // The same pump is shared by file collection and the catalog comparison, and is also called
  // after every gauge update.
  const std::function<void()> processEvents = [&pump] { pump(); };
  std::vector<TSyncCopy> pairs;
  size_t total = 0;
  {
    const TMp3FileList files = CollectMp3Files(folders.SourceCatalog, folders.SourceNative, processEvents);
    TSyncSink sink;
    sink.ProcessEvents = processEvents;
    sink.Progress = [&](int gauge) {
      sync_.Gauge1->SetPosition(gauge);
      pump();
    };
    const std::vector<size_t> missing = FindMissingTracks(files, catalog_, sink);
    // The check box decides whether the copies keep the folders below the source.
    pairs = CopyPairs(files, missing, folders.TargetCatalog, folders.TargetNative, CheckBox1->isChecked());
    total = files.size();
  }
  sync_.HideWindow();
  setEnabled(true);
  running_ = false;
  dialogs_.MessageBox(this,
                      "Synchronisierung abgeschlossen. Zu kopieren: " + std::to_string(pairs.size()) + " von " +
                          std::to_string(total) + " Tracks.",
                      "Fertig", TButtons::Ok);
  CloseDialog();
  // The copy is started only after the dialog has closed, and only when there is something to copy
  // and a callback was given.
  if (!pairs.empty() && copyTrackFiles_) copyTrackFiles_(pairs);
}

void TForm3::Button2Click() {
  if (running_) return;  // the run ends by itself
  CloseDialog();
}

}  // namespace kt
