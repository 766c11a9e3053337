#include "platform/Tones.h"

#include <SDL.h>

#include <array>
#include <chrono>

namespace kt {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr int kBlockAlign = kChannels * kBits / 8;
constexpr size_t kWaveHeaderSize = 44;

struct TToneInfo {
  TTone tone;
  const char* name;
  int frequency;   // Hz
  int durationMs;
};
constexpr TToneInfo kTones[] = {
    {TTone::Key, "Snd600Hz100ms", 600, 100},
    {TTone::Done, "Snd900Hz300ms", 900, 300},
    {TTone::Timeout, "Snd300Hz600ms", 300, 600},
};

const TToneInfo& InfoOf(TTone tone) {
  for (const TToneInfo& info : kTones)
    if (info.tone == tone) return info;
  return kTones[0];
}

void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A full-scale square wave: the first half period high, the next low.
std::string BuildWave(const TToneInfo& info) {
  const int64_t frames = int64_t(kRate) * info.durationMs / 1000;
  const uint32_t dataBytes = uint32_t(frames * kBlockAlign);
  std::string w;
  w.reserve(kWaveHeaderSize + dataBytes);
  w += "RIFF";
  Put32(w, uint32_t(36 + dataBytes));
  w += "WAVE";
  w += "fmt ";
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, kChannels);
  Put32(w, kRate);
  Put32(w, uint32_t(kRate * kBlockAlign));
  Put16(w, kBlockAlign);
  Put16(w, kBits);
  w += "data";
  Put32(w, dataBytes);
  for (int64_t i = 0; i < frames; ++i) {
    // The number of half periods before this frame.
    const int64_t halves = i * 2 * info.frequency / kRate;
    const int16_t sample = halves % 2 == 0 ? int16_t(32767) : int16_t(-32768);
    for (int c = 0; c < kChannels; ++c) Put16(w, uint16_t(sample));
  }
  return w;
}

// The tone device. Opened on the first tone; when it cannot be opened, the
// next try waits a second, so that a machine without sound does not pay for
// a failing open on every key.
struct TToneDevice {
  SDL_AudioDeviceID id = 0;
  bool audioUp = false;  // this device holds a reference on SDL's audio subsystem
  bool failed = false;
  std::chrono::steady_clock::time_point failedAt;
};
TToneDevice device;

void Close() {
  if (device.id != 0) SDL_CloseAudioDevice(device.id);
  device.id = 0;
  if (device.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device.audioUp = false;
}

bool Open() {
  if (device.id != 0) {
    // A device that went away (unplugged, sound server ended) is opened anew.
    if (SDL_GetAudioDeviceStatus(device.id) != SDL_AUDIO_STOPPED) return true;
    Close();
  }
  const auto now = std::chrono::steady_clock::now();
  if (device.failed && now - device.failedAt < std::chrono::seconds(1)) return false;

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device.audioUp = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = 1024;
    // Without allowed changes SDL converts to whatever the hardware takes.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }
  if (device.id == 0) {
    Close();
    device.failed = true;
    device.failedAt = now;
    return false;
  }
  device.failed = false;
  return true;
}

}  // namespace

const char* ToneName(TTone tone) { return InfoOf(tone).name; }

std::optional<TTone> ToneByName(std::string_view name) {
  for (const TToneInfo& info : kTones)
    if (name == info.name) return info.tone;
  return std::nullopt;
}

const std::string& ToneWave(TTone tone) {
  static const std::array<std::string, std::size(kTones)> waves = [] {
    std::array<std::string, std::size(kTones)> w;
    for (size_t i = 0; i < w.size(); ++i) w[i] = BuildWave(kTones[i]);
    return w;
  }();
  for (size_t i = 0; i < waves.size(); ++i)
    if (kTones[i].tone == tone) return waves[i];
  return waves[0];
}

void PlayRemoteSound(std::string_view name) {
  const std::optional<TTone> tone = ToneByName(name);
  if (!tone || !Open()) return;
  const std::string& wave = ToneWave(*tone);
  // Under the device's lock, so that the device takes nothing of the old
  // tone between clearing and queueing.
  SDL_LockAudioDevice(device.id);
  SDL_ClearQueuedAudio(device.id);
  SDL_QueueAudio(device.id, wave.data() + kWaveHeaderSize, uint32_t(wave.size() - kWaveHeaderSize));
  SDL_UnlockAudioDevice(device.id);
  SDL_PauseAudioDevice(device.id, 0);
}

void CloseRemoteSound() {
  Close();
  device.failed = false;
}

}  // namespace kt
