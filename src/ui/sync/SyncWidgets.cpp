/*
 * Draws the contents of a SyncFeed as two banners, a chip and a diagnostics sheet. Each widget
 * keeps a reference to the feed, so the feed must outlive it; it connects to the feed's signals
 * and fills itself once in its constructor. What to show comes from the SyncRules functions, while
 * this code handles layout, timing and painting. A click on the chip or the dropped-writes banner
 * opens the sheet. Dismissing goes through the feed's callback, and the feed's signal then updates
 * the banner and the sheet alike.
 */
#include "ui/sync/SyncWidgets.h"

#include "core/navigation/Breakpoint.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::ui {

namespace {
// The ring reaches 8 px from a centre at 12 px, so it spans 4 to 20 px, and the label starts at
// 28.
constexpr int kDotRoom = 4 + 16 + 8;  // the dot, its pulse and the gap before the label
constexpr int kPulseMs = 1100;        // one ring, growing and fading
constexpr int kPulseFrameMs = 50;

QColor colorOf(SyncColor c) {
  const auto& a = appColors();
  switch (c) {
    case SyncColor::warning: return a.warning;
    case SyncColor::info: return a.info;
    case SyncColor::success: return a.success;
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // when a new colour is not handled.
  return a.success;
}

}  // namespace

// ----- banners -----

namespace {

// A banner stands above the page's own bar, so on a narrow window the shell's floating menu
// button lies over its start: the banner keeps that corner free, as the page bar does, on the
// side where a line starts.
class BannerCorner : public QObject {
public:
  // The margins given here are the wide-window ones and are never changed. As a child of the
  // banner, the filter is deleted together with it.
  BannerCorner(QWidget* banner, QMargins margins) : QObject(banner), margins_(margins) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto type = e->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutDirectionChange) {
      // The cast holds because keepCornerFree() installs each filter only on the banner it was
      // made for.
      auto* banner = static_cast<QWidget*>(o);
      constexpr int kCorner = 48;  // the button, 40 px, 4 px from the edge, and as much beside it
      // The window's width decides, not the banner's, because the breakpoint describes the shell
      // as a whole.
      const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(banner->window()->width()));
      // Starting from the saved margins each time lets a widened window get its edge back: a left
      // margin of 16 becomes 48 when narrow and 16 again when wide. A change of direction likewise
      // frees the side used before.
      QMargins m = margins_;
      if (narrow) (banner->layoutDirection() == Qt::RightToLeft ? m.setRight(kCorner) : m.setLeft(kCorner));
      // New margins start another layout pass, which can bring further resize events; comparing
      // first makes a repeated event do nothing.
      if (banner->layout()->contentsMargins() != m) banner->layout()->setContentsMargins(m);
    }
    // The filter only watches, so the banner still receives the event itself.
    return false;
  }

private:
  QMargins margins_;
};

void keepCornerFree(QWidget* banner) {
  // Call this after the layout has its final margins, because they are copied here as the
  // wide-window ones. A banner without a layout would be a null dereference.
  banner->installEventFilter(new BannerCorner(banner, banner->layout()->contentsMargins()));
}

}  // namespace

OfflineBanner::OfflineBanner(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setObjectName("offlineBanner");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 7, 16, 7);
  lay->setSpacing(8);
  icon_ = new IconLabel("wifi_off", ColorRole::warning, 14, this);
  text_ = makeInkLabel({}, TextRole::labelMedium, this);  // an Urdu line's ink is taller than the line
  setTextColor(text_, ColorRole::warning);
  lay->addWidget(icon_);
  lay->addWidget(text_, 1);
  setSurface(this, Surface::strip, ColorRole::warning);
  keepCornerFree(this);
  connect(&feed_, &SyncFeed::statusChanged, this, &OfflineBanner::refresh);
  refresh();
}

void OfflineBanner::refresh() {
  const auto view = offlineBannerFor(feed_.status(), feed_.silent());
  // With nothing to say the strip hides but keeps its last icon and text, so text() can still
  // return an old message while the banner is hidden.
  setVisible(view.has_value());
  if (!view) return;
  icon_->setIcon(view->icon, ColorRole::warning);
  text_->setText(view->text);
}

