#include "remote/RemoteInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kt {
namespace {

using Log = std::vector<std::string>;

const std::string K = "tone:Snd600Hz100ms";  // key taken
const std::string D = "tone:Snd900Hz300ms";  // command done
const std::string T = "tone:Snd300Hz600ms";  // timed out

class TFakeHost : public IRemoteHost {
 public:
  void PlayTone(const char* name) override { log.push_back(std::string("tone:") + name); }
  void RestartDigitTimer() override { log.push_back("restart"); }
  void StopDigitTimer() override { log.push_back("stop"); }
  void Wait(int ms) override { log.push_back("wait:" + std::to_string(ms)); }
  size_t TrackCount() const override { return lines.size(); }
  std::string TrackLine(size_t index) const override { return lines.at(index); }
  void ActOnEntry(const std::string& line, bool& play) override {
    log.push_back("act:" + line + (play ? ":play" : ":add"));
    play = false;
    if (onAct) onAct();
  }
  void MoveBehindCurrent(size_t count) override { log.push_back("move:" + std::to_string(count)); }
  void ShowMessage(const std::string& text) override { log.push_back("msg:" + text); }
  void EntryChanged(const std::string& text) override { shown.push_back(text); }

  Log log;
  Log shown;
  std::vector<std::string> lines;
  std::function<void()> onAct;
};

// Lines "0", "1", … so that a logged line is its index.
std::vector<std::string> NumberedLines(size_t n) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n; ++i) lines.push_back(std::to_string(i));
  return lines;
}

// One character a key: digits, 'r' Reset, 'a' Abspielen, 'e' Einreihen,
// 'j' Einr. jetzt, '-' Von-Bis, 't' the digit timer running out.
void PressKeys(TRemoteInterpreter& interp, std::string_view keys) {
  for (char c : keys) {
    switch (c) {
      case 'r': interp.KeyPressed("KEY_RESET"); break;
      case 'a': interp.KeyPressed("KEY_PLAY"); break;
      case 'e': interp.KeyPressed("KEY_ENQUEUE"); break;
      case 'j': interp.KeyPressed("KEY_NOW"); break;
      case '-': interp.KeyPressed("KEY_RANGE"); break;
      case 't': interp.TimerFired(); break;
      default: interp.KeyPressed("KEY_" + std::string(1, c)); break;
    }
  }
}

class RemoteInterpreterTest : public ::testing::Test {
 protected:
  RemoteInterpreterTest() {
    for (int d = 0; d <= 9; ++d) map.ButtonNames[static_cast<size_t>(d)] = "KEY_" + std::to_string(d);
    map.ButtonNames[rsReset] = "KEY_RESET";
    map.ButtonNames[rsPlay] = "KEY_PLAY";
    map.ButtonNames[rsEnqueue] = "KEY_ENQUEUE";
    map.ButtonNames[rsEnqueueNow] = "KEY_NOW";
    map.ButtonNames[rsRange] = "KEY_RANGE";
    map.DigitCount = 4;
    host.lines = NumberedLines(100);
  }

  void Press(std::string_view keys) { PressKeys(interp, keys); }

  // What the keys caused.
  Log Run(std::string_view keys) {
    host.log.clear();
    Press(keys);
    return host.log;
  }

  // The log from the command's pause on.
  static Log FromWait(const Log& log) {
    auto wait = std::find(log.begin(), log.end(), "wait:300");
    return Log(wait, log.end());
  }

  TRemoteKeyMap map;
  TFakeHost host;
  TRemoteInterpreter interp{map, host};
};

