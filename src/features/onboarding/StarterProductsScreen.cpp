/*
 * Lets a new shop owner pick ready-made products for a business type and add products of their
 * own, then writes the choice to the backend and goes to the home route. setTemplates() turns the
 * provider's value into one of four stacked pages. On the picker page the handlers change the
 * ticks, own products, folded categories or search text and then call rebuild(), which derives a
 * fresh view from that state and draws the list anew. continueOn() seeds the ticked templates
 * first and saves the chosen own products second, remembering what succeeded so that a retry goes
 * on from there.
 */
#include "features/onboarding/StarterProductsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/onboarding/OnboardingLookups.h"
#include "data/onboarding/StarterProductWrites.h"
#include "data/shared/Session.h"
#include "features/onboarding/AddOwnProductSheet.h"
#include "features/onboarding/UiSleep.h"
#include "i18n/Strings.h"
#include "platform/log/Console.h"
#include "ui/widgets/TextAlign.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using onboarding::CustomProduct;

namespace {

QFrame* divider(QWidget* parent) {
  auto* d = new QFrame(parent);
  d->setFixedHeight(1);
  setSurface(d, Surface::divider);
  return d;
}

// Polls every 200 ms until the current shop id has finished loading. A null container, a provider
// error and a user without a shop all come back as nullopt, which continueOn() turns into a
// failure. There is no time limit, so the wait lasts as long as the provider reports loading.
QCoro::Task<std::optional<QString>> firstShopId(state::ProviderContainer* container) {
  if (!container) co_return std::nullopt;
  while (container->read(currentShopIdProvider).isLoading()) {
    QCoro::Task<void> pause = uiSleep(200);
    co_await std::move(pause);
  }
  const auto& v = container->read(currentShopIdProvider);
  co_return v.hasValue() ? v.value() : std::nullopt;
}

}  // namespace

