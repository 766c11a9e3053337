#include "player/FullScreenLayout.h"
#include "player/FullScreenPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kt {
namespace {

// A font whose text is half the size wide per character and one and a half
// times the size high.
TTextSize Measure(std::string_view text, int size) { return {int(size * text.size() / 2), size * 3 / 2}; }

TEST(FullScreenLayout, SplitsTheTitleAtTheFirstDash) {
  struct Case {
    const char *text, *first, *second;
  } cases[] = {
      {"Artist - Song", "Artist", "Song"}, {"A - B - C", "A", "B - C"}, {"track.mp3", "track", ""},
      {"abcd", "", ""},                   {"x", "", ""},                {"Abba - ", "Abba", ""},
      {" - Song", "", "Song"},            {"A-B.mp3", "A-B", ""},
  };
  for (const Case& c : cases) {
    const TTitleLines l = SplitTitle(c.text);
    EXPECT_EQ(l.First, c.first) << c.text;
    EXPECT_EQ(l.Second, c.second) << c.text;
  }
}

// The quick search gives the size the step-by-step rule gives, also for a
// font whose sizes do not grow evenly.
TEST(FullScreenLayout, QuickFontGrowthGivesTheStepwiseSize) {
  const TMeasure wobbly = [](std::string_view text, int size) {
    // Every seventh size comes out a little larger than the next one.
    const int s = size % 7 == 0 ? size + 2 : size;
    return TTextSize{int(s * text.size() * 11 / 20), s * 4 / 3};
  };
  const TMeasure flat = [](std::string_view text, int) { return TTextSize{int(text.size()), 1}; };
  const std::string texts[] = {"", "X", "Song", "Die \xC4rzte", std::string(80, 'W'), std::string(400, 'i')};
  const int screens[][2] = {{800, 600}, {1024, 768}, {1920, 1080}, {3840, 2160}, {40, 40}, {10, 10}};
  for (const TMeasure* m : {&wobbly, &flat}) {
    const TMeasure measure = m == &wobbly ? wobbly : TMeasure(Measure);
    for (const std::string& text : texts)
      for (const auto& s : screens)
        EXPECT_EQ(GrowFont(text, s[0], s[1], measure), GrowFontStepwise(text, s[0], s[1], measure))
            << text << " " << s[0] << "x" << s[1];
  }
  // A text that never reaches the bounds stops at the largest size.
  EXPECT_EQ(GrowFont("x", 1920, 1080, flat), GrowFontStepwise("x", 1920, 1080, flat));
}

TEST(FullScreenLayout, LinesAndBarAreSpacedDownTheScreen) {
  const auto bannerHeight = [](int fontHeight) { return fontHeight - 5; };
  struct Case {
    const char* title;
    int width, height;
    int size1, size2;
    TBox label1, label2;      // after a title change
    TBox openLabel1, openLabel2;  // after the opening
  } cases[] = {
      // Both lines reach a quarter of the screen's height first.
      {"Artist - Song", 1920, 1080, 179, 179, {691, 147, 537, 268}, {781, 588, 358, 268},
       {691, 141, 537, 268}, {781, 576, 358, 268}},
      // A long line reaches the width first.
      {"A very long artist name that goes on - X", 800, 600, 42, 99, {22, 115, 756, 63}, {375, 299, 49, 148},
       {22, 115, 756, 63}, {375, 299, 49, 148}},
      // One line: the two-way split; the opening always splits three ways.
      {"track.mp3", 800, 600, 99, 8, {276, 200, 247, 148}, {400, 562, 0, 12},
       {276, 124, 247, 148}, {400, 410, 0, 12}},
  };
  for (const Case& c : cases) {
    TFullScreenLayout l;
    l.ShowTitle(c.title, c.width, c.height, Measure);
    EXPECT_EQ(l.Size1, c.size1) << c.title;
    EXPECT_EQ(l.Size2, c.size2) << c.title;
    EXPECT_EQ(l.Label1, c.label1) << c.title;
    EXPECT_EQ(l.Label2, c.label2) << c.title;
    l.Open(c.title, c.width, c.height, Measure, bannerHeight);
    EXPECT_EQ(l.Label1, c.openLabel1) << c.title;
    EXPECT_EQ(l.Label2, c.openLabel2) << c.title;
    const int gaugeHeight = c.height / 25;
    EXPECT_EQ(l.Gauge1, (TBox{16, c.height - gaugeHeight - 20, c.width - 40, gaugeHeight})) << c.title;
    EXPECT_EQ(l.GaugeFontSize, c.width / 48);
    // The banner's font grows until the banner is as high as the bar.
    EXPECT_EQ(l.BannerFontHeight, gaugeHeight + 5);
    EXPECT_EQ(l.Label3.Top, l.Gauge1.Top);
    EXPECT_EQ(l.Label3.Left, 16);
  }

  // "---" empties both lines and moves nothing.
  TFullScreenLayout l;
  l.Open("Artist - Song", 1920, 1080, Measure, bannerHeight);
  const TFullScreenLayout before = l;
  l.ShowTitle("---", 1920, 1080, Measure);
  EXPECT_EQ(l.Text1, "");
  EXPECT_EQ(l.Text2, "");
  EXPECT_EQ(l.Label1, before.Label1);
  EXPECT_EQ(l.Label2, before.Label2);
}

TEST(FullScreenLayout, GaugePercentIsTheWholePartDone) {
  EXPECT_EQ(GaugePercent(-1, 100, 49), 49);   // 100 × 50 / 101
  EXPECT_EQ(GaugePercent(-1, 100, 100), 100);
  EXPECT_EQ(GaugePercent(-1, -1, -1), 0);
  EXPECT_EQ(GaugePercent(-1, 2000000000, 1999999999), 99);  // no overflow
}

TEST(FullScreenPicture, ColourIsOneSumWithTheRedTermCarryingIntoGreen) {
  EXPECT_EQ(PictureColour(363, 0), 323u);                   // red 0.89 × 363 = 323: past 255
  EXPECT_EQ(PictureRgb(323), 0xFF430100u);                  // shown as red 0x43 and green 1
  EXPECT_EQ(PictureColour(0, 1), 254u * 65536);             // blue 0.7 × 363
  EXPECT_EQ(PictureColour(100, 2), 184u * 65536 + 41 * 256);  // blue 0.7 × 263 = 184.1, green 41
  EXPECT_EQ(PictureRgb(254u * 65536 + 149 * 256 + 17), 0xFF1195FEu);
}

// Points light only black pixels: what the view shows (the title, the bar)
// and earlier points stay.
TEST(FullScreenPicture, PointsLightOnlyBlackPixels) {
  const int w = 160, h = 120;
  TRandom random(7);
  TPictureMaps maps;
  // Two halvings towards different corners and two shears: the orbit stays near.
  const double m[4][6] = {{0.5, 0, 0, 0.5, 0, 0}, {0.5, 0, 0, 0.5, 1, 0},
                          {0.5, 0, 0, 0.5, 0, 1}, {0.5, 0.1, -0.1, 0.5, 1, 1}};
  std::copy(&m[0][0], &m[0][0] + 24, &maps.Map[0][0]);
  maps.Colour = PictureColour(200, 1);
  std::vector<uint32_t> pixels(size_t(w) * h, 0xFF000000u);
  std::vector<uint8_t> covered(pixels.size(), 0);
  // The title: a white block; an earlier point of another colour.
  for (int y = 50; y < 60; ++y)
    for (int x = 0; x < w; ++x) {
      pixels[size_t(y) * w + x] = 0xFFFFFFFFu;
      covered[size_t(y) * w + x] = 1;
    }
  const std::vector<uint32_t> before = pixels;
  TPictureDrawer drawer(w, h, maps, random);
  EXPECT_EQ(drawer.StepsLeft(), PicturePoints(w, h) + 1);
  EXPECT_EQ(PicturePoints(w, h), 3000u);
  size_t slices = 0;
  while (drawer.Draw(100, pixels.data(), covered)) ++slices;
  EXPECT_EQ(slices, 30u);  // 3001 steps in slices of 100
  EXPECT_FALSE(drawer.Runaway());
  size_t lit = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == before[i]) continue;
    ++lit;
    EXPECT_EQ(before[i], 0xFF000000u) << i;
    EXPECT_EQ(pixels[i], PictureRgb(maps.Colour)) << i;
  }
  EXPECT_GT(lit, 100u);
}

TEST(FullScreenPicture, RunawayPointsEndThePictureEarly) {
  TRandom random(1);
  TPictureMaps maps;
  for (auto& map : maps.Map) {
    map[0] = 3;  // x grows threefold at every step
    map[4] = 1;
  }
  std::vector<uint32_t> pixels(100 * 100, 0xFF000000u);
  TPictureDrawer drawer(100, 100, maps, random);
  EXPECT_FALSE(drawer.Draw(100000, pixels.data(), {}));
  EXPECT_TRUE(drawer.Runaway());
  EXPECT_EQ(drawer.StepsLeft(), 0u);

  // The random numbers are drawn in order: a … f of each map, then h and the choice.
  TRandom a(42), b(42);
  const TPictureMaps drawn = DrawPictureMaps(a);
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(drawn.Map[k][c], 2 * b.Real() - 1);
  const int hue = b.Below(364);
  EXPECT_EQ(drawn.Colour, PictureColour(hue, b.Below(3)));
}

}  // namespace
}  // namespace kt
