/*
 * Turns a client size into the main window's control rectangles. The left top panel keeps its
 * design size. The right-hand captions, frames and value labels sit at fixed distances from the
 * client's right edge, and the two name labels stretch to fill the space left of them. The middle
 * panel and the bottom row take whatever height remains. CorrectSizing is independent of the
 * layout: it pulls a rectangle proposed by a border drag back to the minimum size while keeping
 * the opposite edge still.
 */
#include "app/MainLayout.h"

namespace kt {

namespace {
// Rows of the now-playing display: frames and the text inside them.
constexpr int kRow1Frame = 6, kRow1Text = 8, kRow2Frame = 32, kRow2Text = 34;
constexpr int kFrameHeight = 17, kTextHeight = 13, kFrameWidth = 33;
constexpr int kNameFrameLeft = 80, kNameLeft = 83;
}  // namespace

// Example: a top-edge drag proposing top 200 and bottom 699 (height 500) gets top 699 + 1 − 600 =
// 100, so the bottom stays at 699. An edges value naming neither edge of a too-small axis leaves
// that axis unchanged.
QRect CorrectSizing(unsigned edges, QRect r) {
  if (r.height() < kMinimumHeight) {
    if (edges & kSizeTop) r.setTop(r.bottom() + 1 - kMinimumHeight);
    else if (edges & kSizeBottom) r.setHeight(kMinimumHeight);
  }
  if (r.width() < kMinimumWidth) {
    if (edges & kSizeLeft) r.setLeft(r.right() + 1 - kMinimumWidth);
    else if (edges & kSizeRight) r.setWidth(kMinimumWidth);
  }
  return r;
}

// Worked at the design width 1018: Label3 starts at 1018 − 674 = 344. Label2 is therefore 344 − 94
// = 250 wide from x 83, and Bevel1 is 344 − 87 = 257 wide from x 80. Widening the client by 100
// widens both names by 100.
TMainLayout LayOutMainWindow(int cw, int ch, const TValueWidths& w) {
  TMainLayout l;
  l.Panel_ol = QRect(0, 0, 385, 57);
  l.Panel_or = QRect(387, 0, cw - 387, 57);

  // Caption positions first; the name widths follow from them.
  l.Label7 = QRect(cw - 490, kRow1Text, 60, kTextHeight);
  // The right edge is cw − 399 − w + w − 1 = cw − 400 whatever the width, so a value label that
  // grows for longer text grows to the left.
  l.Label8 = QRect(cw - 399 - w.Label8, kRow1Text, w.Label8, kTextHeight);
  l.Bevel4 = QRect(cw - 428, kRow1Frame, kFrameWidth, kFrameHeight);
  l.Label5 = QRect(cw - 594, kRow1Text, 60, kTextHeight);
  l.Label6 = QRect(cw - 503 - w.Label6, kRow1Text, w.Label6, kTextHeight);
  l.Bevel3 = QRect(cw - 532, kRow1Frame, kFrameWidth, kFrameHeight);
  l.Label3 = QRect(cw - 674, kRow1Text, 36, kTextHeight);
  l.Label4 = QRect(cw - 607 - w.Label4, kRow1Text, w.Label4, kTextHeight);
  l.Bevel2 = QRect(cw - 636, kRow1Frame, kFrameWidth, kFrameHeight);
  l.Label11 = QRect(cw - 674, kRow2Text, 36, kTextHeight);
  l.Label12 = QRect(cw - 607 - w.Label12, kRow2Text, w.Label12, kTextHeight);
  l.Bevel6 = QRect(cw - 636, kRow2Frame, kFrameWidth, kFrameHeight);
  l.Panel_or2 = QRect(cw - 596, 28, 209, 29);
  l.Label2 = QRect(kNameLeft, kRow1Text, l.Label3.left() - 94, kTextHeight);
  l.Bevel1 = QRect(kNameFrameLeft, kRow1Frame, l.Label3.left() - 87, kFrameHeight);
  l.Label10 = QRect(kNameLeft, kRow2Text, l.Label11.left() - 94, kTextHeight);
  l.Bevel5 = QRect(kNameFrameLeft, kRow2Frame, l.Label11.left() - 87, kFrameHeight);

  // The middle panel starts 2 px under the 57-px top panels and ends at ch − 20, leaving a 2-px
  // gap above the 18-px bottom row at ch − 18.
  l.Panel_m = QRect(0, 59, cw, ch - 79);
  l.Panel_ul = QRect(0, ch - 18, 233, 18);
  l.Panel_ur = QRect(235, ch - 18, cw - 235, 18);
  // The gauge is placed in Panel_ur's own coordinates. Its width cw − 239 is 4 less than the
  // panel's cw − 235, leaving 2 px on each side.
  l.Gauge1 = QRect(2, 2, cw - 239, 14);
  return l;
}

}  // namespace kt
