#include "remote/LircLines.h"

namespace kt {

// A line counts with its line end: at most kMaxLine bytes get through. An
// incomplete tail that already holds kMaxLine bytes can only become a longer
// line, so it is given up at once and the rest up to the next line end is
// skipped; the tail therefore never holds more than kMaxLine - 1 bytes.
std::vector<std::string> TLircLineBuffer::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) {
      const std::string_view rest = bytes.substr(pos);
      if (!overlong_) {
        if (tail_.size() + rest.size() >= kMaxLine) {
          tail_.clear();
          tail_.shrink_to_fit();
          overlong_ = true;
        } else {
          tail_.append(rest);
        }
      }
      break;
    }
    const std::string_view piece = bytes.substr(pos, end - pos + 1);
    pos = end + 1;
    if (overlong_) {
      overlong_ = false;  // the end of the dropped line
      continue;
    }
    if (tail_.size() + piece.size() > kMaxLine) {
      tail_.clear();
      continue;
    }
    tail_.append(piece);
    lines.push_back(std::move(tail_));
    tail_.clear();
  }
  return lines;
}

void TLircLineBuffer::Clear() {
  tail_.clear();
  overlong_ = false;
}

std::optional<std::string> KeyTextOf(std::string_view message) {
  // "<16 hex digits> <2 hex digits repeat> <key text>\n": the repeat counter
  // sits at indices 17 and 18, the key text starts at index 20.
  if (message.size() <= 21) return std::nullopt;
  if (message[17] != '0' || message[18] != '0') return std::nullopt;
  return std::string(message.substr(20, message.size() - 21));
}

}  // namespace kt
