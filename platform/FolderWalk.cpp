/*
 * Folder detection and a loop guard for a depth-first walk; TFolderPath keeps the device and inode
 * of each folder entered.
 */
#include "platform/FolderWalk.h"

#include <fcntl.h>

namespace kt {

// An untyped entry is checked with lstat first; any other type, links included, is judged by
// following links.
bool IsFolderEntry(int dirFd, const char* name, unsigned char type) {
  struct stat st{};
  if (type == DT_UNKNOWN) {
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
  }
  return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

DIR* TFolderPath::Open(const std::string& native, struct stat& id) const {
  DIR* dir = ::opendir(native.c_str());
  if (!dir) return nullptr;
  if (::fstat(::dirfd(dir), &id) != 0) {
    ::closedir(dir);
    return nullptr;
  }
  // A folder already on the current path is refused, which stops a link back up.
  for (const auto& [dev, ino] : inside_)
    if (dev == id.st_dev && ino == id.st_ino) {
      ::closedir(dir);
      return nullptr;
    }
  return dir;
}

}  // namespace kt
