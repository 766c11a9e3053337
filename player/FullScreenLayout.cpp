#include "player/FullScreenLayout.h"

#include <algorithm>

namespace kt {

TTitleLines SplitTitle(std::string_view text) {
  const size_t dash = text.find(" - ");
  if (dash != std::string_view::npos) return {std::string(text.substr(0, dash)), std::string(text.substr(dash + 3))};
  return {std::string(text.substr(0, text.size() > 4 ? text.size() - 4 : 0)), {}};
}

namespace {

bool Stops(std::string_view text, int size, int viewWidth, int screenHeight, const TMeasure& measure) {
  const TTextSize s = measure(text, size);
  return s.Width >= viewWidth - 40 || s.Height >= screenHeight / 4;
}

// No screen is this large; a text that never reaches the rule's bounds stops here.
constexpr int kLargestSize = 4096;
// How far below a size that stops the growth an earlier one is looked for.
constexpr int kUnevenSizes = 16;

}  // namespace

int GrowFontStepwise(std::string_view text, int viewWidth, int screenHeight, const TMeasure& measure) {
  int size = 1;
  do ++size;
  while (!Stops(text, size, viewWidth, screenHeight, measure) && size < kLargestSize);
  return size - 1;
}

int GrowFont(std::string_view text, int viewWidth, int screenHeight, const TMeasure& measure) {
  // The text grows with its font, so the first size that stops the growth
  // lies between a size that does not and one that does: doubling finds such
  // a pair, halving the gap finds the first.
  const auto stops = [&](int size) { return Stops(text, size, viewWidth, screenHeight, measure); };
  if (stops(2)) return 1;
  int below = 2, above = 4;
  while (!stops(above)) {
    below = above;
    if (above >= kLargestSize) return kLargestSize - 1;
    above = above * 2 > kLargestSize ? kLargestSize : above * 2;
  }
  while (above - below > 1) {
    const int middle = below + (above - below) / 2;
    (stops(middle) ? above : below) = middle;
  }
  // Glyph sizes are rounded to whole pixels, so a text need not grow at
  // every size: a size a little below the one found may stop the growth
  // too, and the rule takes the first one.
  for (int size = std::max(2, above - kUnevenSizes); size < above; ++size)
    if (stops(size)) return size - 1;
  return above - 1;
}

int GaugePercent(int minimum, int maximum, int position) {
  if (maximum == minimum) return 0;
  return int(100 * ((long long)position - minimum) / ((long long)maximum - minimum));
}

void TFullScreenLayout::SetLine(TBox& box, std::string& text, int& size, std::string_view value, bool grow,
                                int screenWidth, int screenHeight, const TMeasure& measure) {
  text = std::string(value);
  if (grow) size = GrowFont(text, screenWidth, screenHeight, measure);
  // The label's size follows its text.
  const TTextSize s = measure(text, size);
  box.Width = s.Width;
  box.Height = s.Height;
}

void TFullScreenLayout::PlaceLines(int gap, int screenWidth) {
  Label1.Top = gap - Label1.Height / 10;
  Label2.Top = 2 * gap + Label1.Height - Label1.Height / 10;
  Label1.Left = (screenWidth - Label1.Width) / 2;
  Label2.Left = (screenWidth - Label2.Width) / 2;
}

void TFullScreenLayout::ShowTitle(std::string_view text, int screenWidth, int screenHeight, const TMeasure& measure) {
  if (text == "---") {
    Text1.clear();
    Text2.clear();
    return;
  }
  const TTitleLines lines = SplitTitle(text);
  SetLine(Label1, Text1, Size1, lines.First, true, screenWidth, screenHeight, measure);
  SetLine(Label2, Text2, Size2, lines.Second, !lines.Second.empty(), screenWidth, screenHeight, measure);
  const int gap = !Text2.empty() ? (screenHeight - (Label1.Height + Label2.Height + Gauge1.Height)) / 3
                                 : (screenHeight - (Label1.Height + Gauge1.Height)) / 2;
  PlaceLines(gap, screenWidth);
}

void TFullScreenLayout::Open(std::string_view title, int screenWidth, int screenHeight, const TMeasure& measure,
                             const std::function<int(int fontHeight)>& bannerHeight) {
  ShowTitle(title, screenWidth, screenHeight, measure);
  Gauge1.Width = screenWidth - 40;
  Gauge1.Height = screenHeight / 25;
  Gauge1.Top = screenHeight - Gauge1.Height - 20;
  GaugeFontSize = screenWidth / 48;
  BannerFontHeight = screenHeight / 25;
  while (bannerHeight(BannerFontHeight) < Gauge1.Height && BannerFontHeight < kLargestSize) ++BannerFontHeight;
  Label3.Top = Gauge1.Top;
  Label3.Left = Gauge1.Left;
  Label3.Height = bannerHeight(BannerFontHeight);
  Label3.Width = Gauge1.Width;
  // Always the three-way split here.
  PlaceLines((screenHeight - (Label1.Height + Label2.Height + Gauge1.Height)) / 3, screenWidth);
}

}  // namespace kt
