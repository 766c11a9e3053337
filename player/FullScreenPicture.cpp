/*
 * Draws a picture point by point, each point being one of four random maps applied to the point
 * before it. DrawPictureMaps picks the four maps and a colour once. TPictureDrawer then plots the
 * points in slices: each Draw call plots up to `steps` points and continues from the last point
 * and count, so the picture can be spread over several calls.
 */
#include "player/FullScreenPicture.h"

#include <cmath>

namespace kt {

namespace {
// Rounds to the nearest whole number, halves to the even one.
long long RoundEven(double v) { return std::llrint(std::nearbyint(v)); }
}  // namespace

uint32_t PictureColour(int h, int choice) {
  int red = 0, green = 0, blue = 0;
  switch (choice) {
    case 0: red = h, green = 363 - h; break;
    case 1: red = h, blue = 363 - h; break;
    default: green = h, blue = 363 - h; break;
  }
  // Red sits in the low byte and blue in the high byte; for example, h=100 with choice 0 gives red
  // 100 and green 263, so the result is 108*256+89.
  return uint32_t(RoundEven(0.7 * blue) * 65536 + RoundEven(0.41 * green) * 256 + RoundEven(0.89 * red));
}

uint32_t PictureRgb(uint32_t colour) {
  // Swaps red and blue and adds an opaque alpha byte, so 0x00332211 becomes 0xFF112233.
  const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

TPictureMaps DrawPictureMaps(TRandom& random) {
  TPictureMaps maps;
  for (auto& map : maps.Map)
    for (double& c : map) c = 2 * random.Real() - 1;
  const int h = random.Below(364);
  const int choice = random.Below(3);
  maps.Colour = PictureColour(h, choice);
  return maps;
}

size_t PicturePoints(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return size_t(RoundEven(double(width) * double(height) / 6.4));
}

TPictureDrawer::TPictureDrawer(int width, int height, const TPictureMaps& maps, TRandom& random)
    : width_(width), height_(height), maps_(maps), random_(random), left_(PicturePoints(width, height) + 1) {
  // A zero or negative size leaves no points, so Draw returns false at once.
  if (width <= 0 || height <= 0) left_ = 0;
}

bool TPictureDrawer::Draw(size_t steps, uint32_t* pixels, const std::vector<uint8_t>& covered) {
  const uint32_t rgb = PictureRgb(maps_.Colour);
  const double w = width_, h = height_;
  // The cover mask is used only when it has one entry per pixel; otherwise it is ignored.
  const bool hasCover = covered.size() == size_t(width_) * size_t(height_);
  for (; steps > 0 && left_ > 0; --steps, --left_) {
    const double* m = maps_.Map[random_.Below(4)];
    const double x = m[0] * x_ + m[1] * y_ + m[4];
    const double y = m[2] * x_ + m[3] * y_ + m[5];
    x_ = x;
    y_ = y;
    const double X = (80 * x + 380) / 800 * w;
    const double Y = (350 - 80 * y) / 600 * h;
    // NaN fails every comparison, so this also catches NaN and infinities; drawing then ends for
    // good.
    if (!(X <= 1e100 && X >= -1e100 && Y <= 1e100 && Y >= -1e100)) {  // also NaN
      runaway_ = true;
      left_ = 0;
      return false;
    }
    if (X < 0 || X >= w || Y < 0 || Y >= h) continue;
    // Rounded, a point just inside the right or bottom edge lands beside the image.
    const long long px = RoundEven(X), py = RoundEven(Y);
    if (px >= width_ || py >= height_) continue;
    const size_t at = size_t(py) * size_t(width_) + size_t(px);
    // Only pixels that are still opaque black get painted, so earlier points and covered pixels
    // are kept.
    if (pixels[at] == 0xFF000000u && !(hasCover && covered[at])) pixels[at] = rgb;
  }
  return left_ > 0;
}

}  // namespace kt
