/*
 * Shows which raw items and packaged products are linked to a vendor, and lets the user change the
 * links. The block lists the present links and opens the sheet, which lists the items that can be
 * linked with a tick on each linked one. The two never call each other about changes: a tick
 * writes the link, and both redraw from the same two link providers when these report it.
 */
#include "features/vendors/RestaurantLinks.h"

#include "data/shared/Session.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/RawItemQueries.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// Each tickable row carries its id under Qt::UserRole and, under this role, whether it is a raw
// item or a product.
constexpr int kRawRole = Qt::UserRole + 1;

// Empty both while the shop id has no value and when there is no current shop.
std::optional<QString> currentShop(state::ProviderContainer& c) {
  const auto& shop = c.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return std::nullopt;
  return *shop.value();
}

}  // namespace

// The model, the list and the empty text exist before the first refresh(), which updates all
// three. Listening to both link providers keeps the block current after changes made in the sheet.
RestaurantLinksBlock::RestaurantLinksBlock(state::ProviderContainer& container, QString vendorId, QWidget* parent)
    : QWidget(parent), container_(container), vendorId_(std::move(vendorId)) {
  setObjectName("restaurantLinks");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::sm);
  auto* head = new QHBoxLayout;
  auto* title = makeLabel(t().vendors.linkedItems, TextRole::titleSmall, this);
  setTextWeight(title, 700);
  head->addWidget(title, 1);
  manage_ = headerTextAction("link", t().vendors.manage, "restaurantLinksManage", this, [this] { openSheet(); });
  head->addWidget(manage_);
  lay->addLayout(head);

  empty_ = makeLabel(QStringLiteral("No items linked yet. Tap Manage to link the raw items and packaged products you "
                                    "buy from this vendor."),
                     TextRole::bodySmall, this);
  empty_->setObjectName("restaurantLinksEmpty");
  empty_->setWordWrap(true);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  setSurface(empty_, Surface::card);
  setTextColor(empty_, ColorRole::secondary);
  lay->addWidget(empty_);

  // Raw items and products have separate ids, so the row key adds a prefix: a raw item and a
  // product that both had id 7 become "r:7" and "p:7" and stay two rows.
  model_ = new LiveListModel<LinkedItemRow>([](const LinkedItemRow& r) { return (r.raw ? "r:" : "p:") + r.id; }, this);
  auto* delegate = new RowDelegate(
      [this](const QModelIndex& i) {
        const LinkedItemRow& r = model_->at(i.row());
        RowView v;
        v.icon = r.raw ? QStringLiteral("kitchen") : QStringLiteral("inventory_2");
        v.title = r.name;
        v.trailing = r.raw ? t().vendors.raw : t().vendors.product;
        return v;
      },
      RowStyle{.card = false}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("restaurantLinksList");
  setSurface(list_, Surface::card);
  fitListToRows(list_, delegate);
  lay->addWidget(list_);

  subs_.push_back(container_.listen(vendorLinkedRawItemsProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(container_.listen(vendorLinkedProductsProvider(vendorId_), [this] { refresh(); }));
  refresh();
}

RestaurantLinksBlock::~RestaurantLinksBlock() = default;

// Joins both link lists into one, raw items first. A provider without a value adds no rows, so the
// empty text can also show while links are loading.
void RestaurantLinksBlock::refresh() {
  std::vector<LinkedItemRow> rows;
  for (const auto& r : container_.read(vendorLinkedRawItemsProvider(vendorId_)).valueOr({}))
    rows.push_back({r.id, r.name, true});
  for (const auto& p : container_.read(vendorLinkedProductsProvider(vendorId_)).valueOr({}))
    rows.push_back({p.id, p.name, false});
  model_->setRows(rows);
  empty_->setVisible(rows.empty());
  list_->setVisible(!rows.empty());
}

// The sheet gets the same container and vendor id, which is how its changes come back to this
// block.
void RestaurantLinksBlock::openSheet() {
  auto* sheet = new RestaurantLinksSheet(container_, vendorId_);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 640, .maxHeightFraction = 0.85}, window());
}

