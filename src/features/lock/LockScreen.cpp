/*
 * Draws a four-digit PIN pad and drives two flows with it: unlocking the app and choosing a new
 * PIN. Pad keys and the keyboard end in the same digit and backspace methods, which change the
 * entered text and then call refresh to bring the widgets in line with the fields. The lock screen
 * passes a full entry to its verify action and turns a refusal into a message or a countdown on
 * the UI clock. The sheet wants the same PIN twice and closes with it, and lockAppNow stores that
 * PIN before locking.
 */
#include "features/lock/LockScreen.h"

#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
// Auto-repeat is refused so that a held key enters one digit, not four.
bool isDigitKey(QKeyEvent* e) {
  // Unlike $, \z does not match before a trailing newline, so the text must be exactly one digit.
  static const QRegularExpression re("^\\d\\z");
  return e->type() == QEvent::KeyPress && !e->isAutoRepeat() && re.match(e->text()).hasMatch() &&
         e->text().at(0).unicode() < 128;
}
}  // namespace

PinPad::PinPad(std::function<void(const QString&)> onDigit, std::function<void()> onBackspace, QWidget* parent)
    : QWidget(parent) {
  // The keys read 1 2 3 from the left in every language, as on a phone.
  setLayoutDirection(Qt::LeftToRight);
  setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above the keys
  auto* grid = new QGridLayout(this);
  grid->setSpacing(12);
  grid->setContentsMargins(0, 0, 0, 0);
  auto key = [&](const QString& label) {
    auto* b = new QPushButton(label, this);
    b->setObjectName("pinKey" + label);
    b->setFixedSize(72, 60);
    b->setCursor(Qt::PointingHandCursor);
    // Clicking a key must not take the focus from the screen or sheet, whose keyPressEvent reads
    // the keyboard.
    b->setFocusPolicy(Qt::NoFocus);
    setVariant(b, "key");
    return b;
  };
  const char* digits = "123456789";
  // Index 5, for example, is the key "6" at row 1, column 2. The last row holds only 0 in the
  // middle and backspace on its right.
  for (int i = 0; i < 9; ++i) {
    const QString d(QChar(digits[i]));
    auto* b = key(d);
    connect(b, &QPushButton::clicked, this, [onDigit, d] { onDigit(d); });
    grid->addWidget(b, i / 3, i % 3);
  }
  auto* zero = key("0");
  connect(zero, &QPushButton::clicked, this, [onDigit] { onDigit("0"); });
  grid->addWidget(zero, 3, 1);
  auto* back = key("");
  // Replaces the bare "pinKey" name that the empty label produced.
  back->setObjectName("pinBackspace");
  back->setIcon(materialIcon("backspace", ColorRole::primary, 22));
  back->setIconSize(QSize(22, 22));
  connect(back, &QPushButton::clicked, this, [onBackspace] { onBackspace(); });
  grid->addWidget(back, 3, 2);
}

// Covers the ten digits and backspace alike. Keyboard input does not pass through these buttons,
// so LockScreen::digit repeats the busy and wait checks itself.
void PinPad::setPadEnabled(bool enabled) {
  enabled_ = enabled;
  for (auto* b : findChildren<QPushButton*>()) b->setEnabled(enabled);
}

PinDots::PinDots(QWidget* parent) : QWidget(parent) { setFixedSize(4 * 32, 32); }

void PinDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = primaryColor();
  for (int i = 0; i < 4; ++i) {
    // Each dot has a 32-pixel cell. The 2-pixel pen straddles the outline, so the extra 1 keeps
    // the 14-pixel circle inside a 16-pixel square: dot 2 starts at x = 8 + 64 + 1 = 73.
    const QRectF r(8 + i * 32 + 1, 8 + 1, 14, 14);
    p.setPen(QPen(primary, 2));
    p.setBrush(i < count_ ? QBrush(primary) : Qt::NoBrush);
    p.drawEllipse(r);
  }
}

