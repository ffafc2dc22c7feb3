/*
 * Builds the waiting page shown after sign-up and runs its sequence once, as a coroutine started
 * by the first showEvent(). setup() drives the page: setStep() turns a step number into row marks,
 * title, ring colour, badge and shop code card, while animateProgressTo() moves the ring's arc.
 * Steps run from 0 to 4, and since the list has four rows, 4 means that all are done. The page may
 * be destroyed during a pause, so setup() works from copies and tests a QPointer before it touches
 * the page again.
 */
#include "features/onboarding/PostSignupSetupScreen.h"

#include "core/navigation/Routes.h"
#include "core/onboarding/SetupRules.h"
#include "features/onboarding/UiSleep.h"
#include "i18n/Strings.h"
#include "platform/log/Console.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTile.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
// The shop id and the categories are bounded by a number of reads: 60 pauses of 500 ms make about
// 30 s, and 40 make about 20 s. The time spent in the reads themselves comes on top.
constexpr int kShopIdReads = 60;
constexpr int kShopIdPollMs = 500;
constexpr int kCategoryTries = 40;
constexpr int kCategoryPollMs = 500;
constexpr int kCheckMs = 400;
// The wait for the owner's row is bounded by the clock instead of a count. The log text in setup()
// spells this limit out as 15s, so the two change together.
constexpr int kOwnRowWaitMs = 15000;
constexpr int kOwnRowPollMs = 400;
constexpr int kFailedPauseMs = 2000;
constexpr int kDonePauseMs = 900;

QString idList(const QStringList& ids) { return "[" + ids.join(", ") + "]"; }
}  // namespace

// The progress ring: a track and, from 12 o'clock clockwise, the arc of the progress.
class SetupRing : public QWidget {
public:
  explicit SetupRing(QWidget* parent) : QWidget(parent) { setFixedSize(150, 150); }
  void setProgress(double p) {
    progress_ = p;
    update();
  }
  void setDone(bool done) {
    done_ = done;
    update();
  }
  double progress() const { return progress_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = 7;
    // The pen straddles the outline, half of it outside. Taking one stroke off the side keeps the
    // ring inside the widget: 150 - 7 = 143, which leaves a margin of 3.5 on each side.
    const double d = std::min(width(), height()) - stroke;
    const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(appColors().border, stroke));
    p.drawEllipse(r);
    if (progress_ > 0) {
      p.setPen(QPen(roleColor(done_ ? ColorRole::success : ColorRole::primary), stroke, Qt::SolidLine, Qt::RoundCap));
      // Qt measures arcs in sixteenths of a degree, counterclockwise from 3 o'clock. So 90 * 16
      // starts at the top and a negative span runs clockwise: progress 0.25 gives -1440, a quarter
      // turn.
      p.drawArc(r, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
    }
  }

private:
  double progress_ = 0;
  bool done_ = false;
};

// One row of the step list: done (check), current (spinner), pending (outlined icon).
class SetupStepRow : public QWidget {
public:
  SetupStepRow(const QString& icon, const QString& text, QWidget* parent) : QWidget(parent), icon_(icon) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, space::xs, 0, space::xs);
    lay->setSpacing(space::md);
    // The mark and the spinner share this slot of fixed size, so swapping one for the other never
    // shifts the text beside it.
    slot_ = new QFrame(this);
    slot_->setFixedSize(28, 28);
    setRadius(slot_, 12);
    auto* sl = new QHBoxLayout(slot_);
    sl->setContentsMargins(0, 0, 0, 0);
    mark_ = new IconLabel(icon, ColorRole::muted, 16, slot_);
    sl->addWidget(mark_, 0, Qt::AlignCenter);
    spinner_ = new Spinner(20, slot_);
    sl->addWidget(spinner_, 0, Qt::AlignCenter);
    lay->addWidget(slot_);
    label_ = makeLabel(text, TextRole::bodyLarge, this);
    label_->setWordWrap(true);
    lay->addWidget(label_, 1);
    setState(2);
  }
  // 0 done, 1 current, 2 pending.
  void setState(int s) {
    // Just one of the two is visible in a given state. The check replaces the row's own icon when
    // done, which is why icon_ is kept: going back to current or pending restores it.
    spinner_->setVisible(s == 1);
    mark_->setVisible(s != 1);
    if (s == 0) {
      setSurface(slot_, Surface::tint, ColorRole::success);
      mark_->setIcon("check", ColorRole::success);
    } else {
      setSurface(slot_, Surface::field);
      mark_->setIcon(icon_, ColorRole::muted);
    }
    setTextColor(label_, s == 2 ? ColorRole::muted : ColorRole::primary);
    setTextWeight(label_, s == 1 ? 600 : 400);
  }
  QLabel* label() const { return label_; }

