/*
 * Gives the fifteen remote slots their dialog captions and settings-file keys, and reads and
 * writes the learned key map through a profile of sections and keys. Loading takes the switches
 * and numbers from section "Einstellungen" and one learned key text per slot from "Tasten", and
 * any key not found keeps its default. Saving loads the existing file first so its other lines
 * survive, then writes the keys in the dialog's row order.
 */
#include "remote/RemoteKeyMap.h"

#include "platform/Cp1252.h"
#include "platform/Profile.h"

#include <system_error>

namespace kt {
namespace {

constexpr const char* kSettings = "Einstellungen";
constexpr const char* kKeys = "Tasten";

// Both tables are indexed by slot number, so their entries must stay in slot order with exactly
// kRemoteSlotCount items.
constexpr const char* kCaptions[kRemoteSlotCount] = {
    "Taste <0>", "Taste <1>", "Taste <2>", "Taste <3>", "Taste <4>",   "Taste <5>", "Taste <6>", "Taste <7>",
    "Taste <8>", "Taste <9>", "Reset",     "Abspielen", "Einreihen", "Einr. jetzt", "Von - Bis",
};
constexpr const char* kKeyNames[kRemoteSlotCount] = {
    "Taste0", "Taste1", "Taste2",    "Taste3",    "Taste4",    "Taste5",     "Taste6",  "Taste7",
    "Taste8", "Taste9", "Reset",     "Abspielen", "Einreihen", "Einr.jetzt", "Von-Bis",
};

bool ValidSlot(int slot) { return slot >= 0 && slot < kRemoteSlotCount; }

std::string WriteFailed(const std::filesystem::path& file) {
  // Only the file name is run through Utf8ToCp1252, so it matches the encoding of the surrounding
  // message text.
  return "Die Datei \x84" + Utf8ToCp1252(file.filename().string()) + "\x93 konnte nicht geschrieben werden.";
}

}  // namespace

// Slot 0 comes after slot 9 here, as on the dialog; SaveRemoteSettings writes the keys in this
// order.
const std::array<int, kRemoteSlotCount> kRemoteSlotRowOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14};

TRemoteButtonNames TRemoteKeyMap::DefaultButtonNames() {
  TRemoteButtonNames names;
  // Every slot starts as kNotLearned, which the interpreter skips, so no key matches before it is
  // learned.
  names.fill(kNotLearned);
  return names;
}

// A slot outside 0 … 14 gives an empty caption instead of reading past the table.
const char* RemoteSlotCaption(int slot) { return ValidSlot(slot) ? kCaptions[slot] : ""; }

const char* RemoteSlotKey(int slot) { return ValidSlot(slot) ? kKeyNames[slot] : ""; }

TRemoteKeyMap LoadRemoteSettings(const std::filesystem::path& file) {
  TProfile profile;
  std::error_code ec;
  profile.Load(file, ec);  // a file that cannot be read leaves the profile empty: the defaults

  TRemoteKeyMap map;
  // Any nonzero value turns remote support on.
  map.RemoteEnabled = profile.ReadInteger(kSettings, "Aktiviert", 0) != 0;
  map.DigitCount = profile.ReadInteger(kSettings, "Anzahl", 4);
  map.DigitInterval = profile.ReadInteger(kSettings, "Dauer", 4);
  map.ShowEntry = profile.ReadInteger(kSettings, "Anzeige", 0) != 0;
  for (int slot = 0; slot < kRemoteSlotCount; ++slot)
    map.ButtonNames[size_t(slot)] = profile.ReadString(kKeys, kKeyNames[slot], kNotLearned);
  return map;
}

std::string SaveRemoteSettings(const std::filesystem::path& file, const TRemoteKeyMap& map) {
  TProfile profile;
  std::error_code ec;
  // Writing over a file that could not be read would lose its other lines.
  if (!profile.Load(file, ec)) return WriteFailed(file);

  // The switch is written as the text "1" or "0"; loading reads it back as an integer.
  profile.WriteString(kSettings, "Aktiviert", map.RemoteEnabled ? "1" : "0");
  profile.WriteInteger(kSettings, "Anzahl", map.DigitCount);
  profile.WriteInteger(kSettings, "Dauer", map.DigitInterval);
  // ShowEntry is not written here, so a saved file keeps whatever "Anzeige" it had.
  for (const int slot : kRemoteSlotRowOrder)  // Taste1 … Taste9, Taste0, then the functions
    profile.WriteString(kKeys, kKeyNames[slot], map.ButtonNames[size_t(slot)]);

  if (!profile.Save(file, ec)) return WriteFailed(file);
  return "";
}

}  // namespace kt
