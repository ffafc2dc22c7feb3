/*
 * Shows the shop's raw items from rawItemsProvider and opens two bottom sheets over the list: one
 * adds, edits or archives a single item, the other adds ticked presets in bulk. Both sheets write
 * through saveRawItem and hand nothing back to the list, which takes its rows from the provider.
 * Each sheet sets a flag while it saves, so a second press cannot start another save. It closes
 * only after the write returns without throwing; on failure the error is reported and shown, and
 * the sheet stays open for another try.
 */
#include "features/vendors/RawItemsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/vendors/RawItemText.h"
#include "core/vendors/ReceivingEntry.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "data/vendors/RawItemQueries.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <string_view>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// The order here is the chip order, and unitChips_ is filled from it one for one, so an index into
// one is an index into the other. The same text is shown on the chip and saved as the item's unit,
// so changing an entry leaves items stored with the old text without a matching chip.
const QStringList kUnits{QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("litre"), QStringLiteral("ml"),
                         QStringLiteral("piece")};

// Gives an id only when the provider has a value and that value is not null, so callers need a
// single test for both "not loaded" and "no shop".
std::optional<QString> currentShop(state::ProviderContainer& c) {
  const auto& shop = c.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return std::nullopt;
  return *shop.value();
}

// Falls back to an empty string when the settings are not loaded, when there are none, or when the
// shop has no type set. Examples and presets are then looked up with that empty type rather than
// skipped.
QString businessType(state::ProviderContainer& c) {
  const auto& s = c.read(shopSettingsProvider);
  return s.hasValue() && s.value() ? s.value()->businessType.value_or(QString()) : QString();
}

QPushButton* iconButton(const QString& icon, const QString& text, const char* variant, const char* name,
                        QWidget* parent) {
  // The string_view makes this compare the text; two const char pointers would compare addresses.
  // The icon must match the button's text colour: "filled" gets onPrimary, and a variant such as
  // "outlined" gets primary.
  auto* b = new IconTextButton(icon, std::string_view(variant) == "filled" ? ColorRole::onPrimary : ColorRole::primary,
                               parent);
  b->setObjectName(name);
  b->setContent(text);
  setVariant(b, variant);
  b->setMinimumHeight(44);
  return b;
}

// A caption over a field, the caption naming the unit the field counts in.
QWidget* captioned(QLabel*& caption, QLineEdit* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::xs);
  // The caption starts empty and goes back through the reference, because the number captions
  // change with the unit. Callers set the text afterwards, the number captions through
  // refreshUnit().
  caption = makeLabel(QString(), TextRole::labelMedium, box);
  caption->setWordWrap(true);
  setTextColor(caption, ColorRole::secondary);
  l->addWidget(caption);
  // The field was created as a child of the sheet; from here it belongs to the box.
  field->setParent(box);
  field->setMinimumHeight(44);
  l->addWidget(field);
  return box;
}

}  // namespace

// ----- the list -----

