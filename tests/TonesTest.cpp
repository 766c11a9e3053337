#include "platform/Tones.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kt {
namespace {

using test::ReadBytes;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr size_t kHeader = 44;
constexpr size_t kBytesPerSecond = 44100 * 4;

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}
uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }
int16_t Sample(const std::string& s, size_t at) { return int16_t(U16(s, at)); }

// The PCM data of a tone, as the device gets it.
std::string Pcm(TTone tone) { return ToneWave(tone).substr(kHeader); }

struct TToneCase {
  TTone tone;
  const char* name;
  int frequency;
  int durationMs;
};
const TToneCase kToneCases[] = {
    {TTone::Key, "Snd600Hz100ms", 600, 100},
    {TTone::Done, "Snd900Hz300ms", 900, 300},
    {TTone::Timeout, "Snd300Hz600ms", 300, 600},
};

TEST(Tones, NamesFindTheirTones) {
  for (const TToneCase& c : kToneCases) {
    EXPECT_STREQ(ToneName(c.tone), c.name);
    EXPECT_EQ(ToneByName(c.name), c.tone);
  }
  for (const char* unknown : {"", "Snd600Hz", "Snd600Hz100ms ", "Snd1000Hz100ms"})
    EXPECT_EQ(ToneByName(unknown), std::nullopt) << unknown;
}

TEST(Tones, WavesAreFullScaleSquareWavesOfTheirFrequency) {
  for (const TToneCase& c : kToneCases) {
    SCOPED_TRACE(c.name);
    const std::string& w = ToneWave(c.tone);
    EXPECT_EQ(&w, &ToneWave(c.tone)) << "built once";
    const size_t frames = size_t(44100) * size_t(c.durationMs) / 1000;
    ASSERT_EQ(w.size(), kHeader + frames * 4);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(w, 4), w.size() - 8);
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(w, 16), 16u);
    EXPECT_EQ(U16(w, 20), 1u);  // PCM
    EXPECT_EQ(U16(w, 22), 2u);  // channels
    EXPECT_EQ(U32(w, 24), 44100u);
    EXPECT_EQ(U32(w, 28), kBytesPerSecond);
    EXPECT_EQ(U16(w, 32), 4u);   // block align
    EXPECT_EQ(U16(w, 34), 16u);  // bits
    EXPECT_EQ(w.substr(36, 4), "data");
    EXPECT_EQ(U32(w, 40), frames * 4);

    // Both channels alike, always at full scale; the sign changes give the frequency.
    size_t changes = 0;
    size_t firstChange = 0;
    for (size_t f = 0; f < frames; ++f) {
      const int16_t left = Sample(w, kHeader + 4 * f), right = Sample(w, kHeader + 4 * f + 2);
      ASSERT_EQ(left, right) << "frame " << f;
      ASSERT_TRUE(left == 32767 || left == -32768) << "frame " << f << ": " << left;
      if (f > 0 && left != Sample(w, kHeader + 4 * (f - 1))) {
        if (changes++ == 0) firstChange = f;
      }
    }
    EXPECT_EQ(Sample(w, kHeader), 32767);
    const double seconds = c.durationMs / 1000.0;
    EXPECT_NEAR((changes + 1) / 2.0 / seconds, c.frequency, c.frequency * 0.01);
    // The first half period is as long as every other.
    EXPECT_NEAR(double(firstChange), 44100.0 / (2 * c.frequency), 1.0);
  }
}

