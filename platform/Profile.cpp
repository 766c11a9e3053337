#include "platform/Profile.h"

#include "platform/FileIO.h"

#include <limits>

namespace kt {
namespace {

constexpr size_t kNone = size_t(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A line "[name]" (blanks allowed around the brackets and the name). A "["
// without "]" is no section header.
bool SectionOf(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

// A line "key=value" (blanks around both dropped). Lines without "=" hold no key.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// The header line of the first section of that name, or kNone.
size_t FindSection(const std::vector<std::string>& lines, std::string_view section) {
  std::string_view name;
  for (size_t i = 0; i < lines.size(); ++i)
    if (SectionOf(lines[i], name) && SameName(name, section)) return i;
  return kNone;
}

// The line after the last line of the section whose header is at header.
size_t SectionEnd(const std::vector<std::string>& lines, size_t header) {
  std::string_view name;
  size_t i = header + 1;
  while (i < lines.size() && !SectionOf(lines[i], name)) ++i;
  return i;
}

// The first line of the section that holds the key, or kNone.
size_t FindKey(const std::vector<std::string>& lines, size_t header, std::string_view key) {
  const size_t end = SectionEnd(lines, header);
  std::string_view k, v;
  for (size_t i = header + 1; i < end; ++i)
    if (KeyOf(lines[i], k, v) && SameName(k, key)) return i;
  return kNone;
}

// A line end inside a name or a value would split its line in two on the
// next read; the text is cut there.
std::string_view OneLine(std::string_view s) {
  const size_t end = s.find_first_of("\r\n");
  return end == std::string_view::npos ? s : s.substr(0, end);
}


}  // namespace


bool TProfile::Load(const std::filesystem::path& file, std::error_code& ec) {
  lines_.clear();
  std::string bytes;
  switch (ReadFileBytes(file, bytes, ec)) {
    case TReadOutcome::Read:
      Parse(bytes);
      return true;
    case TReadOutcome::Missing:
      ec.clear();
      return true;
    case TReadOutcome::Failed:
      break;
  }
  return false;
}

void TProfile::Parse(std::string_view bytes) {
  lines_.clear();
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(bytes.substr(start));
      break;
    }
    lines_.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
}

std::string TProfile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const size_t header = FindSection(lines_, section);
  if (header == kNone) return std::string(def);
  const size_t line = FindKey(lines_, header, key);
  if (line == kNone) return std::string(def);
  std::string_view k, v;
  KeyOf(lines_[line], k, v);
  return std::string(v);
}

int32_t TProfile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  int32_t value;
  // ReadString has dropped the blanks around the value.
  return ParseWholeNumber(ReadString(section, key, ""), value) ? value : def;
}

void TProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = OneLine(section);
  key = OneLine(key);
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(OneLine(value));

  const size_t header = FindSection(lines_, section);
  if (header == kNone) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  const size_t at = FindKey(lines_, header, key);
  if (at != kNone) {
    lines_[at] = std::move(line);
    return;
  }
  // After the section's last line that is not empty, so that a blank line
  // before the next section stays where it is.
  size_t end = SectionEnd(lines_, header);
  while (end > header + 1 && Trim(lines_[end - 1]).empty()) --end;
  lines_.insert(lines_.begin() + std::ptrdiff_t(end), std::move(line));
}

void TProfile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::string TProfile::Bytes() const {
  size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& line : lines_) bytes.append(line).append("\r\n");
  return bytes;
}

bool TProfile::Save(const std::filesystem::path& file, std::error_code& ec) const {
  return WriteFileAtomic(file, Bytes(), ec);
}

}  // namespace kt
