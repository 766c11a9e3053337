#pragma once
// The progress window of copying tracks: the whole run's progress, the file
// under way, and "Abbrechen", which stops the run after that file. Modal:
// the program waits for the copy.

#include "app/TDialogWindow.h"
#include "platform/DialogService.h"
#include "tools/TrackCopy.h"


class QLabel;
class QPushButton;

namespace kt {

class TGauge;

class TCopyProgress : public TDialogWindow, public ICopyProgress {
 public:
  TCopyProgress(IDialogService& dialogs, QWidget* owner);

  // Copies the pairs with this window shown, then tells the user when not
  // everything was copied (in a box owned by the owner).
  TCopyOutcome Run(const std::vector<TSyncCopy>& pairs);

  QLabel* Label1;  // "Datei 3 von 12"
  QLabel* Label2;  // the file
  TGauge* Gauge1;
  QPushButton* Button1;  // Abbrechen

  void Started(size_t index, size_t count, const TSyncCopy& pair) override;
  void Moved(uint64_t done, uint64_t total) override;
  bool ProcessEvents() override;
  bool SkipAfterError(const std::string& message) override;

 protected:
  // The close box and Escape: Abbrechen.
  void Cancel() override {
    if (!stop_) Button1Click();
  }

 private:
  void Button1Click();

  IDialogService& dialogs_;
  QWidget* owner_;
  TEventPump pump_;
  bool stop_ = false;
};

}  // namespace kt
