#pragma once
// Whole numbers in text, read as the framework's string-to-integer reads them.

#include <cstdint>
#include <string_view>

namespace kt {

// Optional blanks in front, then an optional sign and decimal digits, or "$"
// or "0x" and hexadecimal digits; 32 bits. Anything else (also trailing
// blanks) gives false.
bool ParseWholeNumber(std::string_view text, int32_t& value);

}  // namespace kt