private:
  QString icon_;
  QFrame* slot_;
  IconLabel* mark_;
  Spinner* spinner_;
  QLabel* label_;
};

// Only lays the page out; no waiting begins before the page is shown. setStep(0) comes last
// because it touches the rows, title, ring, badge and code card, which must all exist by then.
PostSignupSetupScreen::PostSignupSetupScreen(QString businessType, QStringList templateIds,
                                             std::optional<QString> shopId, std::optional<QString> businessCode,
                                             SetupDeps deps, QWidget* parent)
    : QWidget(parent), businessType_(std::move(businessType)), templateIds_(std::move(templateIds)),
      shopId_(std::move(shopId)), businessCode_(std::move(businessCode)), deps_(std::move(deps)) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto* body = makeScrollBody(this);
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(space::page, space::xxl, space::page, space::xxl);
  outer->addStretch(1);
  auto* col = new QWidget(body);
  col->setObjectName("setupColumn");
  col->setMaximumWidth(440);
  col->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(space::md);

  ring_ = new SetupRing(col);
  badge_ = new IconTile("storefront", ColorRole::primary, {.side = 92, .icon = 44, .radius = 36}, ring_);
  // Centres the badge in the ring: (150 - 92) / 2 = 29. The pulse works the place out again for
  // each size.
  badge_->move(29, 29);
  lay->addWidget(ring_, 0, Qt::AlignHCenter);
  lay->addSpacing(space::md);

  title_ = makeLabel(t().auth.settingUpShop, TextRole::headlineMedium, col);
  title_->setObjectName("setupTitle");
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  lay->addWidget(title_);
  auto* type = makeLabel(onboarding::businessTypeCaption(businessType_), TextRole::labelMedium, col);
  type->setObjectName("setupBusinessType");
  type->setAlignment(Qt::AlignCenter);
  setTextColor(type, ColorRole::secondary);
  lay->addWidget(type);

  codeCard_ = new QFrame(col);
  codeCard_->setObjectName("shopCodeCard");
  setSurface(codeCard_, Surface::card);
  setRadius(codeCard_, 12);
  auto* cl = new QVBoxLayout(codeCard_);
  cl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* codeLabel = makeLabel(t().auth.yourShopCode, TextRole::overline, codeCard_);
  codeLabel->setAlignment(Qt::AlignCenter);
  setTextColor(codeLabel, ColorRole::secondary);
  cl->addWidget(codeLabel);
  auto* code = makeLabel(businessCode_.value_or(QString()), TextRole::displayMedium, codeCard_);
  code->setObjectName("shopCode");
  code->setAlignment(Qt::AlignCenter);
  code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont f = code->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  code->setFont(f);
  cl->addWidget(code);
  auto* hint = makeLabel(t().auth.shopCodeHint, TextRole::bodySmall, codeCard_);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::secondary);
  cl->addWidget(hint);
  // Stays hidden until setStep() reaches 4, and even then appears only when there is a code to
  // show.
  codeCard_->hide();
  lay->addWidget(codeCard_);
  lay->addSpacing(space::sm);

  auto* list = new QWidget(col);
  list->setMaximumWidth(320);
  list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 0, 0, 0);
  const auto& a = t().auth;
  const std::pair<const char*, QString> rows[] = {{"sync", a.connectingToShop},
                                                  {"shopping_bag", a.fetchingCatalog},
                                                  {"folder", a.buildingCategories},
                                                  {"inbox", a.addingProducts}};
  // The order of the rows is the order of the steps: setStep() compares a row's index with the
  // step number.
  for (const auto& [icon, text] : rows) {
    rows_.push_back(new SetupStepRow(icon, text, list));
    ll->addWidget(rows_.back());
  }
  auto* listRow = new QHBoxLayout;
  listRow->addStretch(1);
  listRow->addWidget(list, 100);
  listRow->addStretch(1);
  lay->addLayout(listRow);

  auto* row = new QHBoxLayout;
  // The weights 1, 100, 1 give the column nearly all the width until it reaches its maximum of
  // 440; the space left over is then shared by both sides, which keeps it centred.
  row->addStretch(1);
  row->addWidget(col, 100);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);

  progress_ = new QVariantAnimation(this);
  progress_->setDuration(600);
  progress_->setEasingCurve(QEasingCurve::InOutCubic);
  // The ring holds the progress last drawn, and animateProgressTo() reads it back as its next
  // starting point.
  connect(progress_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { ring_->setProgress(v.toDouble()); });
  pulse_ = new QVariantAnimation(this);
  pulse_->setDuration(2000);
  // The scale is the same at both ends, so the endless loop has no jump where it restarts.
  pulse_->setKeyValueAt(0, 0.94);
  pulse_->setKeyValueAt(0.5, 1.04);
  pulse_->setKeyValueAt(1, 0.94);
  pulse_->setEasingCurve(QEasingCurve::InOutSine);
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The side goes from 86 (92 * 0.94, rounded) to 96 (92 * 1.04, rounded). The badge is moved
    // with each change, from 32 to 27 in a ring of 150, since resizing alone would keep its top
    // left corner in place.
    const int s = int(std::lround(92 * v.toDouble()));
    badge_->setFixedSize(s, s);
    badge_->move((ring_->width() - s) / 2, (ring_->height() - s) / 2);
  });
  setStep(0);
}

