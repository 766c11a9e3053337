/*
 * Copies each source and target pair of a synchronisation run in order, writing every file under a
 * temporary name in its target folder and renaming it into place once its descriptor has closed
 * without error. CopyTrackFiles first sums the sizes of the regular source files to get a byte
 * total, then runs one TOneCopy per pair. All copies advance one shared done counter, so Moved
 * reports bytes of the whole run. A failure becomes a German message from FailureMessage and
 * CopyErrorReason, and the progress object decides whether to skip the file or stop.
 * CopyOutcomeText turns the final counts into the closing text.
 */
#include "tools/TrackCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace kt {

// Several error numbers share one text; any other number shows its value, e.g. 5000 gives
// "Systemfehler 5000".
std::string CopyErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC:
    case EDQUOT: return "Nicht gen\xFCgend Speicherplatz auf dem Datentr\xE4ger";
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case EROFS: return "Der Datentr\xE4ger ist schreibgesch\xFCtzt";
    case EISDIR: return "Dort steht ein Ordner gleichen Namens";
    case ENOTDIR: return "Ein Teil des Pfads ist kein Ordner";
    case EEXIST: return "Dort steht bereits eine Datei gleichen Namens";
    case ENAMETOOLONG: return "Der Name ist zu lang";
    case EIO: return "Ein-/Ausgabefehler des Datentr\xE4gers";
    case EFBIG: return "Die Datei ist zu gro\xDF f\xFCr den Datentr\xE4ger";
    case EMFILE:
    // The literal is split after "\xF6" because a following "f" would otherwise be read as part of
    // the hex escape.
    case ENFILE: return "Zu viele ge\xF6""ffnete Dateien";
    case EINVAL:
    case ENODEV:
    case ENXIO: return "Keine gew\xF6hnliche Datei";
    default: return "Systemfehler " + std::to_string(error);
  }
}

std::string CopyOutcomeText(const TCopyOutcome& outcome, size_t count) {
  // Example: 3 of 5 copied, 1 skipped, not cancelled gives "Kopiert: 3 von 5 Tracks. Übersprungen:
  // 1.".
  if (outcome.Copied == count) return {};
  std::string text = outcome.Cancelled ? "Kopieren abgebrochen. " : "";
  text += "Kopiert: " + std::to_string(outcome.Copied) + " von " + std::to_string(count) + " Tracks.";
  if (outcome.Skipped > 0) text += " \xDC""bersprungen: " + std::to_string(outcome.Skipped) + ".";
  return text;
}

