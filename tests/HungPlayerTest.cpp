// A stand-in player that stops (SIGSTOP), goes on (SIGCONT) or dies while
// the monitor ticks and while tracks are played, enqueued and moved behind
// the current one. The user-interface thread must never be held for a
// second: every call is timed from its start, through each time it lets
// pending events run, to its end, and the longest stretch is checked.

#include "platform/Paths.h"
#include "platform/WinMsg.h"
#include "player/HelperLink.h"
#include "player/NowPlaying.h"
#include "player/PlayerInterface.h"
#include "player/TrackActions.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/support/Process.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#ifndef KT_HELPER_PLUGIN_FILE
#error "KT_HELPER_PLUGIN_FILE names the built gen_vkthelper.dll"
#endif

namespace kt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::ChildProcess;
using test::WaitFor;

// The user-interface thread's longest stretch without processing events.
// Generous against a loaded machine, and still far below what a player that
// is waited for again and again costs (0.4 s per message, several a tick).
constexpr auto kStallBound = 1000ms;

class TStallClock {
 public:
  void Begin() { last_ = Clock::now(); }
  void Mark() {
    const auto now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  Clock::duration Longest() const { return longest_; }
  template <typename F>
  void Time(F&& call) {
    Begin();
    call();
    Mark();
  }

 private:
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
};

std::string Ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

class View : public INowPlayingView, public ITrackActionView {
 public:
  explicit View(TStallClock& clock) : clock_(clock) {}
  // The monitor's side.
  void ShowLabel(int, const std::string&) override {}
  void ShowGlyphs(int, int, int) override {}
  void ShowProgress(int64_t, int64_t) override {}
  void SetMonitorRunning(bool) override {}
  void DisableWindow() override {}
  bool StarterReady() override { return true; }
  void StartPlayer() override { ++starts; }
  void ReportError(const std::string& text) override { errors.push_back(text); }
  // Both sides.
  void ProcessEvents() override {
    clock_.Mark();
    QCoreApplication::processEvents();
  }
  // The track actions' side.
  void SetCursor(int) override {}
  void Sleep(int) override {}

  int starts = 0;
  std::vector<std::string> errors;

 private:
  TStallClock& clock_;
};

class HungPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureCoreApplication();
    folder = tmp / "player";
    exe = test::CopyStandinPlayer(folder);
    fs::create_directories(folder / "plugins");
    fs::create_directories(tmp / "prog");
    fs::copy_file(KT_HELPER_PLUGIN_FILE, folder / "plugins" / kHelperPluginFile);
    env = test::PeerEnvironment(tmp.path());
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    link.PlayerCommand = "\"" + paths.ToCatalog(exe) + "\"";
    link.PlaylistFile = paths.ToCatalog(folder) + "\\winamp.m3u";
    actions.ConfirmationRoundMs = 0;
    monitor.InstallWaitMs = 300;
  }
  void TearDown() override {
    player.Kill();
    for (const auto& [k, v] : env) unsetenv(k.c_str());
  }

  // Starts the player; signalOn: see standin/Main.cpp.
  void Start(const std::string& signalOn = "") {
    auto e = env;
    if (!signalOn.empty()) e["KLANGTRUHE_STANDIN_SIGNAL_ON"] = signalOn;
    player = ChildProcess(exe, {}, e);
    ASSERT_TRUE(WaitFor([&] { return FindHelperWindow() != 0; }));
    link.PlayerWindow = FindWindow(player::kPlayerWindowClass);
    ASSERT_NE(link.PlayerWindow, 0u);
  }
  std::string Track(const std::string& name, double seconds = 3) {
    const fs::path file = tmp / "music" / (name + ".mp3");
    if (!fs::exists(file)) test::MakeMp3(file, "Artist", name, seconds);
    return paths.ToCatalog(file);
  }
  std::string Entry(const std::string& name) { return Track(name) + " [Artist - " + name + "]"; }
  // The player's playlist as paths, asked for with the full send timeout.
  std::vector<std::string> Playlist() {
    fs::remove(folder / "winamp.m3u");
    SendMessage(link.PlayerWindow, WM_USER, 0, player::kRequestWritePlaylist);
    std::ifstream in(folder / "winamp.m3u");
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') paths.push_back(line);
    }
    return paths;
  }
  // The player stopped itself (state T in /proc).
  bool Stopped() {
    std::ifstream in("/proc/" + std::to_string(player.pid()) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'T';
  }
  // Goes on after SIGCONT; true once it answers again.
  bool Continue() {
    player.Signal(SIGCONT);
    return WaitFor([&] { return SendMessage(link.PlayerWindow, WM_USER, 0, player::kRequestPlayState) >= 0 &&
                                !IsHungWindow(link.PlayerWindow); },
                   5s);
  }

  test::TempDir tmp;
  TPathMapper paths{tmp / "prog"};
  TPlayerLink link{paths};
  TScriptedDialogs dialogs;
  TStallClock clock;
  View view{clock};
  TPlaylistFileGate gate;
  TTrackActions actions{link, paths, dialogs, nullptr, view, gate};
  TNowPlayingMonitor monitor{link, paths, gate, view, "not installed in these tests"};
  fs::path folder, exe;
  std::map<std::string, std::string> env;
  ChildProcess player;
};

