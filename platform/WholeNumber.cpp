/*
 * Reads a 32-bit whole number from text: leading spaces, then "$" or "0x" with hex digits, or an
 * optional sign with decimal digits, with nothing after.
 */
#include "platform/WholeNumber.h"

#include <limits>

namespace kt {

namespace {

// Every character must be a digit of the base, and empty text fails; checking after each digit
// keeps the value under 16 × 2^31, so int64 never overflows.
bool ParseDigits(std::string_view digits, int base, int64_t limit, int64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * base + d;
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  if (!text.empty() && text.front() == '$') {
    if (!ParseDigits(text.substr(1), 16, kMax, v)) return false;
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!ParseDigits(text.substr(2), 16, kMax, v)) return false;
  } else {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    // A minus allows one more: "-2147483648" reaches 2147483648 = kMax + 1 and negates to the
    // int32 minimum.
    if (!ParseDigits(text, 10, negative ? kMax + 1 : kMax, v)) return false;
    if (negative) v = -v;
  }
  value = int32_t(v);
  return true;
}

}  // namespace kt
