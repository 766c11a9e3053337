/*
 * Shows a modal window while CopyTrackFiles copies sync pairs, and serves as that copier's
 * progress sink. Started labels the file under way; Moved turns the done/total counts into the
 * gauge; ProcessEvents lets events through and hands back the stop flag set by Abbrechen;
 * SkipAfterError asks the user. Run resets the window, copies, hides it and returns activation to
 * the owner. It then reports the outcome in a box owned by that window.
 */
#include "app/TCopyProgress.h"

#include "app/Artwork.h"
#include "app/TGauge.h"
#include "platform/Cp1252.h"

#include <QLabel>
#include <QPushButton>

namespace kt {

TCopyProgress::TCopyProgress(IDialogService& dialogs, QWidget* owner)
    : TDialogWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), owner_(owner) {
  setObjectName(QStringLiteral("CopyProgress"));
  setWindowTitle(QStringLiteral("Kopieren..."));
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(386, 93);
  setFont(art::DesignFont());
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 8, 369, 15);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 24, 369, 15);
  Gauge1 = new TGauge(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setGeometry(8, 44, 369, 12);
  // The gauge runs in ten-thousandths, so progress on a large file still moves in small steps.
  Gauge1->SetRange(0, 10000);
  Button1 = new QPushButton(QStringLiteral("Abbrechen"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(302, 62, 75, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TCopyOutcome TCopyProgress::Run(const std::vector<TSyncCopy>& pairs) {
  // Cleared on every run, so a run cancelled earlier does not stop the next one at once.
  stop_ = false;
  Label1->clear();
  Label2->clear();
  Gauge1->SetPosition(0);
  Button1->setEnabled(true);
  show();  // centred
  raise();
  activateWindow();
  // This call blocks until copying ends. The window only answers through ProcessEvents, which the
  // copier calls.
  const TCopyOutcome outcome = CopyTrackFiles(pairs, *this);
  hide();
  // Back to the window the copy was started from, with its focus.
  if (owner_) owner_->activateWindow();
  // An empty text means nothing needs telling, and no box appears.
  const std::string text = CopyOutcomeText(outcome, pairs.size());
  if (!text.empty()) dialogs_.MessageBox(owner_, text, "Fertig", TButtons::Ok);
  return outcome;
}

void TCopyProgress::Started(size_t index, size_t count, const TSyncCopy& pair) {
  // The index is zero-based: index 2 of 12 is shown as "Datei 3 von 12".
  Label1->setText(QStringLiteral("Datei %1 von %2").arg(index + 1).arg(count));
  const QString file = FromCp1252(pair.SourceCatalog);
  // A long path is shortened in the middle to the label's width; the tooltip keeps the whole path.
  Label2->setText(Label2->fontMetrics().elidedText(file, Qt::ElideMiddle, Label2->width()));
  Label2->setToolTip(file);
}

void TCopyProgress::Moved(uint64_t done, uint64_t total) {
  // Example: done 3 of total 4 gives 7500. A zero total shows a full gauge. The long double
  // product keeps 10000 × done from overflowing 64 bits.
  Gauge1->SetPosition(total == 0 ? 10000 : int(10000 * (long double)done / (long double)total));
}

bool TCopyProgress::ProcessEvents() {
  // pump_ lets events through at most once every 10 ms. The returned flag is what ends the run
  // once the file under way is finished.
  pump_();
  return stop_;
}

bool TCopyProgress::SkipAfterError(const std::string& message) {
  // Returns true only when the user answers Ja.
  return dialogs_.MessageBox(this, message, "Fehler", TButtons::YesNo) == TAnswer::Yes;
}

void TCopyProgress::Button1Click() {
  // The file under way is finished first.
  stop_ = true;
  // Disabling the button blocks a second click, and Cancel checks stop_, so neither path appends
  // the note twice.
  Button1->setEnabled(false);
  Label1->setText(Label1->text() + QStringLiteral(" \u2013 wird abgebrochen..."));
}

}  // namespace kt
