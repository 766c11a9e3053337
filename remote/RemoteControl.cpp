#include "remote/RemoteControl.h"

#include "platform/Tones.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <utility>

namespace kt {

TRemoteControl::TRemoteControl(TCatalog& catalog, TTrackActions& actions, IDialogService& dialogs, QObject* owner)
    : catalog_(catalog), actions_(actions), dialogs_(dialogs), owner_(owner), interpreter_(Map, *this) {
  Timer2.setSingleShot(true);
  ApplyDigitInterval();
  QObject::connect(&Timer2, &QTimer::timeout, &Timer2, [this] { Timer2Timer(); });
  Link.OnKeyText = [this](std::string_view key) {
    if (LearnPending) {
      // The first key after Record is the learned one; the link closes with it.
      LearnPending = false;
      Link.Close();
      if (OnLearn) OnLearn(std::string(key));
      return;
    }
    KeyText(key);
  };
  Link.OnError = [this] { LinkFailed(); };
}

void TRemoteControl::LoadRemoteSettings(const std::filesystem::path& file) {
  Map = kt::LoadRemoteSettings(file);
  ApplyDigitInterval();
}

void TRemoteControl::ApplyDigitInterval() {
  const int64_t ms = int64_t(Map.DigitInterval) * 1000;
  Timer2.setInterval(int(std::clamp<int64_t>(ms, 0, INT32_MAX)));
}

void TRemoteControl::OpenIfEnabled() {
  if (Map.RemoteEnabled && !Link.LinkError) Link.Open();
}

void TRemoteControl::KeyText(std::string_view keyText) {
  // Keys are handled in the order they came, one per turn of the event loop:
  // a command holds the thread for its wait, so a run of quick commands must
  // let the window answer between them. A key that arrives while a command
  // runs (its waits let events through) waits for the command's end.
  waiting_.emplace_back(keyText);
  ScheduleNextKey();
}

void TRemoteControl::ScheduleNextKey() {
  if (scheduled_ || handling_ || waiting_.empty()) return;
  scheduled_ = true;
  QTimer::singleShot(0, &Timer2, [this] { HandleNextKey(); });
}

void TRemoteControl::HandleNextKey() {
  scheduled_ = false;
  if (waiting_.empty() || handling_) return;
  const std::string key = std::move(waiting_.front());
  waiting_.pop_front();
  handling_ = true;
  interpreter_.KeyPressed(key);
  handling_ = false;
  if (std::exchange(timedOut_, false) && interpreter_.EntryCount() > 0 && !Timer2.isActive()) interpreter_.TimerFired();
  ScheduleNextKey();
}

void TRemoteControl::CloseLink() {
  // What the server sent and no one has handled yet goes with the connection.
  Link.Close();
  waiting_.clear();
}

void TRemoteControl::Timer2Timer() {
  // While a key is being handled (a command shows a message, say) the
  // timeout waits for its end; an entry that is still under way then ends.
  if (handling_) {
    timedOut_ = true;
    return;
  }
  interpreter_.TimerFired();
}

void TRemoteControl::LinkFailed() {
  dialogs_.MessageBox(owner_, kNoLinkText, "Fehler", TButtons::Ok);
  if (OnLinkError) OnLinkError();
}

void TRemoteControl::PlayTone(const char* name) {
  if (OnTone) OnTone(name);
  PlayRemoteSound(name);
}

void TRemoteControl::RestartDigitTimer() {
  Timer2.stop();
  // An interval of 0 sets no time limit.
  if (Timer2.interval() > 0) Timer2.start();
}

void TRemoteControl::StopDigitTimer() { Timer2.stop(); }

void TRemoteControl::Wait(int milliseconds) {
  // The key tone ends meanwhile; nothing else runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

size_t TRemoteControl::TrackCount() const { return catalog_.Tracks.size(); }

std::string TRemoteControl::TrackLine(size_t index) const { return std::string(catalog_.Tracks[index]); }

void TRemoteControl::ActOnEntry(const std::string& line, bool& play) {
  std::string sources, targets;
  actions_.ActOnEntry(line, play, false, sources, targets);
}

void TRemoteControl::MoveBehindCurrent(size_t count) {
  if (!NoPlayer) actions_.MoveBehindCurrent(count);
}

void TRemoteControl::ShowMessage(const std::string& text) {
  dialogs_.MessageBox(owner_, text, kApplicationTitle, TButtons::Ok);
}

void TRemoteControl::EntryChanged(const std::string& text) {
  if (Map.ShowEntry && OnEntryShown) OnEntryShown(text);
}

}  // namespace kt
