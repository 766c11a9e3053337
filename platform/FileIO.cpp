/*
 * Whole-file reads and crash-safe replacements, built on POSIX calls. Reads loop over read in 64
 * KiB blocks and retry on EINTR. Every write goes through WriteTemporary, which makes a hidden
 * temporary beside the target, copies the old permissions, writes it fully and flushes it.
 * WriteFileAtomic then renames that one file over the target, while TFileSetWriter stages several
 * and Commit moves them with renameat2, swapping earlier ones back when a later move fails. Errors
 * come back as errno values in the generic category.
 */
#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {
namespace {

// A write may take fewer bytes than asked, so the loop resumes at the offset reached. A write of 0
// bytes sets ENOSPC so the caller still has an errno to report.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

// Missing and Failed both give false here; the error code is dropped.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes) {
  std::error_code ec;
  return ReadFileBytes(file, bytes, ec) == TReadOutcome::Read;
}

TReadOutcome ReadFileBytes(const std::filesystem::path& file, std::string& bytes, std::error_code& ec) {
  bytes.clear();
  ec.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return TReadOutcome::Missing;
    ec.assign(errno, std::generic_category());
    return TReadOutcome::Failed;
  }
  struct stat st{};
  // The size only reserves room; the loop reads until end of file whatever the size said.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(size_t(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec.assign(errno, std::generic_category());  // a folder gives EISDIR here
      break;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  // Bytes read before an error are dropped, so Failed always leaves bytes empty.
  if (ec) {
    bytes.clear();
    return TReadOutcome::Failed;
  }
  return TReadOutcome::Read;
}

namespace {

// Writes bytes to a new temporary file beside file, flushed to disk, with the
// permissions of the file it is to replace (or the usual ones for a new file).
// Returns its name, or an empty text and ec (and no file) on failure.
std::string WriteTemporary(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec) {
  ec.clear();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // "/a/cat.txt" gives "/a/.cat.txt.XXXXXX", whose Xs mkostemp replaces in place; the same folder
  // keeps the later rename on one file system.
  std::string tmpl = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return {};
  }
  struct stat old{};
  if (::stat(file.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    // The umask can only be read by setting it, so it is set back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is taken before close can change it; a close error counts only when the write itself
  // succeeded.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    ec.assign(err, std::generic_category());
    return {};
  }
  return tmpl;
}

void SyncFolder(const std::filesystem::path& file) {
  // Flushing the folder makes the new directory entry from the rename durable; failures here are
  // ignored.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec) {
  const std::string tmp = WriteTemporary(file, bytes, ec);
  if (tmp.empty()) return false;
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    ec.assign(errno, std::generic_category());
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

TFileSetWriter::~TFileSetWriter() { Discard(); }

void TFileSetWriter::Discard() {
  // After a successful Commit staged_ is empty, so this removes only temporaries of an uncommitted
  // or failed set.
  for (const TStaged& s : staged_) ::unlink(s.temporary.c_str());
  staged_.clear();
}

bool TFileSetWriter::Stage(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec) {
  std::string tmp = WriteTemporary(file, bytes, ec);
  if (tmp.empty()) return false;
  staged_.push_back({file, std::move(tmp)});
  return true;
}

bool TFileSetWriter::Commit(size_t& failed, std::error_code& ec) {
  ec.clear();
  failed = 0;
  enum class TMove { Swapped, Created, Replaced };  // Replaced: a plain rename over the old file
  std::vector<TMove> moves;
  moves.reserve(staged_.size());
  int err = 0;
  for (const TStaged& s : staged_) {
    const char* target = s.file.c_str();
    struct stat st{};
    // lstat looks at the entry itself, so a link is exchanged as an entry and not followed.
    const bool exists = ::lstat(target, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      err = EISDIR;
      break;
    }
    // RENAME_NOREPLACE makes the move fail with EEXIST if a file appeared after the lstat, instead
    // of overwriting it unswapped.
    const unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, target, flags) == 0) {
      moves.push_back(exists ? TMove::Swapped : TMove::Created);
      continue;
    }
    // EINVAL or ENOSYS means the kernel or file system lacks these flags; the plain rename
    // fallback is recorded as Replaced, which the undo below leaves in place.
    if ((errno == EINVAL || errno == ENOSYS) && ::rename(s.temporary.c_str(), target) == 0) {
      moves.push_back(exists ? TMove::Replaced : TMove::Created);
      continue;
    }
    err = errno;
    break;
  }
  // With three staged files and the second failing, moves holds one entry, that one is undone, and
  // failed is 1, the zero-based position of the failing file. A swap is exchanged back; a created
  // file returns to its temporary for Discard to remove.
  if (moves.size() < staged_.size()) {
    // Put back what was moved, latest first.
    for (size_t j = moves.size(); j-- > 0;) {
      const TStaged& s = staged_[j];
      if (moves[j] == TMove::Swapped)
        ::renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.file.c_str(), RENAME_EXCHANGE);
      else if (moves[j] == TMove::Created)
        ::rename(s.file.c_str(), s.temporary.c_str());
    }
    failed = moves.size();
    ec.assign(err, std::generic_category());
    Discard();
    return false;
  }
  // The temporaries of swapped files now hold the old ones.
  for (size_t j = 0; j < staged_.size(); ++j) {
    // After an exchange the temporary name holds the old file, so removing it drops the old
    // contents.
    if (moves[j] == TMove::Swapped) ::unlink(staged_[j].temporary.c_str());
    // Each folder is flushed once per run of consecutive files in it: a/x, a/y, b/z flush a and
    // then b.
    if (j == 0 || staged_[j].file.parent_path() != staged_[j - 1].file.parent_path()) SyncFolder(staged_[j].file);
  }
  staged_.clear();
  return true;
}

}  // namespace kt
