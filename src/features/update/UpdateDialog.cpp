/*
 * Checks once per run for a newer release and shows a dialog that offers it, downloads it and
 * starts the installer. The dialog's look follows from its fields: a change to downloading_,
 * progress_ or error_ shows only after rebuild(), which clears the layout and makes the widgets
 * again. startDownload() hands the updater callbacks that write those fields, and the final result
 * either quits the program or returns to the offer. Callbacks may arrive after the dialog is gone,
 * so they share a flag that the destructor clears.
 */
#include "features/update/UpdateDialog.h"

#include "core/crash/CrashReporting.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

UpdateDialog::UpdateDialog(AppUpdateInfo info, WindowsUpdater* updater, QWidget* parent)
    : QDialog(parent), info_(std::move(info)), updater_(updater) {
  // With no updater given the dialog makes and owns one; a given one stays the caller's and has to
  // outlive its use here.
  if (!updater_) {
    ownUpdater_ = std::make_unique<WindowsUpdater>();
    updater_ = ownUpdater_.get();
  }
  setWindowTitle("ZanvoPOS");
  setMinimumWidth(420);
  setMaximumWidth(520);
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(24, 24, 24, 20);
  body_->setSpacing(12);
  rebuild();
}

// The flag is cleared before the cancel, so a callback set off by it does not touch a dialog that
// is being destroyed. The QPointer alone would not do, as it still points here while this body
// runs.
UpdateDialog::~UpdateDialog() {
  *alive_ = false;
  token_->cancel();  // closing the dialog stops a running download
}

