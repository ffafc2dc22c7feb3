/*
 * Builds the staff list page and keeps it in step with the staff and session providers. A change
 * in either one runs refresh(), which reuses the rows whose user is unchanged, builds the others
 * and lays them all out in the provider's order. A row's handlers call back into the screen with
 * the member as it was when the row was built. Writes go to the data layer, and the screen's own
 * list changes only when refresh() reads the provider again.
 */
#include "features/staff/SalespersonsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/staff/StaffRules.h"
#include "data/shared/Session.h"
#include "features/staff/StaffForm.h"
#include "features/staff/StaffSheets.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Switch.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
namespace rules = zanvo::staff;

namespace {

const QString kContext = QStringLiteral("ui.salespersons_screen");

// holdInk() comes last because it adds the label's margins to its minimum height; called before
// setContentsMargins() it would leave the chip too low.
QLabel* badge(const QString& text, const char* objectName, ColorRole tone, QWidget* parent) {
  auto* b = plainLabel(text, parent);
  b->setObjectName(objectName);
  setSurface(b, Surface::chip, tone);
  setRadius(b, 9);
  b->setAlignment(Qt::AlignCenter);
  b->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
  staff::holdInk(b);
  return b;
}

}  // namespace

SalespersonsScreen::SalespersonsScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  const auto& s = t().staff;
  ScrollPageParts parts = buildScrollPage(this, s.title, "salespersonsScreen");

  // The empty notice and the list share the column, and refresh() shows exactly one of them.
  empty_ = new QWidget(parts.body);
  empty_->setObjectName("staffEmpty");
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(0, space::xxl * 2, 0, 0);
  el->setSpacing(space::md);
  el->addWidget(new IconLabel("admin_panel_settings", ColorRole::muted, 56, empty_), 0, Qt::AlignHCenter);
  auto* emptyText = makeLabel(s.noStaffYet, TextRole::bodyLarge, empty_);
  emptyText->setObjectName("staffEmptyText");
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  setTextColor(emptyText, ColorRole::muted);
  el->addWidget(emptyText);
  parts.column->addWidget(empty_);

  list_ = new QWidget(parts.body);
  list_->setObjectName("staffList");
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(space::sm);
  parts.column->addWidget(list_);
  parts.column->addSpacing(88);  // the floating button never covers the last row
  parts.column->addStretch(1);

  // A child of the screen and not of the scrolled body, so it stays put while the list scrolls. No
  // layout holds it; resizeEvent() places it.
  fab_ = new IconTextButton("person_add", ColorRole::onPrimary, this);
  fab_->setObjectName("addStaff");
  fab_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  fab_->setContent(s.addStaff);
  setVariant(fab_, "filled");
  fab_->setMinimumHeight(52);
  connect(fab_, &QPushButton::clicked, this, [this] { openAdd(); });
  fab_->raise();

  // The session is watched as well as the staff list because the "you" badge and the locked
  // controls depend on who is signed in. The direct refresh() fills the page at once, without
  // waiting for a change.
  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(salespersonsProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(currentSessionProvider, [this] { refresh(); }));
  refresh();
}

// The pointer is good only until a later refresh() replaces or drops that row, so look it up again
// instead of keeping it.
QWidget* SalespersonsScreen::rowFor(const QString& userId) const {
  const auto it = rows_.constFind(userId);
  return it == rows_.constEnd() ? nullptr : it->row;
}

// Places the floating button in the bottom corner at the reading end: right for left-to-right,
// left for right-to-left. With a width of 800, a button of 160 and a page margin of 16, x is 624,
// or 16 when mirrored.
void SalespersonsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const QSize s = fab_->sizeHint();
  const int x = layoutDirection() == Qt::RightToLeft ? space::page : width() - s.width() - space::page;
  fab_->setGeometry(x, height() - s.height() - space::page, s.width(), s.height());
  fab_->raise();
}

