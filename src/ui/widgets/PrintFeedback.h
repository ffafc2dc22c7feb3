#pragma once
// What the cashier sees after a receipt print: nothing when it went out, a bar offering the
// printer setup when none is saved, the transport's sentence in red when it failed.
#include "data/printing/PrintDispatch.h"

#include <QPointer>
#include <functional>

namespace zanvo::ui {

class Router;

// The print bars last 6 s; the one offering "Set up" stays until it is used or put away.
inline constexpr int kPrintSnackMs = 6000;

void showPrintOutcome(const PrintOutcome& outcome, QPointer<Router> router);
// The same, with what "Set up" does given by the caller (a screen that must close first).
void showPrintOutcome(const PrintOutcome& outcome, std::function<void()> openPrinterSetup);

}  // namespace zanvo::ui
