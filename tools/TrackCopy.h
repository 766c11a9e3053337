#pragma once
// Copying the missing tracks of a synchronisation into the target folder.
//
// One run for all pairs, in order. Target folders that are missing are made
// without asking; a target file that exists is replaced without asking. Each
// copy is written to a temporary name in the target folder and renamed into
// place when it is complete, so a copy that fails or is cut short never
// leaves a truncated file under the track's name. A file that cannot be read
// or written is named in a German message with the reason, and the user
// chooses to skip it or to stop the run.

#include "tools/Synchronisation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kt {

// What the copy shows and asks while it works.
class ICopyProgress {
 public:
  virtual ~ICopyProgress() = default;
  // Before file index (0-based) of count is copied.
  virtual void Started(size_t index, size_t count, const TSyncCopy& pair) = 0;
  // Bytes of the whole run done so far, of all.
  virtual void Moved(uint64_t done, uint64_t total) = 0;
  // Lets the user interface work, often (between files and between the
  // pieces of a file). True once the user has asked to stop: the run ends
  // after the file under way.
  virtual bool ProcessEvents() = 0;
  // A file could not be copied: the message (Windows-1252). True: skip it
  // and go on; false: stop the run.
  virtual bool SkipAfterError(const std::string& message) = 0;
};

struct TCopyOutcome {
  size_t Copied = 0;    // files now in place
  size_t Skipped = 0;   // files that failed and were skipped
  bool Cancelled = false;  // the user stopped the run (Abbrechen, or "stop" after an error)
};

TCopyOutcome CopyTrackFiles(const std::vector<TSyncCopy>& pairs, ICopyProgress& progress);

// The reason of a failed file operation, in German.
std::string CopyErrorReason(int error);

// What the user is told after a run that did not copy everything; empty
// when every file was copied.
std::string CopyOutcomeText(const TCopyOutcome& outcome, size_t count);

// The prefix of the temporary files a copy writes before its rename.
inline constexpr const char* kCopyTemporaryPrefix = ".klangtruhe-kopie-";

}  // namespace kt