PostSignupSetupScreen::~PostSignupSetupScreen() = default;

// Asks for isHidden() rather than isVisible(), which would also be false while the page itself is
// not on screen.
bool PostSignupSetupScreen::codeCardShown() const { return !codeCard_->isHidden(); }
QString PostSignupSetupScreen::titleText() const { return title_->text(); }

// A page can be shown more than once. The pulse is started again only if it stopped, and started_
// keeps the sequence to a single run. setup() runs up to its first pause inside this call and then
// continues from the event loop; its task is not awaited.
void PostSignupSetupScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
  if (started_) return;
  started_ = true;
  setup();
}

// Rows before the step are done, the one equal to it is current and the rest are pending: step 2
// checks rows 0 and 1, spins row 2 and leaves row 3 waiting. Step 4 matches no row, so all four
// are checked.
void PostSignupSetupScreen::setStep(int step) {
  step_ = step;
  for (int i = 0; i < int(rows_.size()); ++i) rows_[size_t(i)]->setState(i < step ? 0 : i == step ? 1 : 2);
  const bool done = step >= 4;
  title_->setText(done ? t().auth.allSet : t().auth.settingUpShop);
  ring_->setDone(done);
  badge_->setIcon(done ? "check" : "storefront", done ? ColorRole::success : ColorRole::primary);
  // The way out after a failure also goes through step 4, so the shop code is shown there too when
  // one is known.
  codeCard_->setVisible(done && businessCode_ && !businessCode_->isEmpty());
}

// Starts from what the ring shows now, not from the previous target. The animation takes 600 ms
// but setup() pauses only 400 ms between most steps, so a new target often arrives midway and the
// arc must go on without a jump.
void PostSignupSetupScreen::animateProgressTo(double target) {
  progress_->stop();
  progress_->setStartValue(ring_->progress());
  progress_->setEndValue(target);
  progress_->start();
}

