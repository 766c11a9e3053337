/*
 * A progress window with no caption buttons, whose gauge fills the whole client area under a
 * centred bold label that lets mouse events pass through. The subclasses only set the text, size,
 * object name and gauge range. `ShowPainted` waits for the window to be exposed before painting
 * it. `changeEvent` brings the window back to the front whenever it loses activation while shown.
 */
#include "app/TSplash.h"

#include "app/TDialogWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWindow>
#include <QTimer>

namespace kt {

TProgressSplash::TProgressSplash(const QString& text, int clientWidth, int clientHeight, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      gauge_(new TGauge(this)),
      label_(new QLabel(text, this)) {
  setWindowTitle(QStringLiteral("Varnik's Klangtruhe 2.0 alpha"));
  setFixedSize(clientWidth, clientHeight);
  gauge_->setGeometry(0, 0, clientWidth, clientHeight);
  gauge_->SetBorder(false);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(21);
  f.setBold(true);
  label_->setFont(f);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setGeometry(0, 0, clientWidth, clientHeight);
  label_->setAlignment(Qt::AlignCenter);
  CentreOnScreen();
}

void TProgressSplash::CentreOnScreen() { kt::CentreOnScreen(this); }

void TProgressSplash::ShowPainted() {
  show();
  raise();
  QElapsedTimer waited;
  waited.start();
  // The loop polls every 5 ms until the window is exposed, giving up after about 1000 ms. The
  // forced repaint and last event pass then draw it even if exposure never came.
  while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressSplash::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
    // Reactivation is deferred to a zero timer so the activation switch in progress finishes
    // first. The state is checked again because the window may have been hidden in between.
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !isActiveWindow()) {
        raise();
        activateWindow();
      }
    });
  }
}

TSplash::TSplash() : TProgressSplash(QStringLiteral("Datenbank wird geladen..."), 263, 27) {
  setObjectName(QStringLiteral("TSplash"));
  // Only this splash is on top from construction on; the indexing window gets the flag from
  // `TForm2` for the length of the run.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  Gauge()->SetRange(0, 10000);
}

}  // namespace kt

namespace kt {

TWaStartSplash::TWaStartSplash() : TProgressSplash(QStringLiteral("Winamp wird gestartet..."), 246, 27) {
  setObjectName(QStringLiteral("TWaStartSplash"));
  Gauge()->SetRange(0, 100);
}

TScan::TScan() : TProgressSplash(QStringLiteral("Index wird erzeugt..."), 205, 27) {
  setObjectName(QStringLiteral("TScan"));
  Gauge()->SetRange(0, 10000);
}

}  // namespace kt
