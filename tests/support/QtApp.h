#pragma once
// One Qt application object for the whole test program, made on first use.

#include <chrono>
#include <functional>

namespace kt::test {

void EnsureCoreApplication();
// Processes Qt events for the given time.
void ProcessEventsFor(std::chrono::milliseconds time);
// Processes Qt events until pred holds (true) or the time is up (false).
bool ProcessEventsUntil(const std::function<bool()>& pred,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace kt::test
