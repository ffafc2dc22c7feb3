#include "ui/sync/SyncWidgets.h"

#include "ui/common/UiClock.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/Overlay.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zanvo::ui {

namespace {
QColor colorOf(SyncColor c) {
  const auto& a = appColors();
  switch (c) {
    case SyncColor::warning: return a.warning;
    case SyncColor::info: return a.info;
    case SyncColor::success: return a.success;
  }
  return a.success;
}

void styleStrip(QFrame* f, const QColor& color) {
  f->setStyleSheet(QString("QFrame#%1 { background: %2; border: none; border-bottom: 1px solid %3; }")
                       .arg(f->objectName(), withOpacity(color, 0.15).name(QColor::HexArgb),
                            withOpacity(color, 0.40).name(QColor::HexArgb)));
}

QString mono() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

void clearLayout(QLayout* lay) {
  while (auto* item = lay->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    if (auto* l = item->layout()) clearLayout(l);
    delete item;
  }
}
}  // namespace

// ----- banners -----

OfflineBanner::OfflineBanner(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setObjectName("offlineBanner");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 7, 16, 7);
  lay->setSpacing(8);
  icon_ = new IconLabel("wifi_off", appColors().warning, 14, this);
  text_ = new QLabel(this);
  text_->setStyleSheet(QString("color: %1; font-size: 12px; font-weight: 600;").arg(appColors().warning.name()));
  lay->addWidget(icon_);
  lay->addWidget(text_, 1);
  styleStrip(this, appColors().warning);
  connect(&feed_, &SyncFeed::statusChanged, this, &OfflineBanner::refresh);
  refresh();
}

void OfflineBanner::refresh() {
  const auto view = offlineBannerFor(feed_.status(), feed_.silent());
  setVisible(view.has_value());
  if (!view) return;
  icon_->setIcon(view->icon, appColors().warning);
  text_->setText(view->text);
}

DroppedWritesBanner::DroppedWritesBanner(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setObjectName("droppedBanner");
  setCursor(Qt::PointingHandCursor);
  const QColor err = appColors().error;
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 7, 8, 7);
  lay->setSpacing(8);
  lay->addWidget(new IconLabel("error_outline", err, 14, this));
  text_ = new QLabel(this);
  text_->setStyleSheet(QString("color: %1; font-size: 12px; font-weight: 600;").arg(err.name()));
  lay->addWidget(text_, 1);
  auto* close = new QToolButton(this);
  close->setObjectName("droppedClose");
  close->setIcon(materialIcon("close", err, 14));
  close->setIconSize(QSize(14, 14));
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, [this] {
    if (feed_.clearDroppedWrites) feed_.clearDroppedWrites();
  });
  lay->addWidget(close);
  styleStrip(this, err);
  connect(&feed_, &SyncFeed::droppedWritesChanged, this, &DroppedWritesBanner::refresh);
  refresh();
}

void DroppedWritesBanner::refresh() {
  QStringList tables;
  for (const auto& w : feed_.droppedWrites()) tables << w.table;
  const auto text = droppedWritesBannerText(tables);
  setVisible(text.has_value());
  if (text) text_->setText(*text);
}

void DroppedWritesBanner::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) SyncDiagnosticsSheet::open(feed_);
}

// ----- sync chip -----

SyncChip::SyncChip(SyncFeed& feed, QWidget* parent) : QFrame(parent), feed_(feed) {
  setCursor(Qt::PointingHandCursor);
  setToolTip("Sync diagnostics");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(4 + 16 + 8, 2, 8, 2);
  label_ = new QLabel(this);
  label_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(appColors().textSecondary.name()));
  lay->addWidget(label_);
  pulse_ = new QVariantAnimation(this);
  pulse_->setStartValue(0.0);
  pulse_->setEndValue(1.0);
  pulse_->setDuration(1100);
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&feed_, &SyncFeed::statusChanged, this, &SyncChip::rebuild);
  rebuild();
}

SyncChip::~SyncChip() = default;

bool SyncChip::pulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

void SyncChip::rebuild() {
  view_ = resolveSyncChip(feed_.status(), feed_.silent(), settled_);
  label_->setText(view_.label);
  update();
  onState();
}

void SyncChip::onState() {
  if (view_.pulse && !pulsing()) pulse_->start();
  else if (!view_.pulse && pulsing()) pulse_->stop();
  if (lastKind_ == view_.kind) return;
  lastKind_ = view_.kind;
  settleTimer_.reset();
  if (view_.kind == SyncKind::synced) {
    if (settled_) {
      settled_ = false;
      rebuild();
    }
    settleTimer_ = uiClock().after(kSettleMs, [this] {
      settled_ = true;
      rebuild();
    });
  } else if (settled_) {
    settled_ = false;
    rebuild();
  }
}

