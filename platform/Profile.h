#pragma once
// Settings files in the INI format (sections in brackets, one "key=value"
// line per key, CR LF line ends, 8-bit text), read and written by the rules
// programs of the INI world expect: section and key names are compared
// without regard to case, blanks around a value are dropped, and writing a
// key replaces its line in place or appends it to its section (creating the
// section when needed) while every other line stays byte for byte.

#include "platform/WholeNumber.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kt {

class TProfile {
 public:
  // An empty profile; Load fills it from a file.
  TProfile() = default;

  // Reads the file. A missing file gives an empty profile and true; a file
  // that is there but cannot be read gives an empty profile, false and ec.
  bool Load(const std::filesystem::path& file, std::error_code& ec);
  // Takes the lines of a file's bytes (CR LF, LF or a lone CR end a line).
  void Parse(std::string_view bytes);

  // The value of the first matching key of the first matching section,
  // blanks (spaces and tabs) around it dropped; def when either is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The value as a whole number (ParseWholeNumber of platform/WholeNumber.h,
  // after the blanks around it are dropped); def for anything else (also for
  // a missing key).
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // The whole file as it would be written: every line followed by CR LF.
  std::string Bytes() const;
  // Writes the file atomically: it is either replaced whole or left as it was.
  bool Save(const std::filesystem::path& file, std::error_code& ec) const;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kt
