/*
 * Finds the player from its registered open command, derives the playlist file from the player's
 * folder, checks the installed version at start-up with a question to the user as fallback, and
 * sends transport and raise messages with the per-send timeout. The path helpers give empty or
 * bare results until LocatePlayer has filled PlayerCommand.
 */
#include "player/PlayerLink.h"

#include "platform/Desktop.h"
#include "platform/FileVersion.h"
#include "platform/Processes.h"
#include "player/PlayerCalls.h"
#include "player/PlayerInterface.h"

#include <cstdlib>
#include <sys/stat.h>

namespace kt {

void TPlayerLink::LocatePlayer(TRegistry& registry) {
  std::string value;
  if (registry.OpenKey(player::kOpenCommandKey, true))
    value = registry.DefaultValue(player::kOpenCommandKey).value_or(std::string());
  // A value shorter than five characters leaves PlayerCommand empty. Example: "C:\W\winamp.exe" in
  // quotes followed by a blank and the quoted %1 loses those last five and keeps the quoted path.
  PlayerCommand = value.size() >= 5 ? value.substr(0, value.size() - 5) : std::string();
  const std::string path = UnquotedPath();
  const size_t cut = path.find_last_of("\\:");
  // Without any "\" or ":" the playlist file is the bare file name.
  PlaylistFile = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + player::kPlaylistFileName;
}

std::string TPlayerLink::UnquotedPath() const {
  // The first and last characters are dropped whatever they are, so the command is taken to be
  // quoted.
  return PlayerCommand.size() >= 2 ? PlayerCommand.substr(1, PlayerCommand.size() - 2) : std::string();
}

TPlayerLink::TCheck TPlayerLink::CheckPlayer(IDialogService& dialogs, QObject* owner, bool noPlayerRequested) const {
  const std::string path = UnquotedPath();
  struct stat st{};
  const bool exists = !path.empty() && ::stat(NativePlayerPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A missing or non-regular file, an older version and a no-player request all lead to the same
  // question; Yes goes on without a player, No ends the program.
  if (exists && PlayerVersion(NativePlayerPath()) >= kMinimumPlayerVersion && !noPlayerRequested)
    return TCheck::Accepted;
  const TAnswer a = dialogs.MessageBox(
      owner, "Die Klangtruhe ben\xF6tigt Winamp 2.05 oder neuer! Programm trotzdem ausf\xFChren?", "Fehler",
      TButtons::YesNo);
  return a == TAnswer::Yes ? TCheck::NoPlayer : TCheck::EndProgram;
}

void TPlayerLink::Transport(uint64_t command) const {
  // The answer is not used; a player that does not answer holds this send for at most the timeout.
  SendMessageTimeout(PlayerWindow, WM_COMMAND, command, 0, kPlayerSendTimeoutMs);
}

void TPlayerLink::ShowPlayer() const {
  SendMessageTimeout(PlayerWindow, WM_USER, 0, player::kStandinRaiseWindow, kPlayerSendTimeoutMs);
}

void TPlayerLink::ShowVolumeControl() {
  // KLANGTRUHE_VOLUME_CONTROL names another mixer (tests use a window of their own).
  const char* other = std::getenv("KLANGTRUHE_VOLUME_CONTROL");
  // An empty variable counts as unset and falls back to the default mixer.
  const std::string program = other && *other ? other : kVolumeControlProgram;
  // A running mixer is brought to the front (its window's class is its
  // name); a failure to start one is ignored.
  if (IsProgramRunning(program)) {
    ActivateWindowOfClass(program);
    return;
  }
  StartProgram(program);
}

}  // namespace kt
