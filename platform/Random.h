#pragma once
// The program's uniform random generator, seeded once at start.

#include <cstdint>
#include <random>

namespace kt {

class TRandom {
 public:
  explicit TRandom(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // Uniform in [0, 1).
  double Real() { return double(engine_() >> 11) * 0x1.0p-53; }
  // A whole number 0 … range − 1 (range ≥ 1): trunc(range × Real()).
  int Below(int range) { return int(double(range) * Real()); }

 private:
  std::mt19937_64 engine_;
};

// The generator the program seeds at start.
TRandom& ProgramRandom();

}  // namespace kt
