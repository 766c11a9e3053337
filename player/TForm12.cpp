/*
 * Runs the full-screen view: a frameless window over the screen under the cursor with the title
 * labels, a progress bar or a banner in the bar's place, and a background picture. Every five
 * seconds Timer4 records which pixels the visible labels and the bar cover and starts a
 * TPictureDrawer, which DrawSlice then advances in time-boxed slices rescheduled through the event
 * loop, repainting as the picture grows. Escape, any click, or the view leaving the front closes
 * it and drops the drawing. Added-file banners queue and replace the bar one at a time.
 */
#include "player/TForm12.h"

#include "platform/Cp1252.h"
#include "platform/Random.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace kt {

namespace {

QFont TitleFont(int pointSize) {
  QFont f(QStringLiteral("Comic Neue"));
  f.setBold(true);
  // Clamped to 1, so a layout size of 0 or less still gives a usable font.
  f.setPointSize(std::max(1, pointSize));
  return f;
}

QFont BannerFont(int pixelHeight) {
  QFont f(QStringLiteral("Comic Neue"));
  f.setBold(true);
  f.setPixelSize(std::max(1, pixelHeight));
  return f;
}

QLabel* WhiteLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);
  // The window paints the picture; the label's translucent background lets it show around the
  // text.
  l->setAttribute(Qt::WA_TranslucentBackground);
  l->setAlignment(Qt::AlignCenter);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  return l;
}

// A picture slice takes at most this long, so the view answers in between.
constexpr int kSliceMilliseconds = 12;

}  // namespace

// The bar: white on black, no border, the percentage done in white.
class TForm12::TBar : public QWidget {
 public:
  explicit TBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Gauge1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  TGaugeState State;
  int FontSize = 8;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    const QRect r = rect();
    g.fillRect(r, Qt::black);
    // Example: minimum -1, maximum 199, position 99 gives span 200 and done 100, so half the width
    // is filled; a span of 0 or less leaves the bar empty. The 64-bit product keeps width × done
    // from overflowing.
    const int span = State.Maximum - State.Minimum;
    const int done = std::clamp(State.Position, State.Minimum, State.Maximum) - State.Minimum;
    const int w = span > 0 ? int(int64_t(r.width()) * done / span) : 0;
    g.fillRect(QRect(r.left(), r.top(), w, r.height()), Qt::white);
    // The percentage in white, inverted where the bar lies under it.
    const QString text = QString::number(GaugePercent(State.Minimum, State.Maximum, State.Position)) + QLatin1Char('%');
    g.setFont(TitleFont(FontSize));
    g.setPen(Qt::white);
    // The text is drawn twice with complementary clips, white over the black part and black over
    // the white fill, so the percentage stays readable where the fill crosses it.
    g.setClipRect(QRect(r.left() + w, r.top(), r.width() - w, r.height()));
    g.drawText(r, Qt::AlignCenter, text);
    g.setPen(Qt::black);
    g.setClipRect(QRect(r.left(), r.top(), w, r.height()));
    g.drawText(r, Qt::AlignCenter, text);
  }
};

TForm12::TForm12() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Form12"));
  setWindowTitle(QStringLiteral("Klangtruhe"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  Label1 = WhiteLabel(this, "Label1");
  Label2 = WhiteLabel(this, "Label2");
  Label3 = WhiteLabel(this, "Label3");
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label3->hide();
  bar_ = new TBar(this);
  Gauge1 = bar_;
  // The filter lets a click on a label or the bar close the view as a click on the view itself
  // does.
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3), Gauge1})
    w->installEventFilter(this);
  Timer4.setInterval(5000);
  connect(&Timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });
  bannerTimer_.setSingleShot(true);
  connect(&bannerTimer_, &QTimer::timeout, this, [this] { NextBanner(); });
  ApplyLayout();
}

TForm12::~TForm12() {
  // Override cursors stack, so one hidden by an open view is restored when the view goes.
  if (cursorHidden_) QGuiApplication::restoreOverrideCursor();
}

QSize TForm12::ScreenSize() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(800, 600);
}

TMeasure TForm12::TitleMeasure() {
  return [](std::string_view text, int size) {
    const QFontMetrics m(TitleFont(size));
    // Gives the layout the width and height of a text, converted from Windows-1252.
    return TTextSize{m.horizontalAdvance(FromCp1252(text)), m.height()};
  };
}

void TForm12::ApplyLayout() {
  const auto place = [](QWidget* w, const TBox& b) { w->setGeometry(b.Left, b.Top, b.Width, b.Height); };
  Label1->setFont(TitleFont(layout_.Size1));
  Label1->setText(FromCp1252(layout_.Text1));
  place(Label1, layout_.Label1);
  Label2->setFont(TitleFont(layout_.Size2));
  Label2->setText(FromCp1252(layout_.Text2));
  place(Label2, layout_.Label2);
  place(Gauge1, layout_.Gauge1);
  bar_->FontSize = layout_.GaugeFontSize;
  Label3->setFont(BannerFont(layout_.BannerFontHeight));
  place(Label3, layout_.Label3);
  update();
}

void TForm12::ShowTitle(const std::string& text) {
  const QSize s = ScreenSize();
  layout_.ShowTitle(text, s.width(), s.height(), TitleMeasure());
  ApplyLayout();
}

