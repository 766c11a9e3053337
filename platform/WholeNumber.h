#pragma once
// Whole numbers in text, read as the framework's string-to-integer reads them.

#include <cstdint>
#include <string_view>

namespace kt {

// Optional blanks in front, an optional sign, decimal digits, 32 bits;
// anything else (also trailing blanks) gives false.
bool ParseWholeNumber(std::string_view text, int32_t& value);

}  // namespace kt
