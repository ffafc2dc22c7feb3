/*
 * Shows the shop's and the device's settings and writes changes back, with provider state as the
 * source of what the rows show. The constructor builds the widgets and then listens; changes of
 * the shop, deals, theme or lock lead to refreshRows, which redraws the rows from stored values.
 * The four text fields work apart from that: hydrate fills them once, markDirty compares them with
 * the baselines, and save writes them together. The other controls write at once or after a
 * confirmation. Back actions are caught by an application-wide event filter and go through
 * requestBack, which asks first when edits are unsaved.
 */
#include "features/settings/SettingsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/navigation/Routes.h"
#include "data/auth/AppLock.h"
#include "data/reports/ReportArchiveSizeQueries.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsRules.h"
#include "i18n/Strings.h"
#include "ui/common/AuthActions.h"
#include "ui/router/Router.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::settings;

namespace {

const char* const kTag = "ui.settings_screen";

void reportFailure(std::exception_ptr e) { reportOperationFailure(e, QString(), kTag); }

// Hands the edit back through field so the caller can keep a pointer to it, while the returned
// box, a child of parent, owns it.
QWidget* fieldRow(const QString& icon, const QString& label, QLineEdit** field, const char* name, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(space::xs);
  auto* l = makeLabel(label, TextRole::labelLarge, box);
  l->setWordWrap(true);
  v->addWidget(l);
  *field = new QLineEdit(box);
  (*field)->setObjectName(name);
  (*field)->addAction(materialIcon(icon, ColorRole::muted, 20), QLineEdit::LeadingPosition);
  v->addWidget(*field);
  return box;
}

}  // namespace

// container_ is bound from ctx_ and not from the parameter, which has been moved from by then.
// This relies on ctx_ being declared before container_ in the class.
SettingsScreen::SettingsScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container) {
  // The widgets must exist before the listeners are added, because onShop and refreshRows work on
  // them.
  build();
  subs_.push_back(container_.listen(shopSettingsProvider, [this] { onShop(); }));
  subs_.push_back(container_.listen(dealsAvailableProvider, [this] { refreshRows(); }));
  subs_.push_back(container_.listen(dealsEnabledProvider, [this] { refreshRows(); }));
  subs_.push_back(container_.listen(themeModeProvider, [this] { refreshRows(); }));
  subs_.push_back(container_.listen(appLockProvider, [this] { refreshRows(); }));
  // Called once by hand so that a shop already loaded is shown without waiting for a change.
  onShop();
  // After the first frame: the shell stands aside and the back action comes here.
  QTimer::singleShot(0, this, [this] {
    container_.read(backHandledByScreenProvider).set(true);
    // Set here and not in the constructor's body: a screen destroyed before this timer fires has
    // claimed nothing, and its destructor then leaves the shared flag alone.
    claimed_ = true;
    qApp->installEventFilter(this);
  });
}

SettingsScreen::~SettingsScreen() {
  if (claimed_) {
    qApp->removeEventFilter(this);
    container_.read(backHandledByScreenProvider).set(false);
  }
}

// Turns two kinds of absence into one: a provider without a value and a value without a shop both
// give nullopt. Callers get a copy, so a provider change during a write does not alter the shop
// they started with.
std::optional<ShopSettings> SettingsScreen::shop() const {
  const auto& v = container_.read(shopSettingsProvider);
  return v.hasValue() ? v.value() : std::nullopt;
}