RawItemsList::RawItemsList(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), container_(*ctx.container), host_(ctx.host) {
  setObjectName("rawItemsScreen");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, 0);
  // Rows are identified by id, so two items that share a name stay separate rows.
  auto* model = new LiveListModel<RawItem>(
      container_, [](const RawItem& r) { return r.id; }, this);
  model->setText([](const RawItem& r) { return r.name; });
  model->setSource(rawItemsProvider);
  auto* delegate = new RowDelegate(
      [model](const QModelIndex& i) {
        const RawItem& r = model->at(i.row());
        RowView row;
        row.icon = "kitchen";
        row.title = r.name;
        row.subtitle = rawItemStockLine(r.currentStock, r.unitCost, r.unit);
        // Low is judged against the item's own threshold, not a level shared by the shop.
        if (rawItemIsLow(r.currentStock, r.lowStockThreshold))
          row.pills.push_back(Pill{t().rawItems.low, Tone::warning});
        row.chevron = true;
        return row;
      },
      RowStyle{.card = true}, this);
  auto* list = new LiveListView(model, delegate, this);
  list->setObjectName("rawItemsList");
  // openForm takes the item by value, so the form edits against the state at the moment of the tap
  // and holds no reference into the model.
  connect(list, &LiveListView::rowTapped, this, [this, model](int row) { openForm(model->at(row)); });

  auto* empty = new QWidget;
  auto* el = new QVBoxLayout(empty);
  el->setSpacing(space::md);
  el->addStretch(1);
  el->addWidget(new IconLabel("kitchen", ColorRole::muted, 56, empty), 0, Qt::AlignHCenter);
  auto* emptyTitle = makeLabel(t().rawItems.noRawItemsYet, TextRole::titleMedium, empty);
  emptyTitle->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle);
  // The examples follow the business type as it is when the screen is built; nothing here listens
  // for a later change.
  auto* emptyHint = makeLabel(t().rawItems.noRawItemsHint({.examples = rawItemExampleFor(businessType(container_))}),
                              TextRole::bodyMedium, empty);
  emptyHint->setObjectName("rawItemsEmptyHint");
  emptyHint->setAlignment(Qt::AlignCenter);
  emptyHint->setWordWrap(true);
  emptyHint->setMaximumWidth(520);
  setTextColor(emptyHint, ColorRole::secondary);
  el->addWidget(emptyHint, 0, Qt::AlignHCenter);
  auto* emptyPick = iconButton("checklist", t().rawItems.pickFromList, "filled", "rawItemsEmptyPick", empty);
  connect(emptyPick, &QPushButton::clicked, this, [this] { openPicker(); });
  el->addWidget(emptyPick, 0, Qt::AlignHCenter);
  auto* emptyAdd = iconButton("add", t().rawItems.addItem, "outlined", "rawItemsEmptyAdd", empty);
  connect(emptyAdd, &QPushButton::clicked, this, [this] { openForm(); });
  el->addWidget(emptyAdd, 0, Qt::AlignHCenter);
  el->addStretch(1);
  list->setEmptyWidget(empty);
  lay->addWidget(list, 1);

  auto* pick = iconButton("checklist", t().rawItems.pickFromList, "outlined", "rawItemsPick", this);
  connect(pick, &QPushButton::clicked, this, [this] { openPicker(); });
  auto* add = iconButton("add", t().rawItems.addItem, "filled", "rawItemsAdd", this);
  connect(add, &QPushButton::clicked, this, [this] { openForm(); });
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, space::sm, 0, space::lg);
  row->setSpacing(space::sm);
  row->addStretch(1);
  row->addWidget(pick);
  row->addWidget(add);
  lay->addLayout(row);
}

RawItemSheet* RawItemsList::openForm(std::optional<RawItem> item) {
  auto* sheet = new RawItemSheet(container_, std::move(item));
  // The sheet is laid over the host's window when the screen was given a host, otherwise over the
  // window this list sits in. Focus is set after show, once the sheet is in that window.
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 560}, host_ ? host_->window() : window());
  sheet->nameField()->setFocus();
  return sheet;
}

RawItemPresetPicker* RawItemsList::openPicker() {
  auto* sheet = new RawItemPresetPicker(container_);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 720, .fixedHeightFraction = 0.9},
                    host_ ? host_->window() : window());
  return sheet;
}

// ----- the form -----