DroppedWritesBanner::DroppedWritesBanner(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setObjectName("droppedBanner");
  setCursor(Qt::PointingHandCursor);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 7, 8, 7);
  lay->setSpacing(space::sm);
  lay->addWidget(new IconLabel("error_outline", ColorRole::error, 14, this));
  text_ = makeInkLabel({}, TextRole::labelMedium, this);
  setTextColor(text_, ColorRole::error);
  lay->addWidget(text_, 1);
  auto* close = new QToolButton(this);
  close->setObjectName("droppedClose");
  close->setIcon(materialIcon("close", ColorRole::error, 14));
  close->setIconSize(QSize(14, 14));
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, [this] {
    // The callback is a public std::function that may be unset, and calling an empty one throws.
    // The banner does not hide itself here: it waits for droppedWritesChanged to run refresh().
    if (feed_.clearDroppedWrites) feed_.clearDroppedWrites();
  });
  lay->addWidget(close);
  setSurface(this, Surface::strip, ColorRole::error);
  keepCornerFree(this);
  connect(&feed_, &SyncFeed::droppedWritesChanged, this, &DroppedWritesBanner::refresh);
  refresh();
}

void DroppedWritesBanner::refresh() {
  QStringList tables;
  // Repeated table names are kept on purpose, because the text takes its record count from the
  // length of this list.
  for (const auto& w : feed_.droppedWrites()) tables << w.table;
  const auto text = droppedWritesBannerText(tables);
  setVisible(text.has_value());
  if (text) text_->setText(*text);
}

void DroppedWritesBanner::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so the
  // rect test lets a user cancel by dragging away. The close button accepts its own clicks, so
  // they do not open the sheet.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) SyncDiagnosticsSheet::open(feed_);
}

// ----- sync chip -----

SyncChip::SyncChip(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(t().sync.diagnostics);
  auto* lay = new QHBoxLayout(this);
  label_ = makeLabel({}, TextRole::bodySmall, this);
  lay->addWidget(label_);
  // Needs the layout to exist, since it sets that layout's margins to make room for the painted
  // dot.
  placeDot();
  // A ring around the dot at 20 frames a second, only while the chip is on screen: a till left
  // connecting for hours, or this chip on a page kept hidden, costs next to nothing.
  pulseFrames_.setInterval(kPulseFrameMs);
  // A coarse timer may fire a few percent early or late, which lets the system group wake-ups. The
  // ring does not drift from this, because its size comes from the elapsed time and not from a
  // count of frames.
  pulseFrames_.setTimerType(Qt::CoarseTimer);
  // Repaints only the square around the dot, not the whole chip.
  connect(&pulseFrames_, &QTimer::timeout, this, [this] { update(dotRect()); });
  connect(&feed_, &SyncFeed::statusChanged, this, &SyncChip::rebuild);
  rebuild();
}

// Defined here because the header only forward-declares TimerHandle, and the unique_ptr needs the
// full type to delete it.
SyncChip::~SyncChip() = default;

// The dot leads the label: at the left, or at the right on a right-to-left page.
void SyncChip::placeDot() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  layout()->setContentsMargins(rtl ? 8 : kDotRoom, 2, rtl ? kDotRoom : 8, 2);
  // The dot is painted by hand and is not part of the layout, so its move needs a repaint of its
  // own.
  update();
}

void SyncChip::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) placeDot();
}

bool SyncChip::pulsing() const { return view_.pulse; }

bool SyncChip::animating() const { return pulseFrames_.isActive(); }

QPointF SyncChip::dotCentre() const {
  // The centre is 12 px in from the leading edge; for a chip 120 px wide that is x = 12, or x =
  // 108 on a right-to-left page.
  return {layoutDirection() == Qt::RightToLeft ? width() - 12.0 : 12.0, height() / 2.0};
}

QRect SyncChip::dotRect() const {
  const QPointF c = dotCentre();
  // The ring's largest radius is 8, and 2 px more on each side cover its smoothed edge. Rounding
  // outwards matters when the height is odd: a height of 25 puts the centre at 12.5, and the
  // square from 2.5 to 22.5 grows to whole pixels.
  return QRectF(c.x() - 10, c.y() - 10, 20, 20).toAlignedRect();
}

void SyncChip::runPulse() {
  const bool run = view_.pulse && isVisible();
  // Called after each status change, show and hide, but acts only when the answer changes. A new
  // status in the middle of a ring therefore does not restart it.
  if (run == pulseFrames_.isActive()) return;
  if (run) {
    // The clock starts before the timer because paintEvent() reads it as soon as the timer counts
    // as active.
    pulseClock_.start();
    pulseFrames_.start();
  } else {
    pulseFrames_.stop();
    // One last repaint wipes off the ring that the final frame left behind.
    update(dotRect());
  }
}

