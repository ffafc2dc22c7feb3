/*
 * Runs an asynchronous update check and shows its outcome in a card that is rebuilt for each
 * state. The constructor shows the checking state and starts check, which launches a coroutine;
 * its answer goes into info_ and then to showState. running_ allows one check at a time, and a
 * generation number ties an answer to the check that asked for it. The card may be destroyed while
 * a check waits, so the coroutine holds it through a QPointer.
 */
#include "features/settings/UpdateCard.h"

#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/update/BrowserLaunch.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
struct CheckRun {
  // A static function with parameters taken by value: they live in the coroutine's frame, so
  // nothing is read through the card after the wait until it is known to exist.
  static QCoro::Task<void> run(QPointer<UpdateCard> card, QString installed, int generation, int* current,
                               std::function<void(UpdateCard*, std::optional<AppUpdateInfo>)> done) {
    std::optional<AppUpdateInfo> result;
    try {
      result = co_await checkForUpdate(installed, updateCheckDeps());
    } catch (...) {
      result.reset();  // the card shows "could not check"; the failure itself is not shown
    }
    // The order matters: current points into the card, so it may be read only after the card is
    // found alive. An answer whose number is not the latest is dropped.
    if (!card || *current != generation) co_return;
    done(card.data(), std::move(result));
  }
};
}  // namespace

UpdateCard::UpdateCard(QString installedVersion, QWidget* parent) : QFrame(parent), installed_(std::move(installedVersion)) {
  setObjectName("updateCard");
  setSurface(this, Surface::card);
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(space::lg, space::md, space::lg, space::md);
  body_->setSpacing(space::sm);
  // Comes before check, since an answer that arrived at once would otherwise be covered by the
  // checking state.
  showState(State::checking);
  check();
}

void UpdateCard::check() {
  if (running_) return;
  // Set before the coroutine starts, because done resets it and may run before run returns.
  running_ = true;
  const int generation = ++generation_;
  // Disabling the button says the check runs; the shown state stays until the answer.
  for (auto* b : findChildren<QPushButton*>()) b->setEnabled(false);
  CheckRun::run(QPointer<UpdateCard>(this), installed_, generation, &generation_,
                [](UpdateCard* card, std::optional<AppUpdateInfo> result) {
                  card->running_ = false;
                  // Stored before showState, which reads info_ for the version, notes and address.
                  // A failed check also clears the former answer.
                  card->info_ = std::move(result);
                  if (!card->info_) card->showState(State::failed);
                  else card->showState(card->info_->updateAvailable ? State::available : State::upToDate);
                });
}

void UpdateCard::clear() {
  clearLayout(body_);
}

// Replaces the whole content, which also brings back enabled buttons after a check. info_ must
// hold a value for upToDate and available.
void UpdateCard::showState(State s) {
  state_ = s;
  clear();
  auto* row = new QHBoxLayout;
  row->setSpacing(space::md);
  auto addText = [&](const QString& text, const char* name, bool bold = false) {
    auto* l = makeLabel(text, bold ? TextRole::titleMedium : TextRole::bodyMedium, this);
    l->setObjectName(name);
    l->setWordWrap(true);
    row->addWidget(l, 1);
    return l;
  };
  auto addButton = [&](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    setVariant(b, "text");
    connect(b, &QPushButton::clicked, this, [this] { check(); });
    row->addWidget(b);
  };
  switch (s) {
    case State::checking:
      row->addWidget(new Spinner(18, this));
      addText(t().about.checkingUpdates, "updateChecking");
      break;
    case State::failed:
      row->addWidget(new IconLabel("cloud_off", ColorRole::muted, 22, this));
      addText(t().about.couldNotCheck, "updateFailed");
      addButton(t().about.retry, "updateRetry");
      break;
    case State::upToDate:
      row->addWidget(new IconLabel("check_circle", ColorRole::success, 22, this));
      addText(t().settings.upToDate({.version = info_->currentVersion}), "updateUpToDate");
      addButton(t().about.check, "updateCheck");
      break;
    case State::available: {
      row->addWidget(new IconLabel("system_update", ColorRole::primary, 22, this));
      addText(t().about.updateAvailable({.version = info_->latestVersion}), "updateAvailable", true);
      break;
    }
  }
  body_->addLayout(row);
  if (s == State::available) {
    if (!info_->notes.isEmpty()) {
      auto* notes = makeLabel(info_->notes, TextRole::bodySmall, this);
      notes->setObjectName("updateNotes");
      notes->setWordWrap(true);
      setTextColor(notes, ColorRole::secondary);
      body_->addWidget(notes);
    }
    auto* download = new IconTextButton("download", ColorRole::onPrimary, this);
    download->setObjectName("updateDownload");
    download->setContent(t().about.downloadInstall);
    setVariant(download, "filled");
    // Copied so that the click does not depend on info_, which a later check can replace.
    const QString url = info_->url;
    // Only the browser is offered here; a refused address is reported and shows nothing.
    connect(download, &QPushButton::clicked, this, [url] { launchApkDownload(url); });
    body_->addWidget(download);
  }
}

}  // namespace zanvo::features
