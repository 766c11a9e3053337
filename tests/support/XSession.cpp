/*
 * Sets up a private X display for window tests: Xvfb on a display it picks itself, optionally
 * openbox and a dock strip along the bottom, and marks ok_ only when every requested part is
 * proven ready. Every later call goes through Run, which starts an X tool with DISPLAY set,
 * collects its output and never waits on it for long; input comes from xdotool, checks from xprop,
 * and pictures from xwd. The destructor ends the helpers first, then the server.
 */
#include "tests/support/XSession.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kt::test {

namespace {

using namespace std::chrono_literals;

// Starts Xvfb with -displayfd and reads the number it chose.
bool StartServer(const XSession::Options& o, ChildProcess& server, std::string& display) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // The pipe ends are close-on-exec, so only this duplicate, at 10 or above, is left open in Xvfb
  // for it to write the display number to.
  const int writeEnd = ::fcntl(fds[1], F_DUPFD, 10);  // without close-on-exec: Xvfb inherits it
  ::close(fds[1]);
  const std::string screen = std::to_string(o.Width) + "x" + std::to_string(o.Height) + "x24";
  server = ChildProcess("/usr/bin/Xvfb", {"-displayfd", std::to_string(writeEnd), "-screen", "0", screen, "-nolisten",
                                          "tcp", "-noreset", "+extension", "XTEST"});
  ::close(writeEnd);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    if (::poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
  }
  ::close(fds[0]);
  if (number.empty() || number.find('\n') == std::string::npos) return false;
  // Only the text up to the newline is kept: "1\n" gives ":1".
  display = ":" + number.substr(0, number.find('\n'));
  return true;
}

// xdotool's decimal window id as xprop prints it ("0x400000").
std::string Hex(const std::string& decimal) {
  char buf[32];
  // strtoul stops at the trailing newline of xdotool's output, and only the first id counts.
  std::snprintf(buf, sizeof buf, "0x%lx", std::strtoul(decimal.c_str(), nullptr, 10));
  return buf;
}

}  // namespace

