/*
 * Puts an address through the release check, then hands the URL that returns, not the raw string,
 * to the opener set here or else the desktop.
 */
#include "ui/update/BrowserLaunch.h"

#include "core/crash/CrashReporting.h"
#include "data/update/Update.h"
#include "platform/errors/Errors.h"

#include <QDesktopServices>

namespace zanvo::ui {

namespace {
std::function<bool(const QUrl&)>& opener() {
  static std::function<bool(const QUrl&)> fn;
  return fn;
}
}  // namespace

void setUrlOpener(std::function<bool(const QUrl&)> fn) { opener() = std::move(fn); }

bool launchApkDownload(const QString& url) {
  bool opened = false;
  try {
    if (const auto trusted = trustedReleaseUri(url))
      opened = opener() ? opener()(*trusted) : QDesktopServices::openUrl(*trusted);
  } catch (...) {
    opened = false;
  }
  // A refusal, a false answer and a swallowed exception all end here, under one message that
  // leaves out the address.
  if (!opened) reportOperationFailure(InvalidStateError("Update browser launch failed"), QString(), "update.browser");
  return opened;
}

}  // namespace zanvo::ui
