/*
 * Shows the signed-in user's profile and, with the profile.edit permission, lets the name and
 * phone be changed. The constructor builds every section once and listens to the profile, the shop
 * settings and the role; any change runs refresh(), which copies the state into profile_ and
 * canEdit_ and fills or hides the sections. refreshTexts() is the smaller step, redrawing just the
 * Save button and the error, and also runs as the user types. save() checks the fields in turn,
 * writes them and leaves its outcome in error_ or in a snack bar.
 */
#include "features/staff/ProfileScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/input/PkIdentity.h"
#include "core/navigation/Routes.h"
#include "core/payments/PaymentFormRules.h"
#include "data/auth/Roles.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Clock.h"
#include "features/staff/ChangePasswordSheet.h"
#include "features/staff/StaffForm.h"
#include "i18n/Strings.h"
#include "ui/common/AuthActions.h"
#include "ui/input/InputValidators.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/CustomerTypeFields.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// Goes with both failure reports of save(); the password sheet reports under the same text.
const QString kContext = QStringLiteral("ui.profile_screen");

// The role as the identity card names it (the same words in every language).
QString cardRoleLabel(const QString& role) { return roleLabel(roleFromString(role)); }

// A read-only detail: icon, small label, the value (or "Not set" in the muted colour) and an
// optional helper line under it.
QWidget* readOnlyTile(const QString& icon, const QString& label, const std::optional<QString>& value,
                      const QString& helper, const char* objectName, QWidget* parent) {
  auto* tile = new QFrame(parent);
  tile->setObjectName(objectName);
  setSurface(tile, Surface::card);
  auto* h = new QHBoxLayout(tile);
  h->setContentsMargins(space::lg, space::md, space::lg, space::md);
  h->setSpacing(space::md);
  h->addWidget(new IconLabel(icon, ColorRole::secondary, 22, tile), 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  v->setSpacing(space::xxs);
  auto* l = makeLabel(label, TextRole::bodySmall, tile);
  l->setWordWrap(true);
  setTextColor(l, ColorRole::secondary);
  v->addWidget(l);
  // A missing value and an empty one look alike: both give the muted "Not set".
  const bool set = value && !value->isEmpty();
  auto* val = makeLabel(set ? *value : t().settings.notSet, TextRole::bodyLarge, tile);
  val->setObjectName("tileValue");
  val->setWordWrap(true);
  // Lets the user select and copy a value such as the shop code or e-mail.
  val->setTextInteractionFlags(Qt::TextSelectableByMouse);
  alignReadingStart(val);
  if (!set) setTextColor(val, ColorRole::muted);
  v->addWidget(val);
  if (!helper.isEmpty()) {
    auto* hl = makeLabel(helper, TextRole::bodySmall, tile);
    hl->setObjectName("tileHelper");
    hl->setWordWrap(true);
    setTextColor(hl, ColorRole::muted);
    v->addWidget(hl);
  }
  h->addLayout(v, 1);
  return tile;
}

// A row that runs onTap when pressed. The tone colours the icon; the title takes it only for
// error, so the log-out row stands out while the password row keeps a normal title. An empty
// subtitle adds no label, which leaves no blank line.
QWidget* actionTile(const QString& icon, const QString& title, const QString& subtitle, ColorRole tone,
                    const char* objectName, QWidget* parent, std::function<void()> onTap) {
  auto* row = new Tappable(parent, 12);
  row->setObjectName(objectName);
  setSurface(row, Surface::card);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::md, space::lg, space::md);
  h->setSpacing(space::md);
  h->addWidget(new IconLabel(icon, tone, 22, row), 0, Qt::AlignVCenter);
  auto* v = new QVBoxLayout;
  v->setSpacing(space::xxs);
  auto* t1 = makeLabel(title, TextRole::titleMedium, row);
  t1->setWordWrap(true);
  if (tone == ColorRole::error) setTextColor(t1, ColorRole::error);
  v->addWidget(t1);
  if (!subtitle.isEmpty()) {
    auto* t2 = makeLabel(subtitle, TextRole::bodySmall, row);
    t2->setWordWrap(true);
    setTextColor(t2, ColorRole::secondary);
    v->addWidget(t2);
  }
  h->addLayout(v, 1);
  // The arrow points the way the text reads: left in a right-to-left layout, right otherwise. It
  // is picked once, when the row is built.
  const bool rtl = parent && parent->layoutDirection() == Qt::RightToLeft;
  h->addWidget(new IconLabel(rtl ? "chevron_left" : "chevron_right", ColorRole::muted, 22, row), 0, Qt::AlignVCenter);
  row->setOnTap(std::move(onTap));
  return row;
}