void SyncChip::showEvent(QShowEvent* e) {
  // By the time Qt delivers the show event isVisible() is already true, and in the hide event it
  // is already false, so runPulse() can rely on it in both.
  QFrame::showEvent(e);
  runPulse();
}

void SyncChip::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  runPulse();
}

void SyncChip::rebuild() {
  // settled_ feeds the label here, and onState() may change it and call back into this method.
  // That nested call resolves the view again with the new flag, and it goes no deeper because the
  // kind is then unchanged.
  view_ = resolveSyncChip(feed_.status(), feed_.silent(), settled_);
  label_->setText(view_.label);
  update();
  onState();
}

void SyncChip::onState() {
  // Runs before the test on the kind, because the pulse can change while the kind stays the same:
  // connecting without a status pulses, but the silent form of it does not.
  runPulse();
  // An unchanged kind leaves a running settle timer alone, so repeated synced statuses do not put
  // off the switch to the settled label.
  if (lastKind_ == view_.kind) return;
  // Recorded before the rebuild() calls below, so that their nested onState() stops at the test
  // above and starts no second timer.
  lastKind_ = view_.kind;
  settleTimer_.reset();
  if (view_.kind == SyncKind::synced) {
    if (settled_) {
      settled_ = false;
      rebuild();
    }
    // The chip says synced for 1500 ms and then takes the settled label. The rebuild in this
    // callback keeps the kind, so it arms no further timer.
    settleTimer_ = uiClock().after(kSettleMs, [this] {
      settled_ = true;
      rebuild();
    });
  } else if (settled_) {
    // Leaving the synced kind clears the flag, so the next sync begins with the synced label again
    // and waits its full time.
    settled_ = false;
    rebuild();
  }
}

void SyncChip::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor col = colorOf(view_.color);
  const QPointF centre = dotCentre();
  if (animating()) {
    // The remainder makes the ring repeat every 1100 ms. At 550 ms t is 0.5 and the eased value
    // 0.875, so the radius is 7.5 and the opacity about 0.04: the ring grows fast at first and is
    // nearly gone by the end.
    const double t = double(pulseClock_.elapsed() % kPulseMs) / kPulseMs;
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(col, (1 - eased) * 0.35));
    const double r = 4 * (1 + eased);
    p.drawEllipse(centre, r, r);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(col);
  // The solid dot comes last, on top of the ring, and is drawn whether or not the chip is
  // animating.
  p.drawEllipse(centre, 4, 4);
}

void SyncChip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) SyncDiagnosticsSheet::open(feed_);
}

// ----- diagnostics sheet -----

namespace {
QWidget* flagPill(const QString& label, bool on) {
  const ColorRole tone = on ? ColorRole::success : ColorRole::muted;
  // Made without a parent; it gets one when the caller adds it to a layout.
  auto* pill = new QFrame;
  pill->setObjectName("flagPill");
  setSurface(pill, Surface::chip, tone);
  setRadius(pill, 12);
  auto* lay = new QHBoxLayout(pill);
  lay->setContentsMargins(8, 4, 10, 4);
  lay->setSpacing(space::xs);
  lay->addWidget(new IconLabel(on ? "check" : "remove", tone, 12, pill));
  auto* l = makeLabel(label, TextRole::labelSmall, pill);
  setTextColor(l, tone);
  lay->addWidget(l);
  return pill;
}

// The box comes back with a vertical layout holding only the heading, so callers append their
// content through box->layout(). A trailing widget goes to the end of the heading row, which takes
// it over.
QFrame* errorBox(const QString& icon, const QString& title, QWidget* trailing = nullptr) {
  auto* box = new QFrame;
  box->setObjectName("errorBox");
  setSurface(box, Surface::banner, ColorRole::error);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(space::md, space::md, space::md, space::md);
  lay->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new IconLabel(icon, ColorRole::error, 16, box));
  // From here on this label hides the t() string lookup, so translated text has to come in through
  // the parameters.
  auto* t = makeLabel(title, TextRole::titleSmall, box);
  setTextColor(t, ColorRole::error);
  head->addWidget(t, 1);
  if (trailing) head->addWidget(trailing);
  lay->addLayout(head);
  return box;
}

QLabel* monoText(const QString& text) {
  auto* l = makeLabel(text, TextRole::code);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  return l;
}