// Every state of an entry against every kind of key: the log of that one
// key and the entry afterwards.
TEST_F(RemoteInterpreterTest, StateTable) {
  struct Case {
    const char* state;  // keys that lead into the state
    const char* key;
    Log log;
    int count;
    int length;
    std::string text;
  };
  const Log timeout = {"stop", "wait:300", T};
  const Log reset = {"stop", K};
  const Case cases[] = {
      // Idle
      {"", "5", {"restart", K}, 1, 4, "5"},
      {"", "r", reset, 0, 0, ""},
      {"", "a", {}, 0, 0, ""},
      {"", "-", {}, 0, 0, ""},
      {"", "t", {}, 0, 0, ""},
      // First number under way
      {"00", "1", {"restart", K}, 3, 4, "001"},
      {"00", "r", reset, 0, 4, "00"},
      {"00", "a", {}, 2, 4, "00"},
      {"00", "-", {}, 2, 4, "00"},
      {"00", "t", timeout, 0, 4, "00"},
      // First number complete: a fifth digit only restarts the timer
      {"0012", "3", {"restart"}, 4, 4, "0012"},
      {"0012", "r", reset, 0, 4, "0012"},
      {"0012", "e", {K, "wait:300", "act:12:add", "stop", D}, 0, 4, "0012e"},
      {"0012", "-", {"restart", K}, 5, 9, "0012-"},
      {"0012", "t", timeout, 0, 4, "0012"},
      // Second number under way
      {"0012-00", "1", {"restart", K}, 8, 9, "0012-001"},
      {"0012-00", "r", reset, 0, 9, "0012-00"},
      {"0012-00", "a", {}, 7, 9, "0012-00"},
      {"0012-00", "-", {}, 7, 9, "0012-00"},
      {"0012-00", "t", timeout, 0, 9, "0012-00"},
      // Second number complete
      {"0012-0014", "5", {"restart"}, 9, 9, "0012-0014"},
      {"0012-0014", "r", reset, 0, 9, "0012-0014"},
      {"0012-0014", "a", {K, "wait:300", "act:12:play", "act:13:add", "act:14:add", "stop", D}, 0, 9, "0012-0014a"},
      {"0012-0014", "-", {"restart", K}, 10, 14, "0012-0014-"},
      {"0012-0014", "t", timeout, 0, 9, "0012-0014"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " + " + c.key);
    TFakeHost h;
    h.lines = NumberedLines(100);
    TRemoteInterpreter in(map, h);
    PressKeys(in, c.state);
    h.log.clear();
    PressKeys(in, c.key);
    EXPECT_EQ(h.log, c.log);
    EXPECT_EQ(in.EntryCount(), c.count);
    EXPECT_EQ(in.EntryLength(), c.length);
    EXPECT_EQ(in.EntryText(), c.text);
    EXPECT_FALSE(in.Busy());
  }
}

TEST_F(RemoteInterpreterTest, PlaysOneIndex) {
  EXPECT_EQ(Run("0012a"), (Log{"restart", K, "restart", K, "restart", K, "restart", K,  //
                               K, "wait:300", "act:12:play", "stop", D}));
  EXPECT_EQ(interp.EntryCount(), 0);
  // A timer that fires late finds nothing to end.
  EXPECT_EQ(Run("t"), Log{});
}

