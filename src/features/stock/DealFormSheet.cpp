/*
 * Builds the deal form and the size picker, both shown on bottom sheets. The form keeps its items
 * in lines_; adding, removing or loading items changes that vector first and then calls
 * refreshLines, which redraws the rows, the worth and the button states from it. A tap in the
 * picker closes the picker and hands the chosen line back through a callback that ends in addLine.
 * Saving and deleting go through the deal data functions and close the form only when those do not
 * throw.
 */
#include "features/stock/DealFormSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "data/stock/CatalogueQueries.h"
#include "data/stock/DealQueries.h"
#include "data/shared/Session.h"
#include "data/stock/StockRefusal.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScrollColumn.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <cmath>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// The rules look at characters and length, not at the number they form: 1.2.3 satisfies both, so
// save() still asks dealPriceRefusal about the text.
const InputRuleList& priceRules() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9.]")),
                                   std::make_shared<LengthLimitInputRule>(12)};
  return rules;
}

// 500 shows as 500, 499.5 as 499.50.
QString priceFieldText(double price) {
  // A whole price goes through qint64 because QString::number on a double uses six significant
  // digits by default: 1500000 would become 1.5e+06, which is no text for a price field.
  return price == std::floor(price) ? QString::number(qint64(price)) : QString::number(price, 'f', 2);
}
}  // namespace

