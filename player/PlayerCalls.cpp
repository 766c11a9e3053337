/*
 * Bounds the sends of one call to the player: each send waits at most the smaller of
 * kPlayerSendTimeoutMs and what is left of the call's budget, and after each send the window is
 * checked, so a hung player stops the call. Once the call has stopped, Send and SendBurst send
 * nothing and give zeros, so callers test Stopped() rather than the answers.
 */
#include "player/PlayerCalls.h"

#include <algorithm>

namespace kt {

TPlayerCalls::TPlayerCalls(int budgetMs) : budgeted_(budgetMs > 0) {
  if (budgeted_) deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
}

// With a budget of 600 ms of which 450 are spent, the next send waits at most 150 ms; with 100
// spent it waits 400. A spent budget stops the whole call, not just this send.
int TPlayerCalls::Timeout() {
  if (stopped_) return 0;
  if (!budgeted_) return kPlayerSendTimeoutMs;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) {
    stopped_ = true;
    return 0;
  }
  return int(std::min<int64_t>(left, kPlayerSendTimeoutMs));
}

void TPlayerCalls::Check(HWND window) {
  if (IsHungWindow(window)) stopped_ = true;
}

bool TPlayerCalls::Usable(HWND window) {
  if (!stopped_) Check(window);
  return !stopped_;
}

int64_t TPlayerCalls::Send(HWND window, uint32_t msg, uint64_t wParam, int64_t lParam) {
  const int timeout = Timeout();
  if (timeout == 0) return 0;
  const int64_t result = SendMessageTimeout(window, msg, wParam, lParam, timeout);
  // A send that ran out of time leaves the window marked as hung, so this check stops the call and
  // its answer is replaced by 0.
  Check(window);
  return stopped_ ? 0 : result;
}

int64_t TPlayerCalls::SendCopyData(HWND window, uint64_t tag, std::string_view bytes) {
  const TCopyData data{tag, std::string(bytes)};
  return SendBurst(window, {TRequest{WM_COPYDATA, 0, 0, &data}})[0];
}

std::vector<int64_t> TPlayerCalls::SendBurst(HWND window, const std::vector<TRequest>& requests) {
  const int timeout = Timeout();
  if (timeout == 0) return std::vector<int64_t>(requests.size(), 0);
  std::vector<int64_t> results = SendMessages(window, requests, timeout);
  Check(window);
  // Every answer is zeroed, so answers from before the player stopped are not used either.
  if (stopped_) std::fill(results.begin(), results.end(), 0);
  return results;
}

}  // namespace kt