// Plays through SDL's disk driver, which writes the device's samples to a
// file in real time. SDL's audio is process-wide: every test starts and ends
// with the tone device closed, which also lets SDL's audio go.
class TonesPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < std::size(kVars); ++i) {
      const char* v = std::getenv(kVars[i]);
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    CloseRemoteSound();
  }
  void TearDown() override {
    CloseRemoteSound();
    for (size_t i = 0; i < std::size(kVars); ++i) {
      if (saved_[i])
        ::setenv(kVars[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kVars[i]);
    }
  }

  void UseDiskDriver(const std::filesystem::path& file) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }

  // Waits (generously: the machine may be busy) until the file holds the
  // samples followed by a fifth of a second of whatever came after.
  static bool WaitForSamples(const std::filesystem::path& file, const std::string& pcm) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      const std::string bytes = ReadBytes(file);
      const size_t at = bytes.find(pcm);
      if (at != std::string::npos && bytes.size() >= at + pcm.size() + kBytesPerSecond / 5) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static constexpr const char* kVars[] = {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"};
  std::optional<std::string> saved_[2];
  TempDir dir_;
};

TEST_F(TonesPlayTest, PlaysInTheBackgroundAndANewToneCutsOffTheOldOne) {
  const auto file = dir_ / "audio.raw";
  UseDiskDriver(file);

  const auto started = Clock::now();
  PlayRemoteSound("Snd300Hz600ms");
  const auto firstReturned = Clock::now();
  PlayRemoteSound("Snd600Hz100ms");
  const auto secondReturned = Clock::now();
  // Played to its end, the first tone would have taken 600 ms.
  EXPECT_LT(firstReturned - started, std::chrono::milliseconds(600));

  ASSERT_TRUE(WaitForSamples(file, Pcm(TTone::Key)));
  CloseRemoteSound();

  // Silence, maybe the beginning of the long tone, the whole short tone, silence.
  const std::string bytes = ReadBytes(file);
  const std::string key = Pcm(TTone::Key), timeout = Pcm(TTone::Timeout);
  ASSERT_EQ(bytes.size() % 4, 0u);
  const size_t keyAt = bytes.find(key);
  ASSERT_NE(keyAt, std::string::npos);
  size_t start = keyAt;
  while (start >= 4 && U32(bytes, start - 4) != 0) start -= 4;
  const size_t end = keyAt + key.size();
  EXPECT_EQ(bytes.substr(start, keyAt - start), timeout.substr(0, keyAt - start));
  EXPECT_EQ(bytes.find_first_not_of('\0'), start);
  EXPECT_EQ(bytes.find_first_not_of('\0', end), std::string::npos);
  // The long tone is cut off, unless the machine stalled between the two calls.
  if (secondReturned - firstReturned < std::chrono::milliseconds(300)) {
    EXPECT_LT(keyAt - start, timeout.size());
  }

  // The short tone as heard: 600 Hz.
  size_t changes = 0;
  for (size_t at = keyAt + 4; at < end; at += 4) changes += Sample(bytes, at) != Sample(bytes, at - 4);
  EXPECT_NEAR((changes + 1) / 2.0 / 0.1, 600.0, 6.0);
}

TEST_F(TonesPlayTest, AnUnknownNamePlaysNothing) {
  const auto file = dir_ / "audio.raw";
  UseDiskDriver(file);
  PlayRemoteSound("Snd1000Hz100ms");
  PlayRemoteSound("");
  CloseRemoteSound();
  EXPECT_FALSE(std::filesystem::exists(file)) << "no device was opened";
}

TEST_F(TonesPlayTest, WithoutSoundNothingFailsAndTheDeviceIsTriedAgainLater) {
  ::setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  PlayRemoteSound("Snd600Hz100ms");
  const auto failed = Clock::now();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio is left running";

  // Sound is back, but a failed open is not tried again at once ...
  const auto file = dir_ / "audio.raw";
  UseDiskDriver(file);
  PlayRemoteSound("Snd600Hz100ms");
  if (Clock::now() - failed < std::chrono::milliseconds(500)) {
    EXPECT_FALSE(std::filesystem::exists(file)) << "opened again right after a failure";
  }

  // ... only a while later.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  PlayRemoteSound("Snd600Hz100ms");
  EXPECT_TRUE(WaitForSamples(file, Pcm(TTone::Key)));
}

}  // namespace
}  // namespace kt
