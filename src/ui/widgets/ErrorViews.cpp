#include "ui/widgets/ErrorViews.h"

#include "i18n/Strings.h"
#include "ui/common/AuthActions.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "platform/host/HostBridge.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

void showErrorFor(const std::exception& error) {
  const UserFacingError e = describeForUser(error);
  QString text = e.message;
  if (const auto fate = fateSentence(e.fate)) text += "\n" + *fate;
  showError(text);
}

ErrorCard::ErrorCard(UserFacingError error, QWidget* parent) : QFrame(parent), error_(std::move(error)) {
  const auto& c = appColors();
  setObjectName("errorCard");
  setStyleSheet(QString("QFrame#errorCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(withOpacity(c.error, 0.06).name(QColor::HexArgb), withOpacity(c.error, 0.5).name(QColor::HexArgb)));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(14, 12, 14, 12);
  lay->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->addWidget(new IconLabel("error_outline", c.error, 20, this), 0, Qt::AlignTop);
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setStyleSheet(QString("color: %1; font-weight: 600; border: none;").arg(c.error.name()));
  head->addWidget(message_, 1);
  lay->addLayout(head);
  fate_ = new QLabel(this);
  fate_->setWordWrap(true);
  fate_->setStyleSheet(QString("color: %1; font-size: 12px; border: none;").arg(c.textSecondary.name()));
  lay->addWidget(fate_);
  countdownRow_ = new QWidget(this);
  auto* cr = new QHBoxLayout(countdownRow_);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->addWidget(new IconLabel("schedule", c.error, 16, countdownRow_));
  countdown_ = new QLabel(countdownRow_);
  countdown_->setStyleSheet(QString("color: %1; font-weight: 600; border: none;").arg(c.error.name()));
  cr->addWidget(countdown_, 1);
  lay->addWidget(countdownRow_);
  auto* toggle = new QPushButton(t().common.error.details, this);
  setVariant(toggle, "text");
  lay->addWidget(toggle, 0, Qt::AlignLeft);
  details_ = new QLabel(this);
  details_->setWordWrap(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  details_->setStyleSheet(QString("color: %1; font-size: 11px; font-family: \"%2\"; border: none;")
                              .arg(c.textSecondary.name(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
  lay->addWidget(details_);
  connect(toggle, &QPushButton::clicked, this, [this] {
    detailsOpen_ = !detailsOpen_;
    refresh();
  });
  startCountdown();
}

ErrorCard::~ErrorCard() = default;

void ErrorCard::setError(UserFacingError error) {
  const bool restart = error.retryAfter != error_.retryAfter;
  error_ = std::move(error);
  if (restart) startCountdown();
  else refresh();
}

void ErrorCard::startCountdown() {
  timer_.reset();
  remaining_ = error_.retryAfter ? error_.retryAfter->count() : 0;
  if (remaining_ > 0) timer_ = uiClock().after(1000, [this] { tick(); });
  refresh();
}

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
  details_->setText(error_.technical);
}

AppErrorScreen::AppErrorScreen(QString details, QWidget* parent) : QWidget(parent) {
  // Fixed colours: no theme may be in force when this shows.
  setLayoutDirection(Qt::LeftToRight);
  setAttribute(Qt::WA_StyledBackground);
  setObjectName("appErrorScreen");
  setStyleSheet("QWidget#appErrorScreen { background: #F6F3EA; }");
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->addStretch(1);
  auto* col = new QWidget(body);
  col->setMaximumWidth(420);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(12);
  lay->addWidget(new IconLabel("error_outline", QColor(0xB3, 0x26, 0x1E), 56, col), 0, Qt::AlignHCenter);
  auto* title = new QLabel("Something went wrong", col);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("color: #172717; font-size: 20px; font-weight: 700;");
  lay->addWidget(title);
  auto* text = new QLabel("The app hit an unexpected problem. Your sales and data are safe on this device - nothing has "
                          "been deleted.\n\nReload karein. Agar phir bhi na chale, sign out kar ke dobara login karein.",
                          col);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet("color: #4A544A; font-size: 14px;");
  lay->addWidget(text);
  auto* reload = new QPushButton(materialIcon("refresh", QColor(0xF6, 0xF3, 0xEA), 20), t().ui.reload, col);
  reload->setStyleSheet("QPushButton { background: #172717; color: #F6F3EA; border: none; border-radius: 10px;"
                        " min-height: 48px; font-size: 15px; font-weight: 600; }");
  reload->setCursor(Qt::PointingHandCursor);
  connect(reload, &QPushButton::clicked, this, [] {
    try {
      hostBridge().restartApp();
    } catch (...) {
    }
  });
  lay->addWidget(reload);
  auto* signOut = new QPushButton(materialIcon("logout", QColor(0x17, 0x27, 0x17), 20), t().ui.signOut, col);
  signOut->setObjectName("errorSignOut");
  signOut->setStyleSheet("QPushButton { background: transparent; color: #172717; border: 1px solid #C9C5B8;"
                         " border-radius: 10px; min-height: 48px; font-size: 15px; }");
  signOut->setCursor(Qt::PointingHandCursor);
  connect(signOut, &QPushButton::clicked, this, [this] { signOutSafely(this); });
  lay->addWidget(signOut);
  auto* toggle = new QPushButton("Technical details", col);
  toggle->setStyleSheet("QPushButton { background: transparent; border: none; color: #7A847A; }");
  auto* det = new QLabel(details, col);
  det->setWordWrap(true);
  det->setTextInteractionFlags(Qt::TextSelectableByMouse);
  det->setStyleSheet(QString("color: #7A847A; font-size: 11px; font-family: \"%1\";")
                         .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
  det->hide();
  connect(toggle, &QPushButton::clicked, det, [det] { det->setVisible(!det->isVisible()); });
  lay->addWidget(toggle);
  lay->addWidget(det);
  bl->addWidget(col, 0, Qt::AlignHCenter);
  bl->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
}

}  // namespace zanvo::ui
