#pragma once
// A private X display for end-to-end tests: Xvfb on a display number of its
// own, optionally with a window manager (openbox) and a task bar that
// reserves a strip of the screen, and the command-line tools that act on it
// as a person would (xdotool for keys and the mouse, xprop, xwininfo).

#include "tests/support/Process.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kt::test {

class XSession {
 public:
  struct Options {
    int Width = 1280, Height = 1024;
    bool WindowManager = true;
    int TaskBarHeight = 0;  // a dock along the bottom edge that reserves this many pixels
  };
  explicit XSession(const Options& options);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Display() const { return display_; }  // ":N"
  // The environment a program on this display needs.
  std::map<std::string, std::string> Env() const { return {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}}; }

  // Runs a tool with DISPLAY set; returns its standard output (empty on failure).
  std::string Run(const std::vector<std::string>& argv) const;
  // xdotool with these arguments.
  std::string Xdotool(const std::vector<std::string>& args) const;

  // Real input through the X server.
  void Type(const std::string& text) const;
  void Key(const std::string& keys) const;  // "Return", "ctrl+Return", "F4", ...
  void MoveTo(int x, int y) const;
  void Click(int x, int y, int button = 1) const;
  void DoubleClick(int x, int y) const;
  void Drag(int fromX, int fromY, int toX, int toY) const;

  // The strip the task bar reserves has reached the window manager's work area.
  bool WorkAreaIs(int x, int y, int width, int height) const;

  // What the screen shows: 0xRRGGBB per pixel, row by row (empty when xwd fails).
  struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
  };
  Picture Screenshot() const;

 private:
  bool ok_ = false;
  std::string display_;
  ChildProcess server_, wm_, taskBar_;
};

}  // namespace kt::test