void TForm12::SetProgress(int minimum, int maximum, int position) {
  bar_->State = {minimum, maximum, position};
  bar_->update();
}

void TForm12::Open(const std::string& title, int minimum, int maximum, int position) {
  const QScreen* s = QGuiApplication::screenAt(QCursor::pos());
  if (!s) s = QGuiApplication::primaryScreen();
  const QRect screenRect = s ? s->geometry() : QRect(0, 0, 800, 600);
  setGeometry(screenRect);
  bar_->State = {minimum, maximum, position};
  layout_.Open(title, screenRect.width(), screenRect.height(), TitleMeasure(),
               [](int fontHeight) { return QFontMetrics(BannerFont(fontHeight)).height(); });
  ApplyLayout();
  // A picture of the same size is kept across openings and stays until Timer4 draws the next one;
  // a new size starts black.
  if (picture_.size() != screenRect.size()) {
    picture_ = QImage(screenRect.size(), QImage::Format_RGB32);
    picture_.fill(Qt::black);
  }
  // The flag keeps the blank cursor pushed only once, since each push needs its own restore.
  if (!cursorHidden_) {
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorHidden_ = true;
  }
  show();
  raise();
  activateWindow();
  Timer4.start();
}

void TForm12::Close() {
  Timer4.stop();
  // Without a drawer a pending DrawSlice returns at once, so closing ends the drawing.
  drawer_.reset();
  hide();
  if (cursorHidden_) {
    QGuiApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
}

bool TForm12::InFront() const { return isVisible() && isActiveWindow(); }

void TForm12::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TForm12::mousePressEvent(QMouseEvent*) { Close(); }

bool TForm12::eventFilter(QObject* watched, QEvent* e) {
  // The view sees keys and clicks before its labels and its bar.
  if (e->type() == QEvent::MouseButtonPress) {
    Close();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TForm12::paintEvent(QPaintEvent* e) {
  QPainter g(this);
  if (picture_.isNull()) g.fillRect(e->rect(), Qt::black);
  else g.drawImage(e->rect(), picture_, e->rect());
}

void TForm12::Timer4Timer() {
  if (!InFront()) {
    Close();
    return;
  }
  // A tick while a picture is still drawn is skipped: drawings never nest.
  if (drawer_) return;
  if (picture_.size() != size()) picture_ = QImage(size(), QImage::Format_RGB32);
  picture_.fill(Qt::black);
  // What the view shows on black (the title, the bar) keeps its pixels: each
  // visible label and the bar, drawn on black, marks where it is not black.
  const int w = picture_.width();
  // Indexed y × width + x, the same layout as the pixels the drawer writes.
  covered_.assign(size_t(w) * size_t(picture_.height()), 0);
  for (QWidget* child : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3), Gauge1}) {
    const QRect r = child->geometry().intersected(rect());
    if (!child->isVisible() || r.isEmpty()) continue;
    QImage shown(child->size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    // Each child is rendered alone on black; any non-black RGB marks the pixel covered, so a white
    // text pixel 0xFFFFFFFF masked to 0xFFFFFF is non-zero.
    child->render(&shown);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      // r is in window coordinates and was clipped to the window, so subtracting the child's
      // position gives its own row and column.
      const auto* line = reinterpret_cast<const uint32_t*>(shown.constScanLine(y - child->y()));
      for (int x = r.left(); x <= r.right(); ++x)
        covered_[size_t(y) * size_t(w) + size_t(x)] = (line[x - child->x()] & 0xFFFFFF) != 0;
    }
  }
  const TPictureMaps maps = DrawPictureMaps(ProgramRandom());
  drawer_ = std::make_unique<TPictureDrawer>(picture_.width(), picture_.height(), maps, ProgramRandom());
  update();
  // The first slice runs from the event loop after this tick returns.
  QTimer::singleShot(0, this, [this] { DrawSlice(); });
}

void TForm12::DrawSlice() {
  if (!drawer_) return;
  QElapsedTimer t;
  t.start();
  auto* pixels = reinterpret_cast<uint32_t*>(picture_.bits());
  bool more = true;
  while (more && t.elapsed() < kSliceMilliseconds) more = drawer_->Draw(4096, pixels, covered_);
  update();  // shown as it grows
  // Complete or ended by a runaway point: the drawer goes, so the next Timer4 tick can start a new
  // picture.
  if (!more) {
    drawer_.reset();
    return;
  }
  QTimer::singleShot(0, this, [this] { DrawSlice(); });
}

void TForm12::ShowAdded(const std::string& path) {
  banners_.push_back("Added: " + path);
  // A banner is shown at once only when none is being timed; otherwise the timer's end shows the
  // next queued one.
  if (!bannerTimer_.isActive()) NextBanner();
}

void TForm12::NextBanner() {
  if (banners_.empty()) {
    Label3->hide();
    Gauge1->show();
    return;
  }
  Label3->setText(FromCp1252(banners_.front()));
  banners_.pop_front();
  Gauge1->hide();
  Label3->show();
  // Painted at once rather than on the next paint event.
  Label3->repaint();
  bannerTimer_.start(BannerMilliseconds);
}

}  // namespace kt
