#pragma once
// The synchronisation's progress window: a gauge filling the window with
// "Synchronisierung läuft..." on top. While it is shown it takes the
// foreground back whenever another window takes it.

#include <QWidget>

class QLabel;

namespace kt {

class TGauge;

class TSync : public QWidget {
 public:
  TSync();
  TGauge* Gauge1;
  QLabel* Label1;

  // Shown centred and kept on top; hidden again, no longer on top.
  void ShowOnTop();
  void HideWindow();

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace kt