// Ends in one of two places: the starter products, or home when no shop id turns up or something
// throws. Categories or an own row that stay away are only logged, and the sequence goes on
// without them.
QCoro::Task<void> PostSignupSetupScreen::setup() {
  QPointer<PostSignupSetupScreen> self(this);
  // The page's members go with the page, so what is needed between pauses is copied into the
  // coroutine first.
  const SetupDeps deps = deps_;
  const QString businessType = businessType_;
  consoleLine("[PostSignupSetup] templateIds: " + idList(templateIds_));
  setStep(0);

  // An id handed over in the payload spares the polling; an empty text counts as no id.
  std::optional<QString> shopId = shopId_ && !shopId_->isEmpty() ? shopId_ : std::nullopt;
  for (int read = 0; !shopId && read < kShopIdReads; ++read) {
    // The value is read before the pause, so an id that is already there costs no wait. Without a
    // currentShopId function each read gives none and the loop runs to its bound.
    shopId = deps.currentShopId ? deps.currentShopId() : std::nullopt;
    if (shopId) break;
    { QCoro::Task<void> pause = uiSleep(kShopIdPollMs); co_await std::move(pause); }
    if (!self) co_return;
  }
  if (!shopId) {
    self->setStep(4);
    { QCoro::Task<void> pause = uiSleep(kFailedPauseMs); co_await std::move(pause); }
    if (self && self->go) self->go(routes::home(), {});
    co_return;
  }

  // C++ does not allow co_await inside a catch block, and the failure path has to pause. The
  // exception is therefore kept here and dealt with after the try. The normal path leaves by
  // co_return, so the code below the try runs only after a throw.
  std::exception_ptr failure;
  try {
    self->setStep(1);
    self->animateProgressTo(0.25);
    { QCoro::Task<void> pause = uiSleep(kCheckMs); co_await std::move(pause); }
    if (!self) co_return;
    self->setStep(2);
    self->animateProgressTo(0.5);
    { QCoro::Task<void> pause = uiSleep(kCheckMs); co_await std::move(pause); }
    if (!self) co_return;

    const qint64 startedAt = uiClock().nowMicros();
    bool arrived = false;
    for (int attempt = 0; attempt < kCategoryTries; ++attempt) {
      // Unlike the other functions of deps, categoryCount and ownRole are called without a test
      // for being set. An empty std::function would throw and send the page down the failure path.
      if (deps.categoryCount(*shopId) > 0) {
        arrived = true;
        break;
      }
      { QCoro::Task<void> pause = uiSleep(kCategoryPollMs); co_await std::move(pause); }
      if (!self) co_return;
    }
    // Microseconds become whole milliseconds here, and the second log line cuts them to whole
    // seconds: 20450 ms is logged as 20s.
    const qint64 elapsedMs = (uiClock().nowMicros() - startedAt) / 1000;
    if (arrived) consoleLine(QStringLiteral("[PostSignupSetup] categories arrived after %1ms").arg(elapsedMs));
    else
      consoleLine(QStringLiteral("[PostSignupSetup] categories never arrived (waited %1s) - the shop will look empty "
                                 "until sync catches up")
                      .arg(elapsedMs / 1000));

    self->setStep(3);
    self->animateProgressTo(0.75);
    { QCoro::Task<void> pause = uiSleep(kCheckMs); co_await std::move(pause); }
    if (!self) co_return;

    // Step 4 comes before the wait for the own row, so the shop code can be read during that wait,
    // which may last 15 s.
    self->setStep(4);
    self->animateProgressTo(1.0);
    { QCoro::Task<void> pause = uiSleep(kCheckMs); co_await std::move(pause); }
    if (!self) co_return;
    // Without a signed-in user there is no row to wait for, and the sequence goes straight to its
    // last pause.
    if (const auto userId = deps.sessionUserId ? deps.sessionUserId() : std::nullopt) {
      // The limit is turned into microseconds to match nowMicros(): 15000 ms is 15000000.
      const qint64 deadline = uiClock().nowMicros() + qint64(kOwnRowWaitMs) * 1000;
      bool synced = false;
      while (uiClock().nowMicros() < deadline) {
        // The test stands at the top of the loop because the pause ends it. If the deadline passes
        // during that pause, the test before go() covers the page.
        if (!self) co_return;
        if (const auto role = deps.ownRole(*userId)) {
          consoleLine("[PostSignupSetup] own row synced: role=" + *role);
          synced = true;
          break;
        }
        { QCoro::Task<void> pause = uiSleep(kOwnRowPollMs); co_await std::move(pause); }
      }
      if (!synced)
        consoleLine("[PostSignupSetup] own row did not sync within 15s; continuing - the dashboard will correct "
                    "itself when it lands");
    }
    { QCoro::Task<void> pause = uiSleep(kDonePauseMs); co_await std::move(pause); }
    // Nothing may touch the page after go(), since leaving can destroy it.
    if (self && self->go) self->go(routes::starterProducts(), {{"businessType", businessType}});
    co_return;
  } catch (const std::exception& e) {
    failure = std::current_exception();
    consoleLine(QStringLiteral("[PostSignupSetup] Error: ") + QString::fromUtf8(e.what()));
  }
  // Stands before the test of self, and uses the copied deps, so a failure is reported even when
  // the page has already gone.
  if (deps.report) deps.report(failure, QStringLiteral("ui.post_signup_setup_screen"));
  if (!self) co_return;
  self->setStep(4);
  { QCoro::Task<void> pause = uiSleep(kFailedPauseMs); co_await std::move(pause); }
  if (self && self->go) self->go(routes::home(), {});
}

}  // namespace zanvo::features
