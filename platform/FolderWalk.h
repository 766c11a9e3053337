#pragma once
// The pieces of a depth-first walk through folders that both the indexing run
// and the synchronisation share: telling folders among a listing's entries,
// and never entering a folder the walk is already inside (a link back up
// would walk the same tree again, without end).

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace kt {

// Whether an entry the listing calls a link, or could not type, is a folder
// once links are followed.
bool IsFolderEntry(int dirFd, const char* name, unsigned char type);

// The folders on the walk's current path, by device and inode.
class TFolderPath {
 public:
  // Opens the folder for listing; null when it cannot be listed (missing, no
  // access, not a folder) or when the walk is inside it already. id receives
  // its device and inode for Enter.
  DIR* Open(const std::string& native, struct stat& id) const;
  void Enter(const struct stat& id) { inside_.emplace_back(id.st_dev, id.st_ino); }
  void Leave() { inside_.pop_back(); }

 private:
  std::vector<std::pair<dev_t, ino_t>> inside_;
};

}  // namespace kt