// Matches the new list against rows_ by user id. Take rows A, B and C and a new list of B
// (changed), C and D: B is rebuilt, C keeps its widget, D is made, and A, still in rows_ at the
// end, is deleted.
void SalespersonsScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& list = c.read(salespersonsProvider);
  // While loading, and after a failed read, the screen works with an empty list.
  staff_ = list.hasValue() ? list.value() : std::vector<Salesperson>{};
  // Without a session `me` is empty and no row counts as the user's own.
  const auto& session = c.read(currentSessionProvider);
  const std::optional<QString> me = session ? std::optional<QString>(session->user.id) : std::nullopt;

  QHash<QString, Entry> kept;
  std::vector<QWidget*> order;
  order.reserve(staff_.size());
  for (const Salesperson& member : staff_) {
    const bool own = me && *me == member.id;
    Entry entry;
    auto it = rows_.find(member.id);
    // `own` is compared too: when another user signs in, the member data can be equal while the
    // badge and the locks differ.
    if (it != rows_.end() && it->member == member && it->own == own) {
      entry = *it;
    } else {
      // Deleted later and not at once, so that a handler of this row that is still running can
      // finish.
      if (it != rows_.end()) it->row->deleteLater();
      entry = Entry{makeRow(member, own), member, own};
    }
    // Taking out each user that was found leaves only the departed ones in rows_ for the loop
    // below.
    if (it != rows_.end()) rows_.erase(it);
    kept.insert(member.id, entry);
    order.push_back(entry.row);
  }
  for (const Entry& gone : std::as_const(rows_)) gone.row->deleteLater();
  rows_ = std::move(kept);
  // The layout is filled afresh so that rows follow the order of staff_, even when kept rows have
  // only changed places.
  releaseLayoutItems(listLayout_);
  for (QWidget* row : order) listLayout_->addWidget(row);

  empty_->setVisible(staff_.empty());
  list_->setVisible(!staff_.empty());
}

// Builds one row whose handlers hold `member` by value. That copy can't go stale, since refresh()
// makes a new row as soon as the member differs. `owner` is about the row's role, `own` about
// whether it is the signed-in user; the two are independent.
QWidget* SalespersonsScreen::makeRow(const Salesperson& member, bool own) {
  const auto& s = t().staff;
  const bool owner = member.role == QLatin1String("owner");
  auto* row = new Tappable(list_, 12);
  row->setObjectName(QStringLiteral("staff_%1").arg(member.id));
  setSurface(row, Surface::card);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::md, space::md, space::md);
  h->setSpacing(space::md);

  auto* avatar = new IconTile(owner ? "star" : "person", owner ? ColorRole::warning : ColorRole::primary,
                              {.side = 40, .icon = 22, .radius = 20}, row);
  avatar->setObjectName("staffAvatar");
  avatar->icon()->setObjectName(owner ? "ownerStar" : "personIcon");
  h->addWidget(avatar, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* first = new QHBoxLayout;
  first->setSpacing(space::sm);
  auto* name = makeLabel(rules::staffDisplayName(member.fullName), TextRole::titleMedium, row);
  name->setObjectName("staffName");
  name->setWordWrap(true);
  alignReadingStart(name);
  first->addWidget(name, 0);
  if (own) {
    first->addWidget(badge(s.you, "youBadge", ColorRole::info, row), 0, Qt::AlignVCenter);
  }
  first->addStretch(1);
  texts->addLayout(first);
  auto* second = makeLabel(rules::staffRoleLine(member.role, member.phone), TextRole::bodySmall, row);
  second->setObjectName("staffRole");
  second->setWordWrap(true);
  alignReadingStart(second);
  setTextColor(second, ColorRole::secondary);
  texts->addWidget(second);
  h->addLayout(texts, 1);

  auto* toggle = new Switch(row);
  toggle->setObjectName("activeSwitch");
  toggle->setChecked(member.active);
  toggle->setAccessibleName(rules::staffDisplayName(member.fullName));
  // The owner can't be switched off or deleted here, and nobody can do either to themselves. A
  // signed-in admin's own row therefore has a disabled switch and no delete button, yet a tap
  // still opens the edit sheet, because only the owner's row is without one.
  const bool locked = owner || own;
  toggle->setEnabled(!locked);
  if (!locked) {
    toggle->setCursor(Qt::PointingHandCursor);
    connect(toggle, &Switch::clicked, this, [this, member, toggle](bool on) { setActive(member, on, toggle); });
  }
  h->addWidget(toggle, 0, Qt::AlignVCenter);

  if (!locked) {
    auto* del = new QToolButton(row);
    del->setObjectName("deleteStaff");
    del->setIcon(materialIcon("delete_forever", ColorRole::error, 22));
    del->setIconSize({22, 22});
    del->setFixedSize(40, 40);
    del->setToolTip(s.deletePermanently);
    del->setAccessibleName(s.deletePermanently);
    del->setCursor(Qt::PointingHandCursor);
    connect(del, &QToolButton::clicked, this, [this, member] { confirmDelete(member); });
    h->addWidget(del, 0, Qt::AlignVCenter);
  }
  if (!member.active) {
    // A switched-off user reads as set aside, as recurring expenses that are off do.
    auto* fade = new QGraphicsOpacityEffect(row);
    fade->setOpacity(0.6);
    name->setGraphicsEffect(fade);
    // A graphics effect serves one widget at a time: installing `fade` here as well would take it
    // away from the name, so the avatar gets its own.
    avatar->setGraphicsEffect(new QGraphicsOpacityEffect(avatar));
    static_cast<QGraphicsOpacityEffect*>(avatar->graphicsEffect())->setOpacity(0.6);
  }
  if (!owner) row->setOnTap([this, member] { openEdit(member); });
  return row;
}

