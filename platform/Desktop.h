#pragma once
// The desktop around the program: bringing another program's window to the
// front. X11 only (through xcb); under Wayland, or without a display, the
// calls do nothing.

#include <string_view>

namespace kt {

// Asks the window manager to activate the newest top-level window (from the
// root window's _NET_CLIENT_LIST) whose WM_CLASS instance or class name
// equals wmClass without regard to ASCII letter case, as a pager would
// (_NET_ACTIVE_WINDOW, source indication 2). False when there is no such
// window, no X display, or the session is a Wayland one.
bool ActivateWindowOfClass(std::string_view wmClass);

}  // namespace kt
