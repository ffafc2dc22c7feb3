/*
 * Puts errors before the user in three ways: a message handed to showError, a card that can be
 * given a new error while it stands, and a full page with fixed content. In the card, every change
 * ends in refresh, which writes the labels from the stored error, the seconds left and the details
 * switch. The countdown is a chain of one-second waits, each tick asking for the next, with the
 * current one held in timer_.
 */
#include "ui/widgets/ErrorViews.h"

#include "i18n/Strings.h"
#include "ui/common/AuthActions.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "platform/host/HostBridge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

void showErrorFor(const std::exception& error) {
  const UserFacingError e = describeForUser(error);
  QString text = e.message;
  // The fate sentence goes on its own line under the message; without one the message stands
  // alone.
  if (const auto fate = fateSentence(e.fate)) text += "\n" + *fate;
  showError(text);
}

ErrorCard::ErrorCard(UserFacingError error, QWidget* parent) : QFrame(parent), error_(std::move(error)) {
  setObjectName("errorCard");
  setSurface(this, Surface::banner, ColorRole::error);
  setRadius(this, 12);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(14, 12, 14, 12);
  lay->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->addWidget(new IconLabel("error_outline", ColorRole::error, 20, this), 0, Qt::AlignTop);
  message_ = makeLabel({}, TextRole::bodyLarge, this);
  message_->setWordWrap(true);
  setTextColor(message_, ColorRole::error);
  setTextWeight(message_, 600);
  head->addWidget(message_, 1);
  lay->addLayout(head);
  fate_ = makeLabel({}, TextRole::bodySmall, this);
  fate_->setWordWrap(true);
  lay->addWidget(fate_);
  // Icon and text share one widget so that the whole row hides at once when no wait is left.
  countdownRow_ = new QWidget(this);
  auto* cr = new QHBoxLayout(countdownRow_);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->addWidget(new IconLabel("schedule", ColorRole::error, 16, countdownRow_));
  countdown_ = makeLabel({}, TextRole::bodyLarge, countdownRow_);
  setTextColor(countdown_, ColorRole::error);
  setTextWeight(countdown_, 600);
  cr->addWidget(countdown_, 1);
  lay->addWidget(countdownRow_);
  auto* toggle = new QPushButton(t().common.error.details, this);
  setVariant(toggle, "text");
  lay->addWidget(toggle, 0, Qt::AlignLeft);
  details_ = makeLabel({}, TextRole::code, this);
  details_->setWordWrap(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextColor(details_, ColorRole::secondary);
  lay->addWidget(details_);
  connect(toggle, &QPushButton::clicked, this, [this] {
    detailsOpen_ = !detailsOpen_;
    refresh();
  });
  // The labels above are made empty; this fills them through refresh, so it must come after all of
  // them exist.
  startCountdown();
}

ErrorCard::~ErrorCard() = default;

void ErrorCard::setError(UserFacingError error) {
  // Compared before the move below replaces the old error. An equal wait does not start over: a
  // card at 12 of 30 seconds that gets another 30-second error goes on from 12, with the new
  // texts.
  const bool restart = error.retryAfter != error_.retryAfter;
  error_ = std::move(error);
  if (restart) startCountdown();
  else refresh();
}

void ErrorCard::startCountdown() {
  timer_.reset();
  // No wait, or one of zero or less, starts no timer, and refresh then hides the row.
  remaining_ = error_.retryAfter ? error_.retryAfter->count() : 0;
  if (remaining_ > 0) timer_ = uiClock().after(1000, [this] { tick(); });
  refresh();
}

// A wait of 3 shows 3, 2, 1; the third tick reaches 0, asks for no further tick, and refresh hides
// the row.
void ErrorCard::tick() {
  remaining_ -= 1;
  if (remaining_ > 0) timer_ = uiClock().after(1000, [this] { tick(); });
  else timer_.reset();
  refresh();
}

void ErrorCard::refresh() {
  message_->setText(error_.message);
  const auto fate = fateSentence(error_.fate);
  fate_->setVisible(fate.has_value());
  if (fate) fate_->setText(*fate);
  countdownRow_->setVisible(remaining_ > 0);
  if (remaining_ > 0) countdown_->setText(formatRetryCountdown(std::chrono::seconds(remaining_)));
  details_->setVisible(detailsOpen_);
  // Written even while hidden, so opening the details shows the current error and not an earlier
  // one.
  details_->setText(error_.technical);
}

AppErrorScreen::AppErrorScreen(QString details, QWidget* parent) : QWidget(parent) {
  // Always the light theme, carried by the screen itself: no theme may be in force when this
  // shows, and it must read the same whatever broke.
  setLayoutDirection(Qt::LeftToRight);
  setObjectName("appErrorScreen");
  useLightThemeOn(this);
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  // Lets the body grow to the height of the view; without it the stretches around the column would
  // have no room to centre it. When the window is too short, the page scrolls instead.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->addStretch(1);
  auto* col = new QWidget(body);
  col->setMaximumWidth(420);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(12);
  // Colours come straight from the light palette here, not by role, to match the theme the screen
  // carries.
  lay->addWidget(new IconLabel("error_outline", AppColorExtension::light().error, 56, col), 0, Qt::AlignHCenter);
  auto* title = makeLabel(t().ui.errorTitle, TextRole::headlineMedium, col);
  title->setAlignment(Qt::AlignCenter);
  setTextWeight(title, 700);
  lay->addWidget(title);
  auto* text = plainLabel(t().ui.errorBody, col);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  setTextRole(text, TextRole::bodyLarge);
  setTextColor(text, ColorRole::secondary);
  lay->addWidget(text);
  auto* reload = new QPushButton(materialIcon("refresh", AppColorExtension::light().background, 20), t().ui.reload, col);
  setVariant(reload, "filled");
  connect(reload, &QPushButton::clicked, this, [] {
    // An exception must not leave a Qt slot. If the restart throws, the screen simply stays and
    // the button can be tapped again.
    try {
      hostBridge().restartApp();
    } catch (...) {
    }
  });
  lay->addWidget(reload);
  auto* signOut = new QPushButton(materialIcon("logout", AppColorExtension::light().text, 20), t().ui.signOut, col);
  signOut->setObjectName("errorSignOut");
  setVariant(signOut, "outlined");
  connect(signOut, &QPushButton::clicked, this, [this] { signOutSafely(this); });
  // As wide as its icon and text: a styled button wider than that draws its icon far from
  // Urdu text.
  lay->addWidget(signOut, 0, Qt::AlignHCenter);
  auto* toggle = new QPushButton(t().common.error.details, col);
  setVariant(toggle, "text");
  setTextColor(toggle, ColorRole::muted);
  auto* det = makeLabel(details, TextRole::code, col);
  det->setWordWrap(true);
  det->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextColor(det, ColorRole::muted);
  det->hide();
  // The label's own visibility serves as the open switch: a tap comes only while the screen shows,
  // so isVisible then tells whether the details are open.
  connect(toggle, &QPushButton::clicked, det, [det] { det->setVisible(!det->isVisible()); });
  lay->addWidget(toggle);
  lay->addWidget(det);
  bl->addWidget(col, 0, Qt::AlignHCenter);
  bl->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
}

}  // namespace zanvo::ui