// Listens to the two catalogues as well as the two link lists, because a row needs its name from
// the first and its tick from the second.
RestaurantLinksSheet::RestaurantLinksSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent)
    : QWidget(parent), container_(container), vendorId_(std::move(vendorId)) {
  setObjectName("restaurantLinksSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().vendors.linkItemsToVendor, TextRole::titleLarge, this);
  title->setWordWrap(true);
  setTextWeight(title, 700);
  lay->addWidget(title);
  list_ = new QListWidget(this);
  list_->setObjectName("restaurantLinksSheetList");
  list_->setMinimumHeight(320);
  list_->setWordWrap(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSpacing(2);
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The list reports every change to an item, including those made while refresh() fills it.
    // Without the flag, building the rows would write links back; the second test skips section
    // labels and hints.
    if (filling_ || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    toggle(item->data(Qt::UserRole).toString(), item->data(kRawRole).toBool(), item->checkState() == Qt::Checked);
  });
  lay->addWidget(list_, 1);
  subs_.push_back(container_.listen(rawItemsProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(productsProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(vendorLinkedRawItemsProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(container_.listen(vendorLinkedProductsProvider(vendorId_), [this] { refresh(); }));
  refresh();
}

// Finds the row of an item or product by id, passing over labels and hints, which are not
// checkable. Gives -1 when no row has it.
int RestaurantLinksSheet::rowOf(const QString& id) const {
  for (int i = 0; i < list_->count(); ++i)
    if ((list_->item(i)->flags() & Qt::ItemIsUserCheckable) && list_->item(i)->data(Qt::UserRole).toString() == id)
      return i;
  return -1;
}

// Writes the new state of one tick. Linking needs the shop id and unlinking does not, yet both
// stop here when no shop is known.
void RestaurantLinksSheet::toggle(const QString& id, bool raw, bool linked) {
  const auto shop = currentShop(container_);
  if (!shop) return;
  try {
    if (raw && linked)
      linkRawItemToVendor(id, *shop, vendorId_);
    else if (raw)
      unlinkRawItemFromVendor(id, vendorId_);
    else if (linked)
      linkProductToVendor(id, *shop, vendorId_);
    else
      unlinkProductFromVendor(id, vendorId_);
  } catch (const std::exception& e) {
    showErrorFor(e);
    refresh();  // the tick follows what is stored
  }
}

// Rebuilds the whole list from the four providers. Link ids are gathered into sets first, so each
// row's tick is a quick lookup.
void RestaurantLinksSheet::refresh() {
  QSet<QString> linkedRaw, linkedProducts;
  for (const auto& r : container_.read(vendorLinkedRawItemsProvider(vendorId_)).valueOr({})) linkedRaw.insert(r.id);
  for (const auto& p : container_.read(vendorLinkedProductsProvider(vendorId_)).valueOr({}))
    linkedProducts.insert(p.id);
  // Clearing the list loses the scroll position, so it is kept here and put back at the end;
  // otherwise the list would jump to the top after a tick.
  const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
  // Stays set until the last row is in, since each item joins the list on creation and every
  // setter after that raises itemChanged.
  filling_ = true;
  list_->clear();
  // Rows as tall as their lines with room to tap; a section label stands clear of the rows above.
  const int line = list_->fontMetrics().height();
  auto section = [this, line](const QString& text) {
    auto* item = new QListWidgetItem(text.toUpper(), list_);
    // With no flags the row can be neither ticked nor selected, which is also how toggling and
    // rowOf() tell it from a real item.
    item->setFlags(Qt::NoItemFlags);
    QFont f = list_->font();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    item->setFont(f);
    item->setTextAlignment(Qt::AlignLeading | Qt::AlignBottom);
    item->setSizeHint(QSize(0, line + space::xl));
  };
  auto hint = [this, line](const QString& text) {
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(QSize(0, 2 * line + space::md));
  };
  auto tick = [this, line](const QString& id, const QString& text, bool raw, bool on) {
    auto* item = new QListWidgetItem(text, list_);
    // Height follows the number of text lines: with a 20 pixel line, a plain name gets 20 plus the
    // padding, and a name with its brand below, one line break, gets 40 plus the padding.
    item->setSizeHint(QSize(0, int(text.count(QLatin1Char('\n')) + 1) * line + space::lg));
    item->setData(Qt::UserRole, id);
    item->setData(kRawRole, raw);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  };
  section(t().vendors.rawItems);
  const auto raws = container_.read(rawItemsProvider).valueOr({});
  if (raws.empty()) hint(t().vendors.noRawItems);
  for (const auto& r : raws) tick(r.id, r.name, true, linkedRaw.contains(r.id));
  section(t().vendors.packagedProducts);
  bool anyProduct = false;
  const auto& products = container_.read(productsProvider);
  for (const auto& p : products.valueOr({})) {
    // Only products with stock tracking are offered. A linked product without it gets no row, and
    // its link is left as it is.
    if (!p.trackStock) continue;
    anyProduct = true;
    tick(p.id, p.brand ? p.name + QStringLiteral("\n") + *p.brand : p.name, false, linkedProducts.contains(p.id));
  }
  // Loading is tested first so that a catalogue still on its way is not reported as having no
  // tracked products.
  if (products.isLoading())
    hint(t().common.loading);
  else if (!anyProduct)
    hint(QStringLiteral("No tracked products. Turn on Track stock for a product to buy it."));
  filling_ = false;
  list_->verticalScrollBar()->setValue(scroll);
}

}  // namespace zanvo::features