// An empty deal gives a blank form, a filled one an edit form working on its own copy. The widgets
// come first and the stored items last, because loadStored and refreshLines use the lines layout,
// the worth label and the buttons.
DealFormSheet::DealFormSheet(state::ProviderContainer& container, std::optional<Deal> deal, QWidget* parent)
    : QWidget(parent), container_(container), deal_(std::move(deal)) {
  setObjectName("dealForm");
  // The form asks for its whole height, so the sheet grows with each item up to its limit;
  // past it the form scrolls above the actions.
  QWidget* page = nullptr;
  auto* lay = scrollColumn(this, QMargins(space::xl, space::sm, space::xl, space::xl), space::md, &page);
  // The cast relies on scrollColumn having given this widget a QVBoxLayout. The action bar is
  // added to that outer layout, not to lay, which is what keeps it outside the scrolled part.
  auto* outer = static_cast<QVBoxLayout*>(layout());

  auto* title = makeLabel(isEdit() ? t().deals.editDeal : t().deals.newDeal, TextRole::titleLarge, page);
  setTextWeight(title, 700);
  holdInk(title, title->text());
  lay->addWidget(title);

  name_ = new LabeledField(t().deals.dealName, true, page);
  name_->setObjectName("dealName");
  name_->edit()->setPlaceholderText(QStringLiteral("e.g. Family Combo"));
  attachProductNameInput(name_->edit());
  lay->addWidget(name_);

  price_ = new LabeledField(t().deals.dealPrice, true, page);
  price_->setObjectName("dealPrice");
  price_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  attachInputRules(price_->edit(), priceRules());
  addRsPrefix(price_->edit());
  lay->addWidget(price_);

  auto* head = new QHBoxLayout;
  auto* itemsTitle = makeLabel(t().deals.itemsInDeal, TextRole::titleMedium, page);
  setTextWeight(itemsTitle, 700);
  holdInk(itemsTitle, itemsTitle->text());
  head->addWidget(itemsTitle, 1);
  worth_ = makeLabel(QString(), TextRole::bodySmall, page);
  worth_->setObjectName("dealWorth");
  setTextColor(worth_, ColorRole::muted);
  head->addWidget(worth_);
  lay->addLayout(head);

  linesBox_ = new QWidget(page);
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 0, 0, 0);
  linesLayout_->setSpacing(0);
  lay->addWidget(linesBox_);

  auto* add = new IconTextButton("add", ColorRole::primary, page);
  add->setContent(t().deals.addItem);
  add->setObjectName("dealAddItem");
  setVariant(add, "outlined");
  add->setMinimumHeight(46);
  connect(add, &QPushButton::clicked, this, [this] { openPicker(); });
  lay->addWidget(add);
  itemsError_ = makeLabel(QString(), TextRole::bodySmall, page);
  itemsError_->setObjectName("dealItemsError");
  itemsError_->setWordWrap(true);
  setTextColor(itemsError_, ColorRole::error);
  itemsError_->hide();
  lay->addWidget(itemsError_);

  lay->addStretch(1);

  // The actions stay in view under the scrolling form.
  auto* actionBar = new QWidget(this);
  auto* actions = new QHBoxLayout(actionBar);
  actions->setContentsMargins(space::xl, space::md, space::xl, space::lg);
  actions->setSpacing(space::md);
  outer->addWidget(actionBar);
  // A new deal has nothing to delete, so delete_ stays null there and refreshLines has to test it.
  // With both buttons present, the stretches 1 and 2 give Save about twice the width of Delete.
  if (isEdit()) {
    auto* del = new IconTextButton("delete_outline", ColorRole::error, actionBar);
    del->setContent(t().deals.delete_);
    delete_ = del;
    delete_->setObjectName("dealDelete");
    setVariant(delete_, "outlined");
    setTextColor(delete_, ColorRole::error);
    delete_->setMinimumHeight(48);
    connect(delete_, &QPushButton::clicked, this, [this] { remove(); });
    actions->addWidget(delete_, 1);
  }
  save_ = new QPushButton(isEdit() ? t().deals.saveDeal : t().deals.createDeal, actionBar);
  save_->setObjectName("dealSave");
  setVariant(save_, "filled");
  save_->setMinimumHeight(48);
  keepInkHeight(save_, 12);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  actions->addWidget(save_, 2);

  if (deal_) {
    name_->edit()->setText(deal_->name);
    price_->edit()->setText(priceFieldText(deal_->price));
    // The stored items are read once; later changes elsewhere do not reach an open form.
    const auto member = dealComponentsProvider(deal_->id);
    // Runs for each provider change and once directly. While the items are loading it leaves
    // storedRead_ false and waits; the first settled result sets the flag, and later runs return
    // at once. A result without a value also settles it and leaves lines_ as it is.
    auto arrived = [this, member] {
      if (storedRead_) return;
      const auto& v = container_.read(member);
      if (v.isLoading()) return;
      storedRead_ = true;
      if (v.hasValue()) loadStored(v.value());
      // Ending the subscription here could destroy the callback that is still running, so it waits
      // for the next pass of the event loop. With this as the timer's context, nothing runs if the
      // form is gone by then.
      QTimer::singleShot(0, this, [this] { storedSub_ = state::Subscription(); });
    };
    storedSub_ = container_.listen(member, arrived);
    // Covers items that are already loaded. If listen has reported them too, storedRead_ turns
    // this call into a no-op.
    arrived();
  }
  // A new deal gets its starting state here: no rows, no worth, Save enabled.
  refreshLines();
}

void DealFormSheet::loadStored(const std::vector<DealComponent>& stored) {
  // Items can be picked before the stored ones arrive, so the current lines are passed to the
  // merge as well; assigning only the stored items would lose those picks.
  lines_ = mergeStoredDealLines(dealLinesOf(stored), lines_);
  refreshLines();
}

// isVisible() is true only when every parent is visible too, so this returns an empty string while
// the form itself is not on screen, even if save() has just set the error.
QString DealFormSheet::itemsError() const { return itemsError_->isVisible() ? itemsError_->text() : QString(); }

void DealFormSheet::addLine(const DealLine& line) {
  addDealLine(lines_, line);
  // The message asks for a first item, which no longer applies once a line is in.
  itemsError_->hide();
  refreshLines();
}

void DealFormSheet::removeLine(int index) {
  if (index < 0 || index >= int(lines_.size())) return;
  lines_.erase(lines_.begin() + index);
  refreshLines();
}