// Adds a caption with an empty value label under it and returns the value label, which refresh()
// fills later.
QLabel* figure(const QString& label, QVBoxLayout* into, QWidget* parent, const char* objectName) {
  auto* l = makeLabel(label, TextRole::bodySmall, parent);
  l->setWordWrap(true);
  setTextColor(l, ColorRole::secondary);
  into->addWidget(l);
  auto* v = makeLabel(QString(), TextRole::titleMedium, parent);
  v->setObjectName(objectName);
  v->setWordWrap(true);
  alignReadingStart(v);
  into->addWidget(v);
  return v;
}

}  // namespace

ProfileScreen::ProfileScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  const auto& s = t().settings;
  ScrollPageParts parts = buildScrollPage(this, s.myProfile, "profileScreen", [this] { goBack(); });
  saveButton_ = new QPushButton(s.save, parts.bar);
  saveButton_->setObjectName("saveProfile");
  setVariant(saveButton_, "filled");
  saveButton_->setCursor(Qt::PointingHandCursor);
  // Stays hidden until refreshTexts() finds an edit to save.
  saveButton_->hide();
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  parts.actions->addWidget(saveButton_);

  // The spinner and content_ share the column, and refresh() shows one or the other depending on
  // whether a profile is loaded.
  loading_ = new QWidget(parts.body);
  auto* ll = new QVBoxLayout(loading_);
  ll->setContentsMargins(0, space::xxl * 3, 0, 0);
  ll->addWidget(new Spinner(32, loading_), 0, Qt::AlignHCenter);
  parts.column->addWidget(loading_);

  content_ = new QWidget(parts.body);
  content_->setObjectName("profileContent");
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(space::md);
  parts.column->addWidget(content_);
  parts.column->addStretch(1);

  col->addWidget(buildIdentityCard());
  col->addWidget(buildReadOnlyNotice());
  col->addWidget(sectionTitle(s.yourDetails.toUpper(), content_));
  col->addWidget(buildDetailFields());

  // The read-only counterpart of the detail fields: refresh() shows one of the two and refills
  // this one each time, so it starts empty.
  readOnly_ = new QWidget(content_);
  auto* rl = new QVBoxLayout(readOnly_);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(space::md);
  col->addWidget(readOnly_);

  // The tiles get a host widget of their own so that refresh() can hide the whole group when it
  // has none.
  auto* tilesHost = new QWidget(content_);
  tiles_ = new QVBoxLayout(tilesHost);
  tiles_->setContentsMargins(0, 0, 0, 0);
  tiles_->setSpacing(space::md);
  col->addWidget(tilesHost);

  errorBox_ = new staff::ErrorBox(content_);
  errorBox_->setObjectName("profileError");
  col->addWidget(errorBox_);

  col->addWidget(buildSecurity());
  col->addWidget(actionTile("logout", t().ui.logOut, t().staff.logOutSubtitle, ColorRole::error, "logoutTile", content_,
                            [this] { signOutSafely(this); }));

  // The container must be set, as it is used here unchecked; the router may be missing, which
  // goBack() allows for.
  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(myProfileProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(shopSettingsProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(currentUserRoleProvider, [this] { refresh(); }));
  // Has to come last: it writes to widgets from nearly every section built above. It fills the
  // page from what the providers hold now, without waiting for a change.
  refresh();
}

