#pragma once
// The remote-control dialog: remote support on or off, the length of an index
// number, the time allowed between two keys, and the fifteen remote functions,
// each learned from a press of the wanted button on the remote.

#include "app/TDialogWindow.h"
#include "platform/DialogService.h"
#include "remote/RemoteControl.h"

#include <array>
#include <filesystem>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kt {

class TForm10 : public TDialogWindow {
 public:
  TForm10(TRemoteControl& remote, IDialogService& dialogs, std::filesystem::path settingsFile);

  // Handlers.
  void FormShow();
  void CheckBox1Click();
  void RecordClick(int slot);  // Button3Click and its fourteen siblings
  void LearnButton(const std::string& keyText);
  void LinkFailed();
  void Button1Click();  // OK
  void Button2Click();  // Abbrechen; also Escape and the close box
  bool SaveRemoteSettings();

  QLineEdit *Edit2, *Edit3;
  QCheckBox* CheckBox1;
  QPushButton *Button1, *Button2;
  // By slot.
  std::array<QLabel*, kRemoteSlotCount> Captions{}, Names{};
  std::array<QPushButton*, kRemoteSlotCount> Records{};

  static constexpr int kClientWidth = 385, kClientHeight = 473;

 protected:
  void showEvent(QShowEvent* e) override;
  void Cancel() override { Button2Click(); }

 private:
  // Cancel in the question: the learn is abandoned. Retry: it goes on.
  bool AskAbandonLearn();
  void AbandonLearn();
  void ShowWaiting(int slot, bool waiting);
  void EnableRecords();
  bool ReadNumber(QLineEdit* field, int32_t& value);

  TRemoteControl& remote_;
  IDialogService& dialogs_;
  std::filesystem::path settingsFile_;
  // The names the rows show, as the link gave them.
  TRemoteButtonNames names_ = TRemoteKeyMap::DefaultButtonNames();
  QLabel *Label1, *Label2;
};

}  // namespace kt