// Creates the widgets once; onShop and refreshRows fill them in later. The order of the build
// calls is the order of the sections on the page. content_ must be made before those calls, which
// use it as parent.
void SettingsScreen::build() {
  ScrollPageParts parts = buildScrollPage(this, t().settings.title, "settingsScreen");
  headerSave_ = new QPushButton(t().settings.save, this);
  headerSave_->setObjectName("settingsHeaderSave");
  setVariant(headerSave_, "filled");
  setCompact(headerSave_);
  headerSave_->hide();
  connect(headerSave_, &QPushButton::clicked, this, [this] { save(); });
  parts.actions->addWidget(headerSave_);

  QVBoxLayout* col = parts.column;
  // loading_ and content_ take turns: onShop shows the spinner while there is no shop and the
  // content once there is one.
  loading_ = new QWidget(parts.body);
  auto* ll = new QVBoxLayout(loading_);
  ll->addSpacing(space::xxl * 3);
  ll->addWidget(new Spinner(32, loading_), 0, Qt::AlignHCenter);
  col->addWidget(loading_);

  content_ = new QWidget(parts.body);
  content_->hide();
  auto* c = new QVBoxLayout(content_);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(space::md);
  col->addWidget(content_);
  col->addStretch(1);

  c->addWidget(navRow("person", t().settings.myProfile, t().settings.yourDetails,
                      [this] { ctx_.router->push(routes::profile()); }, content_, "settingsProfile"));
  buildBusinessInfo(c);
  buildAppearance(c);
  c->addWidget(sectionTitle(t().settings.hardware, content_));
  c->addWidget(navRow(
      "print", t().ui.printer, t().settings.printerSubtitle, [this] { ctx_.router->push(routes::printer()); },
      content_, "settingsPrinter"));
  buildFeatures(c);
  buildRefundLimit(c);
  buildStorage(c);
  buildAccount(c);
  buildBottomBar();
}

// The Field values are the indexes into fields_ and baselines_, and hydrate lists the stored
// values in the same order. A new field needs its place in the enum, both arrays, that list and
// the loops over four.
void SettingsScreen::buildBusinessInfo(QVBoxLayout* c) {
  c->addWidget(sectionTitle(t().settings.businessInfo, content_));
  auto* info = new QFrame(content_);
  setSurface(info, Surface::card);
  auto* il = new QVBoxLayout(info);
  il->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  il->setSpacing(space::md);
  il->addWidget(fieldRow("store", t().settings.businessName, &fields_[name], "settingsBusinessName", info));
  il->addWidget(fieldRow("place", t().settings.address, &fields_[address], "settingsAddress", info));
  il->addWidget(fieldRow("location_city", t().settings.city, &fields_[city], "settingsCity", info));
  il->addWidget(fieldRow("phone", t().settings.phone, &fields_[phone], "settingsPhone", info));
  fields_[phone]->setPlaceholderText(t().settings.phoneHint);
  fields_[phone]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // Connected before any text is set; markDirty ignores these signals until hydrate has set
  // filled_.
  for (QLineEdit* f : fields_) connect(f, &QLineEdit::textChanged, this, [this] { markDirty(); });
  auto* typeRow = new QHBoxLayout;
  auto* typeLabel = makeLabel(t().settings.businessType, TextRole::labelLarge, info);
  typeLabel->setWordWrap(true);
  typeRow->addWidget(typeLabel, 1);
  businessType_ = makeLabel(QString(), TextRole::bodyLarge, info);
  businessType_->setObjectName("settingsBusinessType");
  setTextColor(businessType_, ColorRole::secondary);
  typeRow->addWidget(businessType_);
  il->addLayout(typeRow);
  c->addWidget(info);
}

void SettingsScreen::buildAppearance(QVBoxLayout* c) {
  c->addWidget(sectionTitle(t().settings.appearance, content_));
  auto* look = new QFrame(content_);
  setSurface(look, Surface::card);
  auto* lk = new QVBoxLayout(look);
  lk->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* seg = new QHBoxLayout;
  seg->setSpacing(space::sm);
  // The chips only ask for a mode. The themeModeProvider listener then calls refreshRows, which
  // marks one of the two as selected: dark when the mode is dark, light for any other mode.
  themeLight_ = new AppChip(t().settings.themeLight, true, [this](bool) {
    container_.read(themeModeProvider).set(ThemeMode::light);
  }, look);
  themeLight_->setObjectName("themeLight");
  themeLight_->setIconName("light_mode");
  themeDark_ = new AppChip(t().settings.themeDark, false, [this](bool) {
    container_.read(themeModeProvider).set(ThemeMode::dark);
  }, look);
  themeDark_->setObjectName("themeDark");
  themeDark_->setIconName("dark_mode");
  // Each chip as wide as its icon and name: a styled button wider than that draws its icon at
  // the far edge in right-to-left.
  seg->addWidget(themeLight_);
  seg->addWidget(themeDark_);
  seg->addStretch(1);
  lk->addLayout(seg);
  auto* hint = makeLabel(t().settings.themeHint, TextRole::bodySmall, look);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::muted);
  lk->addWidget(hint);
  c->addWidget(look);
}

