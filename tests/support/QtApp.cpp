/*
 * Gives the tests one QCoreApplication and two ways to turn its event loop from plain test code:
 * for a fixed time, or until a condition holds. Both loop over short processEvents calls, so
 * queued signals, socket reads and timers of objects under test run between checks.
 */
#include "tests/support/QtApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kt::test {

void EnsureCoreApplication() {
  if (QCoreApplication::instance()) return;
  // Static, because QCoreApplication keeps using argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "klangtruhe_tests";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);  // lives as long as the test program
}

void ProcessEventsFor(std::chrono::milliseconds time) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool ProcessEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  QElapsedTimer t;
  t.start();
  // A condition already true returns at once without processing any event.
  while (!pred()) {
    if (t.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace kt::test
