#pragma once
// Index numbers typed on the remote: digits are collected into an entry with
// a time limit between keys, an action key carries out the entry (play,
// enqueue, enqueue right behind the current track), a range key makes it a
// range from one number to another, and a tone answers every key taken.

#include "remote/RemoteKeyMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kt {

// What the interpreter needs of the program around it.
class IRemoteHost {
 public:
  virtual ~IRemoteHost() = default;
  virtual void PlayTone(const char* name) = 0;
  // The digit timer: restart = stop, then start a full interval from now.
  virtual void RestartDigitTimer() = 0;
  virtual void StopDigitTimer() = 0;
  virtual void Wait(int milliseconds) = 0;
  virtual size_t TrackCount() const = 0;
  virtual std::string TrackLine(size_t index) const = 0;
  // Plays (the flag set: replaces the playlist, then clears the flag) or
  // appends one track line, as the menus do.
  virtual void ActOnEntry(const std::string& line, bool& play) = 0;
  virtual void MoveBehindCurrent(size_t count) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The entry so far changed (shown when the key map asks for it). The text
  // is the entry as typed, "0012" or "0012-00", and after an action key the
  // action spelt out instead of its letter: "0012 Abspielen", "0012-0020
  // Einreihen", "0012 Einr. jetzt". Empty when no entry is under way. Only
  // called when the text differs from the one before.
  virtual void EntryChanged(const std::string& /*text*/) {}
};

class TRemoteInterpreter {
 public:
  TRemoteInterpreter(const TRemoteKeyMap& map, IRemoteHost& host) : map_(map), host_(host) {}

  // One key text from the link: every slot whose learned name it equals is
  // handled, in slot order. A slot not learned ("---") matches nothing.
  void KeyPressed(std::string_view keyText);
  // The digit timer ran out.
  void TimerFired();

  const std::string& EntryText() const { return text_; }
  int EntryCount() const { return count_; }
  int EntryLength() const { return length_; }
  // True while a command is being carried out.
  bool Busy() const { return busy_; }

 private:
  void HandleSlot(int slot);
  bool Complete() const;
  void RunRemoteCommand();
  std::string DisplayText() const;
  void ShowEntry();

  const TRemoteKeyMap& map_;
  IRemoteHost& host_;
  std::string text_;
  int count_ = 0;
  int length_ = 0;
  int digits_ = 0;  // digits in the entry so far
  bool busy_ = false;
  std::string shown_;  // the text last handed to EntryChanged
};

// "Listenindex überschreitet das Maximum (%d)" with the number.
std::string ListIndexMessage(uint64_t index);

}  // namespace kt