QWidget* opRow(const PendingUploadOp& op) {
  // Upper case serves both the comparison and the badge, so "patch" and "PATCH" get the same tone.
  // Other operations keep the secondary tone.
  const QString name = op.op.toUpper();
  ColorRole tone = ColorRole::secondary;
  if (name == "PUT")
    tone = ColorRole::success;
  else if (name == "PATCH")
    tone = ColorRole::info;
  else if (name == "DELETE")
    tone = ColorRole::error;
  auto* row = new QWidget;
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 8, 0, 8);
  lay->setSpacing(10);
  auto* badge = plainLabel(name);
  setSurface(badge, Surface::chip, tone);
  lay->addWidget(badge, 0, Qt::AlignTop);
  auto* col2 = new QVBoxLayout;
  col2->setSpacing(2);
  auto* title = makeLabel(op.table + "/" + op.id, TextRole::code);
  setTextWeight(title, 600);
  title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col2->addWidget(title);
  if (!op.columns.isEmpty()) {
    auto* cols = makeLabel(op.columns.join(", "), TextRole::labelSmall);
    cols->setWordWrap(true);
    col2->addWidget(cols);
  }
  lay->addLayout(col2, 1);
  // The transaction id is optional, and zero still counts as present because the optional itself
  // is tested.
  if (op.txId) {
    auto* tx = makeLabel("tx " + QString::number(*op.txId), TextRole::labelSmall);
    setTextColor(tx, ColorRole::muted);
    lay->addWidget(tx, 0, Qt::AlignTop);
  }
  return row;
}
}  // namespace

SyncDiagnosticsSheet::SyncDiagnosticsSheet(SyncFeed& feed, QWidget* parent) : QWidget(parent), feed_(feed) {
  auto* body = makeScrollBody(this);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(20, 8, 20, 20);
  lay->setSpacing(0);

  auto* header = new QHBoxLayout;
  auto* title = makeLabel(t().sync.diagnostics, TextRole::titleLarge);
  header->addWidget(title, 1);
  auto* refresh = new QToolButton;
  refresh->setObjectName("diagRefresh");
  refresh->setIcon(materialIcon("refresh", ColorRole::primary, 22));
  refresh->setIconSize(QSize(22, 22));
  refresh->setToolTip(t().sync.refresh);
  refresh->setCursor(Qt::PointingHandCursor);
  connect(refresh, &QToolButton::clicked, this, &SyncDiagnosticsSheet::reload);
  header->addWidget(refresh);
  lay->addLayout(header);
  lay->addSpacing(12);

  // This frame and the three holders below are made once and stay; the refresh methods only empty
  // and refill their layouts. Each therefore needs its layout installed here, before the first
  // refresh.
  stateGrid_ = new QFrame;
  stateGrid_->setObjectName("stateGrid");
  setSurface(stateGrid_, Surface::card);
  new QVBoxLayout(stateGrid_);
  lay->addWidget(stateGrid_);
  lay->addSpacing(16);

  issuesBox_ = new QWidget;
  new QVBoxLayout(issuesBox_);
  issuesBox_->layout()->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(issuesBox_);
  droppedBox_ = new QWidget;
  new QVBoxLayout(droppedBox_);
  droppedBox_->layout()->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(droppedBox_);

  auto* sec = new QHBoxLayout;
  sec->setSpacing(8);
  auto* pt = makeLabel(t().sync.pendingUploads, TextRole::titleMedium);
  sec->addWidget(pt);
  auto* ps = makeLabel(t().sync.pendingUploadsNote, TextRole::bodySmall);
  sec->addWidget(ps, 1, Qt::AlignBottom);
  lay->addLayout(sec);
  lay->addSpacing(8);
  queueArea_ = new QWidget;
  new QVBoxLayout(queueArea_);
  queueArea_->layout()->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(queueArea_);
  // Takes up the spare height, so a short sheet keeps its content at the top.
  lay->addStretch(1);

  connect(&feed_, &SyncFeed::statusChanged, this, &SyncDiagnosticsSheet::refreshState);
  connect(&feed_, &SyncFeed::lastUploadIssuesChanged, this, &SyncDiagnosticsSheet::refreshIssues);
  connect(&feed_, &SyncFeed::droppedWritesChanged, this, &SyncDiagnosticsSheet::refreshDropped);
  refreshState();
  refreshIssues();
  refreshDropped();
  // The feed has no signal for the upload queue, so the queue is read once on opening and again
  // only when the refresh button is pressed.
  reload();
}

void SyncDiagnosticsSheet::open(SyncFeed& feed) {
  auto* sheet = new SyncDiagnosticsSheet(feed);
  SheetOptions o;
  o.maxWidth = 720;
  o.maxHeightFraction = 0.8;
  o.minHeightFraction = 0.5;
  BottomSheet::show(sheet, o);
}

