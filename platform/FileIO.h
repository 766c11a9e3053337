#pragma once
// Whole-file reads and writes of byte strings.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kt {

// Reads the whole file. A missing or unreadable file gives false and an empty text.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes);

enum class TReadOutcome {
  Read,     // bytes hold the file
  Missing,  // there is no such file: bytes are empty
  Failed,   // the file is there but cannot be read (no rights, a folder, an I/O error): ec says why
};
// Reads the whole file, telling a missing file from one that cannot be read.
TReadOutcome ReadFileBytes(const std::filesystem::path& file, std::string& bytes, std::error_code& ec);

// Replaces the file with exactly these bytes. The bytes go to a temporary file
// in the same folder, which is flushed to disk and then renamed over the old
// file, so a write that fails half-way (full disk, crash) leaves the old file
// as it was. Returns false and sets ec when the new file could not be written;
// no temporary file is left behind then.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec);

// Several files replaced together, or none of them.
//
// Stage writes each file's bytes to a temporary file beside it (flushed to
// disk, the old file's permissions); Commit then moves them all into place.
// Each move swaps the new file with the old one (renameat2 RENAME_EXCHANGE),
// so when a later move fails the earlier ones are swapped back and every file
// is as it was. A file system without the swap gets a plain rename, which
// cannot be undone; a target that is a folder is refused before it is
// touched. Temporaries never outlive the writer.
class TFileSetWriter {
 public:
  TFileSetWriter() = default;
  ~TFileSetWriter();  // removes the temporaries of a set that was not committed
  TFileSetWriter(const TFileSetWriter&) = delete;
  TFileSetWriter& operator=(const TFileSetWriter&) = delete;

  // False and ec when the temporary could not be written (none is left then).
  bool Stage(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec);
  // Moves every staged file into place, in the order staged. On failure no
  // file has changed, failed is the position of the file that could not be
  // put in place, and ec says why. The set is empty afterwards either way.
  bool Commit(size_t& failed, std::error_code& ec);
  // Drops the staged files.
  void Discard();

  size_t size() const { return staged_.size(); }

 private:
  struct TStaged {
    std::filesystem::path file;
    std::string temporary;
  };
  std::vector<TStaged> staged_;
};

}  // namespace kt
