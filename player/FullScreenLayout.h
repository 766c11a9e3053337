#pragma once
// The full-screen view's layout: the title split into two lines, each line's
// font grown to fill the screen's width (at most a quarter of its height),
// the lines and the progress bar spaced evenly down the screen, and the
// "Added: " banner in the bar's place. Sizes come from a measuring function,
// so the rules run without a window.

#include <functional>
#include <string>
#include <string_view>

namespace kt {

struct TTextSize {
  int Width = 0, Height = 0;
};
// The size of a text in the title font at a given size (points).
using TMeasure = std::function<TTextSize(std::string_view text, int size)>;

struct TBox {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TBox&, const TBox&) = default;
};

struct TTitleLines {
  std::string First, Second;
};
// "Artist - Song" gives "Artist" and "Song" (split at the first " - ");
// anything else is a bare file name: the first line is the text without its
// last four characters (its extension), the second is empty.
TTitleLines SplitTitle(std::string_view text);

// The font size of a title line as the rule grows it: from size 1, one step
// up at a time until the text is at least viewWidth − 40 wide or at least
// screenHeight div 4 high, then one step back. The first is that rule word
// for word; the second finds the same size with a few measurements.
int GrowFontStepwise(std::string_view text, int viewWidth, int screenHeight, const TMeasure& measure);
int GrowFont(std::string_view text, int viewWidth, int screenHeight, const TMeasure& measure);

// The percentage the bar shows: the whole part of 100 × (position − minimum)
// / (maximum − minimum); 0 when maximum equals minimum.
int GaugePercent(int minimum, int maximum, int position);

class TFullScreenLayout {
 public:
  // The two title lines: their texts, font sizes and places.
  std::string Text1, Text2;
  int Size1 = 8, Size2 = 8;
  TBox Label1, Label2;
  // The progress bar, and the banner's font height and place.
  TBox Gauge1{16, 552, 768, 24};
  int GaugeFontSize = 8;
  int BannerFontHeight = 13;
  TBox Label3;

  // A title change: "---" empties both lines and changes nothing else.
  void ShowTitle(std::string_view text, int screenWidth, int screenHeight, const TMeasure& measure);
  // The opening, for the current screen. bannerHeight: the banner label's
  // height at a font height (pixels).
  void Open(std::string_view title, int screenWidth, int screenHeight, const TMeasure& measure,
            const std::function<int(int fontHeight)>& bannerHeight);

 private:
  void SetLine(TBox& box, std::string& text, int& size, std::string_view value, bool grow, int screenWidth,
               int screenHeight, const TMeasure& measure);
  void PlaceLines(int gap, int screenWidth);
};

}  // namespace kt