XSession::XSession(const Options& o) {
  if (!StartServer(o, server_, display_)) return;
  if (o.WindowManager) {
    wm_ = ChildProcess("/usr/bin/openbox", {"--sm-disable"}, {{"DISPLAY", display_}});
    // The window manager names itself on the root window early in its start,
    // but a window mapped before it has finished starting stays unmanaged for
    // good: it is ready once it manages a window of ours.
    if (!WaitFor([this] { return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; },
                 15s))
      return;
    bool managed = false;
    // Up to 20 probe windows, a second each; a probe is killed whether or not it was managed.
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
      ChildProcess probe("/usr/bin/xmessage", {"-name", "wmprobe", "ready?"}, {{"DISPLAY", display_}});
      managed = WaitFor(
          [this] {
            const std::string id = Run({"xdotool", "search", "--classname", "wmprobe"});
            return !id.empty() && Run({"xprop", "-root", "_NET_CLIENT_LIST"}).find(Hex(id)) != std::string::npos;
          },
          1s);
      probe.Kill();
    }
    if (!managed) return;
  }
  if (o.TaskBarHeight > 0) {
    const int h = o.TaskBarHeight;
    // The strip spans the full width at the bottom edge: a 1024x768 screen with h 40 gives
    // "1024x40+0+728".
    taskBar_ = ChildProcess("/usr/bin/xmessage",
                            {"-name", "taskbar", "-geometry", std::to_string(o.Width) + "x" + std::to_string(h) + "+0+" +
                                                                  std::to_string(o.Height - h),
                             "Taskleiste"},
                            {{"DISPLAY", display_}});
    std::string id;
    WaitFor([&] { return !(id = Run({"xdotool", "search", "--classname", "taskbar"})).empty(); }, 15s);
    // Only the first matching window id is used.
    id = id.substr(0, id.find('\n'));
    if (id.empty()) return;
    // A dock that reserves the bottom strip, as a desktop's panel does.
    const std::string strut = "0, 0, 0, " + std::to_string(h) + ", 0, 0, 0, 0, 0, 0, 0, " + std::to_string(o.Width - 1);
    Run({"xprop", "-id", id, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL", strut});
    Run({"xprop", "-id", id, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT", "0, 0, 0, " + std::to_string(h)});
    // The work area is published by the window manager, so without one there is nothing to wait
    // for.
    if (o.WindowManager && !WaitFor([&] { return WorkAreaIs(0, 0, o.Width, o.Height - h); }, 15s)) return;
  }
  ok_ = true;
}

XSession::~XSession() {
  // Killing a ChildProcess that was never started does nothing, so a session that stopped early
  // tears down the same way.
  taskBar_.Kill();
  wm_.Kill();
  server_.Signal(SIGTERM);
  if (!server_.Wait(5s)) server_.Kill();
}

std::string XSession::Run(const std::vector<std::string>& argv) const {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::setenv("DISPLAY", display_.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // Every tool here answers at once; a hung one is not waited on for ever.
  pollfd p{out[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    // Polling in steps of 100 ms lets the 20 s deadline apply even while the tool stays silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(out[0]);
  if (pid > 0) {
    int status = 0;
    // A tool still running once reading ends is killed and reaped so no zombie remains.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
  return text;
}

std::string XSession::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

void XSession::Type(const std::string& text) const { Xdotool({"type", "--delay", "30", text}); }
void XSession::Key(const std::string& keys) const { Xdotool({"key", "--delay", "30", keys}); }
// With --sync xdotool returns only after the pointer has arrived, so the click that follows lands
// on the new spot.
void XSession::MoveTo(int x, int y) const { Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

void XSession::Click(int x, int y, int button) const {
  MoveTo(x, y);
  Xdotool({"click", std::to_string(button)});
}

void XSession::DoubleClick(int x, int y) const {
  MoveTo(x, y);
  Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
}

void XSession::Drag(int fromX, int fromY, int toX, int toY) const {
  MoveTo(fromX, fromY);
  Xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(150ms);
  // In steps, as a hand moves, so the window manager follows the pointer.
  for (int i = 1; i <= 10; ++i) {
    // Integer steps of a tenth: from (100, 100) to (300, 200), step 5 is (200, 150) and step 10 is
    // exactly the target.
    MoveTo(fromX + (toX - fromX) * i / 10, fromY + (toY - fromY) * i / 10);
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(150ms);
  Xdotool({"mouseup", "1"});
}

bool XSession::WorkAreaIs(int x, int y, int width, int height) const {
  const std::string expected = std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
                               std::to_string(height);
  // Matching right after "= " ties the four numbers to the first work area listed, for example "=
  // 0, 0, 1024, 728".
  return Run({"xprop", "-root", "_NET_WORKAREA"}).find("= " + expected) != std::string::npos;
}

XSession::Picture XSession::Screenshot() const {
  // xwd's dump of a 24-bit TrueColor screen: a header of big-endian words,
  // the window's name, the colour table, then ZPixmap rows.
  const std::string d = Run({"xwd", "-root", "-silent"});
  Picture p;
  // Reads the 32-bit big-endian word at index i, or 0 past the end, so a short or empty dump fails
  // the format check below and gives an empty Picture.
  auto word = [&d](size_t i) -> uint32_t {
    if (d.size() < 4 * i + 4) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(d.data() + 4 * i);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  const uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5), byteOrder = word(7),
                 bitsPerPixel = word(11), bytesPerLine = word(12), redMask = word(14), greenMask = word(15),
                 blueMask = word(16), colours = word(19);
  // Depth 24 comes as four bytes a pixel, whatever the header calls it.
  if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || width > 10000 || height > 10000 ||
      bytesPerLine < 4 * width)
    return p;
  // Pixels follow the header and colour table, whose entries take 12 bytes each.
  const size_t start = size_t(headerSize) + size_t(colours) * 12;
  if (d.size() < start + size_t(bytesPerLine) * height) return p;
  // Shifts the mask's lowest set bit down to bit 0 and keeps eight bits: mask 0xFF0000 on
  // 0x00336699 gives 0x33; an empty mask gives 0.
  auto channel = [](uint32_t v, uint32_t mask) {
    if (!mask) return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return ((v & mask) >> shift) & 0xFFu;
  };
  p.Width = int(width);
  p.Height = int(height);
  p.Pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* b = reinterpret_cast<const unsigned char*>(d.data() + start + size_t(y) * bytesPerLine + 4 * x);
      // byteOrder 0 reads each pixel's bytes least significant first; the result is stored as
      // 0xRRGGBB.
      const uint32_t v = byteOrder == 0 ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                                        : uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
      p.Pixels[size_t(y) * width + x] = channel(v, redMask) << 16 | channel(v, greenMask) << 8 | channel(v, blueMask);
    }
  return p;
}

}  // namespace kt::test
