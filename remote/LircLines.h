#pragma once
// The infrared server's wire: LF-ended lines of the form
// "<16 hex digits code> <2 hex digits repeat> <button> <remote>\n".
// Several lines can come in one read and one line over several reads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

// Collects the bytes of the reads and hands out whole lines, each with its
// line end as its last character. An incomplete tail waits for its end; a
// line that grows beyond kMaxLine bytes is dropped up to its end.
class TLircLineBuffer {
 public:
  static constexpr size_t kMaxLine = 4096;
  std::vector<std::string> Feed(std::string_view bytes);
  void Clear();  // a new connection starts afresh
  size_t Pending() const { return tail_.size(); }

 private:
  std::string tail_;
  bool overlong_ = false;  // dropping the rest of a line that grew too long
};

// The key text of one message (a whole line, its line end last): characters
// 21 … length-1 (1-based), the line end dropped. Nothing for 21 characters or
// fewer, or when the repeat counter (characters 18-19) is not "00".
std::optional<std::string> KeyTextOf(std::string_view message);

}  // namespace kt
