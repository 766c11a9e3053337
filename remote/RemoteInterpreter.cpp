#include "remote/RemoteInterpreter.h"

#include <algorithm>
#include <climits>

namespace kt {

namespace {

constexpr const char* kKeyTone = "Snd600Hz100ms";
constexpr const char* kDoneTone = "Snd900Hz300ms";
constexpr const char* kTimeoutTone = "Snd300Hz600ms";
constexpr int kCommandPauseMs = 300;

char ActionLetter(int slot) {
  switch (slot) {
    case rsPlay: return 'a';
    case rsEnqueue: return 'e';
    case rsEnqueueNow: return 'j';
    default: return '\0';
  }
}

const char* ActionName(char letter) {
  switch (letter) {
    case 'a': return "Abspielen";
    case 'e': return "Einreihen";
    case 'j': return "Einr. jetzt";
    default: return nullptr;
  }
}

// The decimal value of the leading digits; a number too large for 64 bits
// stays at the largest value (beyond every list anyway).
uint64_t NumberOf(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return UINT64_MAX;
    value = value * 10 + d;
  }
  return value;
}

// Keeps the busy flag set while a command runs, also when one is started
// from inside another.
class TBusyScope {
 public:
  explicit TBusyScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TBusyScope() { flag_ = was_; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

void TRemoteInterpreter::KeyPressed(std::string_view keyText) {
  for (int slot = 0; slot < kRemoteSlotCount; ++slot) {
    const std::string& name = map_.ButtonNames[static_cast<size_t>(slot)];
    if (name == kNotLearned) continue;
    if (name == keyText) HandleSlot(slot);
  }
}

bool TRemoteInterpreter::Complete() const { return count_ > 0 && digits_ > 0 && count_ == length_; }

void TRemoteInterpreter::HandleSlot(int slot) {
  if (slot >= 0 && slot <= 9) {
    host_.RestartDigitTimer();
    if (count_ == 0) {
      length_ = map_.DigitCount;
      text_.clear();
      digits_ = 0;
    }
    if (count_ < length_) {
      text_ += static_cast<char>('0' + slot);
      ++count_;
      ++digits_;
      host_.PlayTone(kKeyTone);
      ShowEntry();
    }
    return;
  }
  switch (slot) {
    case rsReset:
      host_.StopDigitTimer();
      count_ = 0;
      host_.PlayTone(kKeyTone);
      ShowEntry();
      return;
    case rsPlay:
    case rsEnqueue:
    case rsEnqueueNow:
      if (!Complete()) return;
      text_ += ActionLetter(slot);
      ++count_;
      host_.PlayTone(kKeyTone);
      ShowEntry();
      RunRemoteCommand();
      return;
    case rsRange: {
      if (!Complete()) return;
      host_.RestartDigitTimer();
      text_ += '-';
      ++count_;
      const int64_t length = int64_t{length_} + map_.DigitCount + 1;
      length_ = static_cast<int>(std::clamp<int64_t>(length, INT_MIN, INT_MAX));
      host_.PlayTone(kKeyTone);
      ShowEntry();
      return;
    }
    default:
      return;
  }
}

// The entry: N digits and an action letter, or N digits, '-', N digits and
// the action letter. An index beyond the list stops the command with a
// message and leaves the entry as it is, to be ended by Reset or the timer.
void TRemoteInterpreter::RunRemoteCommand() {
  TBusyScope busy(busy_);
  // Everything is taken from the entry first: the host may hand on keys
  // while a track is being added, and they may change the entry.
  const size_t n = static_cast<size_t>(std::max<int32_t>(map_.DigitCount, 0));
  const std::string text = text_;
  host_.Wait(kCommandPauseMs);

  const bool range = text.size() > n && text[n] == '-';
  uint64_t first = 0;
  uint64_t last = 0;
  char letter = '\0';
  if (range) {
    letter = text.back();
    first = NumberOf(std::string_view(text).substr(0, n));
    last = NumberOf(std::string_view(text).substr(n + 1, n));
  } else {
    letter = text.size() > n ? text[n] : '\0';
    first = last = NumberOf(std::string_view(text).substr(0, std::min(n, text.size())));
  }

  if (letter == 'a' || letter == 'e' || letter == 'j') {
    bool play = letter == 'a';
    if (first <= last) {
      for (uint64_t i = first;; ++i) {
        if (i >= host_.TrackCount()) {
          host_.ShowMessage(ListIndexMessage(i));
          return;
        }
        host_.ActOnEntry(host_.TrackLine(static_cast<size_t>(i)), play);
        if (i == last) break;
      }
      if (letter == 'j') host_.MoveBehindCurrent(static_cast<size_t>(last - first + 1));
    }
  }

  host_.StopDigitTimer();
  count_ = 0;
  host_.PlayTone(kDoneTone);
  ShowEntry();
}

void TRemoteInterpreter::TimerFired() {
  if (count_ == 0) return;  // a stale timer of an entry already ended
  count_ = 0;
  host_.StopDigitTimer();
  host_.Wait(kCommandPauseMs);
  host_.PlayTone(kTimeoutTone);
  ShowEntry();
}

std::string TRemoteInterpreter::DisplayText() const {
  if (count_ == 0 || text_.empty()) return {};
  if (const char* action = ActionName(text_.back()))
    return text_.substr(0, text_.size() - 1) + " " + action;
  return text_;
}

void TRemoteInterpreter::ShowEntry() {
  std::string text = DisplayText();
  if (text == shown_) return;
  shown_ = std::move(text);
  host_.EntryChanged(shown_);
}

std::string ListIndexMessage(uint64_t index) {
  return "Listenindex \xFC" "berschreitet das Maximum (" + std::to_string(index) + ")";
}

}  // namespace kt
