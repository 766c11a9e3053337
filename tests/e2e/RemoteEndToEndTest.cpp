// The remote control end to end: Debian's lircd as the infrared server, key
// presses injected into it, the real program and the real stand-in player on
// a private X display. What the program plays is read from the player's
// playlist, what it sounds from its audio, written by SDL's disk driver.

#include "remote/RemoteKeyMap.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/Lircd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace kt::test {
namespace {

// The buttons of the test remote, learned for the fifteen slots.
const char* const kButtons[kRemoteSlotCount] = {"KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4",
                                                "KEY_5", "KEY_6", "KEY_7", "KEY_8", "KEY_9",
                                                "KEY_RESET", "KEY_PLAY", "KEY_ENQUEUE", "KEY_NOW", "KEY_RANGE"};

class RemoteEndToEnd : public EndToEnd {
 protected:
  Lircd lircd{tmp / "lircd"};

  void StartServer() {
    std::string why;
    ASSERT_TRUE(lircd.Start(&why)) << why;
  }
  // Remote support on, every slot learned.
  void WriteSettings(int digitInterval = 4) {
    std::string s = "[Einstellungen]\r\nAktiviert=1\r\nAnzahl=4\r\nDauer=" + std::to_string(digitInterval) +
                    "\r\n[Tasten]\r\n";
    for (int slot = 0; slot < kRemoteSlotCount; ++slot)
      s += std::string(RemoteSlotKey(slot)) + "=" + kButtons[slot] + " myremote\r\n";
    WriteBytes(folder / kRemoteSettingsFile, s);
  }
  // n tracks in one folder, index number = position.
  void MakeTracks(int n) {
    TPathMapper paths(folder);
    std::string index;
    for (int k = 0; k < n; ++k) {
      const fs::path file = tmp / "music" / ("track" + std::to_string(k) + ".mp3");
      MakeMp3(file, "Band " + std::to_string(k), "Song " + std::to_string(k), 20);
      tracks.push_back(paths.ToCatalog(file));
      index += tracks.back() + " [Band " + std::to_string(k) + " - Song " + std::to_string(k) + "]\r\n";
    }
    WriteBytes(folder / "Index.txt", index);
    WriteBytes(folder / "Baum.txt", paths.ToCatalog(tmp / "music") + "\r\n");
  }
  // Presses for a text: digits, "-" the range key, a/e/j the actions, "r" Reset.
  static std::vector<std::string> Presses(const std::string& keys) {
    std::vector<std::string> lines;
    for (char c : keys) {
      int slot = c >= '0' && c <= '9' ? c - '0'
                 : c == '-'           ? rsRange
                 : c == 'a'           ? rsPlay
                 : c == 'e'           ? rsEnqueue
                 : c == 'j'           ? rsEnqueueNow
                                      : rsReset;
      lines.push_back(Lircd::Press(kButtons[slot]));
    }
    return lines;
  }
  void Press(const std::string& keys, std::chrono::milliseconds pause = 150ms) {
    ASSERT_TRUE(lircd.SimulateMany(Presses(keys), pause));
  }
  // Lets the tone of a command end before the next key cuts it off.
  static void ToneEnds() { std::this_thread::sleep_for(500ms); }
  bool LinkIs(const std::string& state, std::chrono::milliseconds timeout = 10s) {
    return Until([&](auto& p) { return p["remote.link"] == state; }, timeout);
  }
  // The program's link is connected and the server has taken it in, so the
  // next press reaches it.
  void Listening() {
    ASSERT_TRUE(LinkIs("connected")) << Dump();
    ASSERT_TRUE(lircd.WaitForClients(1));
  }
  // The display, n tracks, the remote's settings, the server, the player and
  // the program, listening.
  void StartAllWithRemote(int tracks) {
    StartDisplay();
    MakeTracks(tracks);
    WriteSettings();
    StartServer();
    StartPlayer();
    StartProgram();
    Listening();
  }
  // A message box of the program with this title, or 0.
  std::string BoxTitled(const std::string& title) {
    return x->Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
  }
  std::vector<std::string> Tracks(std::initializer_list<int> numbers) {
    std::vector<std::string> t;
    for (int n : numbers) t.push_back(tracks[size_t(n)]);
    return t;
  }
  std::vector<std::string> Range(int first, int last) {
    std::vector<std::string> t;
    for (int n = first; n <= last; ++n) t.push_back(tracks[size_t(n)]);
    return t;
  }
};

// The tones in a stream of 16-bit stereo samples: runs of sound apart by at
// least 20 ms of silence, each as its dominant frequency (from its zero
// crossings) rounded to 50 Hz.
std::vector<int> ToneFrequencies(const std::string& raw, std::string* details = nullptr) {
  constexpr int kRate = 44100;
  const size_t frames = raw.size() / 4;
  auto left = [&](size_t i) {
    int16_t v;
    std::memcpy(&v, raw.data() + 4 * i, 2);
    return v;
  };
  std::vector<int> tones;
  size_t i = 0;
  while (i < frames) {
    while (i < frames && left(i) == 0) ++i;
    if (i == frames) break;
    const size_t start = i;
    size_t lastSound = i, crossings = 0;
    int16_t previous = left(i);
    while (i < frames && i - lastSound < kRate / 50) {
      const int16_t v = left(i);
      if (v != 0) {
        if ((v > 0) != (previous > 0)) ++crossings;
        previous = v;
        lastSound = i;
      }
      ++i;
    }
    const double seconds = double(lastSound + 1 - start) / kRate;
    if (seconds > 0.02) tones.push_back(int(std::lround(crossings / 2.0 / seconds / 50.0)) * 50);
    if (details)
      *details += std::to_string(start * 1000 / kRate) + " ms: " + std::to_string(int(seconds * 1000)) + " ms " +
                  std::to_string(tones.empty() ? 0 : tones.back()) + " Hz\n";
  }
  return tones;
}

TEST_F(RemoteEndToEnd, IndexNumbersPlayAndEnqueueInTheRealPlayerWithTheirTones) {
  StartDisplay();
  MakeTracks(25);
  WriteSettings();
  StartServer();
  StartPlayer();
  const fs::path audio = tmp / "tones.raw";
  StartProgram({}, {{"SDL_DISKAUDIOFILE", audio.string()}});
  Listening();
  // Reset sounds its tone even with no entry under way; the first tone also
  // opens the sound device, which takes a moment under the sanitizers.
  Press("r");
  ToneEnds();

  Press("0012a");
  ASSERT_TRUE(PlaylistBecomes(Tracks({12}))) << Dump();
  ToneEnds();
  Press("0012-0020e");
  auto expected = Tracks({12});
  for (const auto& t : Range(12, 20)) expected.push_back(t);
  ASSERT_TRUE(PlaylistBecomes(expected));
  ToneEnds();
  // Right behind the track that plays (the first), in ascending order.
  Press("0001-0003j");
  expected.insert(expected.begin() + 1, {tracks[1], tracks[2], tracks[3]});
  ASSERT_TRUE(PlaylistBecomes(expected));
  ToneEnds();
  // Reset drops an entry; a range backwards hands on nothing.
  Press("00r0020-0012e");
  ASSERT_TRUE(Until([](auto& p) { return p["remote.entry"].empty(); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Playlist(), expected);

  // An index beyond the catalog: the message; the entry stays until it times out.
  Press("9999a");
  ASSERT_TRUE(WaitFor([&] { return !BoxTitled("Klangtruhe").empty(); }, 10s));
  x->Key("Return");
  ASSERT_TRUE(WaitFor([&] { return BoxTitled("Klangtruhe").empty(); }, 10s));
  EXPECT_EQ(Probe()["remote.entry"], "9999a");
  Press("5e");  // taken by the unfinished entry: nothing happens
  ASSERT_TRUE(Until([](auto& p) { return p["remote.entry"].empty(); }, 10s));  // timed out
  std::this_thread::sleep_for(1s);                                           // its tone ends
  EXPECT_EQ(Playlist(), expected);

  // The tones, in order: a short 600 Hz one for every key taken (presses are
  // 150 ms apart, so each stands alone), 900 Hz after each command, 300 Hz
  // when an entry times out.
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.Wait(10s));
  std::vector<int> want;
  auto keys = [&](int n) { want.insert(want.end(), size_t(n), 600); };
  keys(1);  // Reset
  keys(5), want.push_back(900);
  keys(10), want.push_back(900);
  keys(10), want.push_back(900);
  keys(3), keys(10), want.push_back(900);  // 0, 0, Reset; then the backward range
  keys(5), want.push_back(300);            // 9999a: no done tone; "5e" takes no key
  std::string details;
  EXPECT_EQ(ToneFrequencies(ReadBytes(audio), &details), want) << details;
}

// The full-screen view of a party: F1 over the playing track, its picture
// after a tick, a track enqueued from the remote announced for two seconds
// while the program goes on answering, Escape back to the main window.
TEST_F(RemoteEndToEnd, FullScreenViewShowsTheTrackAndAnnouncesEnqueuedOnes) {
  ASSERT_NO_FATAL_FAILURE(StartAllWithRemote(5));
  Press("0001a");
  ASSERT_TRUE(PlaylistBecomes(Tracks({1}))) << Dump();
  ASSERT_TRUE(Until([](auto& p) { return p["title"] == "Band 1 - Song 1"; })) << Dump();

  x->Key("F1");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form12"].empty() && p["active"] == "Form12"; })) << Dump();
  auto p = Probe();
  EXPECT_EQ(p["visible.Form12"], "0,0,1280,1024");
  EXPECT_EQ(p["text.Form12.Label1"], "Band 1");
  EXPECT_EQ(p["text.Form12.Label2"], "Song 1");
  std::this_thread::sleep_for(1500ms);  // the bar has moved
  const XSession::Picture before = x->Screenshot();
  ASSERT_EQ(before.Width, 1280);
  // Each title line centred in white: its white pixels span the middle.
  for (const char* line : {"Form12.Label1", "Form12.Label2"}) {
    const int y = At(p[std::string("at.") + line]).y;
    int left = before.Width, right = -1;
    for (int x0 = 0; x0 < before.Width; ++x0)
      if (before.At(x0, y) == 0xFFFFFF || (y > 4 && before.At(x0, y - 4) == 0xFFFFFF)) {
        left = std::min(left, x0);
        right = std::max(right, x0);
      }
    EXPECT_GT(right - left, 300) << line;
    EXPECT_NEAR((left + right) / 2, 640, 40) << line;
  }
  // The bar at the bottom: white from its left end.
  const int barHeight = 1024 / 25, barTop = 1024 - barHeight - 20;
  EXPECT_EQ(before.At(17, barTop + barHeight / 2), 0xFFFFFFu);
  EXPECT_EQ(before.At(1200, barTop - 5) & 0xFFFFFF, 0u);

  // After a tick: a coloured picture behind the title.
  ASSERT_TRUE(WaitFor(
      [&] {
        const XSession::Picture now = x->Screenshot();
        size_t coloured = 0;
        for (uint32_t px : now.Pixels) {
          const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
          coloured += (r != g || g != b);
        }
        return coloured > 1000;
      },
      12s));

  // Enqueued from the remote while the view is in front: the banner, for two
  // seconds, in place of the bar; the program answers meanwhile.
  Press("0003e");
  ASSERT_TRUE(Until([](auto& p) { return p["shown.Form12.Label3"] == "1"; }, 5s)) << Dump();
  const auto shown = Clock::now();
  p = Probe();
  EXPECT_EQ(p["text.Form12.Label3"], "Added: " + tracks[3]);
  EXPECT_EQ(p["shown.Form12.Gauge1"], "0");
  ASSERT_TRUE(Until([](auto& p) { return p["shown.Form12.Label3"] == "0"; }, 5s)) << Dump();
  EXPECT_GT(Clock::now() - shown, 1500ms);
  EXPECT_EQ(Probe()["shown.Form12.Gauge1"], "1");
  EXPECT_TRUE(PlaylistBecomes(Tracks({1, 3})));

  x->Key("Escape");
  EXPECT_TRUE(Until([](auto& p) { return p["visible.Form12"].empty() && p["active"] == "TForm1"; })) << Dump();
}

TEST_F(RemoteEndToEnd, AMissingServerIsOneMessageAndTheProgramGoesOnWithoutTheRemote) {
  StartDisplay();
  MakeMusic();
  WriteSettings();
  ASSERT_FALSE(Lircd::PortAccepts());
  StartPlayer();
  StartProgram();
  ASSERT_TRUE(WaitFor([&] { return !BoxTitled("Fehler").empty(); }, 10s)) << Dump();
  x->Key("Return");
  ASSERT_TRUE(WaitFor([&] { return BoxTitled("Fehler").empty(); }, 10s));
  // The dialog opens from its button, only closes, and closing it connects
  // nothing even with the server there now.
  StartServer();
  Click("Button2");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form10"].empty(); })) << Dump();
  auto p = Probe();
  EXPECT_EQ(p["remote.record1"], "0");
  x->Key("Escape");
  ASSERT_TRUE(Until([](auto& p) { return p["visible.Form10"].empty(); })) << Dump();
  std::this_thread::sleep_for(500ms);
  p = Probe();
  EXPECT_EQ(p["remote.link"], "closed");
  EXPECT_EQ(p["remote.error"], "1");
  EXPECT_TRUE(BoxTitled("Fehler").empty());
  // The search field still works.
  Search("beta");
  ASSERT_TRUE(Until([](auto& p) { return p["rows"] == "1"; })) << Dump();
}

TEST_F(RemoteEndToEnd, AServerThatIsKilledAndStartedAgainComesBackAfterTheNextDialog) {
  ASSERT_NO_FATAL_FAILURE(StartAllWithRemote(5));
  lircd.Stop();
  ASSERT_TRUE(LinkIs("closed")) << Dump();
  StartServer();
  Press("0001e");  // nobody listens
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Playlist().empty());
  EXPECT_TRUE(BoxTitled("Fehler").empty());
  // A dialog opened and closed opens the link again.
  Click("Button2");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form10"].empty(); })) << Dump();
  x->Key("Escape");
  Listening();
  Press("0003e");
  ASSERT_TRUE(PlaylistBecomes(Tracks({3})));
  // A stopped server holds nothing: the window answers throughout.
  lircd.Pause();
  Search("band 4");
  ASSERT_TRUE(Until([](auto& p) { return p["rows"] == "1"; }, 5s)) << Dump();
  lircd.Resume();
  Press("0004e");
  ASSERT_TRUE(PlaylistBecomes(Tracks({3, 4})));
  EXPECT_TRUE(BoxTitled("Fehler").empty());
}

TEST_F(RemoteEndToEnd, LearningAKeyInTheDialogFromARealPress) {
  StartDisplay();
  MakeMusic();
  StartServer();
  StartPlayer();
  StartProgram();
  Click("Button2");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form10"].empty(); })) << Dump();
  Click("remote.check");
  ASSERT_TRUE(Until([](auto& p) { return p["remote.record11"] == "1"; })) << Dump();
  Click("record11");
  Listening();
  // A held button: learned once, from its first frame.
  ASSERT_TRUE(lircd.SimulateMany({Lircd::Press("KEY_PLAY"), Lircd::Press("KEY_PLAY", 1), Lircd::Press("KEY_PLAY", 2)},
                                 20ms));
  ASSERT_TRUE(Until([](auto& p) { return p["remote.name11"] == "KEY_PLAY myremote"; })) << Dump();
  EXPECT_EQ(Probe()["remote.link"], "closed");
  Click("remote.ok");
  ASSERT_TRUE(Until([](auto& p) { return p["visible.Form10"].empty(); })) << Dump();
  const std::string settings = ReadBytes(folder / kRemoteSettingsFile);
  EXPECT_NE(settings.find("Aktiviert=1\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Abspielen=KEY_PLAY myremote\r\n"), std::string::npos) << settings;
  Listening();
}

TEST_F(RemoteEndToEnd, AThousandPressesAreEachCarriedOutOnceAndTheWindowAnswersThroughout) {
  StartDisplay();
  MakeTracks(25);
  WriteSettings();
  StartServer();
  StartPlayer();
  StartProgram();
  Listening();
  constexpr int kCommands = 200;
  std::string keys;
  std::vector<std::string> expected;
  for (int i = 0; i < kCommands; ++i) {
    const int track = (i * 7) % 25;
    char number[8];
    std::snprintf(number, sizeof number, "%04d", track);
    keys += std::string(number) + "e";
    expected.push_back(tracks[size_t(track)]);
  }
  // 1000 presses within ten seconds, while the window is asked what it shows.
  std::atomic<bool> sent{false};
  bool ok = false;
  std::thread sender([&] {
    ok = lircd.SimulateMany(Presses(keys), 8ms);
    sent = true;
  });
  std::chrono::milliseconds slowest{0};
  int64_t slowAt = 0;
  const auto begin = Clock::now(), end = begin + 300s;
  while (Clock::now() < end) {
    const auto before = Clock::now();
    const auto p = Probe();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    if (took > slowest) {
      slowest = took;
      slowAt = std::chrono::duration_cast<std::chrono::milliseconds>(before - begin).count();
    }
    if (sent && p.count("remote.entry") && p.at("remote.entry").empty() && Playlist().size() >= expected.size()) break;
    std::this_thread::sleep_for(100ms);
  }
  sender.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(Playlist(), expected);
  EXPECT_LT(slowest.count(), 1000) << "at " << slowAt << " ms";
}

}  // namespace
}  // namespace kt::test