namespace {

// 1 MiB per read, which also sets how often Moved and ProcessEvents run within one file.
constexpr size_t kPiece = size_t(1) << 20;

// The permissions of a new file: what the user's umask leaves of rw-rw-rw-.
// (Read from the kernel's status of the process: setting the mask to learn
// it would change it for a moment for every thread.)
mode_t NewFileMode() {
  // Computed once per process. If /proc cannot be read or holds no Umask line, 022 is assumed,
  // giving 0644; a umask of 002 gives 0664.
  static const mode_t mode = [] {
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      unsigned value = 0;
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
          mask = mode_t(value & 0777);
          break;
        }
      std::fclose(f);
    }
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  // The error of closing (a network file system may report a failed write only here).
  int Close() {
    // After the first call fd_ is -1, so later calls, including the destructor's, do nothing and
    // return 0.
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Kind picks the message; Error is the errno value passed to CopyErrorReason.
struct TFailure {
  enum { None, Read, Write, Folder } Kind = None;
  int Error = 0;
};

// Copies one file; on failure no temporary file stays behind and the target
// is as it was.
class TOneCopy {
 public:
  // Only references are kept: the pair, the progress object and the run's done counter must
  // outlive the object.
  TOneCopy(const TSyncCopy& pair, ICopyProgress& progress, uint64_t& done, uint64_t total)
      : pair_(pair), progress_(progress), done_(done), total_(total) {}

  TFailure Run() {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; the S_ISREG check below then
    // rejects it.
    TFd source(::open(pair_.Source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.get() < 0) return Fail(TFailure::Read, errno);
    struct stat st{};
    if (::fstat(source.get(), &st) != 0) return Fail(TFailure::Read, errno);
    // A pipe or a device under an ".mp3" name is no track.
    if (!S_ISREG(st.st_mode)) return Fail(TFailure::Read, ENXIO);

    const std::filesystem::path folder = pair_.Target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(TFailure::Folder, ec.value());

    // mkostemp creates the file exclusively, with a unique suffix in place of the six X. Because
    // it lies in the target folder, the rename stays within one file system.
    std::string name = (folder / kCopyTemporaryPrefix).string() + "XXXXXX";
    TFd target(::mkostemp(name.data(), O_CLOEXEC));
    if (target.get() < 0) return Fail(TFailure::Write, errno);
    // From here on, the destructor unlinks this file unless the rename succeeds and clears the
    // name.
    temporary_ = name;

    std::string buffer(kPiece, '\0');
    for (;;) {
      const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(TFailure::Read, errno);
      }
      if (n == 0) break;
      // write may accept fewer bytes than asked, so the loop resumes at the first unwritten byte.
      for (ssize_t at = 0; at < n;) {
        const ssize_t w = ::write(target.get(), buffer.data() + at, size_t(n - at));
        if (w < 0) {
          if (errno == EINTR) continue;
          return Fail(TFailure::Write, errno);
        }
        at += w;
      }
      done_ += uint64_t(n);
      // done is clamped because a source may have grown since its size was summed.
      progress_.Moved(std::min(done_, total_), total_);
      progress_.ProcessEvents();  // a stop waits until this file is done
    }
    ::fchmod(target.get(), NewFileMode());
    // The copy keeps the track's modification time, as a file manager's copy does.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(target.get(), times);
    // The close error is checked before the rename, so a write failure reported only at close
    // never replaces the existing target.
    if (const int e = target.Close()) return Fail(TFailure::Write, e);
    if (::rename(temporary_.c_str(), pair_.Target.c_str()) != 0) return Fail(TFailure::Write, errno);
    temporary_.clear();
    return {};
  }

  ~TOneCopy() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }

 private:
  TFailure Fail(decltype(TFailure::Kind) kind, int error) { return {kind, error}; }

  const TSyncCopy& pair_;
  ICopyProgress& progress_;
  uint64_t& done_;
  const uint64_t total_;
  std::string temporary_;
};

// Read failures name the source, while folder and write failures name the target, each in catalog
// form.
std::string FailureMessage(const TSyncCopy& pair, const TFailure& f) {
  std::string text;
  switch (f.Kind) {
    case TFailure::Read: text = "Die Datei \"" + pair.SourceCatalog + "\" kann nicht gelesen werden"; break;
    case TFailure::Folder:
      text = "Der Zielordner von \"" + pair.TargetCatalog + "\" kann nicht angelegt werden";
      break;
    default: text = "Die Datei \"" + pair.TargetCatalog + "\" kann nicht geschrieben werden"; break;
  }
  text += ": " + CopyErrorReason(f.Error) + ".\r\n\r\nDiese Datei \xFC" "berspringen und die \xFC" "brigen kopieren?";
  return text;
}

}  // namespace

TCopyOutcome CopyTrackFiles(const std::vector<TSyncCopy>& pairs, ICopyProgress& progress) {
  TCopyOutcome outcome;
  uint64_t total = 0, done = 0;
  for (const TSyncCopy& pair : pairs) {
    struct stat st{};
    // Sources that cannot be stat'ed or are not regular add nothing here; their copy then fails in
    // Run.
    if (::stat(pair.Source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
  }
  progress.Moved(0, total);
  for (size_t i = 0; i < pairs.size(); ++i) {
    // Checked before each file, so a stop asked for during a file takes effect once that file is
    // done.
    if (progress.ProcessEvents()) {
      outcome.Cancelled = true;
      break;
    }
    progress.Started(i, pairs.size(), pairs[i]);
    // The temporary TOneCopy is destroyed at the end of this statement, removing any leftover
    // temporary file before the user is asked.
    const TFailure f = TOneCopy(pairs[i], progress, done, total).Run();
    if (f.Kind == TFailure::None) {
      ++outcome.Copied;
    } else if (progress.SkipAfterError(FailureMessage(pairs[i], f))) {
      ++outcome.Skipped;
    } else {
      outcome.Cancelled = true;
      break;
    }
  }
  // Sets the gauge to full even after skips or a cancel.
  progress.Moved(total, total);
  return outcome;
}

}  // namespace kt
