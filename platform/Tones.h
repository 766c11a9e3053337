#pragma once
// The remote's feedback tones: short full-scale square waves built into the
// program as PCM wave data (44 100 Hz, 16 bit, stereo), played in the
// background through an audio device of their own. A new tone cuts off the
// one that plays; without a sound device nothing is heard and nothing fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt {

enum class TTone {
  Key,      // "Snd600Hz100ms": a key was taken
  Done,     // "Snd900Hz300ms": a command was carried out
  Timeout,  // "Snd300Hz600ms": an entry timed out
};

const char* ToneName(TTone tone);
std::optional<TTone> ToneByName(std::string_view name);
// The tone as a whole RIFF/WAVE file in memory.
const std::string& ToneWave(TTone tone);

// Starts the named tone and returns at once; an unknown name plays nothing.
void PlayRemoteSound(std::string_view name);
// Closes the tone device (at program end); a later tone opens it again.
void CloseRemoteSound();

}  // namespace kt
