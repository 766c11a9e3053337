#pragma once
// The sizeable border of the frameless main window: thin grips along its
// edges and corners that show the sizing cursors and hand a drag to the
// window manager. Where no window manager takes it, the grip resizes the
// window itself, corrected to the minimum size on the dragged side only.

#include <QWidget>

#include <array>

namespace kt {

class TSizeGrip : public QWidget {
 public:
  TSizeGrip(QWidget* window, unsigned edges);
  unsigned Edges() const { return edges_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  unsigned edges_;
  bool dragging_ = false;  // resizing ourselves
  QPoint pressedAt_;
  QRect startGeometry_;
};

class TSizeGrips {
 public:
  static constexpr int kBorder = 4;  // the border's width inside the window
  static constexpr int kCorner = 12;  // how far a corner reaches along its edges

  explicit TSizeGrips(QWidget* window);
  // Lays the grips along the window's edges, above everything else.
  void Place();

 private:
  QWidget* window_;
  std::array<TSizeGrip*, 8> grips_;
};

}  // namespace kt