void SyncDiagnosticsSheet::refreshState() {
  auto* lay = static_cast<QVBoxLayout*>(stateGrid_->layout());
  clearLayout(lay);
  lay->setContentsMargins(12, 12, 12, 12);
  lay->setSpacing(10);
  const auto& st = feed_.status();
  auto* pills = new QWidget;
  auto* flow = new FlowLayout(pills, 0, 8, 8);
  // Without a status each test is false, so all the pills appear in their off form instead of
  // being left out.
  flow->addWidget(flagPill(t().sync.flagConnected, st && st->connected));
  flow->addWidget(flagPill(t().sync.flagConnecting, st && st->connecting));
  flow->addWidget(flagPill(t().sync.flagDownloading, st && st->downloading));
  flow->addWidget(flagPill(t().sync.flagUploading, st && st->uploading));
  flow->addWidget(flagPill(t().sync.flagHasSynced, st && st->hasSynced == std::optional<bool>(true)));
  lay->addWidget(pills);
  auto* last = makeLabel(lastSyncedText(st), TextRole::bodySmall);
  last->setObjectName("lastSynced");
  lay->addWidget(last);
}

void SyncDiagnosticsSheet::refreshIssues() {
  auto* lay = issuesBox_->layout();
  clearLayout(lay);
  const auto& issues = feed_.lastUploadIssues();
  // With no issues the holder stays empty. The gap of 16 px is added inside the holder too, so it
  // disappears along with the box.
  if (!issues) return;
  auto* box = errorBox("error_outline", t().sync.lastUploadError);
  box->layout()->addWidget(monoText(*issues));
  lay->addWidget(box);
  // addSpacing() belongs to box layouts, not to QLayout; the cast holds because the constructor
  // installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(lay)->addSpacing(16);
}

void SyncDiagnosticsSheet::refreshDropped() {
  auto* lay = droppedBox_->layout();
  clearLayout(lay);
  const auto& list = feed_.droppedWrites();
  if (list.empty()) return;
  auto* dismiss = new QPushButton(t().sync.dismiss);
  dismiss->setObjectName("dismissDropped");
  setVariant(dismiss, "text");
  connect(dismiss, &QPushButton::clicked, this, [this] {
    if (feed_.clearDroppedWrites) feed_.clearDroppedWrites();
  });
  auto* box = errorBox("warning", t().sync.notSaved({.n = qsizetype(list.size())}), dismiss);
  auto* note = makeLabel(t().sync.notSavedNote, TextRole::bodySmall);
  note->setWordWrap(true);
  box->layout()->addWidget(note);
  QStringList lines;
  // One line per write, in list order: table items, id 7 and code 409 give "items/7 → 409: " and
  // then the message.
  for (const auto& w : list) lines << w.table + "/" + w.id + " \u2192 " + w.code + ": " + w.message;
  box->layout()->addWidget(monoText(lines.join("\n")));
  lay->addWidget(box);
  static_cast<QVBoxLayout*>(lay)->addSpacing(16);
}

void SyncDiagnosticsSheet::reload() {
  auto* lay = queueArea_->layout();
  clearLayout(lay);
  std::vector<PendingUploadOp> ops;
  try {
    // Without a reader ops stays empty, and the queue-empty box below is shown.
    if (feed_.pendingUploadQueue) ops = feed_.pendingUploadQueue();
  } catch (...) {
    // A failed read shows no operations.
  }
  if (ops.empty()) {
    auto* box = new QFrame;
    box->setObjectName("queueEmpty");
    setSurface(box, Surface::tint, ColorRole::success);
    setRadius(box, 10);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->setSpacing(10);
    bl->addWidget(new IconLabel("check_circle", ColorRole::success, 20, box), 0, Qt::AlignTop);
    auto* text = makeLabel(t().sync.queueEmpty, TextRole::bodyMedium);
    text->setWordWrap(true);
    bl->addWidget(text, 1);
    lay->addWidget(box);
    return;
  }
  // The cap bounds the number of row widgets whatever the reader returns: 350 operations give 200
  // rows.
  const size_t n = std::min<size_t>(ops.size(), 200);
  for (size_t i = 0; i < n; ++i) {
    // Lines go between rows only, so three rows get two dividers.
    if (i > 0) {
      auto* div = new QFrame;
      div->setFixedHeight(1);
      setSurface(div, Surface::divider);
      lay->addWidget(div);
    }
    lay->addWidget(opRow(ops[i]));
  }
}

}  // namespace zanvo::ui