RawItemSheet::RawItemSheet(state::ProviderContainer& container, std::optional<RawItem> item, QWidget* parent)
    : QWidget(parent), container_(container), item_(std::move(item)) {
  setObjectName("rawItemSheet");
  // item_ decides the shape of the whole form: with an item it gets a delete button and filled
  // fields, without one it gets the opening stock field and an "add" label on the save button.
  QVBoxLayout* lay = scrollingSheetColumn(this);
  auto* title = makeLabel(item_ ? t().rawItems.editRawItem : t().rawItems.addRawItem, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);

  name_ = new QLineEdit(this);
  name_->setObjectName("rawItemName");
  name_->setAccessibleName(t().rawItems.name);
  name_->setPlaceholderText(t().rawItems.nameHint({.example = rawItemNameExampleFor(businessType(container_))}));
  QLabel* nameLabel = nullptr;
  lay->addWidget(captioned(nameLabel, name_, this));
  nameLabel->setText(t().rawItems.name);

  auto* unitCaption = makeLabel(t().rawItems.unit, TextRole::labelMedium, this);
  setTextColor(unitCaption, ColorRole::secondary);
  lay->addWidget(unitCaption);
  auto* chipsBox = new QWidget(this);
  auto* chips = new FlowLayout(chipsBox);
  for (const QString& u : kUnits) {
    auto* c = new QPushButton(u, chipsBox);
    c->setObjectName(QStringLiteral("rawItemUnit-") + u);
    setVariant(c, "chip");
    c->setCursor(Qt::PointingHandCursor);
    connect(c, &QPushButton::clicked, this, [this, u] { selectUnit(u); });
    unitChips_.push_back(c);
    chips->addWidget(c);
  }
  lay->addWidget(chipsBox);

  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(space::md);
  low_ = makeNumberField(true, this);
  low_->setObjectName("rawItemLow");
  numbers->addWidget(captioned(lowLabel_, low_, this), 1);
  cost_ = makeNumberField(true, this);
  cost_->setObjectName("rawItemCost");
  numbers->addWidget(captioned(costLabel_, cost_, this), 1);
  lay->addLayout(numbers);
  // In an edit opening_ and openingLabel_ keep their null defaults, so refreshUnit() and save()
  // test them before use.
  if (!item_) {
    opening_ = makeNumberField(true, this);
    opening_->setObjectName("rawItemOpening");
    lay->addWidget(captioned(openingLabel_, opening_, this));
  }

  error_ = makeLabel(QString(), TextRole::bodySmall, this);
  error_->setObjectName("rawItemError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::sm);
  if (item_) {
    delete_ = new IconTextButton("delete", ColorRole::error, this);
    delete_->setObjectName("rawItemDelete");
    // delete_ is declared as a plain QPushButton, while setContent() belongs to IconTextButton.
    // The cast holds only because the button was created as that type just above.
    static_cast<IconTextButton*>(delete_)->setContent(t().rawItems.delete_);
    setVariant(delete_, "outlined");
    setTextColor(delete_, ColorRole::error);
    delete_->setMinimumHeight(48);
    connect(delete_, &QPushButton::clicked, this, [this] { archive(); });
    buttons->addWidget(delete_, 1);
  }
  save_ = new QPushButton(item_ ? t().rawItems.save : t().rawItems.addItem, this);
  save_->setObjectName("rawItemSave");
  setVariant(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  buttons->addWidget(save_, 2);
  lay->addLayout(buttons);
  for (QLineEdit* f : {name_, low_, cost_}) connect(f, &QLineEdit::returnPressed, this, [this] { save(); });

  if (item_) {
    name_->setText(item_->name);
    unit_ = item_->unit;  // a unit outside the chips is kept unless a chip is tapped
    low_->setText(rawItemFieldText(item_->lowStockThreshold));
    cost_->setText(rawItemFieldText(item_->unitCost));
  }
  // Must come last: it writes to the chips and captions built above and uses the unit taken from
  // the item. For a new item the unit is still the default "kg", so that chip starts selected.
  refreshUnit();
}

QPushButton* RawItemSheet::unitChip(const QString& unit) const {
  // A unit outside kUnits gives index -1 and so null. For example "g" is index 1 and returns the
  // second chip, while "dozen" returns null.
  const int i = int(kUnits.indexOf(unit));
  return i < 0 ? nullptr : unitChips_[size_t(i)];
}

void RawItemSheet::selectUnit(const QString& unit) {
  unit_ = unit;
  refreshUnit();
}

void RawItemSheet::refreshUnit() {
  for (size_t i = 0; i < unitChips_.size(); ++i) {
    // At most one chip matches unit_, and none does when an edited item has a unit outside the
    // list. Changing a dynamic property does not restyle a widget by itself, so each chip is
    // repolished.
    unitChips_[i]->setProperty("selected", kUnits[int(i)] == unit_);
    repolish(unitChips_[i]);
  }
  // The captions repeat the unit so the numbers cannot be read in another one. With "ml" the low
  // level caption ends in " (ml)" and the cost caption in " (Rs/ml)". Switching the unit changes
  // only these texts; numbers already typed are not converted.
  lowLabel_->setText(t().rawItems.lowStockAlert + QStringLiteral(" (") + unit_ + QLatin1Char(')'));
  costLabel_->setText(t().rawItems.cost + QStringLiteral(" (Rs/") + unit_ + QLatin1Char(')'));
  if (openingLabel_) openingLabel_->setText(t().rawItems.openingStock + QStringLiteral(" · ") + unit_);
}

void RawItemSheet::showError(const QString& message) {
  error_->setText(message);
  // An empty message hides the line. Showing or hiding it changes the height of the form, so the
  // surrounding sheet, if there is one, is laid out again.
  error_->setVisible(!message.isEmpty());
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

bool RawItemSheet::save() {
  // Enter in a field calls save() directly, so disabling the button is not enough to stop a second
  // save; this flag is. The checks below run before it is set, so a refused form can be corrected
  // and saved again at once.
  if (saving_) return false;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    showError(t().vendors.nameRequired);
    return false;
  }
  const auto shop = currentShop(container_);
  if (!shop) {
    showError(t().vendors.noActiveSession);
    return false;
  }
  // A typed value that is not a number is refused rather than stored as 0.
  for (QLineEdit* f : {low_, cost_, opening_})
    if (f && !f->text().trimmed().isEmpty() && !parseTypedDecimal(f->text())) {
      // The three number fields share this message, so the focus shows which one is meant. The
      // loop stops at the first bad field: with low "5" and cost "abc", low passes and cost gets
      // the focus. Blank fields pass, and so does the opening field that an edit does not have.
      showError(t().vendors.enterValidCost);
      f->setFocus();
      return false;
    }
  RawItemOptions options;
  // The id ties the save to the item being edited; without it the options describe a new item.
  if (item_) options.id = item_->id;
  options.unitCost = parseTypedDecimal(cost_->text());  // none keeps the stored cost of an edit
  if (opening_) options.openingStock = parseTypedDecimal(opening_->text());
  saving_ = true;
  save_->setEnabled(false);
  if (delete_) delete_->setEnabled(false);
  // Saving may change data that other parts of the screen listen to, so the sheet could be gone
  // when the call returns. Members are touched after it only while this pointer is still set.
  QPointer<RawItemSheet> self(this);
  try {
    // Non-numbers were refused above, so a missing low level here means a blank field and is saved
    // as 0. A blank cost stays unset instead: low "5" with no cost passes 5 and an empty unitCost.
    saveRawItem(name, *shop, unit_, parseTypedDecimal(low_->text()).value_or(0), options);
  } catch (const std::exception& e) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.raw_items.save"));
    if (!self) return false;
    // The form is unlocked again with its texts untouched, so the same entry can be retried.
    saving_ = false;
    save_->setEnabled(true);
    if (delete_) delete_->setEnabled(true);
    showErrorFor(e);
    return false;
  }
  // saving_ stays true on success, so an Enter that arrives while the sheet closes cannot save
  // twice. The saved notice is shown even if the sheet has already gone.
  if (self) BottomSheet::closeWith(this);
  showSaved();
  return true;
}

bool RawItemSheet::archive() {
  // Does nothing for a new item, which has no id to delete, or while a save is running. The delete
  // is a soft one by id, and unsaved changes in the fields are dropped with it.
  if (!item_ || saving_) return false;
  try {
    softDeleteRawItem(item_->id);
  } catch (const std::exception& e) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.raw_items.delete"));
    showErrorFor(e);
    return false;
  }
  BottomSheet::closeWith(this);
  return true;
}

