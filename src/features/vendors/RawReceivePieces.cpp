/*
 * Provides two building blocks for receiving raw items: a vendor picker and a dialog for quantity
 * and cost. In the picker, a tapped vendor and a newly created one end in the same callback with
 * id and name, so the owner need not tell them apart. The dialog sends its two numbers through the
 * overlay's close result, and ask() turns that back into an answer, or into nothing when the
 * dialog was dismissed. Neither piece records a receipt; that is left to the callbacks.
 */
#include "features/vendors/RawReceivePieces.h"

#include "core/vendors/RawReceiving.h"
#include "core/vendors/ReceivingEntry.h"
#include "data/shared/Session.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScrollColumn.h"
#include "ui/widgets/Tappable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// The name-only vendor sheet: "Add" closes it with the trimmed name.
class QuickVendorSheet : public QWidget {
public:
  explicit QuickVendorSheet(std::function<void(const QString&)> onAdd) {
    setObjectName("quickVendorSheet");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
    lay->setSpacing(space::md);
    auto* title = makeLabel(t().rawItems.newVendor, TextRole::titleLarge, this);
    setTextWeight(title, 700);
    lay->addWidget(title);
    auto* name = new QLineEdit(this);
    name->setObjectName("quickVendorName");
    name->setPlaceholderText(t().rawItems.vendorName);
    name->setAccessibleName(t().rawItems.vendorName);
    name->setMinimumHeight(44);
    lay->addWidget(name);
    auto* add = new QPushButton(t().rawItems.add, this);
    add->setObjectName("quickVendorAdd");
    setVariant(add, "filled");
    add->setMinimumHeight(48);
    lay->addWidget(add);
    // The text is read before closing because the field belongs to the sheet that is going away. A
    // blank name also closes the sheet and is passed on; RawVendorPicker::quickAdd() is what drops
    // it.
    auto done = [this, name, onAdd] {
      const QString text = name->text().trimmed();
      BottomSheet::closeWith(this);
      onAdd(text);
    };
    connect(add, &QPushButton::clicked, this, done);
    connect(name, &QLineEdit::returnPressed, this, done);
  }
};

}  // namespace

RawVendorPicker::RawVendorPicker(state::ProviderContainer& container, Picked onPicked, QWidget* parent)
    : QWidget(parent), container_(container), onPicked_(std::move(onPicked)) {
  setObjectName("rawVendorPicker");
  // One scrolling column: the vendors as tall as their rows, then the quick add right under them.
  auto* lay = scrollColumn(this, QMargins(space::lg, space::md, space::lg, space::md), space::sm);
  auto* title = makeInkLabel(t().rawItems.selectVendor, TextRole::titleMedium, this);
  setTextWeight(title, 700);
  lay->addWidget(title);
  // Rows are keyed by vendor id, so vendors with equal names remain distinct. The phone number,
  // where there is one, is the subtitle and helps to tell them apart.
  model_ = new LiveListModel<Vendor>(
      container_, [](const Vendor& v) { return v.id; }, this);
  model_->setText([](const Vendor& v) { return v.name; });
  model_->setSource(recentVendorsProvider);
  auto* delegate = new RowDelegate(
      [this](const QModelIndex& i) {
        const Vendor& v = model_->at(i.row());
        RowView row;
        row.icon = "local_shipping";
        row.title = v.name;
        row.subtitle = v.phone.value_or(QString());
        row.chevron = true;
        return row;
      },
      RowStyle{.card = false}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("rawVendorList");
  // No text is shown for an empty list, since the list is hidden then and the quick add row below
  // is the way forward.
  list_->setEmptyText(QString());
  connect(list_, &LiveListView::rowTapped, this, [this](int row) { pick(row); });
  // The list gets the height of its rows so that the outer column does the scrolling and the quick
  // add row follows the last vendor.
  fitListToRows(list_, delegate);
  // An empty list is hidden so it leaves no gap above the divider. Visibility is set from three
  // places: on a status change, when rows are inserted, and once below for what the model already
  // holds.
  connect(model_, &LiveListModelBase::statusChanged, this, [this] { list_->setVisible(model_->rowCount() > 0); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { list_->setVisible(true); });
  list_->setVisible(model_->rowCount() > 0);
  lay->addWidget(list_);
  auto* divider = new QFrame(this);
  setSurface(divider, Surface::divider);
  divider->setFixedHeight(1);
  lay->addWidget(divider);
  quickAdd_ = new Tappable(this, 10);
  quickAdd_->setObjectName("rawVendorQuickAdd");
  auto* ql = new QHBoxLayout(quickAdd_);
  ql->setContentsMargins(space::md, space::md, space::md, space::md);
  ql->setSpacing(space::md);
  ql->addWidget(new IconLabel("add", ColorRole::primary, 22, quickAdd_));
  auto* qt = makeLabel(t().rawItems.quickAddVendor, TextRole::titleSmall, quickAdd_);
  setTextColor(qt, ColorRole::primary);
  ql->addWidget(qt, 1);
  quickAdd_->setOnTap([this] { openQuickAdd(); });
  lay->addWidget(quickAdd_);
  // Takes up the spare height, so a short list stays at the top with the quick add directly under
  // it.
  lay->addStretch(1);
}

void RawVendorPicker::pick(int row) {
  // A row outside the model is ignored. The vendor is then copied before the callback runs, as the
  // callback may change the picker or its model.
  if (row < 0 || row >= model_->rowCount()) return;
  const Vendor v = model_->at(row);
  onPicked_(v.id, v.name);
}

QWidget* RawVendorPicker::openQuickAdd() {
  // The sheet lies over the window, not inside the picker, so it can outlast it. The guarded
  // pointer turns a late "Add" into a no-op instead of a call on a destroyed picker.
  QPointer<RawVendorPicker> self(this);
  auto* sheet = new QuickVendorSheet([self](const QString& name) {
    if (self) self->quickAdd(name);
  });
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 520}, window());
  // The name field is a local of the sheet's constructor, so it is found by object name; renaming
  // it there would lose the initial focus.
  if (auto* f = sheet->findChild<QLineEdit*>("quickVendorName")) f->setFocus();
  return sheet;
}