// Builds the card with empty texts; refresh() writes the initial, name, role line and dates. The
// disabled badge is created for everyone and shown only when the profile is not active.
QFrame* ProfileScreen::buildIdentityCard() {
  const auto& s = t().settings;
  auto* card = new QFrame(content_);
  card->setObjectName("identityCard");
  setSurface(card, Surface::card);
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(space::xl, space::xl, space::xl, space::xl);
  cl->setSpacing(space::lg);
  auto* top = new QHBoxLayout;
  top->setSpacing(space::lg);
  avatar_ = plainLabel({}, card);  // a text role would paint over the circle's tint
  avatar_->setObjectName("profileAvatar");
  QFont big = avatar_->font();
  big.setPixelSize(26);
  big.setWeight(QFont::Bold);
  avatar_->setFont(big);
  setTextColor(avatar_, ColorRole::primary);
  avatar_->setAlignment(Qt::AlignCenter);
  avatar_->setFixedSize(64, 64);
  setSurface(avatar_, Surface::tint, ColorRole::primary);
  // Half of the 64 pixel side, which turns the square into a circle.
  setRadius(avatar_, 32);
  top->addWidget(avatar_, 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(space::xs);
  name_ = makeLabel(QString(), TextRole::titleLarge, card);
  name_->setObjectName("profileName");
  name_->setWordWrap(true);
  alignReadingStart(name_);
  who->addWidget(name_);
  roleLine_ = makeLabel(QString(), TextRole::bodyMedium, card);
  roleLine_->setObjectName("profileRole");
  roleLine_->setWordWrap(true);
  alignReadingStart(roleLine_);
  setTextColor(roleLine_, ColorRole::secondary);
  who->addWidget(roleLine_);
  disabled_ = plainLabel(s.statusDisabled, card);
  disabled_->setObjectName("disabledBadge");
  setSurface(disabled_, Surface::chip, ColorRole::error);
  setRadius(disabled_, 9);
  disabled_->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
  staff::holdInk(disabled_);
  who->addWidget(disabled_, 0, Qt::AlignLeading);
  top->addLayout(who, 1);
  cl->addLayout(top);
  auto* figures = new QHBoxLayout;
  figures->setSpacing(space::lg);
  auto* since = new QVBoxLayout;
  since->setSpacing(space::xxs);
  memberSince_ = figure(s.memberSince, since, card, "memberSince");
  auto* last = new QVBoxLayout;
  last->setSpacing(space::xxs);
  lastLogin_ = figure(s.lastLogin, last, card, "lastLogin");
  // Equal stretch gives both figures half of the card's width, whatever the length of their texts.
  figures->addLayout(since, 1);
  figures->addLayout(last, 1);
  cl->addLayout(figures);
  return card;
}

// The owner notice for those who may not edit.
QWidget* ProfileScreen::buildReadOnlyNotice() {
  notice_ = new QFrame(content_);
  notice_->setObjectName("readOnlyNotice");
  setSurface(notice_, Surface::banner, ColorRole::info);
  auto* nl = new QHBoxLayout(notice_);
  nl->setContentsMargins(space::md, space::sm, space::md, space::sm);
  nl->setSpacing(space::sm);
  nl->addWidget(new IconLabel("lock", ColorRole::info, 20, notice_), 0, Qt::AlignTop);
  auto* nt = makeLabel(t().settings.readOnlyNotice, TextRole::bodyMedium, notice_);
  nt->setWordWrap(true);
  nl->addWidget(nt, 1);
  return notice_;
}

QWidget* ProfileScreen::buildDetailFields() {
  const auto& s = t().settings;
  fields_ = new QWidget(content_);
  auto* fl = new QVBoxLayout(fields_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(space::xs);
  auto field = [&](const QString& label, const char* objectName) {
    auto* l = makeLabel(label, TextRole::labelLarge, fields_);
    l->setWordWrap(true);
    fl->addWidget(l);
    auto* e = new QLineEdit(fields_);
    e->setObjectName(objectName);
    e->setMinimumHeight(40);
    fl->addWidget(e);
    fl->addSpacing(space::sm);
    // textChanged also fires for setText, so filling the fields from the profile updates the Save
    // button just as typing does.
    connect(e, &QLineEdit::textChanged, this, [this] { refreshTexts(); });
    return e;
  };
  nameEdit_ = field(s.fullName, "profileNameField");
  nameEdit_->setMaxLength(80);
  // textEdited comes from the user's edits and not from setText, so writing the capitalised text
  // back does not run this again. setText moves the cursor to the end, so its place is saved and
  // restored; otherwise a letter typed in the middle of a name would send the cursor away from it.
  connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString capped = capitaliseWords(text);
    if (capped == text) return;
    const int pos = nameEdit_->cursorPosition();
    nameEdit_->setText(capped);
    nameEdit_->setCursorPosition(pos);
  });
  phoneEdit_ = field(s.phoneNumber, "profilePhoneField");
  phoneEdit_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  attachPhoneInput(phoneEdit_);
  return fields_;
}