// Draws everything again from lines_ and must follow each change to it or to saving_. The worth
// adds price times quantity: 2 at 450 and 1 at 100 give 1000, against which the deal price can be
// compared.
void DealFormSheet::refreshLines() {
  clearLayout(linesLayout_);
  double worth = 0;
  for (int i = 0; i < int(lines_.size()); ++i) {
    const DealLine& l = lines_[size_t(i)];
    worth += l.sellingPrice * l.qty;
    auto* row = new QWidget(linesBox_);
    row->setObjectName(QStringLiteral("dealLine_%1").arg(i));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, space::xs, 0, space::xs);
    rl->setSpacing(space::sm);
    auto* text = makeLabel(QString::number(l.qty) + QStringLiteral(" × ") + l.label, TextRole::bodyMedium, row);
    text->setWordWrap(true);
    alignReadingStart(text);
    rl->addWidget(text, 1);
    auto* amount = makeLabel(formatPkr(l.sellingPrice * l.qty), TextRole::bodyMedium, row);
    setTextWeight(amount, 600);
    rl->addWidget(amount);
    auto* drop = new QToolButton(row);
    drop->setObjectName("dealLineRemove");
    drop->setIcon(materialIcon("close", ColorRole::muted, 18));
    drop->setIconSize(QSize(18, 18));
    drop->setFixedSize(32, 32);
    drop->setToolTip(t().deals.delete_);
    connect(drop, &QToolButton::clicked, this, [this, i] { removeLine(i); });
    rl->addWidget(drop);
    linesLayout_->addWidget(row);
  }
  linesBox_->setVisible(!lines_.empty());
  worth_->setText(lines_.empty() ? QString() : t().ui.worth({.amount = formatPkr(worth)}));
  worth_->setVisible(!lines_.empty());
  save_->setEnabled(!saving_);
  if (delete_) delete_->setEnabled(!saving_);
  // Adding or dropping rows changes the height the form wants, so the sheet has to measure again.
  // The constructor gets here before the form is on a sheet, hence the test.
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

void DealFormSheet::openPicker() {
  // The picker is a sheet of its own and may still be open when the form is gone; the guarded
  // pointer then reads null and the pick is dropped.
  QPointer<DealFormSheet> self(this);
  showDealSizePicker(container_, [self](const DealLine& line) {
    if (self) self->addLine(line);
  });
}

// Name, price and items are all checked before the first return, so one press marks everything
// that needs attention. A failed save keeps the sheet open with what was typed.
bool DealFormSheet::save() {
  if (saving_) return false;
  // Trimmed first, so a name of spaces counts as missing.
  const QString name = name_->edit()->text().trimmed();
  name_->setError(name.isEmpty() ? t().stock.requiredField : QString());
  const auto priceRefusal = dealPriceRefusal(price_->edit()->text());
  price_->setError(priceRefusal.value_or(QString()));
  itemsError_->setText(t().deals.addItemsFirst);
  itemsError_->setVisible(lines_.empty());
  if (name.isEmpty() || priceRefusal || lines_.empty()) return false;
  const auto& shop = container_.read(currentShopIdProvider);
  // Stays empty while the shop is loading or could not be read; saveDealForm receives it in that
  // state.
  const std::optional<QString> shopId = shop.hasValue() ? shop.value() : std::nullopt;
  // Blocks a second save or a delete until this one ends. Each way out after this point has to
  // reset it, or the buttons would stay disabled.
  saving_ = true;
  refreshLines();
  try {
    saveDealForm(deal_ ? std::optional<QString>(deal_->id) : std::nullopt, name, price_->edit()->text(), lines_,
                 shopId);
  } catch (const StockRefusal& refusal) {
    // A refusal carries its own message for the user and is not reported as a failure, unlike the
    // other exceptions below.
    showError(refusal.message());
    saving_ = false;
    refreshLines();
    return false;
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.deals.save"));
    showErrorFor(error);
    saving_ = false;
    refreshLines();
    return false;
  }
  saving_ = false;
  BottomSheet::closeWith(this);
  showSaved();
  return true;
}

