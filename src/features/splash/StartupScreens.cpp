#include "features/splash/StartupScreens.h"

#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TextAlign.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A centred column at most 420 wide, in the light theme: these show before any theme is chosen.
constexpr int kColumnWidth = 420;

// Centres the column by side margins worked out from the screen's width, so the column gets
// exactly the width its wrapped text's height was asked for. Stretches beside a capped column
// could give it a few pixels less than that, one line less than an Urdu text with a long path
// needs.
class SideMargins : public QObject {
public:
  SideMargins(QWidget* screen, QVBoxLayout* outer) : QObject(screen), outer_(outer), base_(outer->contentsMargins()) {
    screen->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Runs before the layout sees the resize, so it lays out with these margins.
    // Also once its face is final: a label is styled when it is first shown, after its first
    // resize.
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange || type == QEvent::StyleChange ||
        type == QEvent::Polish) {
      const int width = static_cast<QWidget*>(watched)->width();
      const int side = std::max(base_.left(), (width - kColumnWidth) / 2);
      outer_->setContentsMargins(side, base_.top(), side, base_.bottom());
    }
    return false;
  }

private:
  QVBoxLayout* outer_;
  QMargins base_;
};

QVBoxLayout* centredColumn(QWidget* screen) {
  useLightThemeOn(screen);
  auto* outer = new QVBoxLayout(screen);
  new SideMargins(screen, outer);
  auto* column = new QWidget(screen);
  auto* inner = new QVBoxLayout(column);
  inner->setSpacing(12);
  outer->addStretch();
  outer->addWidget(column);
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

// A wrapped text that keeps the height its final width needs. The layout works the height out
// at a width a few pixels off the one it then gives, and an Urdu sentence holding a long path
// wraps to one line more right there.
class WrappedBody : public QObject {
public:
  explicit WrappedBody(QLabel* label) : QObject(label), label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    // Also once its face is final: a label is styled when it is first shown, after its first
    // resize.
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange || type == QEvent::StyleChange ||
        type == QEvent::Polish) {
      const int need = label_->heightForWidth(label_->width());
      if (need > 0 && need != label_->minimumHeight()) label_->setMinimumHeight(need);
    }
    return false;
  }

private:
  QLabel* label_;
};

QLabel* body(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::bodyLarge, parent);
  new WrappedBody(l);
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
