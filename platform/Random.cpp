/*
 * One generator for the whole program, made on first call with seed 1.
 */
#include "platform/Random.h"

namespace kt {

TRandom& ProgramRandom() {
  static TRandom random;
  return random;
}

}  // namespace kt
