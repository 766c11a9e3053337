#pragma once
// The remote control as the main window holds it: the key map and its
// settings file, the link to the infrared server, the learning of a key for
// the settings dialog, and the interpreter of index numbers with its digit
// timer and tones. The main window only says when the link may be open.

#include "catalog/Catalog.h"
#include "platform/DialogService.h"
#include "player/TrackActions.h"
#include "remote/LircLink.h"
#include "remote/RemoteInterpreter.h"
#include "remote/RemoteKeyMap.h"

#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

namespace kt {

inline constexpr const char* kNoLinkText = "Keine Verbindung zu WinLIRC!";

class TRemoteControl : private IRemoteHost {
 public:
  // owner: the main window, which owns the messages.
  TRemoteControl(TCatalog& catalog, TTrackActions& actions, IDialogService& dialogs, QObject* owner);

  TRemoteKeyMap Map;
  TLircLink Link;
  // The digit timer: one-shot, DigitInterval seconds (4 before the settings
  // are read); stopped at start.
  QTimer Timer2;
  // A Record button of the settings dialog waits for the next key.
  bool LearnPending = false;
  int LearnSlot = 0;
  // Without a player there is no playlist to reorder.
  bool NoPlayer = false;

  // The learned key text goes to the settings dialog.
  std::function<void(const std::string& keyText)> OnLearn;
  // After the link failed and its message was shown: the dialog turns read-only.
  std::function<void()> OnLinkError;
  // The entry under way as a text, "" when none (only while Map.ShowEntry is on).
  std::function<void(const std::string& text)> OnEntryShown;
  // The tones; the program plays them, tests listen.
  std::function<void(const char* name)> OnTone;

  // Reads the settings file and sets the digit timer's interval.
  void LoadRemoteSettings(const std::filesystem::path& file);
  // The digit timer runs DigitInterval seconds; 0 never fires.
  void ApplyDigitInterval();
  // At start-up and when a dialog closes: the link opens when remote
  // support is on and the link has not failed.
  void OpenIfEnabled();
  // When a dialog opens and when the program ends: the link closes and keys
  // not yet handled are dropped.
  void CloseLink();
  // The digit timer ran out.
  void Timer2Timer();
  // One key text from the link (also what tests feed in).
  void KeyText(std::string_view keyText);

  const TRemoteInterpreter& Interpreter() const { return interpreter_; }

 private:
  // IRemoteHost
  void PlayTone(const char* name) override;
  void RestartDigitTimer() override;
  void StopDigitTimer() override;
  void Wait(int milliseconds) override;
  size_t TrackCount() const override;
  std::string TrackLine(size_t index) const override;
  void ActOnEntry(const std::string& line, bool& play) override;
  void MoveBehindCurrent(size_t count) override;
  void ShowMessage(const std::string& text) override;
  void EntryChanged(const std::string& text) override;

  void LinkFailed();
  void ScheduleNextKey();
  void HandleNextKey();

  TCatalog& catalog_;
  TTrackActions& actions_;
  IDialogService& dialogs_;
  QObject* owner_;
  TRemoteInterpreter interpreter_;
  // Keys that arrive while a command is being carried out wait for its end.
  std::deque<std::string> waiting_;
  bool handling_ = false;
  bool scheduled_ = false;  // the next waiting key is handled at the next turn of the event loop
  bool timedOut_ = false;  // the digit timer ran out while a key was handled
};

}  // namespace kt