StarterProductsScreen::StarterProductsScreen(state::ProviderContainer* container, QString businessType,
                                             StarterDeps deps, QWidget* parent)
    : QWidget(parent), container_(container), businessType_(std::move(businessType)), deps_(std::move(deps)) {
  setObjectName("page");
  // A plain QWidget subclass paints a style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  // Empty members are filled in once, here, so continueOn() can call each of them without a check.
  // A test can replace a single member and keep the defaults for the others.
  if (!deps_.seed) deps_.seed = [](QStringList ids) { return seedShopProducts(std::move(ids)); };
  if (!deps_.save) {
    deps_.save = [](QString shop, std::vector<CustomProduct> products) {
      return saveCustomProducts(std::move(shop), std::move(products), [](int ms) { return uiSleep(ms); });
    };
  }
  // The lambda only forwards the pointer to a coroutine function that takes it by value. The
  // pointer is thus copied into the coroutine frame, and the wait does not depend on the lambda's
  // captures staying alive.
  if (!deps_.shopId) deps_.shopId = [container] { return firstShopId(container); };
  if (!deps_.report) deps_.report = [](std::exception_ptr e, QString context) { return reportHandled(e, QString(), context); };

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* barLay = new QHBoxLayout(bar);
  barLay->setContentsMargins(space::page, space::md, space::lg, space::md);
  auto* title = makeLabel(t().ui.addYourStock, TextRole::titleLarge, bar);
  barLay->addWidget(title, 1);
  skip_ = new QPushButton(t().ui.skip, bar);
  skip_->setObjectName("starterSkip");
  setVariant(skip_, "text");
  connect(skip_, &QPushButton::clicked, this, [this] {
    // Skipping leaves without seeding or saving, whatever is ticked. The button is hidden while a
    // save runs.
    if (go) go(routes::home());
  });
  barLay->addWidget(skip_);
  root->addWidget(bar);

  body_ = new QStackedWidget(this);
  root->addWidget(body_, 1);
  // The order of the addWidget calls fixes the page numbers: 0 loading, 1 failed, 2 empty, 3
  // picker. setTemplates() and bodyState() use these bare numbers, so a new page belongs at the
  // end or both must change too.
  auto* loading = new QWidget(body_);
  auto* ll = new QVBoxLayout(loading);
  ll->addWidget(new Spinner(32, loading), 0, Qt::AlignCenter);
  body_->addWidget(loading);
  failedPage_ = message("cloud_off", t().ui.starterLoadFailed, t().ui.starterLoadFailedHint);
  emptyPage_ = message("inventory", t().ui.noStarterProducts, t().ui.noStarterProductsHint);
  body_->addWidget(failedPage_);
  body_->addWidget(emptyPage_);

  auto* picker = new QWidget(body_);
  picker->setObjectName("starterPicker");
  auto* pl = new QVBoxLayout(picker);
  pl->setContentsMargins(space::page, 0, space::page, space::lg);
  pl->setSpacing(space::sm);
  for (const QString& line : {t().ui.starterIntro, t().ui.starterUntick}) {
    auto* l = makeLabel(line, TextRole::bodyMedium, picker);
    l->setWordWrap(true);
    setTextColor(l, ColorRole::secondary);
    pl->addWidget(l);
  }
  countLine_ = makeLabel({}, TextRole::titleSmall, picker);
  countLine_->setObjectName("starterCount");
  alignReadingStart(countLine_);
  pl->addWidget(countLine_);
  search_ = new QLineEdit(picker);
  search_->setObjectName("starterSearch");
  search_->setPlaceholderText(t().ui.searchProducts);
  search_->addAction(materialIcon("search", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  pl->addWidget(search_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::sm);
  select_ = new QPushButton(picker);
  select_->setObjectName("starterSelect");
  unselect_ = new QPushButton(picker);
  unselect_->setObjectName("starterUnselect");
  addOwn_ = new QPushButton(materialIcon("add", ColorRole::primary, 18), t().ui.addMyOwn, picker);
  addOwn_->setObjectName("starterAddOwn");
  for (auto* b : {select_, unselect_, addOwn_}) {
    setVariant(b, "outlined");
    setCompact(b);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  // Both buttons act on a view computed at click time, so they follow the current search. With a
  // search typed in, only the products it shows are changed and ticks outside it stay as they
  // were.
  connect(select_, &QPushButton::clicked, this, [this] {
    onboarding::setShown(onboarding::starterView(templates_, own_, search_->text()), true, templates_, ticked_, own_);
    rebuild();
  });
  connect(unselect_, &QPushButton::clicked, this, [this] {
    onboarding::setShown(onboarding::starterView(templates_, own_, search_->text()), false, templates_, ticked_, own_);
    rebuild();
  });
  connect(addOwn_, &QPushButton::clicked, this, [this] { addOwn(); });
  pl->addLayout(buttons);
  pl->addWidget(divider(picker));
  auto* scroll = new QScrollArea(picker);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent because QScrollArea::setWidget() takes ownership of it. Its layout
  // stays for the life of the screen; only the holder inside it is swapped.
  list_ = new QWidget;
  list_->setObjectName("starterList");
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, space::sm, 0);
  listLayout_->setSpacing(0);
  scroll->setWidget(list_);
  pl->addWidget(scroll, 1);
  errorLabel_ = makeLabel({}, TextRole::bodyMedium, picker);
  errorLabel_->setObjectName("starterError");
  errorLabel_->setWordWrap(true);
  setTextColor(errorLabel_, ColorRole::error);
  errorLabel_->hide();
  pl->addWidget(errorLabel_);
  main_ = new QPushButton(picker);
  main_->setObjectName("starterContinue");
  setVariant(main_, "filled");
  connect(main_, &QPushButton::clicked, this, [this] { continueOn(); });
  pl->addWidget(main_);
  body_->addWidget(picker);

  // Has to come last: setTemplates() may call rebuild(), which touches the labels, buttons and
  // list built above. The direct call applies the value present now, and the subscription handles
  // later changes. Without a container the screen stays on the loading page until setTemplates()
  // is called from elsewhere.
  if (container_) {
    const auto provider = globalTemplatesProvider(businessType_);
    templatesSub_ = container_->listen(provider, [this, provider] { setTemplates(container_->read(provider)); });
    setTemplates(container_->read(provider));
  }
}

StarterProductsScreen::~StarterProductsScreen() = default;

// Builds a full page with an icon, two texts and its own continue button, so an owner whose
// templates failed to load or do not exist can still get to the home route. The page is parented
// to body_, which must exist before the call; adding it to the stack is left to the caller.
QWidget* StarterProductsScreen::message(const QString& icon, const QString& title, const QString& body) {
  auto* page = new QWidget(body_);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(space::page, space::xxl, space::page, space::xxl);
  lay->addStretch(1);
  lay->addWidget(new IconLabel(icon, ColorRole::muted, 56, page), 0, Qt::AlignHCenter);
  auto* t1 = makeLabel(title, TextRole::titleLarge, page);
  t1->setAlignment(Qt::AlignCenter);
  t1->setWordWrap(true);
  lay->addWidget(t1);
  auto* t2 = makeLabel(body, TextRole::bodyMedium, page);
  t2->setAlignment(Qt::AlignCenter);
  t2->setWordWrap(true);
  setTextColor(t2, ColorRole::secondary);
  lay->addWidget(t2);
  auto* cont = new QPushButton(t().ui.continue_, page);
  cont->setObjectName("starterMessageContinue");
  setVariant(cont, "filled");
  cont->setMinimumWidth(200);
  connect(cont, &QPushButton::clicked, this, [this] {
    if (go) go(routes::home());
  });
  lay->addWidget(cont, 0, Qt::AlignHCenter);
  lay->addStretch(1);
  return page;
}

QString StarterProductsScreen::bodyState() const {
  switch (body_->currentIndex()) {
    case 0: return "loading";
    case 1: return "failed";
    case 2: return "empty";
    default: return "picker";
  }
}

std::optional<QString> StarterProductsScreen::errorLine() const { return error_; }

void StarterProductsScreen::setTemplates(const state::AsyncValue<std::vector<GlobalProductTemplate>>& value) {
  // Loading and error leave templates_, the ticks and the own products untouched; only the visible
  // page changes. A later good value therefore brings the picker back with the owner's choices
  // still in place.
  if (value.isLoading()) {
    body_->setCurrentIndex(0);
    return;
  }
  if (value.hasError()) {
    body_->setCurrentIndex(1);
    return;
  }
  templates_ = value.value();
  if (templates_.empty()) {
    body_->setCurrentIndex(2);
    return;
  }
  // Everything starts ticked, but only for the first list that is not empty. Later updates must
  // not tick again, or they would undo what the owner unticked; a template that first appears in
  // such an update starts unticked.
  if (!tickedOnce_) {
    tickedOnce_ = true;
    for (const auto& t : templates_) ticked_.insert(t.id);
  }
  body_->setCurrentIndex(3);
  rebuild();
}

// Flips membership in ticked_ instead of taking the box's new state. The two agree because
// rebuildList() sets each box from ticked_ before connecting it.
void StarterProductsScreen::toggleTemplate(const QString& id) {
  if (ticked_.contains(id)) ticked_.remove(id);
  else ticked_.insert(id);
  rebuild();
}

// Redraws everything that depends on state, so it has to follow each change to the templates,
// ticks, own products, folded categories, busy flag or error. The total in the count line covers
// both lists and ignores the search: 40 templates and 2 own products give 42.
void StarterProductsScreen::rebuild() {
  const auto v = onboarding::starterView(templates_, own_, search_->text());
  const int chosen = onboarding::chosenCount(ticked_, own_);
  countLine_->setText(onboarding::selectedCountLine(chosen, int(templates_.size() + own_.size())));
  select_->setText(v.searching ? t().ui.selectMatches : t().ui.selectAll);
  unselect_->setText(v.searching ? t().ui.unselectMatches : t().ui.unselectAll);
  select_->setEnabled(!busy_ && onboarding::canSelectShown(v, templates_, ticked_, own_));
  unselect_->setEnabled(!busy_ && onboarding::canUnselectShown(v, templates_, ticked_, own_));
  addOwn_->setEnabled(!busy_);
  skip_->setVisible(!busy_);
  main_->setEnabled(!busy_);
  main_->setText(busy_ ? t().common.loading : onboarding::continueLabel(chosen));
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
  rebuildList(v);
}

void StarterProductsScreen::rebuildList(const onboarding::StarterView& v) {
  clearLayout(listLayout_);
  // All rows live in one holder widget, so the next rebuild has a single layout item to clear. The
  // indices in the view point into templates_ and own_, so the view must be computed from their
  // present contents.
  auto* holder = new QWidget(list_);
  auto* lay = new QVBoxLayout(holder);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  if (!v.own.empty()) {
    auto* header = makeLabel(t().ui.yourOwnProducts, TextRole::titleSmall, holder);
    header->setContentsMargins(0, space::md, 0, space::xs);
    lay->addWidget(header);
    for (int i : v.own) {
      const CustomProduct& p = own_[size_t(i)];
      auto* row = new QWidget(holder);
      row->setObjectName("ownRow");
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, space::xs, 0, space::xs);
      auto* box = new QCheckBox(row);
      // Set before the connect below, since a toggled signal fired here would start another
      // rebuild in the middle of this one.
      box->setChecked(p.chosen);
      // The name is captured, not the index or the reference, because own_ can change before the
      // click. The name acts as the key: all entries that carry it change together.
      connect(box, &QCheckBox::toggled, this, [this, name = p.name](bool on) {
        for (auto& o : own_)
          if (o.name == name) o.chosen = on;
        rebuild();
      });
      rl->addWidget(box);
      auto* name = makeLabel(p.name, TextRole::bodyLarge, row);
      alignReadingStart(name);  // a Latin name beside its tick on an Urdu screen too
      rl->addWidget(name, 1);
      auto* price = makeLabel(formatPkr(p.price), TextRole::bodyMedium, row);
      setTextColor(price, ColorRole::secondary);
      rl->addWidget(price);
      auto* remove = new QToolButton(row);
      remove->setIcon(materialIcon("close", ColorRole::secondary, 18));
      remove->setToolTip(t().ui.remove);
      setVariant(remove, "circle");
      connect(remove, &QToolButton::clicked, this, [this, name = p.name] {
        std::erase_if(own_, [&](const CustomProduct& o) { return o.name == name; });
        rebuild();
      });
      rl->addWidget(remove);
      lay->addWidget(row);
    }
    lay->addWidget(divider(holder));
  }

  for (const auto& g : v.groups) {
    // A search opens all groups it shows without touching collapsed_, so the folded categories are
    // folded again once the search is cleared.
    const bool open = v.searching || !collapsed_.contains(g.category);
    // Counts ticks among the templates of this view's group: 3 ticked out of 8 shows as "3/8".
    int tickedInGroup = 0;
    for (int i : g.templates)
      if (ticked_.contains(templates_[size_t(i)].id)) ++tickedInGroup;
    auto* header = new Tappable(holder);
    header->setObjectName("categoryHeader");
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, space::sm, 0, space::sm);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    hl->addWidget(new IconLabel(open ? "expand_more" : (rtl ? "chevron_left" : "chevron_right"), ColorRole::secondary, 20, header));
    auto* name = makeLabel(g.category, TextRole::titleSmall, header);
    setTextWeight(name, 700);
    alignReadingStart(name);
    hl->addWidget(name, 1);
    auto* count = makeLabel(QStringLiteral("%1/%2").arg(tickedInGroup).arg(g.templates.size()), TextRole::bodySmall, header);
    setTextColor(count, ColorRole::secondary);
    hl->addWidget(count);
    auto* all = new QPushButton(onboarding::groupAllTicked(g, templates_, ticked_) ? t().ui.none : t().ui.all, header);
    all->setObjectName("categoryAll");
    setVariant(all, "text");
    setCompact(all);
    // The group is captured by copy because the view it belongs to ends with rebuild(). Its
    // indices stay usable, as a new non-empty template list always leads to a rebuild that
    // replaces this button.
    connect(all, &QPushButton::clicked, this, [this, g] {
      onboarding::toggleGroup(g, templates_, ticked_);
      rebuild();
    });
    hl->addWidget(all);
    header->setOnTap([this, category = g.category] {
      if (collapsed_.contains(category)) collapsed_.remove(category);
      else collapsed_.insert(category);
      rebuild();
    });
    lay->addWidget(header);
    if (open) {
      for (int i : g.templates) {
        // This local t hides the t() that supplies the translated strings, so texts from there
        // cannot be fetched inside this loop.
        const GlobalProductTemplate& t = templates_[size_t(i)];
        auto* row = new QWidget(holder);
        row->setObjectName("templateRow");
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(space::sm, space::xxs, 0, space::xxs);
        auto* box = new QCheckBox(row);
        box->setObjectName("tick:" + t.id);
        box->setChecked(ticked_.contains(t.id));
        connect(box, &QCheckBox::toggled, this, [this, id = t.id] { toggleTemplate(id); });
        rl->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = makeLabel(t.displayTitle(), TextRole::bodyLarge, row);
        alignReadingStart(title);
        texts->addWidget(title);
        auto* sub = makeLabel(onboarding::templateSubtitle(t), TextRole::bodySmall, row);
        setTextColor(sub, ColorRole::secondary);
        alignReadingStart(sub);
        texts->addWidget(sub);
        rl->addLayout(texts, 1);
        lay->addWidget(row);
      }
    }
    lay->addWidget(divider(holder));
  }

  if (v.searching) {
    if (v.empty()) {
      auto* none = makeLabel(t().ui.noProductMatches({.query = v.query}), TextRole::bodyMedium, holder);
      none->setWordWrap(true);
      none->setContentsMargins(0, space::md, 0, space::sm);
      lay->addWidget(none);
    }
    // Offered for each search, even one with matches, since the product found may not be the one
    // the owner means. addOwn() reads the search field itself, so the query is not passed along.
    auto* asOwn = new QPushButton(t().ui.addQueryAsOwn({.query = v.query}), holder);
    asOwn->setObjectName("addQueryAsOwn");
    setVariant(asOwn, "outlined");
    asOwn->setEnabled(!busy_);
    connect(asOwn, &QPushButton::clicked, this, [this] { addOwn(); });
    lay->addSpacing(space::sm);
    lay->addWidget(asOwn);
  }
  lay->addStretch(1);
  listLayout_->addWidget(holder);
}