TEST_F(HungPlayerTest, TheMonitorWaitsOnceForAStoppedPlayerShowsWhatItKnewThenPlaceholdersAndGoesOnAtOnce) {
  Start();
  // Long enough that the first track still plays when the test ends.
  Track("one", 30);
  Track("two", 30);
  actions.ActOnList({Entry("one"), Entry("two")}, true, false);
  monitor.Tick();
  ASSERT_EQ(monitor.Label(kLabelTitle), "Artist - one");
  ASSERT_EQ(monitor.Label(kLabelNextTitle), "Artist - two");

  player.Signal(SIGSTOP);
  // Ticks every 50 ms for 3 s: four times as often as the timer does.
  Clock::duration inTicks{}, longest{};
  bool keptWhatItKnew = false;
  const auto stopped = Clock::now();
  while (Clock::now() - stopped < 3000ms) {
    const auto t0 = Clock::now();
    monitor.Tick();
    const auto took = Clock::now() - t0;
    inTicks += took;
    longest = std::max(longest, took);
    if (Clock::now() - stopped < 1500ms) keptWhatItKnew = monitor.Label(kLabelTitle) == "Artist - one";
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_LT(longest, kStallBound) << Ms(longest);
  // One timeout and a few short probes, not a wait in every tick (that would be 15 s and more).
  EXPECT_LT(inTicks, 1500ms) << Ms(inTicks);
  EXPECT_TRUE(keptWhatItKnew);
  EXPECT_EQ(monitor.Label(kLabelTitle), "---");
  EXPECT_EQ(monitor.Label(kLabelLength), "---");
  EXPECT_EQ(view.starts, 0);  // a stopped player is no gone player

  player.Signal(SIGCONT);
  const auto resumed = Clock::now();
  ASSERT_TRUE(WaitFor(
      [&] {
        monitor.Tick();
        return monitor.Label(kLabelTitle) == "Artist - one";
      },
      5s));
  EXPECT_LT(Clock::now() - resumed, 1000ms) << "used again only " << Ms(Clock::now() - resumed) << " after SIGCONT";
  EXPECT_EQ(monitor.Label(kLabelNextTitle), "Artist - two");
  EXPECT_EQ(monitor.Label(kLabelLength), "0:30");
  EXPECT_EQ(view.starts, 0);
}

// The player stops itself at a message of an action; the action must return
// within the bound, and once the player goes on its playlist must hold
// exactly what the program handed over, each entry once.
TEST_F(HungPlayerTest, StoppedInTheMiddleOfPlayEnqueueAndEnqueueNow) {
  struct Case {
    const char* what;
    std::string signalOn;  // MSG,WPARAM,LPARAM,N,SIGNAL
    bool play;
    bool moveBehind;
    std::vector<std::string> expected;  // tracks, in order, after SIGCONT
  };
  const std::string stop = std::to_string(SIGSTOP);
  const Case cases[] = {
      // The second track's add is the one that runs out of time: the player
      // still adds it when it goes on; the third is never sent.
      {"enqueue", "74,0,0,5,", false, false, {"old1", "old2", "old3", "a", "b"}},
      // Playing: empty, add and start travel together, so the playlist is
      // never left empty.
      {"play", "74,0,0,4,", true, false, {"a"}},
      // Stopped at the first message of the reordering: the player carries
      // out all of it when it goes on.
      {"enqueue now, in the reordering", "273,0,40047,1,", false, true, {"old1", "a", "b", "c", "old2", "old3"}},
      // Stopped when asked for its playlist file: nothing moves.
      {"enqueue now, playlist file", "1024,0,120,1,", false, true, {"old1", "old2", "old3", "a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.signalOn + stop);
    for (const char* old : {"old1", "old2", "old3"})
      SendCopyData(link.PlayerWindow, player::kCopyDataAddFile, Track(old) + '\0');
    SendMessage(link.PlayerWindow, WM_USER, 0, player::kRequestStartPlayback);

    clock.Time([&] {
      actions.ActOnList({Entry("a"), Entry("b"), Entry("c")}, c.play, false);
      if (c.moveBehind) actions.MoveBehindCurrent(3);
    });
    EXPECT_LT(clock.Longest(), kStallBound) << Ms(clock.Longest());
    EXPECT_TRUE(dialogs.shown.empty());
    if (c.moveBehind) {
      // The enqueueing went through: the player stopped in the reordering.
      ASSERT_TRUE(WaitFor([&] { return Stopped(); }, 2s));
      // The monitor leaves the playlist file alone meanwhile.
      clock.Time([&] {
        monitor.UpdateNextLength();
        monitor.Tick();
      });
      EXPECT_LT(clock.Longest(), kStallBound) << Ms(clock.Longest());
    } else {
      EXPECT_TRUE(Stopped());
    }
    ASSERT_TRUE(Continue());
    std::vector<std::string> expected;
    for (const std::string& name : c.expected) expected.push_back(Track(name));
    // The player may still be handling what waited in its queue.
    WaitFor([&] { return Playlist() == expected; }, 2s);
    EXPECT_EQ(Playlist(), expected);
    // Used again at once: the next enqueue goes through.
    actions.ActOnList({Entry("d")}, false, false);
    EXPECT_EQ(Playlist().back(), Track("d"));
    player.Kill();
  }
}

TEST_F(HungPlayerTest, StoppedFromOutsideDuringEnqueueNowAndContinuedTheActionsGoOn) {
  Start();
  for (const char* old : {"old1", "old2"}) SendCopyData(link.PlayerWindow, player::kCopyDataAddFile, Track(old) + '\0');
  SendMessage(link.PlayerWindow, WM_USER, 0, player::kRequestStartPlayback);
  player.Signal(SIGSTOP);
  clock.Time([&] {
    actions.ActOnList({Entry("a"), Entry("b")}, false, false);
    actions.MoveBehindCurrent(2);
    actions.ActOnList({Entry("c")}, true, false);
  });
  EXPECT_LT(clock.Longest(), kStallBound) << Ms(clock.Longest());
  ASSERT_TRUE(Continue());
  // Only the first add had been written when the player stopped.
  WaitFor([&] { return Playlist().size() == 3; }, 2s);
  EXPECT_EQ(Playlist(), (std::vector<std::string>{Track("old1"), Track("old2"), Track("a")}));
  actions.ActOnList({Entry("b")}, false, false);
  actions.MoveBehindCurrent(1);
  EXPECT_EQ(Playlist(), (std::vector<std::string>{Track("old1"), Track("b"), Track("old2"), Track("a")}));
}

TEST_F(HungPlayerTest, APlayerThatDiesInTheMiddleHoldsNothingAndIsStartedAgain) {
  const std::string kill = std::to_string(SIGKILL);
  // At the second add of the enqueueing; at the emptying inside the reordering.
  for (const std::string signalOn : {"74,0,0,2,", "1024,0,101,1,"}) {
    SCOPED_TRACE(signalOn);
    Start(signalOn + kill);
    SendCopyData(link.PlayerWindow, player::kCopyDataAddFile, Track("old1") + '\0');
    view.starts = 0;
    clock.Time([&] {
      actions.ActOnList({Entry("a"), Entry("b"), Entry("c")}, false, false);
      actions.MoveBehindCurrent(3);
    });
    EXPECT_LT(clock.Longest(), kStallBound) << Ms(clock.Longest());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(player.Wait(2s));
    clock.Time([&] { monitor.Tick(); });
    EXPECT_LT(clock.Longest(), kStallBound) << Ms(clock.Longest());
    EXPECT_EQ(view.starts, 1);  // the monitor's restart path
  }
}

// A window that takes its connections but answers with bytes that are no
// answer, or not at all: both count as not answering, and the sender does
// not wait on it again until it answers.
TEST(NotAnswering, GarbledAndMissingAnswersMarkTheProcessUntilItAnswersAgain) {
  test::EnsureCoreApplication();
  test::TempDir tmp;
  setenv("KLANGTRUHE_RUNTIME_DIR", (tmp / "run").c_str(), 1);
  ChildProcess child(test::BinFolder() / "klangtruhe_test_window", {"Echo", "x"},
                     {{"KLANGTRUHE_RUNTIME_DIR", (tmp / "run").string()}});
  HWND h = 0;
  ASSERT_TRUE(WaitFor([&] { return (h = FindWindow("Echo")) != 0; }));
  EXPECT_EQ(SendMessageTimeout(h, 1, 2, 3, 300), 5);
  EXPECT_FALSE(IsHungWindow(h));

  child.Signal(SIGSTOP);
  auto t0 = Clock::now();
  EXPECT_EQ(SendMessageTimeout(h, 1, 2, 3, 300), 0);
  EXPECT_GE(Clock::now() - t0, 250ms);
  EXPECT_TRUE(IsHungWindow(h));
  // The first send after the mark probes for at most 100 ms, the next ones wait for nothing.
  t0 = Clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(SendMessageTimeout(h, 1, 2, 3, 300), 0);
  EXPECT_EQ(SendMessages(h, {TRequest{1, 1, 1}, TRequest{1, 2, 2}}, 300), (std::vector<int64_t>{0, 0}));
  EXPECT_LT(Clock::now() - t0, 250ms) << Ms(Clock::now() - t0);
  EXPECT_GT(NotAnsweringMs(h), 0);

  child.Signal(SIGCONT);
  ASSERT_TRUE(WaitFor([&] { return !IsHungWindow(h); }, 3s));
  EXPECT_EQ(NotAnsweringMs(h), 0);
  EXPECT_EQ(SendMessageTimeout(h, 1, 20, 1, 300), 21);
  child.Signal(SIGKILL);
  child.Wait(2s);

  // Garbage in place of an answer: a listener of the test's own under a
  // window's files, in a thread, that answers every request with 16 wrong bytes.
  const HWND fake = (HWND(0x7FFFF0) << 16) | 1;
  const std::string base = WindowFolder() + "/" + std::to_string(fake);
  test::WriteBytes(base + ".win", std::string("1\0" "1\0Garbler\0t\0", 14));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, (base + ".sock").c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  std::atomic<bool> garble{true}, done{false};
  std::thread server([&] {
    while (!done) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      char req[40];
      // The sender keeps a connection that was answered well for its next send.
      for (pollfd q{fd, POLLIN, 0}; !done;) {
        if (::poll(&q, 1, 20) <= 0) continue;
        if (::recv(fd, req, sizeof req, MSG_WAITALL) != sizeof req) break;
        uint32_t answer[4] = {garble ? 0xDEADBEEFu : 0x5257544Bu, 0, 7, 0};
        ::send(fd, answer, sizeof answer, MSG_NOSIGNAL);
      }
      ::close(fd);
    }
  });
  t0 = Clock::now();
  EXPECT_EQ(SendMessageTimeout(fake, 1, 0, 0, 300), 0);
  EXPECT_TRUE(IsHungWindow(fake));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(SendMessageTimeout(fake, 1, 0, 0, 300), 0);
  EXPECT_LT(Clock::now() - t0, 500ms) << Ms(Clock::now() - t0);
  garble = false;
  // Answers again: the next probe after the back-off finds it.
  EXPECT_TRUE(WaitFor([&] { return SendMessageTimeout(fake, 1, 0, 0, 300) == 7; }, 5s));
  EXPECT_FALSE(IsHungWindow(fake));
  done = true;
  server.join();
  ::close(listener);
  unsetenv("KLANGTRUHE_RUNTIME_DIR");
}

}  // namespace
}  // namespace kt
