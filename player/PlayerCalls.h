#pragma once
// The sends of one monitor tick or one track action to the player (and to
// its helper window, which lives in the player's process). A player that is
// stopped, hung or busy must not hold the user-interface thread: each send
// waits at most kPlayerSendTimeoutMs, and once one has run out of time the
// window layer marks the player's process as not answering, so that every
// later send gives 0 at once until the player answers again. Within one
// call, once the player has stopped answering, nothing more is sent even if
// it comes back meanwhile: the call ends and the next one starts afresh.

#include "platform/WinMsg.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kt {

// Well under a second, and far above what a healthy player takes: the
// stand-in answers in well under a millisecond, and adding a file (which
// decodes its length) or writing a long playlist takes tens of milliseconds.
inline constexpr int kPlayerSendTimeoutMs = 400;

class TPlayerCalls {
 public:
  // budgetMs > 0 bounds the time all sends of the call take together, so a
  // player that answers each message just within its timeout cannot hold the
  // call either; 0: each send is bounded on its own.
  explicit TPlayerCalls(int budgetMs = 0);

  int64_t Send(HWND window, uint32_t msg, uint64_t wParam, int64_t lParam);
  int64_t SendCopyData(HWND window, uint64_t tag, std::string_view bytes);
  // One burst: written whole, so the player carries out all of it or none
  // of it, even when it stops before it answers.
  std::vector<int64_t> SendBurst(HWND window, const std::vector<TRequest>& requests);

  // False (and Stopped() from then on) when the player does not answer now.
  bool Usable(HWND window);
  // A send of this call ran out of time, the player was marked as not
  // answering, or the budget is spent: the call sends nothing more.
  bool Stopped() const { return stopped_; }

 private:
  int Timeout();  // for the next send; 0 when nothing may be sent
  void Check(HWND window);

  std::chrono::steady_clock::time_point deadline_{};
  bool budgeted_ = false;
  bool stopped_ = false;
};

}  // namespace kt
