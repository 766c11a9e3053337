/*
 * Finds a top-level window by its WM_CLASS and asks the window manager to activate it, through an
 * EWMH client message sent over a fresh xcb connection. ActivateWindowOfClass connects, takes the
 * root of the display's screen, interns the two atoms, reads the root's client list and walks it
 * from the newest window down. ClassMatches reads each window's WM_CLASS and tests every NUL-ended
 * part with EqualsIgnoreCase. Replies are malloc'ed by xcb and released through TReply's free
 * deleter, and the connection is closed by its own owner on every return.
 */
#include "platform/Desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kt {
namespace {

// xcb hands replies to the caller to release with free, so this deleter lets unique_ptr own them.
struct TFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFree>;

// Only A-Z are folded: adding 32 turns 'A' (65) into 'a' (97). Texts of different length never
// match.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

// only_if_exists is 0, so a missing atom is created; a failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  TReply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// WM_CLASS holds the instance name and the class name, each ended by a NUL.
bool ClassMatches(xcb_connection_t* c, xcb_window_t w, std::string_view wmClass) {
  // Reads at most 256 32-bit units (1024 bytes) of WM_CLASS as STRING; any longer value is cut
  // there.
  TReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!r || r->format != 8) return false;
  const std::string value(static_cast<const char*>(xcb_get_property_value(r.get())),
                          size_t(xcb_get_property_value_length(r.get())));
  size_t from = 0;
  // For "xterm\0XTerm\0" the loop tests "xterm", then "XTerm" from 6, and stops at 12; a last part
  // without a NUL still counts through the npos branch.
  while (from < value.size()) {
    size_t end = value.find('\0', from);
    if (end == std::string::npos) end = value.size();
    if (EqualsIgnoreCase(std::string_view(value).substr(from, end - from), wmClass)) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

bool ActivateWindowOfClass(std::string_view wmClass) {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (session && std::strcmp(session, "wayland") == 0) return false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || wmClass.empty()) return false;
  int screenNumber = 0;
  // A null name makes xcb use DISPLAY and report the screen that DISPLAY names.
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(c, xcb_disconnect);
  if (!c || xcb_connection_has_error(c)) return false;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to that screen; a display with fewer screens leaves rem at 0 and the call fails.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return false;
  const xcb_window_t root = it.data->root;

  const xcb_atom_t clientList = Atom(c, "_NET_CLIENT_LIST");
  const xcb_atom_t activeWindow = Atom(c, "_NET_ACTIVE_WINDOW");
  if (clientList == XCB_ATOM_NONE || activeWindow == XCB_ATOM_NONE) return false;
  TReply<xcb_get_property_reply_t> list(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr));
  if (!list || list->format != 32) return false;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
  // The length is in bytes, so dividing by 4 gives the number of 32-bit window ids.
  const int count = xcb_get_property_value_length(list.get()) / 4;
  // The list runs from the oldest window to the newest.
  for (int i = count - 1; i >= 0; --i) {
    if (!ClassMatches(c, windows[i], wmClass)) continue;
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = windows[i];
    ev.type = activeWindow;
    ev.data.data32[0] = 2;  // from a pager: the user asked for it
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // EWMH client messages go to the root with both substructure masks, so the window manager
    // receives them and not the target window.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    // Wait until the server has taken the request before the connection closes.
    TReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Only the newest match is activated; older windows of the same class are not touched.
    return true;
  }
  return false;
}

}  // namespace kt
