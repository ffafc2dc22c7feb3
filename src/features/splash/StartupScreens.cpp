#include "features/splash/StartupScreens.h"

#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A centred column at most 420 wide, in the light theme: these show before any theme is chosen.
QVBoxLayout* centredColumn(QWidget* screen) {
  useLightThemeOn(screen);
  auto* outer = new QVBoxLayout(screen);
  auto* column = new QWidget(screen);
  column->setMaximumWidth(420);
  auto* inner = new QVBoxLayout(column);
  inner->setSpacing(12);
  // Centred by stretches rather than by alignment: an aligned widget is laid out at its size
  // hint's width while its height is worked out for the full width, which cuts wrapped text.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(column, 100);
  row->addStretch(1);
  outer->addStretch();
  outer->addLayout(row);
  outer->addStretch();
  return inner;
}

QLabel* title(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::titleLarge, parent);
  setTextWeight(l, 700);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLabel* body(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::bodyLarge, parent);
  // The Urdu face alone, as these screens hold no figures: with the Latin face first, the Urdu
  // sentence holding a long file path was laid out one line shorter than it draws.
  if (LocaleSettings::instance().currentLocale() == AppLocale::ur)
    l->setStyleSheet(QString("QLabel { font-family: \"%1\"; }").arg(QLatin1String(kNastaliqFamily)));
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  setTextColor(l, ColorRole::secondary);
  return l;
}

QPushButton* fullWidthButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(ui::materialIcon("refresh", AppColorExtension::light().background, 18), text, parent);
  setVariant(b, "filled");
  return b;
}

}  // namespace

LocalDbErrorScreen::LocalDbErrorScreen(Variant variant, QString errorText, Details details, std::function<void()> reset,
                                       QWidget* parent)
    : QWidget(parent), variant_(variant), reset_(std::move(reset)) {
  setObjectName("localDbErrorScreen");
  auto* col = centredColumn(this);
  // A fixed colour: the screen keeps the light theme whatever the application's is.
  col->addWidget(new ui::IconLabel("storage", AppColorExtension::light().textSecondary, 44, this), 0, Qt::AlignHCenter);
  const auto& texts = t().startup;
  QStringList sentences;
  const QString path = details.dbPath;
  switch (variant_) {
    case Variant::readOnly:
      col->addWidget(title(texts.dbNoAccessTitle, this));
      sentences << texts.dbNoAccessBody({.path = path});
      break;
    case Variant::failed:
      col->addWidget(title(texts.dbFailedTitle, this));
      sentences << texts.dbFailedBody({.path = path});
      break;
    case Variant::diskFull:
      col->addWidget(title(texts.dbDiskFullTitle, this));
      sentences << texts.dbDiskFullBody({.path = path});
      break;
    case Variant::damaged: {
      col->addWidget(title(texts.dbDamagedTitle, this));
      const Unsent& u = details.unsent;
      // The server holds everything only when the whole queue was read and found empty.
      if (u.complete && u.found == 0) {
        sentences << texts.dbDamagedSafe;
      } else {
        sentences << (u.found > 0 ? texts.dbUnsentCount({.count = QString::number(u.found)}) : texts.dbUnsentUnknown);
        if (u.carried > 0) sentences << texts.dbUnsentCarried({.count = QString::number(u.carried)});
        if (u.carried < u.found || !u.complete) sentences << texts.dbUnsentKept({.file = details.asideName});
        sentences << texts.dbUnsentReopen;
      }
      if (u.complete && u.carried == u.found) sentences << texts.dbKeptFile({.file = details.asideName});
      break;
    }
  }
  body_ = body(sentences.join(' '), this);
  body_->setObjectName("localDbErrorBody");
  col->addWidget(body_);
  button_ = fullWidthButton(idleButtonText(), this);
  button_->setObjectName("localDbErrorAction");
  connect(button_, &QPushButton::clicked, this, &LocalDbErrorScreen::onReset);
  // As wide as its icon and text: a styled button wider than that draws its icon far from
  // Urdu text.
  col->addWidget(button_, 0, Qt::AlignHCenter);
  failure_ = body(QString(), this);
  setTextColor(failure_, ColorRole::error);
  failure_->hide();
  col->addWidget(failure_);
  auto* detail = makeLabel({}, TextRole::labelSmall, this);
  detail->setObjectName("localDbErrorDetail");
  setTextWeight(detail, 400);
  detail->setWordWrap(true);
  detail->setAlignment(Qt::AlignCenter);
  setTextColor(detail, ColorRole::muted);
  // At most three lines of the error, cut with an ellipsis.
  const QStringList lines = errorText.split('\n');
  QString shown = lines.mid(0, 3).join('\n');
  if (shown.size() > 300)
    shown = shown.left(299) + "…";
  else if (lines.size() > 3)
    shown += "…";
  detail->setText(shown);
  keepLatin(detail);  // the error as the system wrote it, in English
  col->addWidget(detail);
}

QString LocalDbErrorScreen::idleButtonText() const {
  return variant_ == Variant::damaged ? t().startup.dbReset : t().startup.reopen;
}

QString LocalDbErrorScreen::bodyText() const { return body_->text(); }

QString LocalDbErrorScreen::failureText() const { return failure_->isHidden() ? QString() : failure_->text(); }

void LocalDbErrorScreen::setBusy(bool busy) {
  busy_ = busy;
  button_->setEnabled(!busy);
  if (variant_ == Variant::damaged)
    button_->setText(busy ? t().startup.dbResetting : idleButtonText());
  else
    button_->setText(busy ? t().startup.reopening : idleButtonText());
}

void LocalDbErrorScreen::onReset() {
  if (busy_) return;
  setBusy(true);
  failure_->hide();
  // Let the busy state paint before the file work starts.
  QTimer::singleShot(0, this, [this] {
    try {
      if (reset_) reset_();
    } catch (const std::exception& e) {
      // Never stay busy: say what failed and let the user try again.
      setBusy(false);
      failure_->setText(QString::fromUtf8(e.what()));
      failure_->show();
    }
  });
}

AlreadyOpenScreen::AlreadyOpenScreen(std::function<void()> reload, QWidget* parent) : QWidget(parent) {
  auto* col = centredColumn(this);
  setObjectName("alreadyOpenScreen");
  col->addWidget(new ui::IconLabel("tab", AppColorExtension::light().textSecondary, 44, this), 0, Qt::AlignHCenter);
  col->addWidget(title(t().startup.alreadyOpenTitle, this));
  col->addWidget(body(t().startup.alreadyOpenBody, this));
  button_ = fullWidthButton(t().startup.alreadyOpenRetry, this);
  button_->setObjectName("alreadyOpenRetry");
  connect(button_, &QPushButton::clicked, this, [reload] {
    if (reload) reload();
  });
  // As wide as its icon and text: a styled button wider than that draws its icon far from
  // Urdu text.
  col->addWidget(button_, 0, Qt::AlignHCenter);
}

}  // namespace zanvo::features
