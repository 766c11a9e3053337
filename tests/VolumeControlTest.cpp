// The volume control under a private X display with a window manager: the
// mixer is started once, and a running one is brought to the front.

#include "platform/Desktop.h"
#include "platform/Processes.h"
#include "player/PlayerLink.h"
#include "tests/support/Process.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::WaitFor;

// Processes of this user running the program of that name (ended ones that
// wait to be reaped do not count).
std::vector<pid_t> ProcessesNamed(const std::string& name) {
  std::vector<pid_t> pids;
  DIR* d = ::opendir("/proc");
  while (const dirent* e = d ? ::readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
    if (stat.find("(" + name + ")") != std::string::npos) pids.push_back(pid_t(std::atoi(e->d_name)));
  }
  if (d) ::closedir(d);
  return pids;
}

class VolumeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureCoreApplication();
    x = std::make_unique<test::XSession>(test::XSession::Options{.Width = 800, .Height = 600});
    ASSERT_TRUE(x->Ok()) << "no X display";
    display = x->Display();
    // The mixers: copies of the test window under the names that become their classes.
    for (const char* name : {"ktmixer", "ktother"}) fs::copy_file(test::BinFolder() / "klangtruhe_test_mixer", tmp / name);
    for (const char* k : {"DISPLAY", "PATH", "KLANGTRUHE_VOLUME_CONTROL", "XDG_SESSION_TYPE"})
      if (const char* v = std::getenv(k)) saved[k] = v;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("PATH", (tmp.path().string() + ":" + saved["PATH"]).c_str(), 1);
    setenv("KLANGTRUHE_VOLUME_CONTROL", "ktmixer", 1);
    unsetenv("XDG_SESSION_TYPE");
  }
  void TearDown() override {
    // The mixer the link started runs detached: end it by its id.
    for (pid_t p : ProcessesNamed("ktmixer")) ::kill(p, SIGTERM);
    other = ChildProcess();
    x.reset();
    for (const char* k : {"DISPLAY", "PATH", "KLANGTRUHE_VOLUME_CONTROL", "XDG_SESSION_TYPE"}) {
      if (saved.count(k)) setenv(k, saved[k].c_str(), 1);
      else unsetenv(k);
    }
  }
  std::string Root(const std::string& property) { return x->Run({"xprop", "-root", property}); }
  // The WM_CLASS of the active window, as xprop prints it.
  std::string ActiveClass() {
    const std::string active = Root("_NET_ACTIVE_WINDOW");
    const size_t hash = active.find('#');
    if (hash == std::string::npos) return {};
    const std::string id = active.substr(hash + 2, active.find_first_of(",\n", hash + 2) - hash - 2);
    if (id == "0x0") return {};
    return x->Run({"xprop", "-id", id, "WM_CLASS"});
  }

  test::TempDir tmp;
  std::string display;
  std::unique_ptr<test::XSession> x;
  ChildProcess other;
  std::map<std::string, std::string> saved;
};

TEST_F(VolumeControlTest, StartsTheMixerOnceAndBringsTheRunningOneToTheFront) {
  // Not running: started (found through PATH).
  TPlayerLink::ShowVolumeControl();
  ASSERT_TRUE(WaitFor([&] { return ActiveClass().find("\"ktmixer\"") != std::string::npos; }, 10s));
  EXPECT_EQ(ProcessesNamed("ktmixer").size(), 1u);

  // Another window comes in front of it.
  other = ChildProcess(tmp / "ktother", {}, {{"DISPLAY", display}});
  ASSERT_TRUE(WaitFor([&] { return ActiveClass().find("\"ktother\"") != std::string::npos; }, 10s));

  // Running: brought to the front, not started a second time.
  TPlayerLink::ShowVolumeControl();
  EXPECT_TRUE(WaitFor([&] { return ActiveClass().find("\"ktmixer\"") != std::string::npos; }, 5s)) << ActiveClass();
  EXPECT_EQ(ProcessesNamed("ktmixer").size(), 1u);

  // The class is matched without regard to case; a class nobody has, and no display, do nothing.
  other.Kill();
  EXPECT_TRUE(ActivateWindowOfClass("KTMIXER"));
  EXPECT_FALSE(ActivateWindowOfClass("ktnobody"));
  unsetenv("DISPLAY");
  EXPECT_FALSE(ActivateWindowOfClass("ktmixer"));
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  EXPECT_FALSE(ActivateWindowOfClass("ktmixer"));
}

TEST(RunningPrograms, AProgramThatHasEndedButIsNotReapedRunsNoMore) {
  test::TempDir tmp;
  fs::copy_file("/bin/sleep", tmp / "ktsleeper");
  fs::copy_file("/bin/true", tmp / "ktzombie");
  ChildProcess sleeper(tmp / "ktsleeper", {"30"});
  ChildProcess zombie(tmp / "ktzombie", {});
  // Not waited for: it stays a zombie until its parent reaps it.
  ASSERT_TRUE(WaitFor([&] {
    std::ifstream in("/proc/" + std::to_string(zombie.pid()) + "/stat");
    std::string stat;
    std::getline(in, stat);
    return stat.find(") Z") != std::string::npos;
  }));
  EXPECT_TRUE(IsProgramRunning("ktsleeper"));
  EXPECT_FALSE(IsProgramRunning("ktzombie"));
  EXPECT_FALSE(IsProgramRunning("ktnobody"));
}

}  // namespace
}  // namespace kt
