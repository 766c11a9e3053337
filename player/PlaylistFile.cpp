/*
 * Serialises use of the playlist file through a gate that queues work arriving while other work
 * runs, asks the player to rewrite the file, and polls for it while processing events.
 */
#include "player/PlaylistFile.h"

#include "platform/FileIO.h"
#include "player/PlayerInterface.h"

#include <fcntl.h>
#include <unistd.h>

namespace kt {

void TPlaylistFileGate::Run(std::function<void()> work) {
  // Work arriving while other work runs, for instance from events processed inside it, is queued
  // rather than nested; it runs in order before busy_ clears, including work queued meanwhile.
  if (busy_) {
    waiting_.push_back(std::move(work));
    return;
  }
  busy_ = true;
  work();
  while (!waiting_.empty()) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
  busy_ = false;
}

bool RequestPlaylistFile(const TPlayerLink& player, TPlayerCalls& calls) {
  if (!calls.Usable(player.PlayerWindow)) return false;
  ::unlink(player.NativePlaylistFile().c_str());
  calls.Send(player.PlayerWindow, WM_USER, 0, player::kRequestWritePlaylist);
  return !calls.Stopped();
}

std::optional<TLineList> WaitForPlaylistFile(const TPlayerLink& player, const std::function<void()>& processEvents) {
  const std::filesystem::path file = player.NativePlaylistFile();
  for (int attempt = 0; attempt < kPlaylistFileAttempts; ++attempt) {
    // Opening only tests that the file is there; it is read whole afterwards. No attempt sleeps,
    // so how long the wait lasts depends on the event processing.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (processEvents) processEvents();
    if (fd >= 0) {
      ::close(fd);
      std::string bytes;
      if (!ReadFileBytes(file, bytes)) return std::nullopt;
      return TLineList::FromText(std::move(bytes));
    }
  }
  return std::nullopt;
}

}  // namespace kt