// Kept in one widget because refresh() hides it as a whole from those who may not edit, heading
// and password row together.
QWidget* ProfileScreen::buildSecurity() {
  security_ = new QWidget(content_);
  auto* sl = new QVBoxLayout(security_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(space::md);
  sl->addWidget(sectionTitle(t().settings.security, security_));
  sl->addWidget(actionTile("lock", t().settings.changePassword, QString(), ColorRole::primary, "changePasswordTile",
                           security_, [this] { openChangePassword(); }));
  return security_;
}

// Goes to a fixed page by role rather than back through a history: salespeople return to a new
// sale, everyone else to the settings.
void ProfileScreen::goBack() {
  if (!ctx_.router) return;
  const AppRole role = ctx_.container->read(currentUserRoleProvider);
  ctx_.router->go(role == AppRole::salesperson ? routes::newSale() : routes::settings());
}

// Does nothing until a profile is loaded. The sheet keeps its own copy, so a later refresh() does
// not change the profile under it.
void ProfileScreen::openChangePassword() {
  if (profile_) staff::showChangePasswordSheet(*profile_);
}

// Compares trimmed text with the stored row, a missing value counting as empty. With no phone
// stored, a field holding two blanks is unchanged; with "Ali" stored, "Ali " is unchanged too.
bool ProfileScreen::isDirty() const {
  if (!profile_) return false;
  return nameEdit_->text().trimmed() != profile_->fullName.value_or(QString()) ||
         phoneEdit_->text().trimmed() != profile_->phone.value_or(QString());
}

// Rebuilds what the page shows from the providers. It runs for every change of any of the three,
// so each step must give the same result when repeated; the fields are the exception and are
// filled only once.
void ProfileScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& p = c.read(myProfileProvider);
  // isDirty() measures against this copy, so when a saved row comes back through the provider the
  // Save button goes away by itself.
  profile_ = p.hasValue() ? p.value() : std::nullopt;
  canEdit_ = roleHasPermission(c.read(currentUserRoleProvider), QStringLiteral("profile.edit"));
  loading_->setVisible(!profile_);
  content_->setVisible(profile_.has_value());
  // Without a profile the rest has nothing to read. The Save button sits in the page's bar,
  // outside content_, so it is hidden separately.
  if (!profile_) {
    saveButton_->hide();
    return;
  }
  const UserProfile& me = *profile_;
  const auto& s = t().settings;
  if (!seeded_) {
    // Once per screen: later changes of the row never overwrite what the user typed.
    seeded_ = true;
    nameEdit_->setText(me.fullName.value_or(QString()));
    phoneEdit_->setText(me.phone.value_or(QString()));
  }
  const auto& shopValue = c.read(shopSettingsProvider);
  // The page does not wait for the shop: until it is there the role stands alone and the shop code
  // tile is left out, and the listener adds both later.
  const std::optional<ShopSettings> shop = shopValue.hasValue() ? shopValue.value() : std::nullopt;

  const QString nameLine = me.fullName && !me.fullName->isEmpty() ? *me.fullName : s.notSet;
  name_->setText(nameLine);
  // The avatar takes the first letter of the line shown, so "ali" gives "A" and a missing name
  // gives the first letter of the "Not set" text.
  avatar_->setText(nameLine.left(1).toUpper());
  roleLine_->setText(shop ? cardRoleLabel(me.role) + QStringLiteral(" · ") + shop->businessName
                          : cardRoleLabel(me.role));
  disabled_->setVisible(!me.active);
  memberSince_->setText(me.createdAt ? formatFullDate(*me.createdAt) : s.notSet);
  lastLogin_->setText(me.lastLoginAt ? formatShortDateTime(*me.lastLoginAt, zanvo::clock().now()) : s.never);
  ui::fitInkLine(lastLogin_);

  // One flag splits the page: editors get the fields and the security section, others the notice
  // and the read-only tiles.
  notice_->setVisible(!canEdit_);
  fields_->setVisible(canEdit_);
  readOnly_->setVisible(!canEdit_);
  security_->setVisible(canEdit_);
  auto* ro = static_cast<QVBoxLayout*>(readOnly_->layout());
  // Emptied even for editors, so that tiles from before a change of role do not linger; without it
  // each refresh would add the same two again.
  clearLayout(ro);
  if (!canEdit_) {
    ro->addWidget(readOnlyTile("person", s.fullName, me.fullName, QString(), "nameTile", readOnly_));
    ro->addWidget(readOnlyTile("phone", s.phoneNumber, me.phone, QString(), "phoneTile", readOnly_));
  }
  // Started afresh for the same reason. These details get a tile only when they have a value,
  // unlike the name and phone, which show "Not set".
  clearLayout(tiles_);
  QWidget* host = tiles_->parentWidget();
  if (shop && shop->businessCode && !shop->businessCode->isEmpty())
    tiles_->addWidget(readOnlyTile("storefront", s.shopCode, shop->businessCode, QString(), "shopCodeTile", host));
  // Only editors get the helper line under the address; the others have the notice at the top of
  // the page.
  if (me.email && !me.email->isEmpty())
    tiles_->addWidget(readOnlyTile("email", s.emailAddress, me.email, canEdit_ ? s.emailManagedNotice : QString(),
                                   "emailTile", host));
  if (me.cnic && !me.cnic->isEmpty())
    tiles_->addWidget(readOnlyTile("badge", s.cnic, me.cnic, QString(), "cnicTile", host));
  // An empty host would still take its share of the column's spacing and leave a double gap.
  host->setVisible(tiles_->count() > 0);
  refreshTexts();
}