// Gives one of three looks: progress while downloading, the browser offer when the installer
// cannot run here, or else the offer to download. No widget made here may be kept in a field,
// because the next call removes it.
void UpdateDialog::rebuild() {
  clearLayout(body_);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new IconLabel("system_update", ColorRole::primary, 26));
  head->addWidget(
      makeLabel(downloading_ ? t().settings.updateDownloading : t().settings.updateAvailable, TextRole::titleLarge), 1);
  body_->addLayout(head);
  if (downloading_) {
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    // No value means the share done is unknown, and the bar just runs. With 0.375 the bar stands
    // at 375 of 1000 and the label rounds 37.5 to "38%".
    if (progress_) {
      bar->setRange(0, 1000);
      bar->setValue(int(*progress_ * 1000));
    } else {
      bar->setRange(0, 0);
    }
    body_->addWidget(bar);
    body_->addWidget(
        makeLabel(progress_ ? QString::number(qRound(*progress_ * 100)) + "%" : t().settings.updateDownloadingShort,
                  TextRole::bodyMedium));
    auto* note = makeLabel(t().settings.updateKeepOpen, TextRole::bodySmall);
    note->setWordWrap(true);
    body_->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(t().ui.cancel);
    setVariant(cancel, "text");
    // Cancel only closes the dialog; the download stops when the destructor cancels the token.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    body_->addLayout(row);
    return;
  }
  auto* text = makeLabel(t().settings.updateOffer({.latest = info_.latestVersion, .current = info_.currentVersion}),
                         TextRole::bodyLarge);
  text->setObjectName("updateOffer");
  text->setWordWrap(true);
  body_->addWidget(text);
  if (auto label = releaseLabel(info_.releasedAt)) body_->addWidget(makeLabel(*label, TextRole::bodySmall));
  if (!info_.notes.isEmpty()) {
    auto* notes = makeLabel(info_.notes, TextRole::bodyMedium);
    notes->setWordWrap(true);
    body_->addWidget(notes);
  }
  if (error_) {
    auto* box = makeLabel(*error_, TextRole::bodyLarge);
    box->setObjectName("updateError");
    box->setWordWrap(true);
    box->setMargin(space::sm);
    setSurface(box, Surface::banner, ColorRole::error);
    setTextColor(box, ColorRole::error);
    body_->addWidget(box);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  if (!installerLaunchable()) {
    // This system cannot run the installer: downloading up to 150 MiB would end in nothing,
    // so the browser is the offer.
    auto* later = new QPushButton(t().ui.later);
    setVariant(later, "text");
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(later);
    auto* browser = new QPushButton(t().ui.openInBrowser);
    browser->setObjectName("updateOpenBrowser");
    setVariant(browser, "filled");
    setCompact(browser);
    connect(browser, &QPushButton::clicked, this, &UpdateDialog::openInBrowser);
    row->addWidget(browser);
    body_->addLayout(row);
    return;
  }
  // After an error the browser is offered beside another try.
  if (error_) {
    auto* browser = new QPushButton(t().ui.openInBrowser);
    setVariant(browser, "text");
    connect(browser, &QPushButton::clicked, this, &UpdateDialog::openInBrowser);
    row->addWidget(browser);
  }
  auto* later = new QPushButton(t().ui.later);
  setVariant(later, "text");
  connect(later, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(later);
  auto* go = new QPushButton(error_ ? t().settings.updateTryAgain : t().settings.updateNow);
  go->setObjectName("updateNow");
  setVariant(go, "filled");
  go->setIcon(materialIcon("download", ColorRole::onPrimary, 20));
  setCompact(go);
  connect(go, &QPushButton::clicked, this, &UpdateDialog::startDownload);
  row->addWidget(go);
  body_->addLayout(row);
}

// Clears the last error and starts from 0.0, so a second try does not show the first one's message
// or progress.
void UpdateDialog::startDownload() {
  downloading_ = true;
  progress_ = 0.0;
  error_.reset();
  rebuild();
  auto alive = alive_;
  QPointer<UpdateDialog> self(this);
  auto task = updater_->downloadAndInstall(
      info_.url, token_, info_.sha256,
      [self, alive](const QString& msg) {
        // Only stored: the message appears with the rebuild that follows the result.
        if (*alive && self) self->error_ = msg;
      },
      [self, alive](std::optional<double> p) {
        if (*alive && self) {
          self->progress_ = p;
          self->rebuild();
        }
      });
  QCoro::connect(std::move(task), this, [self, alive](WindowsUpdateResult r) {
    if (!*alive || !self) return;
    switch (r) {
      // Returns without a rebuild, leaving the progress view up while the program quits.
      case WindowsUpdateResult::installerLaunched: WindowsUpdater::quitForInstall(); return;
      case WindowsUpdateResult::permissionDeclined: self->error_ = t().settings.updateDeclined; break;
      case WindowsUpdateResult::failed:
        // A message already stored by the error callback is kept, as it says more than this
        // general one.
        if (!self->error_) self->error_ = t().settings.updateNotFinished;
        break;
      case WindowsUpdateResult::cancelled: break;
    }
    self->downloading_ = false;
    self->rebuild();
  });
}

void UpdateDialog::openInBrowser() {
  if (!launchApkDownload(info_.url)) {
    error_ = "Could not open the browser. Download the update from the ZanvoPOS download page.";
    rebuild();
  }
}

// The flag is set before the check starts, so a failed check is not tried again until the program
// is next started.
void runUpdateCheckOnce(QWidget* anchor, QString installedVersion) {
  static bool ran = false;
  if (ran) return;
  ran = true;
  QPointer<QWidget> target(anchor);
  // A zero timer waits for the event loop, and with anchor as its context it does not fire if the
  // anchor is destroyed first.
  QTimer::singleShot(0, anchor, [target, installedVersion] {
    // The version goes in as a parameter, not a capture: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    QCoro::connect(
        [](QString v) -> QCoro::Task<std::optional<AppUpdateInfo>> {
          // co_await is not allowed inside a catch block, so the exception is kept here and
          // reported after it.
          std::exception_ptr failure;
          try {
            co_return co_await checkForUpdate(v, updateCheckDeps());
          } catch (...) {
            failure = std::current_exception();
          }
          co_await reportOperationFailure(failure, QString(), "update.feed");
          co_return std::nullopt;
        }(installedVersion),
        qApp, [target](std::optional<AppUpdateInfo> info) {
          // The handler's context is qApp, which outlives the anchor, so the target has to be
          // tested here.
          if (!info || !info->updateAvailable || !target) return;
          // Passing no updater makes the dialog own one. Deletion on close is what runs the
          // destructor, and open() returns at once.
          auto* dlg = new UpdateDialog(*info, nullptr, target->window());
          dlg->setAttribute(Qt::WA_DeleteOnClose);
          dlg->open();
        });
  });
}

}  // namespace zanvo::features