void DealFormSheet::remove() {
  // Does nothing on a new deal or during a save. If the deletion throws, the return below keeps
  // the form open.
  if (!deal_ || saving_) return;
  try {
    softDeleteDeal(deal_->id);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.deals.delete"));
    showErrorFor(error);
    return;
  }
  BottomSheet::closeWith(this);
}

DealFormSheet* showDealForm(state::ProviderContainer& container, const std::optional<Deal>& deal) {
  auto* form = new DealFormSheet(container, deal);
  if (!showSheet(form, {.minHeightFraction = 0.5, .maxHeightFraction = 0.9})) return nullptr;
  return form;
}

// The list is filled from the products and their variants, narrowed by the search text. The
// container is held by reference in the callbacks, so it must outlive the sheet.
QWidget* showDealSizePicker(state::ProviderContainer& container, std::function<void(const DealLine&)> onPick) {
  auto* sheet = new QWidget;
  sheet->setObjectName("dealPicker");
  auto* lay = new QVBoxLayout(sheet);
  lay->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().deals.addAnItem, TextRole::titleLarge, sheet);
  setTextWeight(title, 700);
  holdInk(title, title->text());
  lay->addWidget(title);
  auto* search = new QLineEdit(sheet);
  search->setObjectName("dealPickerSearch");
  search->setPlaceholderText(t().deals.searchItems);
  search->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  lay->addWidget(search);
  // Rows are identified by variant, so two sizes of one product are separate rows.
  auto* model = new LiveListModel<DealLine>([](const DealLine& l) { return l.variantId; }, sheet);
  auto* delegate = new RowDelegate(
      [model](const QModelIndex& i) {
        const DealLine& l = model->at(i.row());
        RowView v;
        v.title = l.label;
        v.amount = formatPkr(l.sellingPrice);
        v.amountTone = Tone::muted;
        return v;
      },
      RowStyle{}, sheet);
  auto* list = new LiveListView(model, delegate, sheet);
  list->setObjectName("dealPickerList");
  list->setEmptyText(t().deals.noItemsFound);
  lay->addWidget(list, 1);

  struct Sources {
    std::vector<state::Subscription> subs;
  };
  // The sheet is a plain QWidget with no member for its subscriptions, so this shared holder is
  // kept alive by the handler on its destroyed signal.
  auto sources = std::make_shared<Sources>();
  // Runs on a change in either provider and on each edit of the search, computing the whole list
  // again. Only loading products put the list in its loading state; products that failed to load
  // count as an empty list.
  auto refill = [&container, model, search] {
    const auto& products = container.read(productsProvider);
    if (products.isLoading()) {
      model->setLoading();
      return;
    }
    const auto list = dealCandidates(products.hasValue() ? products.value() : std::vector<Product>{},
                                     container.read(variantsByProductProvider), search->text());
    model->setRows(list);
  };
  sources->subs.push_back(container.listen(productsProvider, refill));
  sources->subs.push_back(container.listen(variantsByProductProvider, refill));
  QObject::connect(search, &QLineEdit::textChanged, sheet, refill);
  refill();
  QObject::connect(list, &LiveListView::rowTapped, sheet, [sheet, model, onPick](int row) {
    // The list may have been refilled since it was drawn, so the row is checked before it is used.
    if (row < 0 || row >= int(model->rows().size())) return;
    // Copies first: closing the sheet ends this connection and what it holds.
    const DealLine picked = model->at(row);
    const auto pick = onPick;
    BottomSheet::closeWith(sheet);
    // Calling an empty std::function throws, so a caller may pass none.
    if (pick) pick(picked);
  });
  // The sheet's subscriptions end with it.
  QObject::connect(sheet, &QObject::destroyed, [sources] { sources->subs.clear(); });
  if (!showSheet(sheet, {.fixedHeightFraction = 0.8})) return nullptr;
  search->setFocus();  // letters typed at once go into the search
  return sheet;
}

}  // namespace zanvo::features::stock
