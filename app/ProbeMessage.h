#pragma once
// For tests that drive the real program from outside: with
// KLANGTRUHE_PROBE_FILE set, the main window answers this message (with 1) by
// writing what a person sees of it to that file (UTF-8, "name=value" lines:
// the hits line, the result rows, the selection, the focus, the visible
// windows and their places, and where on the screen the search field, the
// rows and the caption's buttons are; for every other open window its named
// fields, buttons, labels and gauges: "at.Window.Child" where to point,
// "text.Window.Child" what it holds (a check box 1 or 0, a gauge its
// position), "enabled.Window.Child", "shown.Window.Child"). Without the variable it is ignored.

#include <cstdint>

namespace kt {

inline constexpr uint32_t kProbeMessage = 1024 + 0x7E0;

}  // namespace kt