void RawVendorPicker::quickAdd(const QString& typed) {
  const QString name = typed.trimmed();
  // A blank name or a missing shop ends here: no vendor is created and onPicked_ is not called.
  if (name.isEmpty()) return;
  const auto& shop = container_.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return;
  try {
    const Vendor v = createVendor(CreateVendorArgs{name, *shop.value(), std::nullopt, std::nullopt});
    // The new vendor is picked at once, without waiting for it to appear in the list. This call is
    // inside the try, so an exception from the callback is shown in the same way as a failed
    // create.
    onPicked_(v.id, v.name);
  } catch (const std::exception& e) {
    showErrorFor(e);  // the picker stays as it was
  }
}

QtyCostDialog::QtyCostDialog(const QString& title, const QString& unit, std::optional<double> qty,
                             std::optional<double> cost, QWidget* parent)
    : QWidget(parent) {
  setObjectName("qtyCostDialog");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  l->setSpacing(space::md);
  auto* heading = makeLabel(title, TextRole::titleLarge, this);
  heading->setWordWrap(true);
  setTextWeight(heading, 700);
  l->addWidget(heading);
  auto* row = new QHBoxLayout;
  row->setSpacing(space::md);
  // Builds one captioned number field with its unit behind it and stores it through the reference,
  // so qty_ and cost_ are set only once it has run for each. For "kg" the suffixes are "kg" and
  // "/kg", which marks the cost as a price per unit and not a total.
  auto field = [this, row](QLineEdit*& f, const QString& caption, const QString& suffix, const char* name) {
    auto* box = new QVBoxLayout;
    box->setSpacing(space::xs);
    auto* c = makeLabel(caption, TextRole::labelMedium, this);
    setTextColor(c, ColorRole::secondary);
    box->addWidget(c);
    auto* line = new QHBoxLayout;
    line->setSpacing(space::xs);
    f = makeNumberField(true, this);
    f->setObjectName(name);
    f->setAccessibleName(caption);
    f->setMinimumHeight(44);
    line->addWidget(f, 1);
    auto* s = makeLabel(suffix, TextRole::bodyMedium, this);
    setTextColor(s, ColorRole::secondary);
    line->addWidget(s);
    box->addLayout(line);
    row->addLayout(box, 1);
  };
  field(qty_, t().rawItems.qty, unit, "qtyCostQty");
  field(cost_, t().rawItems.cost, QStringLiteral("/") + unit, "qtyCostCost");
  l->addLayout(row);
  // A field is filled only when a value was passed in; otherwise it stays blank, which is
  // different from showing 0.
  if (qty) qty_->setText(rawQuantityText(*qty));
  if (cost) cost_->setText(rawQuantityText(*cost));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancelBtn = new QPushButton(t().rawItems.cancel, this);
  cancelBtn->setObjectName("qtyCostCancel");
  setVariant(cancelBtn, "text");
  auto* add = new QPushButton(t().rawItems.add, this);
  add->setObjectName("qtyCostAdd");
  setVariant(add, "filled");
  buttons->addWidget(cancelBtn);
  buttons->addWidget(add);
  l->addLayout(buttons);
  connect(cancelBtn, &QPushButton::clicked, this, [this] { cancel(); });
  connect(add, &QPushButton::clicked, this, [this] { accept(); });
  connect(qty_, &QLineEdit::returnPressed, this, [this] { accept(); });
  connect(cost_, &QLineEdit::returnPressed, this, [this] { accept(); });
}

QtyCostDialog::Answer QtyCostDialog::answer() const {
  // Text that does not parse as a number counts as 0 and is not refused, so a quantity of "2.5"
  // with no cost gives 2.5 and 0. Whoever receives the answer must decide what a zero means.
  return Answer{parseTypedDecimal(qty_->text()).value_or(0), parseTypedDecimal(cost_->text()).value_or(0)};
}

QtyCostDialog* QtyCostDialog::ask(const QString& title, const QString& unit, std::optional<double> qty,
                                  std::optional<double> cost, QWidget* root,
                                  std::function<void(std::optional<Answer>)> done) {
  auto* dialog = new QtyCostDialog(title, unit, qty, cost);
  ModalOverlay* overlay = ModalOverlay::show(dialog, ModalOverlay::Options{.maxWidth = 460}, root);
  // An invalid result means the dialog was closed without an answer and becomes nullopt. A list of
  // 2.5 and 40 becomes quantity 2.5 and cost 40. Pressing Add on two blank fields still gives an
  // answer, of 0 and 0, so it is not mistaken for a cancel.
  overlay->onClosed([done](const QVariant& result) {
    if (!result.isValid()) return done(std::nullopt);
    const QVariantList pair = result.toList();
    done(Answer{pair.value(0).toDouble(), pair.value(1).toDouble()});
  });
  dialog->qtyField()->setFocus();
  return dialog;
}

void QtyCostDialog::accept() {
  const Answer a = answer();
  // The order, quantity then cost, must match the positions that ask() reads.
  ModalOverlay::closeWith(this, QVariantList{a.quantity, a.cost});
}

// Closes with no result, which ask() reports as nullopt.
void QtyCostDialog::cancel() { ModalOverlay::closeWith(this); }

}  // namespace zanvo::features