// Opens the sheet with the trimmed search text as its starting value and the template categories
// to choose from. The result arrives later through the callback, by which time this screen may be
// gone, hence the QPointer. A result that holds no product changes nothing.
void StarterProductsScreen::addOwn() {
  auto* sheet = new AddOwnProductSheet(search_->text().trimmed(), onboarding::templateCategoryNames(templates_));
  BottomSheet* bs = showSheet(sheet, {.maxWidth = 560, .maxHeightFraction = 1.0});
  if (!bs) return;
  QPointer<StarterProductsScreen> self(this);
  bs->onClosed([self](const QVariant& result) {
    if (!self) return;
    if (const auto p = AddOwnProductSheet::productFrom(result)) self->mergeOwn(*p);
  });
}

void StarterProductsScreen::mergeOwn(const CustomProduct& p) {
  const auto outcome = onboarding::mergeOwnProduct(templates_, own_, ticked_, p);
  // Clearing the field would emit textChanged and rebuild on its own. With signals blocked there
  // is exactly one rebuild, and it also happens when the field was already empty.
  search_->blockSignals(true);
  search_->clear();
  search_->blockSignals(false);
  rebuild();
  if (outcome.kind == onboarding::MergeOutcome::tickedTemplate) {
    if (auto* host = SnackBarHost::instance())
      host->showMessage("\"" + templates_[size_t(outcome.index)].displayTitle() +
                            "\" is already in the list - it is now ticked.",
                        SnackKind::success);
  }
}

