/*
 * Eight thin grip widgets lie along the four edges and four corners of a frameless window to
 * resize it. Each grip holds a bitmask of the edges it moves and shows the matching sizing cursor.
 * On a left press it first asks the window system to resize; if that is refused, the grip follows
 * the mouse itself and passes each new rectangle through `CorrectSizing`. `Place` reads the
 * window's current size, so the grips follow a resize only when it is called again.
 */
#include "app/TSizeGrips.h"

#include "app/MainLayout.h"

#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

namespace kt {

namespace {

// Left-top and right-bottom get the ↘ diagonal; the two remaining corners fall to the default, the
// ↙ diagonal.
Qt::CursorShape CursorFor(unsigned edges) {
  switch (edges) {
    case kSizeLeft:
    case kSizeRight: return Qt::SizeHorCursor;
    case kSizeTop:
    case kSizeBottom: return Qt::SizeVerCursor;
    case kSizeLeft | kSizeTop:
    case kSizeRight | kSizeBottom: return Qt::SizeFDiagCursor;
    default: return Qt::SizeBDiagCursor;
  }
}

Qt::Edges QtEdges(unsigned edges) {
  Qt::Edges e;
  if (edges & kSizeLeft) e |= Qt::LeftEdge;
  if (edges & kSizeTop) e |= Qt::TopEdge;
  if (edges & kSizeRight) e |= Qt::RightEdge;
  if (edges & kSizeBottom) e |= Qt::BottomEdge;
  return e;
}

}  // namespace

TSizeGrip::TSizeGrip(QWidget* window, unsigned edges) : QWidget(window), edges_(edges) {
  setObjectName(QStringLiteral("SizeGrip%1").arg(edges));
  setCursor(CursorFor(edges));
  setAttribute(Qt::WA_NoSystemBackground);
}

void TSizeGrip::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  e->accept();
  QWidget* w = window();
  // If the window system accepts the resize, it handles the whole drag and the grip keeps no
  // state.
  if (w->windowHandle() && w->windowHandle()->startSystemResize(QtEdges(edges_))) return;
  // No window manager takes the drag: follow the mouse ourselves.
  dragging_ = true;
  // Moves are measured from the press point against the starting geometry, not step by step, so
  // rounding never builds up.
  pressedAt_ = e->globalPosition().toPoint();
  startGeometry_ = w->geometry();
}

void TSizeGrip::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseMoveEvent(e);
  // Example: on the right grip, a mouse 30 pixels right of the press point moves the right edge 30
  // right of where it started. `CorrectSizing` may then adjust the result.
  const QPoint d = e->globalPosition().toPoint() - pressedAt_;
  QRect r = startGeometry_;
  if (edges_ & kSizeLeft) r.setLeft(r.left() + d.x());
  if (edges_ & kSizeRight) r.setRight(r.right() + d.x());
  if (edges_ & kSizeTop) r.setTop(r.top() + d.y());
  if (edges_ & kSizeBottom) r.setBottom(r.bottom() + d.y());
  window()->setGeometry(CorrectSizing(edges_, r));
}

void TSizeGrip::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseReleaseEvent(e);
  dragging_ = false;
}

TSizeGrips::TSizeGrips(QWidget* window)
    : window_(window),
      grips_{new TSizeGrip(window, kSizeLeft),
             new TSizeGrip(window, kSizeTop),
             new TSizeGrip(window, kSizeRight),
             new TSizeGrip(window, kSizeBottom),
             new TSizeGrip(window, kSizeLeft | kSizeTop),
             new TSizeGrip(window, kSizeRight | kSizeTop),
             new TSizeGrip(window, kSizeLeft | kSizeBottom),
             new TSizeGrip(window, kSizeRight | kSizeBottom)} {}

void TSizeGrips::Place() {
  const int w = window_->width(), h = window_->height(), b = kBorder, c = kCorner;
  // The edge grips stop `kCorner` short of each end. In a 400×300 window the left grip is at
  // (0,12), 4 wide and 276 high.
  grips_[0]->setGeometry(0, c, b, h - 2 * c);
  grips_[1]->setGeometry(c, 0, w - 2 * c, b);
  grips_[2]->setGeometry(w - b, c, b, h - 2 * c);
  grips_[3]->setGeometry(c, h - b, w - 2 * c, b);
  // Corners: an L of border width along both edges.
  const QRect corners[4] = {{0, 0, c, c}, {w - c, 0, c, c}, {0, h - c, c, c}, {w - c, h - c, c, c}};
  for (int i = 0; i < 4; ++i) {
    TSizeGrip* g = grips_[size_t(4 + i)];
    g->setGeometry(corners[i]);
    // The corner's mask keeps a strip `kBorder` high and a strip `kBorder` wide along its two
    // outer sides. For the bottom-right corner both offsets are 8, so the strips lie at rows and
    // columns 8 to 11.
    const int x = (g->Edges() & kSizeRight) ? c - b : 0, y = (g->Edges() & kSizeBottom) ? c - b : 0;
    g->setMask(QRegion(0, y, c, b) + QRegion(x, 0, b, c));
  }
  // Raising every grip puts them above children created after them.
  for (TSizeGrip* g : grips_) g->raise();
}

}  // namespace kt
