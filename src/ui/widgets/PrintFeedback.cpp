/*
 * Turns a print outcome into a snack bar, or into nothing after a successful print or without a
 * snack bar host. The router overload wraps its navigation in a callback and hands over to the
 * other one, which makes the choice.
 */
#include "ui/widgets/PrintFeedback.h"

#include "core/navigation/Routes.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/widgets/Overlay.h"

namespace zanvo::ui {

void showPrintOutcome(const PrintOutcome& outcome, QPointer<Router> router) {
  // The bar can outlast the router, so the guarded pointer is tested when the action runs.
  showPrintOutcome(outcome, [router] {
    if (router) router->push(routes::printer());
  });
}

void showPrintOutcome(const PrintOutcome& outcome, std::function<void()> openPrinterSetup) {
  auto* host = SnackBarHost::instance();
  if (!host) return;
  switch (outcome.kind) {
    case PrintOutcome::Kind::printed:
      return;
    case PrintOutcome::Kind::noPrinter: {
      SnackOptions o;
      o.durationMs = kPrintSnackMs;
      o.persistent = true;
      o.actionLabel = t().ui.setUp;
      o.action = std::move(openPrinterSetup);
      host->showMessage(outcome.message.isEmpty() ? t().ui.noPrinter : outcome.message, SnackKind::error, o);
      return;
    }
    case PrintOutcome::Kind::failed: {
      SnackOptions o;
      o.durationMs = kPrintSnackMs;
      host->showMessage(outcome.message, SnackKind::error, o);
      return;
    }
  }
}

}  // namespace zanvo::ui