void StarterProductsScreen::setBusy(bool busy) {
  busy_ = busy;
  rebuild();
}

// Runs across several awaits during which the screen can be destroyed. After each one, members are
// reached only through self, and the dependencies are called from a local copy. The busy flag
// turns away a second click while a run is under way.
QCoro::Task<void> StarterProductsScreen::continueOn() {
  if (busy_) co_return;
  QPointer<StarterProductsScreen> self(this);
  const StarterDeps deps = deps_;
  error_.reset();
  setBusy(true);
  std::exception_ptr failure;
  try {
    // Seeding and saving are separate calls, so the first can succeed and the second fail. seeded_
    // then makes the next attempt skip the seeding, which would otherwise be sent twice.
    if (!seeded_) {
      const QStringList ids = onboarding::tickedInListOrder(templates_, ticked_);
      QCoro::Task<SeedProductsResult> seeding = deps.seed(ids);
      const SeedProductsResult r = co_await std::move(seeding);
      consoleLine(QStringLiteral("[StarterProducts] created %1 products, %2 variants, skipped %3")
                      .arg(r.productsCreated)
                      .arg(r.variantsCreated)
                      .arg(r.skipped));
      if (self) self->seeded_ = true;
    }
    // Collects the own products that are chosen and not yet saved. With none pending, the shop id
    // is not looked up at all, so a missing shop matters only when there is something to save.
    std::vector<CustomProduct> pending;
    if (self)
      for (const auto& p : self->own_)
        if (p.chosen && !p.saved) pending.push_back(p);
    if (!pending.empty()) {
      QCoro::Task<std::optional<QString>> finding = deps.shopId();
      const std::optional<QString> shop = co_await std::move(finding);
      if (!shop) throw InvalidStateError(QStringLiteral("No shop for the signed-in user"));
      QCoro::Task<void> saving = deps.save(*shop, pending);
      co_await std::move(saving);
      // Marked by name, as own_ may have changed during the save. Marks are set only after the
      // whole call succeeded; if it throws, all pending products are sent again on the next
      // attempt.
      if (self)
        for (auto& o : self->own_)
          for (const auto& p : pending)
            if (o.name == p.name) o.saved = true;
    }
    // busy_ stays set on success, so the main button cannot start another run while the route
    // changes.
    if (self && self->go) self->go(routes::home());
    co_return;
  } catch (...) {
    // C++ does not allow co_await inside a catch block, so the exception is kept here and reported
    // after it.
    failure = std::current_exception();
  }
  QCoro::Task<void> reporting = deps.report(failure, QStringLiteral("seeding starter products"));
  co_await std::move(reporting);
  if (!self) co_return;
  // The error is set before setBusy(), whose rebuild shows the message and enables the buttons in
  // one go. Ticks and own products are kept for the next try.
  self->error_ = t().ui.starterAddFailed;
  self->setBusy(false);
}

}  // namespace zanvo::features
