#pragma once
// The full-screen view's background picture: the orbit of one point under
// four random affine maps, picked at random at every step, in one random
// colour. A point lights a pixel only where the view is black at that moment,
// so the title, the bar and earlier points stay.

#include "platform/Random.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt {

struct TPictureMaps {
  // Map k sends (x, y) to (a·x + b·y + e, c·x + d·y + f); per map a … f.
  double Map[4][6] = {};
  // The colour as one integer, red in the lowest byte (a red term above 255
  // carries into green).
  uint32_t Colour = 0;
};

// The colour value of h (0 … 363) and choice (0 … 2).
uint32_t PictureColour(int h, int choice);
// 0xFFRRGGBB of a colour value.
uint32_t PictureRgb(uint32_t colour);
// The maps' coefficients (each 2r − 1, a … f, map after map), then h and choice.
TPictureMaps DrawPictureMaps(TRandom& random);

// Draws one picture into a W × H image of 0xFFRRGGBB pixels, in slices.
class TPictureDrawer {
 public:
  // covered: per pixel, non-zero where the view shows something that is not
  // black (the title, the bar); may be empty.
  TPictureDrawer(int width, int height, const TPictureMaps& maps, TRandom& random);

  // Up to `steps` more steps; false once the picture is complete (all
  // round(W × H / 6.4) + 1 steps) or ended early by a runaway point.
  bool Draw(size_t steps, uint32_t* pixels, const std::vector<uint8_t>& covered);
  size_t StepsLeft() const { return left_; }
  bool Runaway() const { return runaway_; }

 private:
  int width_, height_;
  TPictureMaps maps_;
  TRandom& random_;
  double x_ = 0, y_ = 0;
  size_t left_;
  bool runaway_ = false;
};

// The number of points of a W × H picture: round(W × H / 6.4), halves to even.
size_t PicturePoints(int width, int height);

}  // namespace kt
