#pragma once
// Window messages between the processes of one user.
//
// A window is a class name, a title and a handler. Registering one opens a
// local socket in the user's runtime folder; its handle is a non-zero
// integer that other processes find by class (and title) and send
// synchronous messages to. Handlers run on the receiving process's Qt event
// loop; a window of the sending process itself is called directly. A send to
// a dead window gives 0 at once, one to a hung window 0 after a bounded wait;
// after that the hung window's process is marked as not answering and
// further sends to any of its windows give 0 at once (see IsHungWindow).
// The wire format is described in docs/window-messages.md.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

using HWND = uint64_t;

inline constexpr uint32_t WM_NULL = 0;  // answered 0 by the layer itself: "are you there?"
inline constexpr uint32_t WM_CLOSE = 16;
inline constexpr uint32_t WM_COPYDATA = 74;
inline constexpr uint32_t WM_COMMAND = 273;
inline constexpr uint32_t WM_USER = 1024;

struct TCopyData {
  uint64_t Tag = 0;   // dwData
  std::string Bytes;  // the data, exactly cbData bytes
};

struct TMessage {
  uint32_t Msg = 0;
  uint64_t WParam = 0;
  int64_t LParam = 0;
  const TCopyData* CopyData = nullptr;  // only for WM_COPYDATA
};

using TWindowHandler = std::function<int64_t(const TMessage&)>;

// The folder holding the windows' sockets: $KLANGTRUHE_RUNTIME_DIR when set
// (tests give each run a folder of its own), else $XDG_RUNTIME_DIR/klangtruhe,
// else /tmp/klangtruhe-<uid>. Created with mode 0700 when missing; a folder
// that belongs to another user or that others may write to is refused
// (empty result).
std::string WindowFolder();

// Registers a window of this process. Needs a QCoreApplication; handlers run
// on the thread that registered the window. Returns 0 when the socket could
// not be opened.
HWND RegisterWindow(std::string_view className, std::string_view title, TWindowHandler handler);
void UnregisterWindow(HWND window);
void SetWindowTitle(HWND window, std::string_view title);

// The newest live window of that class (and title, when given); 0 when none.
// Windows whose process is gone are ignored and their files removed.
HWND FindWindow(std::string_view className, std::optional<std::string_view> title = std::nullopt);
bool IsWindow(HWND window);

// Synchronous: returns the handler's result, or 0 when the window is gone,
// the connection breaks, no answer comes within the send timeout or the
// window's process is marked as not answering.
int64_t SendMessage(HWND window, uint32_t msg, uint64_t wParam, int64_t lParam);
int64_t SendCopyData(HWND window, uint64_t tag, std::string_view bytes, uint64_t wParam = 0);
// The same, waiting at most timeoutMs instead of the send timeout.
int64_t SendMessageTimeout(HWND window, uint32_t msg, uint64_t wParam, int64_t lParam, int timeoutMs);

// A burst: the messages reach the window in order and are handled one after
// the other, as with SendMessage for each, but all are sent before the first
// answer is read. The results come in the same order; when the window goes
// away or does not answer in time, every result from there on is 0. A burst
// that was written whole is handled whole by the window, also when the
// sender has stopped waiting for the answers: a sender that must not leave
// a window with half of a sequence sends the sequence as one burst.
// timeoutMs > 0 bounds the wait for the whole burst instead of the send timeout.
struct TRequest {
  uint32_t Msg = 0;
  uint64_t WParam = 0;
  int64_t LParam = 0;
  const TCopyData* CopyData = nullptr;  // only for WM_COPYDATA
};
std::vector<int64_t> SendMessages(HWND window, const std::vector<TRequest>& requests, int timeoutMs = 0);

// How long a send waits for a window that does not answer (default 3000 ms).
void SetSendTimeout(int milliseconds);
int SendTimeout();

// Not answering. A send to another process's window that runs out of time
// (or gets something that is no answer) marks that process as not
// answering, as a window system marks a hung application: a send to any
// window of it then gives 0 at once, and nothing is delivered, until the
// process answers again. The first send after the mark, and after that one
// send per back-off (200 ms, doubling up to 1.6 s), puts a WM_NULL probe
// into the process's queue and waits up to 100 ms for its answer; an answer
// that comes later is taken by the next send or IsHungWindow, so a process
// that runs again is used again at once. A send already written stays
// written: the process handles it when it runs again, though nobody waits.
// IsHungWindow never waits.
bool IsHungWindow(HWND window);
// How long the window's process has not answered, in milliseconds; 0 when
// it is not marked.
int64_t NotAnsweringMs(HWND window);

}  // namespace kt
