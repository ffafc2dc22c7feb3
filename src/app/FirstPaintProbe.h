#pragma once
// Start-up measurement: with ZANVOPOS_EXIT_AFTER_FIRST_PAINT set, the program prints
// "first-paint <ms> <screen class>" once the first screen of the given class name (default
// LoginScreen) has painted, counted from the process start, then "process <pid>", and quits.
// bench/bench_startup runs the whole program this way; start-up tests also set
// ZANVOPOS_RESTART_ONCE to have the first run restart itself at that moment instead.
#include <functional>

class QApplication;
class QWidget;

namespace zanvo::app {

// Does nothing unless the variable is set.
void installFirstPaintProbe(QApplication& app);

// Runs `fn` on the event-loop turn after `window` (or anything inside it) first paints, so work
// the first screen does not need (the network stack, the update check) never delays it. A
// window not shown by the end of the current turn runs it then; the window owns the wait.
void afterFirstPaint(QWidget* window, std::function<void()> fn);

}  // namespace zanvo::app