// Never writes to the fields, so it can run from their textChanged without looping. An error stays
// up while the user types; save() clears it once its checks have passed.
void ProfileScreen::refreshTexts() {
  const auto& s = t().settings;
  saveButton_->setVisible(profile_ && canEdit_ && isDirty());
  saveButton_->setEnabled(!saving_);
  saveButton_->setText(saving_ ? s.savingProfile : s.save);
  errorBox_->setError(error_);
}

void ProfileScreen::setError(std::optional<UserFacingError> error) {
  error_ = std::move(error);
  refreshTexts();
}

// Returns true only when the profile was written. The checks run from cheap to costly, name, phone
// format, then the lookup for another user, and the first that fails sets the error and ends the
// save with nothing written.
bool ProfileScreen::save() {
  if (saving_ || !profile_ || !canEdit_) return false;
  const QString name = nameEdit_->text().trimmed();
  if (name.isEmpty()) {
    setError(formRefusal(t().settings.nameRequired));
    return false;
  }
  if (auto problem = pkMobileError(phoneEdit_->text())) {
    setError(formRefusal(*problem));
    return false;
  }
  const QString phone = phoneEdit_->text().trimmed();
  // Held apart from profile_, which refresh() replaces whenever it runs, should the write below
  // set off a listener.
  const QString userId = profile_->id;
  try {
    if (phoneUsedByAnotherUser(userId, phone)) {
      setError(formRefusal(t().ui.phoneInUse));
      return false;
    }
  } catch (const std::exception& e) {
    // A failed lookup stops the save as well: it is then not known whether the number is taken.
    reportOperationFailure(e, QString(), kContext);
    setError(describeForUser(e));
    return false;
  }
  // Set before setError(), whose redraw then disables the button and gives it the saving text
  // along with clearing the old error.
  saving_ = true;
  setError(std::nullopt);
  bool done = false;
  try {
    updateMyProfile(name, phone, userId);
    done = true;
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), kContext);
    // Assigned directly, not through setError(), which would redraw while saving_ is still true.
    // The refreshTexts() below shows the error and the usable button together.
    error_ = describeForUser(e);
  }
  saving_ = false;
  refreshTexts();
  if (done)
    if (auto* h = SnackBarHost::instance()) h->showMessage(t().settings.profileSaved, SnackKind::success);
  return done;
}

}  // namespace zanvo::features