TEST_F(RemoteInterpreterTest, ActionsOnRanges) {
  struct Case {
    const char* keys;
    Log after;  // the log from the wait on
  };
  const Case cases[] = {
      {"0012-0020e",
       {"wait:300", "act:12:add", "act:13:add", "act:14:add", "act:15:add", "act:16:add", "act:17:add", "act:18:add",
        "act:19:add", "act:20:add", "stop", D}},
      {"0012-0020j",
       {"wait:300", "act:12:add", "act:13:add", "act:14:add", "act:15:add", "act:16:add", "act:17:add", "act:18:add",
        "act:19:add", "act:20:add", "move:9", "stop", D}},
      {"0012j", {"wait:300", "act:12:add", "move:1", "stop", D}},
      {"0007-0007j", {"wait:300", "act:7:add", "move:1", "stop", D}},
      // Backwards: nothing to do, and nothing to move.
      {"0020-0012a", {"wait:300", "stop", D}},
      {"0020-0012j", {"wait:300", "stop", D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(FromWait(Run(c.keys)), c.after);
    EXPECT_EQ(interp.EntryCount(), 0);
  }
}

TEST_F(RemoteInterpreterTest, KeyTexts) {
  // One key text learned for "Taste 2" and "Abspielen": the digit completes
  // the entry and the same key plays it.
  map.ButtonNames[2] = "KEY_OK";
  map.ButtonNames[rsPlay] = "KEY_OK";
  Press("001");
  host.log.clear();
  interp.KeyPressed("KEY_OK");
  EXPECT_EQ(host.log, (Log{"restart", K, K, "wait:300", "act:12:play", "stop", D}));

  // Unknown, differently cased and unlearned key texts do nothing.
  map.ButtonNames[5] = kNotLearned;
  map.ButtonNames[rsReset] = kNotLearned;
  host.log.clear();
  Press("00");
  const size_t before = host.log.size();
  for (const char* key : {"KEY_FOO", "key_1", "KEY_1 ", "---", ""}) {
    SCOPED_TRACE(key);
    interp.KeyPressed(key);
  }
  EXPECT_EQ(host.log.size(), before);
  EXPECT_EQ(interp.EntryText(), "00");
}

// A number beyond the list: the message, and the entry stays as it was
// until Reset or the timer ends it.
TEST_F(RemoteInterpreterTest, IndexBeyondTheList) {
  EXPECT_EQ(Run("9999a"), (Log{"restart", K, "restart", K, "restart", K, "restart", K, K, "wait:300",
                               "msg:Listenindex \xFC" "berschreitet das Maximum (9999)"}));
  EXPECT_EQ(interp.EntryCount(), 5);
  EXPECT_EQ(interp.EntryLength(), 4);
  EXPECT_EQ(interp.EntryText(), "9999a");
  EXPECT_EQ(Run("1"), Log{"restart"});
  EXPECT_EQ(Run("aej-"), Log{});
  EXPECT_EQ(Run("t"), (Log{"stop", "wait:300", T}));
  EXPECT_EQ(interp.EntryCount(), 0);
  // Idle again: a new entry works.
  EXPECT_EQ(Run("0001a").back(), D);

  Press("0100e");
  EXPECT_EQ(interp.EntryCount(), 5);
  EXPECT_EQ(Run("r"), (Log{"stop", K}));
  EXPECT_EQ(interp.EntryCount(), 0);
}

TEST_F(RemoteInterpreterTest, RangeCrossingTheEnd) {
  EXPECT_EQ(FromWait(Run("0098-0102j")),
            (Log{"wait:300", "act:98:add", "act:99:add", "msg:Listenindex \xFC" "berschreitet das Maximum (100)"}));
  EXPECT_EQ(interp.EntryCount(), interp.EntryLength() + 1);
}

TEST_F(RemoteInterpreterTest, DigitCounts) {
  map.DigitCount = 1;
  EXPECT_EQ(Run("5a"), (Log{"restart", K, K, "wait:300", "act:5:play", "stop", D}));
  EXPECT_EQ(FromWait(Run("3-6e")), (Log{"wait:300", "act:3:add", "act:4:add", "act:5:add", "act:6:add", "stop", D}));
  // No digits at all: nothing can be entered.
  for (int32_t count : {0, -1}) {
    map.DigitCount = count;
    EXPECT_EQ(Run("5a-5e"), (Log{"restart", "restart"}));
    EXPECT_EQ(interp.EntryCount(), 0);
  }
  // Another count takes effect with the next entry.
  map.DigitCount = 2;
  EXPECT_EQ(FromWait(Run("12a")), (Log{"wait:300", "act:12:play", "stop", D}));
}

// Thirty digits: leading zeros count for nothing, and a number too large for
// any integer is simply beyond the list.
TEST_F(RemoteInterpreterTest, HugeDigitCount) {
  map.DigitCount = 30;
  host.lines = NumberedLines(3);
  const std::string zeros(29, '0');
  const std::string nines(30, '9');
  struct Case {
    std::string keys;
    Log after;
  };
  const Case cases[] = {
      {zeros + "2a", {"wait:300", "act:2:play", "stop", D}},
      {nines + "a", {"wait:300", "msg:Listenindex \xFC" "berschreitet das Maximum (18446744073709551615)"}},
      {zeros + "0-" + nines + "e",
       {"wait:300", "act:0:add", "act:1:add", "act:2:add", "msg:Listenindex \xFC" "berschreitet das Maximum (3)"}},
      {nines + "-" + nines + "j",
       {"wait:300", "msg:Listenindex \xFC" "berschreitet das Maximum (18446744073709551615)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Press("r");
    EXPECT_EQ(FromWait(Run(c.keys)), c.after);
  }
}

TEST_F(RemoteInterpreterTest, EntryDisplay) {
  Press("0012-0014");
  Press("j");
  EXPECT_EQ(host.shown, (Log{"0", "00", "001", "0012", "0012-", "0012-0", "0012-00", "0012-001", "0012-0014",
                             "0012-0014 Einr. jetzt", ""}));
  struct Case {
    const char* keys;
    Log shown;
  };
  const Case cases[] = {
      {"0012a", {"0", "00", "001", "0012", "0012 Abspielen", ""}},
      {"0012e", {"0", "00", "001", "0012", "0012 Einreihen", ""}},
      {"00123t", {"0", "00", "001", "0012", ""}},  // the fifth digit changes nothing
      {"r0r", {"0", ""}},                          // Reset without an entry shows nothing new
      {"9999a1t", {"9", "99", "999", "9999", "9999 Abspielen", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    host.shown.clear();
    Press(c.keys);
    EXPECT_EQ(host.shown, c.shown);
  }
}

// Keys handed on while a command adds tracks are taken on the entry as it is
// then; the running command goes on with the range it was given.
TEST_F(RemoteInterpreterTest, BusyAndKeysDuringACommand) {
  EXPECT_FALSE(interp.Busy());
  Log busyDuringAct;
  host.onAct = [&] {
    busyDuringAct.push_back(interp.Busy() ? "busy" : "idle");
    if (busyDuringAct.size() == 1) Press("r0012-0013a");
  };
  Press("0020-0022e");
  EXPECT_FALSE(interp.Busy());
  EXPECT_EQ(busyDuringAct, (Log{"busy", "busy", "busy", "busy", "busy"}));
  Log acts;
  for (const std::string& e : host.log)
    if (e.rfind("act:", 0) == 0) acts.push_back(e);
  EXPECT_EQ(acts, (Log{"act:20:add", "act:12:play", "act:13:add", "act:21:add", "act:22:add"}));
  EXPECT_EQ(interp.EntryCount(), 0);
  EXPECT_EQ(host.log.back(), D);
}

}  // namespace
}  // namespace kt