void SyncChip::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor col = colorOf(view_.color);
  const QPointF centre(4 + 8, height() / 2.0);
  if (pulsing()) {
    const double t = pulse_->currentValue().toDouble();
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(col, (1 - eased) * 0.35));
    const double r = 4 * (1 + eased);
    p.drawEllipse(centre, r, r);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(col);
  p.drawEllipse(centre, 4, 4);
}

void SyncChip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) SyncDiagnosticsSheet::open(feed_);
}

// ----- diagnostics sheet -----

namespace {
QWidget* flagPill(const QString& label, bool on) {
  const auto& c = appColors();
  const QColor col = on ? c.success : c.textMuted;
  auto* pill = new QFrame;
  pill->setObjectName("flagPill");
  pill->setStyleSheet(QString("QFrame#flagPill { background: %1; border-radius: 12px; }")
                          .arg(withOpacity(col, 0.12).name(QColor::HexArgb)));
  auto* lay = new QHBoxLayout(pill);
  lay->setContentsMargins(8, 4, 10, 4);
  lay->setSpacing(4);
  lay->addWidget(new IconLabel(on ? "check" : "remove", col, 12, pill));
  auto* l = new QLabel(label, pill);
  l->setStyleSheet(QString("color: %1; font-size: 11px; font-weight: 600;").arg(col.name()));
  lay->addWidget(l);
  return pill;
}

QFrame* errorBox(const QString& icon, const QString& title, QWidget* trailing = nullptr) {
  const auto& c = appColors();
  auto* box = new QFrame;
  box->setObjectName("errorBox");
  box->setStyleSheet(QString("QFrame#errorBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                         .arg(withOpacity(c.error, 0.10).name(QColor::HexArgb), c.error.name()));
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(12, 12, 12, 12);
  lay->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new IconLabel(icon, c.error, 16, box));
  auto* t = new QLabel(title, box);
  t->setStyleSheet(QString("color: %1; font-size: 13px; font-weight: 700;").arg(c.error.name()));
  head->addWidget(t, 1);
  if (trailing) head->addWidget(trailing);
  lay->addLayout(head);
  return box;
}

QLabel* monoText(const QString& text) {
  auto* l = new QLabel(text);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  l->setStyleSheet(QString("color: %1; font-size: 12px; font-family: \"%2\";").arg(appColors().text.name(), mono()));
  return l;
}

QWidget* opRow(const PendingUploadOp& op) {
  const auto& c = appColors();
  const QString name = op.op.toUpper();
  QColor col = c.textSecondary;
  if (name == "PUT") col = c.success;
  else if (name == "PATCH") col = c.info;
  else if (name == "DELETE") col = c.error;
  auto* row = new QWidget;
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 8, 0, 8);
  lay->setSpacing(10);
  auto* badge = new QLabel(name);
  badge->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: 10px;"
                               " font-weight: 700;")
                           .arg(col.name(), withOpacity(col, 0.14).name(QColor::HexArgb)));
  lay->addWidget(badge, 0, Qt::AlignTop);
  auto* col2 = new QVBoxLayout;
  col2->setSpacing(2);
  auto* title = new QLabel(op.table + "/" + op.id);
  title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  title->setStyleSheet(QString("font-size: 13px; font-weight: 600; font-family: \"%1\";").arg(mono()));
  col2->addWidget(title);
  if (!op.columns.isEmpty()) {
    auto* cols = new QLabel(op.columns.join(", "));
    cols->setWordWrap(true);
    cols->setStyleSheet(QString("color: %1; font-size: 11px;").arg(c.textSecondary.name()));
    col2->addWidget(cols);
  }
  lay->addLayout(col2, 1);
  if (op.txId) {
    auto* tx = new QLabel("tx " + QString::number(*op.txId));
    tx->setStyleSheet(QString("color: %1; font-size: 11px;").arg(c.textMuted.name()));
    lay->addWidget(tx, 0, Qt::AlignTop);
  }
  return row;
}
}  // namespace