// The features section; not for pharmacies.
void SettingsScreen::buildFeatures(QVBoxLayout* c) {
  featuresSection_ = new QWidget(content_);
  auto* fl = new QVBoxLayout(featuresSection_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(space::md);
  fl->addWidget(sectionTitle(t().settings.features, featuresSection_));
  dealsSwitch_ = new QCheckBox(featuresSection_);
  dealsSwitch_->setObjectName("dealsSwitch");
  dealsSwitch_->setCursor(Qt::PointingHandCursor);
  // The switch shows the stored state; a click only asks.
  connect(dealsSwitch_, &QCheckBox::clicked, this, [this](bool wanted) {
    // Qt has already flipped the box when clicked arrives, so this flips it back. setChecked does
    // not emit clicked, so the handler is not run again. Example: the switch is off and gets
    // clicked, wanted is true, the box returns to off, and a yes turns it on through
    // dealsEnabledProvider and refreshRows.
    dealsSwitch_->setChecked(!wanted);
    toggleDeals(wanted);
  });
  auto* dealsRow = navRow("local_offer", t().settings.dealsTab, t().settings.dealsOn, {}, featuresSection_,
                          "settingsDeals", ColorRole::success, dealsSwitch_);
  // Looked up by object name in the row just made; refreshRows checks it for null before writing
  // to it.
  dealsSubtitle_ = dealsRow->findChild<QLabel*>("rowSubtitle");
  fl->addWidget(dealsRow);
  c->addWidget(featuresSection_);
}

// The box starts empty and refreshRows fills it. A choice goes straight to chooseRefund and has no
// part in the dirty state or the save buttons.
void SettingsScreen::buildRefundLimit(QVBoxLayout* c) {
  c->addWidget(sectionTitle(t().sales.refundWindow, content_));
  refund_ = new QComboBox(content_);
  refund_->setObjectName("refundLimit");
  refund_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(refund_, &QComboBox::activated, this, [this](int i) { chooseRefund(i); });
  c->addWidget(navRow("assignment_return", t().sales.refundWindowHint, QString(), {}, content_, "settingsRefund",
                      ColorRole::primary, refund_));
}

// Shown only while archive rows are kept.
void SettingsScreen::buildStorage(QVBoxLayout* c) {
  storageSection_ = new QWidget(content_);
  auto* sl = new QVBoxLayout(storageSection_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(space::md);
  sl->addWidget(sectionTitle(t().settings.storage, storageSection_));
  clearButton_ = new QPushButton(t().settings.clear, storageSection_);
  clearButton_->setObjectName("clearArchive");
  setVariant(clearButton_, "text");
  connect(clearButton_, &QPushButton::clicked, this, [this] { confirmClearArchive(); });
  // The blank subtitle is a placeholder that refreshRows replaces with the number of rows kept.
  auto* storageRow = navRow("history", t().ui.oldReportData, QString(" "), {}, storageSection_, "settingsStorage",
                            ColorRole::primary, clearButton_);
  storageSubtitle_ = storageRow->findChild<QLabel*>("rowSubtitle");
  sl->addWidget(storageRow);
  storageSection_->hide();
  c->addWidget(storageSection_);
}

void SettingsScreen::buildAccount(QVBoxLayout* c) {
  c->addWidget(sectionTitle(t().settings.account, content_));
  auto* pinRow = navRow(
      "pin", t().settings.setLockPin, t().settings.lockPinSubtitle, [this] { setPin(); }, content_, "settingsPin");
  pinTitle_ = pinRow->findChild<QLabel*>("rowTitle");
  c->addWidget(pinRow);
  c->addWidget(navRow(
      "logout", t().ui.logOut, t().settings.logOutSubtitle, [this] { signOutSafely(this); }, content_, "settingsLogOut",
      ColorRole::error));

  statusBox_ = makeLabel(QString(), TextRole::bodyMedium, content_);
  statusBox_->setObjectName("settingsStatus");
  statusBox_->setWordWrap(true);
  statusBox_->setContentsMargins(space::lg, space::md, space::lg, space::md);
  statusBox_->hide();
  c->addWidget(statusBox_);
}

// The save bar shown while there are unsaved changes.
void SettingsScreen::buildBottomBar() {
  // A child of the screen and not of the scrolled column, so the bar does not scroll away with the
  // fields.
  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName("settingsBottomBar");
  setSurface(bottomBar_, Surface::raised);
  auto* bb = new QHBoxLayout(bottomBar_);
  bb->setContentsMargins(space::page, space::md, space::page, space::md);
  bottomSpinner_ = new Spinner(20, bottomBar_);
  bottomSpinner_->hide();
  bottomSave_ = new IconTextButton("check", ColorRole::onPrimary, bottomBar_);
  bottomSave_->setObjectName("settingsSaveChanges");
  bottomSave_->setContent(t().settings.saveChanges);
  setVariant(bottomSave_, "filled");
  connect(bottomSave_, &QPushButton::clicked, this, [this] { save(); });
  bb->addWidget(bottomSpinner_);
  bb->addWidget(bottomSave_, 1);
  bottomBar_->hide();
  // The cast is unchecked: the screen's own layout must be a QVBoxLayout by now, which is why
  // build calls buildScrollPage first.
  static_cast<QVBoxLayout*>(layout())->addWidget(bottomBar_);
}

// Runs at construction and again when the shop provider changes. Without a shop it shows the
// spinner and stops, leaving any text in the fields as it is.
void SettingsScreen::onShop() {
  const auto s = shop();
  loading_->setVisible(!s);
  content_->setVisible(bool(s));
  if (!s) return;
  // Done once only, so that a later change of the shop does not overwrite what is being typed.
  if (!filled_) hydrate(*s);
  // The archive size is provided per shop id, so the listener has to follow the id. The assignment
  // replaces the former subscription, and comparing ids first avoids renewing it at every change
  // of the same shop.
  if (archiveShop_ != s->id) {
    archiveShop_ = s->id;
    archiveSub_ = container_.listen(archiveSizeProvider(s->id), [this] { refreshRows(); });
  }
  refreshRows();
}

void SettingsScreen::hydrate(const ShopSettings& s) {
  // The order must match the Field enum. A missing optional value becomes an empty text, which
  // save turns back into no value.
  const std::array<QString, 4> values{s.businessName, s.addressLine.value_or(QString()), s.city.value_or(QString()),
                                      s.phone.value_or(QString())};
  // The baselines first, so filling is judged clean.
  baselines_ = values;
  filled_ = true;
  for (int i = 0; i < 4; ++i) fields_[i]->setText(values[i]);
  // Half-filled fields can look edited: with a name and a city stored, setting the name leaves the
  // city blank against its baseline, and markDirty sets dirty_ until the city is in as well. This
  // line ends the filling clean in any case.
  dirty_ = false;
  refreshSaveButtons();
}

// Judges all four fields again at each change, so typing a letter and deleting it makes the screen
// clean again. The comparison is exact, so a trailing space counts as an edit. The buttons are
// touched only when the result changes.
void SettingsScreen::markDirty() {
  if (!filled_) return;
  bool d = false;
  for (int i = 0; i < 4; ++i) d = d || fields_[i]->text() != baselines_[i];
  if (d == dirty_) return;
  dirty_ = d;
  refreshSaveButtons();
}

// Keeps the header button and the bottom bar in the same state. Callers set dirty_ or saving_
// first and then call this.
void SettingsScreen::refreshSaveButtons() {
  headerSave_->setVisible(dirty_);
  bottomBar_->setVisible(dirty_);
  headerSave_->setEnabled(!saving_);
  headerSave_->setText(saving_ ? t().settings.saving : t().settings.save);
  bottomSave_->setEnabled(!saving_);
  bottomSave_->setContent(saving_ ? t().settings.saving : t().settings.saveChanges);
  bottomSpinner_->setVisible(saving_);
}

// Draws from current provider state and keeps no state of its own, so it can be called as often as
// needed once build is done. Without a shop, the rows that depend on one keep their last content.
void SettingsScreen::refreshRows() {
  const auto s = shop();
  if (s) businessType_->setText(businessTypeLabel(s->businessType));
  const bool dark = container_.read(themeModeProvider).state() == ThemeMode::dark;
  themeLight_->setSelectedState(!dark);
  themeDark_->setSelectedState(dark);
  featuresSection_->setVisible(container_.read(dealsAvailableProvider));
  const bool dealsOn = container_.read(dealsEnabledProvider).state();
  dealsSwitch_->setChecked(dealsOn);
  if (dealsSubtitle_) dealsSubtitle_->setText(dealsOn ? t().settings.dealsOn : t().settings.dealsOff);
  if (s) {
    // Makes chooseRefund ignore the box while the list is rebuilt, so that filling it cannot be
    // taken for a choice and written back.
    updatingRefund_ = true;
    refund_->clear();
    const int current = refundChoiceValue(s->refundWindowDays);
    for (const RefundChoice& ch : refundChoices(s->refundWindowDays)) {
      refund_->addItem(ch.label, ch.value);
      // The item just added is the last one, so count() - 1 is its index. With 10 days stored the
      // values are -1, 0, 1, 3, 7, 10, 15, 30 and index 5 is selected; with no limit stored,
      // current is -1 and index 0 is selected.
      if (ch.value == current) refund_->setCurrentIndex(refund_->count() - 1);
    }
    updatingRefund_ = false;
    const auto& size = container_.read(archiveSizeProvider(s->id));
    // A size not yet known counts as zero, which hides the section.
    const qint64 n = size.hasValue() ? size.value() : 0;
    storageSection_->setVisible(n > 0);
    if (storageSubtitle_) storageSubtitle_->setText(t().settings.archiveRows({.n = n}));
  }
  clearButton_->setEnabled(!clearing_);
  clearButton_->setText(clearing_ ? t().settings.clearing : t().settings.clear);
  pinTitle_->setText(container_.read(appLockProvider).state().hasPin ? t().settings.changeLockPin
                                                                     : t().settings.setLockPin);
}

// One message place is shared by saving, the refund limit, the archive and the PIN, so a newer
// message replaces the older one. An empty text hides the box.
void SettingsScreen::setStatus(const QString& text, bool error) {
  status_ = text;
  statusError_ = error;
  statusBox_->setText(text);
  statusBox_->setVisible(!text.isEmpty());
  setSurface(statusBox_, Surface::banner, error ? ColorRole::error : ColorRole::success);
  setTextColor(statusBox_, error ? ColorRole::error : ColorRole::success);
}

// Returns false when there is no shop, a save is already running, the name is blank or the write
// throws. The unsaved-changes dialog relies on this to keep the user on the page.
bool SettingsScreen::save() {
  const auto s = shop();
  if (!s || saving_) return false;
  const QString businessName = fields_[name]->text().trimmed();
  if (businessName.isEmpty()) {
    setStatus(t().settings.businessNameRequired, true);
    return false;
  }
  saving_ = true;
  setStatus(QString(), false);
  refreshSaveButtons();
  // Blank optional fields are passed as no value: two spaces give nullopt, and a city typed with
  // spaces around it loses them.
  auto opt = [](const QString& v) -> std::optional<QString> {
    const QString x = v.trimmed();
    return x.isEmpty() ? std::nullopt : std::optional<QString>(x);
  };
  bool ok = false;
  try {
    // The tax settings are not edited on this screen, but the call takes them too, so they are
    // passed on as read from the shop.
    updateShopSettings(s->id, businessName, opt(fields_[address]->text()), opt(fields_[city]->text()),
                       opt(fields_[phone]->text()), s->taxMode, s->defaultTaxRate, s->taxLabel);
    ok = true;
  } catch (...) {
    const auto e = std::current_exception();
    reportFailure(e);
    setStatus(describeForUser(e).message, true);
  }
  if (ok) {
    // The baselines take the trimmed text because that is what was written. Changing them emits no
    // textChanged, so markDirty has to be called by hand below.
    for (int i = 0; i < 4; ++i) baselines_[i] = fields_[i]->text().trimmed();
    dirty_ = false;
    markDirty();  // a field typed with blanks around it still differs from its trimmed baseline
    setStatus(t().settings.saved, false);
  }
  // Reached after success and failure alike, since the catch keeps the exception here. If saving_
  // stayed set, later saves would be refused.
  saving_ = false;
  refreshSaveButtons();
  return ok;
}

// Nothing is written unless the answer is yes. The answer arrives later, perhaps after the screen
// is gone, so the callback holds a QPointer and checks it.
void SettingsScreen::toggleDeals(bool wanted) {
  ConfirmText text;
  text.title = wanted ? t().settings.enableDealsTitle : t().settings.hideDealsTitle;
  text.body = wanted ? t().settings.enableDealsBody : t().settings.hideDealsBody;
  text.cancel = t().settings.cancel;
  text.confirm = wanted ? t().settings.enable : t().settings.hide;
  QPointer<SettingsScreen> self(this);
  askConfirm(text, [self, wanted](bool yes) {
    if (yes && self) self->container_.read(dealsEnabledProvider).set(wanted);
  });
}

void SettingsScreen::chooseRefund(int index) {
  if (updatingRefund_ || index < 0) return;
  const auto s = shop();
  if (!s) return;
  try {
    // The days come from the item's data and not from its index, which can shift: 30 days is at
    // index 6 in the usual list, but at 7 when an extra stored value such as 10 is listed.
    updateRefundWindow(refundStoredValue(refund_->itemData(index).toInt()), s->id);
  } catch (...) {
    const auto e = std::current_exception();
    reportFailure(e);
    setStatus(describeForUser(e).message, true);
    // The box already shows the refused choice, so it is rebuilt from the stored limit. With 7
    // stored and 30 picked, a failed write brings it back to 7.
    refreshRows();
  }
}

void SettingsScreen::confirmClearArchive() {
  auto* box = new QWidget;
  box->setObjectName("clearArchiveSheet");
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(space::xxl, space::md, space::xxl, space::xxl);
  v->setSpacing(space::md);
  auto* title = makeLabel(t().ui.clearOldReportQ, TextRole::titleLarge, box);
  title->setWordWrap(true);
  v->addWidget(title);
  auto* body = makeLabel(t().settings.clearArchiveBody, TextRole::bodyLarge, box);
  body->setWordWrap(true);
  v->addWidget(body);
  auto* row = new QHBoxLayout;
  auto* no = new QPushButton(t().ui.cancel, box);
  no->setObjectName("clearArchiveCancel");
  setVariant(no, "outlined");
  auto* yes = new QPushButton(t().ui.clear, box);
  yes->setObjectName("clearArchiveConfirm");
  setVariant(yes, "filled");
  row->addWidget(no, 1);
  row->addWidget(yes, 1);
  v->addLayout(row);
  auto* sheet = showSheet(box, {.maxWidth = 520});
  if (!sheet) return;
  connect(no, &QPushButton::clicked, box, [box] { BottomSheet::closeWith(box, false); });
  connect(yes, &QPushButton::clicked, box, [box] { BottomSheet::closeWith(box, true); });
  QPointer<SettingsScreen> self(this);
  // An empty result reads as false, so the archive is cleared only after an explicit yes and while
  // the screen still exists.
  sheet->onClosed([self](const QVariant& r) {
    if (r.toBool() && self) self->clearArchive();
  });
}

// clearing_ refuses a second run and is reset after either outcome. The first refreshRows disables
// the button and changes its text; the last one restores both and reads the size again.
void SettingsScreen::clearArchive() {
  const auto s = shop();
  if (!s || clearing_) return;
  clearing_ = true;
  setStatus(QString(), false);
  refreshRows();
  try {
    clearReportArchive(s->id);
    setStatus(t().ui.oldReportCleared, false);
  } catch (...) {
    const auto e = std::current_exception();
    reportFailure(e);
    setStatus(describeForUser(e).message, true);
  }
  clearing_ = false;
  refreshRows();
}

void SettingsScreen::setPin() {
  ScreenContext sc = ctx_;
  // The sheet's content is made through the registry by its screen id, so this file does not
  // depend on its class.
  QWidget* sheetContent = ScreenRegistry::instance().create(ui::screen::setPinSheet, sc);
  if (!sheetContent) return;
  auto* sheet = showSheet(sheetContent, {.maxWidth = 480});
  if (!sheet) return;
  sheetContent->setFocus();
  QPointer<SettingsScreen> self(this);
  // Captured beside the screen so that an entered PIN is stored even if the screen has gone by
  // then; the container must outlive the sheet. The screen itself is needed only for the message.
  state::ProviderContainer* container = &container_;
  sheet->onClosed([self, container](const QVariant& result) {
    // A sheet closed without a result, or with anything other than four characters, leaves the PIN
    // as it was.
    if (!result.isValid() || result.toString().size() != 4) return;
    container->read(appLockProvider).setPin(result.toString());
    if (self) self->setStatus(t().ui.pinSaved, false);
  });
}

void SettingsScreen::requestBack() {
  if (!dirty_) {
    leave();
    return;
  }
  showLeaveDialog();
}

// Each button closes the dialog with a word and onClosed acts on it. Any result other than discard
// or save, cancel included, keeps the user and the edits on the page.
void SettingsScreen::showLeaveDialog() {
  auto* box = new QWidget;
  box->setObjectName("unsavedDialog");
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  v->setSpacing(space::md);
  auto* title = makeLabel(t().settings.unsavedTitle, TextRole::titleLarge, box);
  title->setWordWrap(true);
  v->addWidget(title);
  auto* body = makeLabel(t().settings.unsavedBody, TextRole::bodyLarge, box);
  body->setWordWrap(true);
  v->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* discard = new QPushButton(t().settings.discard, box);
  discard->setObjectName("unsavedDiscard");
  setVariant(discard, "text");
  auto* cancel = new QPushButton(t().settings.cancel, box);
  cancel->setObjectName("unsavedCancel");
  setVariant(cancel, "text");
  auto* saveBtn = new QPushButton(t().settings.save, box);
  saveBtn->setObjectName("unsavedSave");
  setVariant(saveBtn, "filled");
  row->addWidget(discard);
  row->addWidget(cancel);
  row->addWidget(saveBtn);
  v->addLayout(row);
  auto* overlay = ModalOverlay::show(box, {});
  if (!overlay) {
    // box was made without a parent, so when no overlay takes it, it has to be deleted here.
    delete box;
    return;
  }
  saveBtn->setFocus();
  connect(discard, &QPushButton::clicked, box, [box] { ModalOverlay::closeWith(box, QStringLiteral("discard")); });
  connect(cancel, &QPushButton::clicked, box, [box] { ModalOverlay::closeWith(box, QStringLiteral("cancel")); });
  connect(saveBtn, &QPushButton::clicked, box, [box] { ModalOverlay::closeWith(box, QStringLiteral("save")); });
  QPointer<SettingsScreen> self(this);
  overlay->onClosed([self](const QVariant& r) {
    if (!self) return;
    const QString answer = r.toString();
    if (answer == QLatin1String("discard")) self->leave();
    // Leave only once the edits are stored; a refused or failed save keeps them and its message.
    else if (answer == QLatin1String("save") && self->shop() && self->save()) self->leave();
  });
}

void SettingsScreen::leave() {
  if (ctx_.router) ctx_.router->go(routes::home());
}

// Installed on the application, so it sees events meant for other objects too. While this screen
// is hidden or a modal is open, back actions are left to others.
bool SettingsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == this || !isVisible() || modalOpen()) return QWidget::eventFilter(o, e);
  bool back = false;
  if (e->type() == QEvent::MouseButtonPress) {
    back = static_cast<QMouseEvent*>(e)->button() == Qt::BackButton;
  } else if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    auto* w = qobject_cast<QWidget*>(o);
    // Key presses also pass through objects that are not widgets, such as the native window, and
    // the cast leaves those out. Other windows are ignored, and skipping auto-repeat makes a held
    // Escape ask once.
    if (w && w->window() == window() && !k->isAutoRepeat())
      back = (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) ||
             (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier);
  }
  if (!back || !container_.read(backHandledByScreenProvider).state()) return false;
  // Deferred until the event has been dealt with, because leaving may destroy this screen while
  // its filter is still running. With this as context, the call is dropped if the screen goes
  // first. Returning true keeps the event from its receiver.
  QTimer::singleShot(0, this, [this] { requestBack(); });
  return true;
}

}  // namespace zanvo::features