// Stores the new state as soon as the switch is clicked. On success nothing more is done here, as
// the switch already shows it.
void SalespersonsScreen::setActive(const Salesperson& member, bool active, Switch* toggle) {
  // No seat check here: an owner may switch a second admin on, and both sheets then keep the
  // role until one of them changes.
  try {
    setSalespersonActive(member.id, active);
  } catch (const std::exception& e) {
    // The switch shows what is stored, not what was asked for.
    reportOperationFailure(e, QString(), kContext);
    // The switch has two states, so the stored one is the opposite of the request: if switching
    // off fails, `active` is false and the switch goes back to true. The blocker keeps this reset
    // from sending the switch's signals.
    QSignalBlocker block(toggle);
    toggle->setChecked(!active);
    showErrorFor(e);
  }
}

// The sheet gets the list as last read, which is empty while loading or after a failed read.
void SalespersonsScreen::openAdd() { staff::showAddStaffSheet(staff_); }

void SalespersonsScreen::openEdit(const Salesperson& member) { staff::showEditStaffSheet(member, staff_); }

void SalespersonsScreen::confirmDelete(const Salesperson& member) {
  const auto& s = t().staff;
  ConfirmText text;
  text.title = s.deleteConfirm;
  text.body = rules::deleteConfirmBody(member.fullName);
  text.cancel = s.cancel;
  text.confirm = s.deletePermanently;
  // The answer comes after this method has returned, when the screen may be gone. The deletion
  // still goes ahead then; only the messages are skipped.
  QPointer<SalespersonsScreen> self(this);
  // Copied because `member` is a reference, possibly into the handler of a row that is replaced
  // before the answer comes.
  const QString id = member.id;
  const QString name = member.fullName;
  QWidget* dialog = askConfirm(text, [self, id, name](bool yes) {
    if (!yes) return;
    try {
      deleteStaffPermanently(id);
    } catch (const std::exception& e) {
      reportOperationFailure(e, QString(), kContext);
      if (self) showErrorFor(e);
      return;
    }
    if (self)
      if (auto* host = SnackBarHost::instance()) host->showMessage(rules::deletedMessage(name), SnackKind::success);
  });
  // The lasting action reads in the danger colour.
  if (dialog)
    if (auto* yes = dialog->findChild<QPushButton*>("confirmYes"))
      yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: white; }")
                             .arg(roleColor(ColorRole::error).name()));
}

}  // namespace zanvo::features