// Seconds are padded to two digits only after a minutes part: 125 gives m = 2 and s = 5, hence "2m
// 05s", while 5 gives "5s".
QString formatLockWait(int seconds) {
  const int m = seconds / 60, s = seconds % 60;
  if (m == 0) return QString::number(s) + "s";
  return QString::number(m) + "m " + QString("%1").arg(s, 2, 10, QChar('0')) + "s";
}

LockScreen::LockScreen(LockScreenActions actions, const QString& fullName, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  setFocusPolicy(Qt::StrongFocus);
  // Scrolls rather than squeezing the keys when Nastaliq lines make the column taller than a
  // small window.
  auto* body = makeScrollBody(this);
  auto* outer = new QVBoxLayout(body);
  outer->addStretch(1);
  auto* col = new QWidget(body);
  col->setMaximumWidth(320);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(10);
  lay->setAlignment(Qt::AlignHCenter);
  lay->addWidget(new IconLabel("lock", ColorRole::primary, 44, col), 0, Qt::AlignHCenter);
  auto* title = makeLabel(t().ui.locked, TextRole::displayMedium, col);
  title->setAlignment(Qt::AlignCenter);
  lay->addWidget(title);
  // A blank name adds no label, so no empty gap is left under the title.
  if (!fullName.trimmed().isEmpty()) {
    auto* name = makeLabel(fullName, TextRole::bodySmall, col);
    name->setAlignment(Qt::AlignCenter);
    lay->addWidget(name);
  }
  dots_ = new PinDots(col);
  lay->addWidget(dots_, 0, Qt::AlignHCenter);
  line_ = makeLabel({}, TextRole::bodyMedium, col);
  line_->setObjectName("lockMessage");
  line_->setAlignment(Qt::AlignCenter);
  line_->setWordWrap(true);
  // Room for two lines whatever the script (Nastaliq lines are about twice as tall), so a
  // message does not move the keys.
  line_->setFixedHeight(std::max(40, 2 * QFontMetrics(line_->font()).lineSpacing() + 4));
  lay->addWidget(line_);
  pad_ = new PinPad([this](const QString& d) { digit(d); }, [this] { backspace(); }, col);
  lay->addWidget(pad_, 0, Qt::AlignHCenter);
  forgot_ = new QPushButton(t().ui.forgotPin, col);
  forgot_->setObjectName("forgotPin");
  setVariant(forgot_, "text");
  // Nastaliq ink reaches past the font's line height: the button is as tall as its text's ink.
  forgot_->ensurePolished();
  forgot_->setMinimumHeight(QFontMetrics(forgot_->font()).boundingRect(forgot_->text()).height() + 8);
  connect(forgot_, &QPushButton::clicked, this, &LockScreen::forgotPin);
  lay->addWidget(forgot_, 0, Qt::AlignHCenter);
  outer->addWidget(col, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  // The widget pointers have no initial values and refresh uses dots_, line_, pad_ and forgot_, so
  // it can run only after all four are made.
  refresh();
  setFocus();
}

// Defined here because the header only forward-declares TimerHandle, and destroying the unique_ptr
// needs the complete type.
LockScreen::~LockScreen() = default;

// Outside a wait this is the last message, or the PIN prompt when there is none. During a wait the
// remaining time is appended, so each tick changes the text while the reason stays in front.
QString LockScreen::messageLine() const {
  if (wait_ < 1) return message_.value_or(t().settings.pinTitle);
  const QString tryAgain = t().settings.pinTryAgainIn({.wait = formatLockWait(wait_)});
  return message_ ? *message_ + " " + tryAgain : tryAgain;
}

// Call after every change to entered_, message_, wait_ or busy_. A wait disables the keys but not
// the forgot button, so signing out can still be tried during a countdown.
void LockScreen::refresh() {
  dots_->setCount(int(entered_.size()));
  line_->setText(messageLine());
  setTextColor(line_, message_ ? ColorRole::error : ColorRole::secondary);
  pad_->setPadEnabled(!busy_ && wait_ < 1);
  forgot_->setEnabled(!busy_);
}

// Collects digits until there are four, then verifies at once without a confirm key. Digits that
// arrive while busy, during a wait or beyond the fourth are dropped.
void LockScreen::digit(const QString& d) {
  if (busy_ || wait_ >= 1 || entered_.size() >= 4) return;
  entered_ += d;
  message_.reset();
  refresh();
  if (entered_.size() < 4) return;
  // Set around the verify call so that input reaching this method meanwhile is refused.
  busy_ = true;
  refresh();
  const PinCheck result = actions_.verify ? actions_.verify(entered_) : PinCheck(PinOk{});
  busy_ = false;
  // Cleared whatever the result, so the next try starts from no digits.
  entered_.clear();
  // Success only resets the entry; nothing here closes the screen.
  if (std::holds_alternative<PinOk>(result)) {
    refresh();
    return;
  }
  // PinMustWait brings only a wait. PinWrong brings either the tries left or, with waitSeconds of
  // 1 or more, a countdown: triesLeft = 1 and waitSeconds = 0 gives the "one left" text and leaves
  // the keys on.
  if (auto* w = std::get_if<PinMustWait>(&result)) {
    message_ = t().settings.pinTooManyTries;
    startWait(w->seconds);
  } else if (auto* wr = std::get_if<PinWrong>(&result)) {
    if (wr->waitSeconds < 1)
      message_ = wr->triesLeft == 1 ? t().settings.pinWrongOneLeft({.n = wr->triesLeft})
                                    : t().settings.pinWrongLeft({.n = wr->triesLeft});
    else
      message_ = t().settings.pinWrongTooMany;
    if (wr->waitSeconds > 0) startWait(wr->waitSeconds);
  }
  refresh();
}

// Starts a countdown in place of a running one. Callers set message_ first, because messageLine
// puts it before the time.
void LockScreen::startWait(int seconds) {
  countdown_.reset();
  wait_ = seconds;
  countdown_ = uiClock().after(1000, [this] { tick(); });
  refresh();
}

// Each tick arms the next one-second timer until the wait is used up. From 2, the first tick
// leaves 1 and re-arms; the second reaches 0, drops the message and lets refresh enable the keys
// again.
void LockScreen::tick() {
  wait_ -= 1;
  if (wait_ < 1) {
    wait_ = 0;
    countdown_.reset();
    message_.reset();
  } else {
    countdown_ = uiClock().after(1000, [this] { tick(); });
  }
  refresh();
}

void LockScreen::backspace() {
  if (entered_.isEmpty()) return;
  entered_.chop(1);
  refresh();
}

// Signs out only when no uploads are pending. Otherwise it just shows how many there are and stays
// on the lock screen.
void LockScreen::forgotPin() {
  const qint64 n = actions_.pendingUploadCount ? actions_.pendingUploadCount() : 0;
  if (n == 0) {
    message_ = t().settings.pinForgotLoggingOut;
    // The message is put on the label before the sign-out call starts.
    refresh();
    if (actions_.performSignOut) actions_.performSignOut();
    return;
  }
  message_ = n == 1 ? t().settings.pinForgotPendingOne({.n = n}) : t().settings.pinForgotPendingMany({.n = n});
  refresh();
}

void LockScreen::keyPressEvent(QKeyEvent* e) {
  if (isDigitKey(e)) {
    digit(e->text());
    return;
  }
  if (e->key() == Qt::Key_Backspace && !e->isAutoRepeat()) {
    backspace();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ----- set-PIN sheet -----

SetPinSheet::SetPinSheet(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  auto* col = new QWidget(this);
  col->setMaximumWidth(320);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(10);
  title_ = makeLabel("", TextRole::titleLarge, col);
  title_->setAlignment(Qt::AlignCenter);
  lay->addWidget(title_);
  auto* sub = makeLabel(t().settings.pinSheetSubtitle, TextRole::bodyMedium, col);
  setTextColor(sub, ColorRole::secondary);
  sub->setWordWrap(true);
  sub->setAlignment(Qt::AlignCenter);
  lay->addWidget(sub);
  dots_ = new PinDots(col);
  lay->addWidget(dots_, 0, Qt::AlignHCenter);
  msg_ = makeLabel({}, TextRole::bodyMedium, col);
  msg_->setWordWrap(true);
  // The height is fixed so that a message coming or going does not shift the pad below.
  msg_->setFixedHeight(std::max(20, 2 * QFontMetrics(msg_->font()).lineSpacing() + 4));
  msg_->setAlignment(Qt::AlignCenter);
  setTextColor(msg_, ColorRole::error);
  lay->addWidget(msg_);
  // The pad is not kept in a field because this sheet never disables it.
  lay->addWidget(new PinPad([this](const QString& d) { digit(d); }, [this] { backspace(); }, col), 0, Qt::AlignHCenter);
  outer->addWidget(col, 0, Qt::AlignHCenter);
  refresh();
}

// Rejects one digit four times over, such as "7777" (a digit, then three back-references to it),
// and the four listed runs. Other runs, such as "2345", pass.
bool SetPinSheet::isTooEasy(const QString& pin) {
  static const QRegularExpression same("^(\\d)\\1{3}\\z");
  static const QStringList easy = {"1234", "4321", "0123", "9876"};
  return same.match(pin).hasMatch() || easy.contains(pin);
}

// A full first_ marks the second round, here and in digit.
QString SetPinSheet::title() const { return first_.size() == 4 ? t().settings.pinEnterAgain : t().settings.pinSetFour; }

void SetPinSheet::refresh() {
  title_->setText(title());
  dots_->setCount(int(entered_.size()));
  msg_->setText(message_.value_or(""));
}

// The first round checks the PIN and moves it to first_; the second compares with it. Entering
// 2580 twice emits chosen and closes the sheet, whereas 2580 then 2581 clears both and starts over
// from the first round.
void SetPinSheet::digit(const QString& d) {
  if (entered_.size() >= 4) return;
  entered_ += d;
  message_.reset();
  if (entered_.size() < 4) {
    refresh();
    return;
  }
  if (first_.size() == 4) {
    if (entered_ == first_) {
      const QString pin = entered_;
      // entered_ stays full on this path, so further digits are ignored once the PIN has been
      // chosen.
      refresh();
      emit chosen(pin);
      BottomSheet::closeWith(this, pin);
      return;
    }
    first_.clear();
    entered_.clear();
    message_ = t().settings.pinMismatch;
  } else if (isTooEasy(entered_)) {
    entered_.clear();
    message_ = t().settings.pinTooEasy;
  } else {
    first_ = entered_;
    entered_.clear();
  }
  refresh();
}

void SetPinSheet::backspace() {
  if (entered_.isEmpty()) return;
  entered_.chop(1);
  refresh();
}

void SetPinSheet::keyPressEvent(QKeyEvent* e) {
  if (isDigitKey(e)) {
    digit(e->text());
    return;
  }
  // With nothing entered, Backspace goes on to the base class; the lock screen consumes it even
  // then.
  if (e->key() == Qt::Key_Backspace && !e->isAutoRepeat() && !entered_.isEmpty()) {
    backspace();
    return;
  }
  QWidget::keyPressEvent(e);
}

// The close callback keeps a reference to the container, so the container must outlive the sheet.
void lockAppNow(state::ProviderContainer& container) {
  AppLock& lock = container.read(appLockProvider);
  if (lock.state().hasPin) {
    lock.lock();
    return;
  }
  auto* sheet = new SetPinSheet;
  auto* bs = showSheet(sheet, {.maxWidth = 480});
  if (!bs) return;
  sheet->setFocus();
  bs->onClosed([&container](const QVariant& result) {
    // A dismissed sheet gives no valid result, and then neither the PIN nor the lock changes.
    if (!result.isValid() || result.toString().size() != 4) return;
    AppLock& l = container.read(appLockProvider);
    // The PIN is stored before locking, so the lock never goes on without one to open it.
    l.setPin(result.toString());
    l.lock();
  });
}

}  // namespace zanvo::features
