#pragma once
// The learned remote: which key text stands for which of the fifteen remote
// functions, whether remote support is on, the length of an index number and
// the time allowed between two keys; kept in the settings file "Winlirc.txt"
// in the program's folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kt {

// Slots 0 … 9 are the digits; the rest are the functions.
enum TRemoteSlot : int {
  rsReset = 10,
  rsPlay = 11,        // Abspielen
  rsEnqueue = 12,     // Einreihen
  rsEnqueueNow = 13,  // Einr. jetzt
  rsRange = 14,       // Von - Bis
};
inline constexpr int kRemoteSlotCount = 15;
inline constexpr const char* kNotLearned = "---";
inline constexpr const char* kRemoteSettingsFile = "Winlirc.txt";

using TRemoteButtonNames = std::array<std::string, kRemoteSlotCount>;

struct TRemoteKeyMap {
  bool RemoteEnabled = false;
  int32_t DigitCount = 4;
  int32_t DigitInterval = 4;  // seconds
  TRemoteButtonNames ButtonNames = DefaultButtonNames();
  // "Anzeige" in "Einstellungen": show what the remote has taken so far.
  // Only read, never written.
  bool ShowEntry = false;

  static TRemoteButtonNames DefaultButtonNames();
};

// The dialog's rows, top to bottom: slots 1 … 9, 0, 10 … 14.
extern const std::array<int, kRemoteSlotCount> kRemoteSlotRowOrder;
// "Taste <0>" … "Taste <9>", "Reset", "Abspielen", "Einreihen", "Einr. jetzt", "Von - Bis".
const char* RemoteSlotCaption(int slot);
// The slot's key in section "Tasten": "Taste0" … "Taste9", "Reset", "Abspielen",
// "Einreihen", "Einr.jetzt", "Von-Bis".
const char* RemoteSlotKey(int slot);

// Reads the settings file; missing file, section or key: the defaults.
// A file that cannot be read counts as missing.
TRemoteKeyMap LoadRemoteSettings(const std::filesystem::path& file);
// Writes the 18 keys in their order, keeping every other line of the file.
// Returns an empty text on success, otherwise the German message naming the
// file; the file is then as it was.
std::string SaveRemoteSettings(const std::filesystem::path& file, const TRemoteKeyMap& map);

}  // namespace kt
