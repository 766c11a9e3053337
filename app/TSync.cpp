/*
 * The progress window of a synchronisation run: a gauge over the whole client area under a centred
 * bold label. `ShowOnTop` and `HideWindow` switch the stay-on-top flag around showing and hiding.
 * While shown, the window cannot be closed, swallows every key and takes the activation back
 * unless a modal widget is active.
 */
#include "app/TSync.h"

#include "app/Artwork.h"
#include "app/TDialogWindow.h"
#include "app/TGauge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace kt {

TSync::TSync() : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Sync"));
  setWindowTitle(QStringLiteral("Varnik's Klangtruhe 2.0 alpha"));
  setFixedSize(249, 27);
  setFont(art::DesignFont());
  Gauge1 = new TGauge(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  // The gauge and the label both cover the full client rectangle; the label's background is
  // translucent so the gauge shows through.
  Gauge1->setGeometry(rect());
  Gauge1->SetRange(0, 10000);
  Label1 = new QLabel(QStringLiteral("Synchronisierung l\u00E4uft..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(21);
  f.setBold(true);
  Label1->setFont(f);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setGeometry(rect());
}

void TSync::ShowOnTop() {
  // The flag is set before `show`, because changing window flags on a visible widget hides it
  // again.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  CentreOnScreen(this);
  raise();
  activateWindow();
  repaint();
}

void TSync::HideWindow() {
  hide();
  // The flag is cleared only after hiding, for the same reason.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void TSync::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Deactivated while shown: to the front again (after the switch is done).
  // A message box of the program keeps the foreground it was given.
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !isActiveWindow() && !QApplication::activeModalWidget()) {
        raise();
        activateWindow();
      }
    });
}

void TSync::closeEvent(QCloseEvent* e) { e->ignore(); }  // it goes when the run is done

// Every key is accepted and ignored, so none of them reaches the window or its parent.
void TSync::keyPressEvent(QKeyEvent* e) { e->accept(); }

}  // namespace kt
