#pragma once
// A fresh folder below the system's temporary folder, removed with its content.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

// While it lives, this process may not write files beyond `bytes` (a write
// past the limit fails as on a full disk, instead of raising SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t saved_ = 0;
  void (*handler_)(int) = nullptr;
};

// Runs f in a child process that has no more rights than an ordinary user
// (as root, under the user "nobody"), so that modes that lock a file or
// folder away hold; with noThreads, one that may start no thread either.
// Returns what f returns, or "child failed".
std::string WithoutPrivileges(const std::function<std::string()>& f, bool noThreads = false);
inline std::string WithoutThreads(const std::function<std::string()>& f) { return WithoutPrivileges(f, true); }

}  // namespace kt::test
