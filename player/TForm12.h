#pragma once
// The full-screen view: the title that is playing in very large white
// letters on black, a wide progress bar with the percentage played, a slowly
// changing picture in the background, and an "Added: " banner in place of
// the bar for every track appended while the view is in front. Escape, a
// mouse button or another window in front closes it.

#include "player/FullScreenLayout.h"
#include "player/FullScreenPicture.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>
#include <string>

class QLabel;

namespace kt {

class TForm12 : public QWidget {
 public:
  TForm12();
  ~TForm12() override;

  // The opening: laid out for the current screen with the main window's
  // title and progress bar (minimum, maximum, position).
  void Open(const std::string& title, int minimum, int maximum, int position);
  void Close();
  bool IsOpen() const { return isVisible(); }
  // Open and the active window: appended tracks are announced.
  bool InFront() const;

  // The title line of the main window (Windows-1252); "---" empties both lines.
  void ShowTitle(const std::string& text);
  // The monitor's progress, whether the view is open or not.
  void SetProgress(int minimum, int maximum, int position);
  // "Added: " + path in place of the bar for two seconds; banners that come
  // while one shows follow it, each for its two seconds, in order.
  void ShowAdded(const std::string& path);

  void Timer4Timer();

  QLabel *Label1, *Label2, *Label3;
  QWidget* Gauge1;
  QTimer Timer4;
  const TFullScreenLayout& Layout() const { return layout_; }
  // The title lines' font, measured (Windows-1252 text, size in points).
  static TMeasure TitleMeasure();
  // The picture under way or last drawn (0xFFRRGGBB).
  const QImage& Picture() const { return picture_; }
  bool Drawing() const { return drawer_ != nullptr; }
  // How long each banner shows (2000 ms; tests may shorten it).
  int BannerMilliseconds = 2000;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct TGaugeState {
    int Minimum = -1, Maximum = 100, Position = -1;
  };
  class TBar;

  QSize ScreenSize() const;
  void ApplyLayout();
  void DrawSlice();
  void NextBanner();

  TFullScreenLayout layout_;
  TBar* bar_;
  QImage picture_;
  std::vector<uint8_t> covered_;
  std::unique_ptr<TPictureDrawer> drawer_;
  bool cursorHidden_ = false;
  std::deque<std::string> banners_;
  QTimer bannerTimer_;
};

}  // namespace kt
