#pragma once
// The end-to-end fixture: the real program and the real stand-in player on a
// private X display, driven only through real X input (xdotool). What the
// program shows is read back through its probe message, what the player does
// through its playlist.

#include "app/ProbeMessage.h"
#include "player/HelperLink.h"
#include "player/PlayerInterface.h"
#include "player/helper-plugin/HelperResource.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/WinMsg.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <thread>

namespace kt::test {


namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TPoint {
  int x = -1, y = -1;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = tmp / "run";
    setenv("KLANGTRUHE_RUNTIME_DIR", runtime.c_str(), 1);
    folder = tmp / "prog";
    fs::create_directories(folder);
    exe = folder / "klangtruhe";
    fs::copy_file(BinFolder() / "klangtruhe", exe);
    probe = tmp / "probe.txt";
    env = {{"KLANGTRUHE_RUNTIME_DIR", runtime.string()},
           {"KLANGTRUHE_REGISTRY", (tmp / "registry.reg").string()},
           {"KLANGTRUHE_PROBE_FILE", probe.string()},
           {"SDL_AUDIODRIVER", "disk"},
           {"SDL_DISKAUDIOFILE", "/dev/null"},
           {"HOME", tmp.path().string()}};
    // Under the sanitizers: Qt's X platform plugin hands libxkbcommon a keymap
    // name without its terminating NUL, which strict string checks report as
    // an overflow inside that library at every start. The programs keep every
    // other check.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      std::string options = asan;
      for (size_t at; (at = options.find("strict_string_checks=1")) != std::string::npos;)
        options.replace(at, 22, "strict_string_checks=0");
      env["ASAN_OPTIONS"] = options;
    }
  }
  void TearDown() override {
    if (program.pid() > 0 && program.Running()) program.Kill();
    if (player.pid() > 0) {
      player.Signal(SIGCONT);
      player.Kill();
    }
    x.reset();
    unsetenv("KLANGTRUHE_RUNTIME_DIR");
  }

  void StartDisplay(XSession::Options o = {}) {
    x = std::make_unique<XSession>(o);
    ASSERT_TRUE(x->Ok()) << "no X display";
    for (const auto& [k, v] : x->Env()) env[k] = v;
  }

  // Three tagged tracks in one folder and their catalog.
  void MakeMusic() {
    TPathMapper paths(folder);
    const char* titles[3][2] = {{"Alpha Band", "Erster Song"}, {"Beta Band", "Zweiter Song"}, {"Gamma Band", "Dritter Song"}};
    std::string index;
    for (int k = 0; k < 3; ++k) {
      const fs::path file = tmp / "music" / ("track" + std::to_string(k) + ".mp3");
      MakeMp3(file, titles[k][0], titles[k][1], 20);
      tracks.push_back(paths.ToCatalog(file));
      index += tracks.back() + " [" + titles[k][0] + " - " + titles[k][1] + "]\r\n";
    }
    WriteBytes(folder / "Index.txt", index);
    WriteBytes(folder / "Baum.txt", paths.ToCatalog(tmp / "music") + "\r\n");
  }

  // The stand-in player, registered, with the helper plugin in place so no
  // installation round interrupts the test.
  void StartPlayer() {
    playerFolder = tmp / "player";
    const fs::path playerExe = CopyStandinPlayer(playerFolder);
    WriteBytes(playerFolder / "plugins" / kHelperPluginFile, embedded::HelperPluginLibrary());
    TPathMapper paths(folder);
    TRegistry(tmp / "registry.reg").SetDefaultValue(player::kOpenCommandKey,
                                                    "\"" + paths.ToCatalog(playerExe) + "\" \"%1\"");
    player = ChildProcess(playerExe, {}, env);
    ASSERT_TRUE(WaitFor([] { return FindWindow(player::kPlayerWindowClass) != 0; }, 20s));
  }

  void StartProgram(std::vector<std::string> args = {}, std::map<std::string, std::string> extra = {}) {
    auto e = env;
    for (const auto& [k, v] : extra) e[k] = v;
    program = ChildProcess(exe, args, e);
    ASSERT_TRUE(WaitFor([] { return FindWindow("TForm1") != 0; }, 30s));
    ASSERT_TRUE(Until([](auto& p) { return p["enabled"] == "1" && !p["window"].empty(); }, 30s)) << Dump();
    std::this_thread::sleep_for(300ms);  // the window manager has mapped and focused it
  }

  // What the program shows now.
  std::map<std::string, std::string> Probe() {
    std::map<std::string, std::string> m;
    fs::remove(probe);
    if (SendMessage(FindWindow("TForm1"), kProbeMessage, 0, 0) != 1) return m;
    const std::string text = ReadBytes(probe);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
      start = end + 1;
    }
    return m;
  }
  std::string Dump() {
    std::string s;
    for (const auto& [k, v] : Probe()) s += k + "=" + v + "\n";
    return s;
  }
  bool Until(const std::function<bool(std::map<std::string, std::string>&)>& pred,
             std::chrono::milliseconds timeout = 10s) {
    return WaitFor(
        [&] {
          auto p = Probe();
          return pred(p);
        },
        timeout);
  }
  static TPoint At(const std::string& value) {
    TPoint p;
    if (std::sscanf(value.c_str(), "%d,%d", &p.x, &p.y) != 2) p = {};
    return p;
  }
  static std::vector<int> Numbers(const std::string& value) {
    std::vector<int> n;
    for (size_t i = 0; i < value.size();) {
      size_t used = 0;
      try {
        n.push_back(std::stoi(value.substr(i), &used));
      } catch (...) {
        break;
      }
      i += used;
      while (i < value.size() && (value[i] == ',' || value[i] == ' ')) ++i;
    }
    return n;
  }
  void Click(const std::string& what) {
    const TPoint p = At(Probe()["at." + what]);
    ASSERT_GE(p.x, 0) << what << "\n" << Dump();
    x->Click(p.x, p.y);
  }
  // Clicks into the search field, replaces its text and presses Return.
  void Search(const std::string& text) {
    Click("field");
    x->Key("ctrl+a");
    x->Type(text);
    x->Key("Return");
  }

  // The player's playlist: its paths in order.
  std::vector<std::string> Playlist() {
    const HWND w = FindWindow(player::kPlayerWindowClass);
    if (!w) return {{"no player"}};
    // The player writes a new file (a new inode) before it answers. The file
    // is not removed first: the program may be waiting for the same file.
    const fs::path file = playerFolder / "winamp.m3u";
    auto inode = [&] {
      struct stat st{};
      return ::stat(file.c_str(), &st) == 0 ? int64_t(st.st_ino) : int64_t(-1);
    };
    const int64_t before = inode();
    SendMessage(w, WM_USER, 0, player::kRequestWritePlaylist);
    if (inode() == before) return {{"no answer"}};
    std::vector<std::string> paths;
    const std::string text = ReadBytes(file);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') paths.push_back(line);
      start = end + 1;
    }
    return paths;
  }
  bool PlaylistBecomes(const std::vector<std::string>& expected) {
    return WaitFor([&] { return Playlist() == expected; }, 10s);
  }

  TempDir tmp;
  fs::path runtime, folder, exe, probe, playerFolder;
  std::map<std::string, std::string> env;
  std::unique_ptr<XSession> x;
  std::vector<std::string> tracks;
  ChildProcess player, program;
};

}  // namespace kt::test