SyncDiagnosticsSheet::SyncDiagnosticsSheet(SyncFeed& feed, QWidget* parent) : QWidget(parent), feed_(feed) {
  const auto& c = appColors();
  auto* body = makeScrollBody(this);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(20, 8, 20, 20);
  lay->setSpacing(0);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel("Sync diagnostics");
  title->setStyleSheet("font-size: 18px; font-weight: 700;");
  header->addWidget(title, 1);
  auto* refresh = new QToolButton;
  refresh->setObjectName("diagRefresh");
  refresh->setIcon(materialIcon("refresh", c.text, 22));
  refresh->setIconSize(QSize(22, 22));
  refresh->setToolTip("Refresh");
  refresh->setCursor(Qt::PointingHandCursor);
  connect(refresh, &QToolButton::clicked, this, &SyncDiagnosticsSheet::reload);
  header->addWidget(refresh);
  lay->addLayout(header);
  lay->addSpacing(12);

  stateGrid_ = new QFrame;
  stateGrid_->setObjectName("stateGrid");
  stateGrid_->setStyleSheet(QString("QFrame#stateGrid { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(c.surface.name(), c.border.name()));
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
  auto* pt = new QLabel("Pending uploads");
  pt->setStyleSheet("font-size: 16px; font-weight: 700;");
  sec->addWidget(pt);
  auto* ps = new QLabel("(writes not yet on the server)");
  ps->setStyleSheet(QString("color: %1; font-size: 12px;").arg(c.textSecondary.name()));
  sec->addWidget(ps, 1, Qt::AlignBottom);
  lay->addLayout(sec);
  lay->addSpacing(8);
  queueArea_ = new QWidget;
  new QVBoxLayout(queueArea_);
  queueArea_->layout()->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(queueArea_);
  lay->addStretch(1);


  connect(&feed_, &SyncFeed::statusChanged, this, &SyncDiagnosticsSheet::refreshState);
  connect(&feed_, &SyncFeed::lastUploadIssuesChanged, this, &SyncDiagnosticsSheet::refreshIssues);
  connect(&feed_, &SyncFeed::droppedWritesChanged, this, &SyncDiagnosticsSheet::refreshDropped);
  refreshState();
  refreshIssues();
  refreshDropped();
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
  flow->addWidget(flagPill("Connected", st && st->connected));
  flow->addWidget(flagPill("Connecting", st && st->connecting));
  flow->addWidget(flagPill("Downloading", st && st->downloading));
  flow->addWidget(flagPill("Uploading", st && st->uploading));
  flow->addWidget(flagPill("Has synced", st && st->hasSynced == std::optional<bool>(true)));
  lay->addWidget(pills);
  auto* last = new QLabel(lastSyncedText(st));
  last->setObjectName("lastSynced");
  last->setStyleSheet(QString("color: %1; font-size: 12px;").arg(appColors().textSecondary.name()));
  lay->addWidget(last);
}

void SyncDiagnosticsSheet::refreshIssues() {
  auto* lay = issuesBox_->layout();
  clearLayout(lay);
  const auto& issues = feed_.lastUploadIssues();
  if (!issues) return;
  auto* box = errorBox("error_outline", "Last upload error");
  box->layout()->addWidget(monoText(*issues));
  lay->addWidget(box);
  static_cast<QVBoxLayout*>(lay)->addSpacing(16);
}

void SyncDiagnosticsSheet::refreshDropped() {
  auto* lay = droppedBox_->layout();
  clearLayout(lay);
  const auto& list = feed_.droppedWrites();
  if (list.empty()) return;
  auto* dismiss = new QPushButton("Dismiss");
  dismiss->setObjectName("dismissDropped");
  setVariant(dismiss, "text");
  connect(dismiss, &QPushButton::clicked, this, [this] {
    if (feed_.clearDroppedWrites) feed_.clearDroppedWrites();
  });
  auto* box = errorBox("warning", "Not saved to the server (" + QString::number(list.size()) + ")", dismiss);
  auto* note = new QLabel("These records are on this device only. Re-enter them once the cause below is fixed.");
  note->setWordWrap(true);
  note->setStyleSheet(QString("color: %1; font-size: 12px;").arg(appColors().textSecondary.name()));
  box->layout()->addWidget(note);
  QStringList lines;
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
    if (feed_.pendingUploadQueue) ops = feed_.pendingUploadQueue();
  } catch (...) {
    // A failed read shows no operations.
  }
  const auto& c = appColors();
  if (ops.empty()) {
    auto* box = new QFrame;
    box->setObjectName("queueEmpty");
    box->setStyleSheet(QString("QFrame#queueEmpty { background: %1; border-radius: 10px; }")
                           .arg(withOpacity(c.success, 0.10).name(QColor::HexArgb)));
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->setSpacing(10);
    bl->addWidget(new IconLabel("check_circle", c.success, 20, box), 0, Qt::AlignTop);
    auto* text = new QLabel("Queue empty - every local write has reached the server. A stuck \"Syncing\u2026\" with an "
                            "empty queue points to download, not upload.");
    text->setWordWrap(true);
    text->setStyleSheet(QString("color: %1; font-size: 13px;").arg(c.text.name()));
    bl->addWidget(text, 1);
    lay->addWidget(box);
    return;
  }
  const size_t n = std::min<size_t>(ops.size(), 200);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      auto* div = new QFrame;
      div->setFixedHeight(1);
      div->setStyleSheet(QString("background: %1;").arg(c.border.name()));
      lay->addWidget(div);
    }
    lay->addWidget(opRow(ops[i]));
  }
}

}  // namespace zanvo::ui