// ----- the preset picker -----

RawItemPresetPicker::RawItemPresetPicker(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("rawItemPresetPicker");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xl);
  lay->setSpacing(space::sm);
  auto* title = makeLabel(t().rawItems.pickerTitle, TextRole::titleLarge, this);
  title->setWordWrap(true);
  setTextWeight(title, 700);
  lay->addWidget(title);
  auto* hint = makeLabel(t().rawItems.pickerHint, TextRole::bodySmall, this);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::secondary);
  lay->addWidget(hint);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("rawItemPresetScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so the chips have to fit that width and only
  // vertical scrolling is needed.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  groups_ = new QWidget(scroll);
  // rebuild() casts groups_->layout() to a QVBoxLayout, so this layout must exist, with this type,
  // before the first rebuild.
  new QVBoxLayout(groups_);
  scroll->setWidget(groups_);
  lay->addWidget(scroll, 1);
  add_ = new QPushButton(this);
  add_->setObjectName("rawItemPresetAdd");
  setVariant(add_, "filled");
  add_->setMinimumHeight(48);
  connect(add_, &QPushButton::clicked, this, [this] { add(); });
  lay->addWidget(add_);
  // A change of settings may bring other presets and so rebuilds the chips; a change of items only
  // relabels them. The button gets its text from refresh(), which the rebuild() below ends with,
  // so add_ has to be created before that call.
  subs_.push_back(container_.listen(shopSettingsProvider, [this] { rebuild(); }));
  subs_.push_back(container_.listen(rawItemsProvider, [this] { refresh(); }));
  rebuild();
}

RawItemPresetPicker::~RawItemPresetPicker() = default;

