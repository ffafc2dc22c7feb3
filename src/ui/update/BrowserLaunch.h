#pragma once
// Opening an installer address in the user's browser, only when the download policy trusts it.
#include <QString>
#include <QUrl>
#include <functional>

namespace zanvo::ui {

// Opens a trusted release address in the external browser and answers whether it opened. A
// refused address or a failed launch is reported under "update.browser" and answers false.
// Never throws.
bool launchApkDownload(const QString& url);

// What opens an address (the desktop's browser by default; tests record the calls).
void setUrlOpener(std::function<bool(const QUrl&)> opener);

}  // namespace zanvo::ui