void RawItemPresetPicker::rebuild() {
  const QString type = businessType(container_);
  // Settings can change without the type changing, and the chips are then kept. The test on chips_
  // lets the first build through when the type equals the initial businessType_.
  if (type == businessType_ && !chips_.empty()) return;
  businessType_ = type;
  auto* lay = static_cast<QVBoxLayout*>(groups_->layout());
  clearLayout(lay);
  // Emptied together with the layout, so refresh() and chip() see only the buttons of the current
  // build.
  chips_.clear();
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::sm);
  for (const auto& g : rawItemPresetsFor(type)) {
    auto* label = makeLabel(g.label, TextRole::titleSmall, groups_);
    setTextWeight(label, 700);
    label->setContentsMargins(0, space::sm, 0, 0);  // each group reads as its own block
    lay->addWidget(label);
    auto* box = new QWidget(groups_);
    auto* flow = new FlowLayout(box);
    for (const auto& p : g.presets) {
      auto* c = new QPushButton(p.name, box);
      setVariant(c, "chip");
      c->setCursor(Qt::PointingHandCursor);
      // The preset is captured by value, because the loop's reference does not last until the
      // click.
      connect(c, &QPushButton::clicked, this, [this, p] { toggle(p); });
      chips_.emplace_back(p, c);
      flow->addWidget(c);
    }
    lay->addWidget(box);
  }
  lay->addStretch(1);
  refresh();
}

QPushButton* RawItemPresetPicker::chip(const QString& presetName) const {
  // The match is exact, including case, unlike the check for existing names. A name that is not
  // among the current chips gives null.
  for (const auto& [p, c] : chips_)
    if (p.name == presetName) return c;
  return nullptr;
}

void RawItemPresetPicker::toggle(const RawItemPreset& preset) {
  // Names are compared trimmed and in lower case, so an item saved as " Sugar " blocks the preset
  // "Sugar". While an add is running, the selection cannot change.
  if (busy_ || existing_.contains(preset.name.trimmed().toLower())) return;
  auto it = std::find(selected_.begin(), selected_.end(), preset);
  if (it == selected_.end())
    selected_.push_back(preset);
  else
    selected_.erase(it);
  refresh();
}

void RawItemPresetPicker::refresh() {
  // The set is rebuilt from the provider each time. If the items have no value yet it is empty,
  // and no preset counts as added.
  existing_.clear();
  for (const auto& r : container_.read(rawItemsProvider).valueOr({})) existing_.insert(r.name.trimmed().toLower());
  // A preset that arrived meanwhile (by sync, or another sheet) leaves the selection.
  std::erase_if(selected_, [this](const RawItemPreset& p) { return existing_.contains(p.name.trimmed().toLower()); });
  for (const auto& [p, c] : chips_) {
    const bool added = existing_.contains(p.name.trimmed().toLower());
    c->setText(added ? p.name + QStringLiteral(" - ") + t().rawItems.alreadyAdded : p.name);
    c->setEnabled(!added);
    // An added chip is drawn as selected too, but it is disabled and does not count towards the
    // number on the button, which comes from selected_ alone.
    c->setProperty("selected", added || std::find(selected_.begin(), selected_.end(), p) != selected_.end());
    repolish(c);
  }
  add_->setText(t().rawItems.addSelected({.n = QString::number(selected_.size())}));
  add_->setEnabled(!busy_ && !selected_.empty());
}

bool RawItemPresetPicker::add() {
  const auto shop = currentShop(container_);
  if (busy_ || !shop || selected_.empty()) return false;
  busy_ = true;
  refresh();
  QPointer<RawItemPresetPicker> self(this);
  // The loop runs over a copy because a save can update rawItemsProvider, whose listener calls
  // refresh() and erases from selected_. Iterating over selected_ itself could then use an invalid
  // iterator.
  const std::vector<RawItemPreset> run = selected_;
  try {
    // Each preset is saved by its own call, in ticking order. If the third of five throws, the
    // first two saves have already returned and the last two are not tried.
    for (const auto& p : run) saveRawItem(p.name, *shop, p.unit, p.lowStock);
  } catch (const std::exception& e) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.raw_items.bulk_add"));
    if (!self) return false;
    busy_ = false;
    // Presets that the provider lists by now leave the selection here, so a retry covers only what
    // is left.
    refresh();
    showErrorFor(e);
    return false;
  }
  if (self) BottomSheet::closeWith(this);
  showSaved();
  return true;
}

}  // namespace zanvo::features
