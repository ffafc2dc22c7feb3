/*
 * Lists the shop's products with a tick for those a vendor supplies, and links or unlinks a
 * product when its tick is clicked. Data goes one way round: refresh() reads the providers and the
 * search text and hands complete rows to the model, which the delegate paints. A click goes
 * through setData() to toggle(), which writes to the store and leaves the row alone. The store's
 * change then reaches the subscriptions, and these call refresh() again, so a tick shows what is
 * stored and not what was clicked.
 */
#include "features/vendors/ManageLinksSheet.h"

#include "core/search/SearchMatch.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/ProductSuppliers.h"
#include "data/vendors/VendorQueries.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScanCapture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A product row: the tick and the name, and under them, when other vendors supply the product
// too, a small line with a truck naming them (cut with an ellipsis when long).
class LinkRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The height must allow for exactly what paint() draws: the tick row, and one lineHeight() more
  // when other suppliers are named.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), QFontMetrics(option.font).height() + 20));  // room to tap
    if (!index.data(LinkListModel::AlsoSuppliedRole).toString().isEmpty()) s.rheight() += lineHeight(option.font);
    return s;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString also = index.data(LinkListModel::AlsoSuppliedRole).toString();
    // A row without other suppliers is left entirely to the base class.
    if (also.isEmpty()) return QStyledItemDelegate::paint(p, option, index);
    const QStyleOptionViewItem top = topPart(option, index);
    QStyledItemDelegate::paint(p, top, index);
    QFont small = option.font;
    // pixelSize() is -1 for a font set in points, and then 11 is used. Otherwise the line is 2
    // smaller but at least 10: 14 gives 12, and 11 gives 10. lineHeight() repeats this sum, so
    // change both together.
    small.setPixelSize(std::max(10, option.font.pixelSize() > 0 ? option.font.pixelSize() - 2 : 11));
    const QFontMetrics fm(small);
    const int indent = 32;  // under the name, clear of the tick box
    const bool rtl = option.direction == Qt::RightToLeft;
    // QRect's bottom() is the last row inside the rectangle, so one more is the first row below
    // the tick part.
    QRect line(option.rect.left(), top.rect.bottom() + 1, option.rect.width(), lineHeight(option.font));
    // Indent and margin swap sides for right-to-left reading, and 4 pixels stay free at the foot.
    line.adjust(rtl ? 8 : indent, 0, rtl ? -indent : -8, -4);
    const QRect icon(rtl ? line.right() - 14 : line.left(), line.center().y() - 7, 14, 14);
    p->save();
    paintIcon(*p, QRectF(icon), QStringLiteral("local_shipping"), appColors().textSecondary, 14);
    p->setFont(small);
    p->setPen(appColors().textSecondary);
    // 18 is the icon's 14 plus a gap of 4, taken from the side where the icon stands.
    const QRect text = line.adjusted(rtl ? 0 : 18, 0, rtl ? -18 : 0, 0);
    // Absolute: the line is already placed for the reading direction.
    p->drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                fm.elidedText(also, Qt::ElideRight, text.width()));
    p->restore();
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // The tick is where it was painted: in the top part of a row with the suppliers line.
    return QStyledItemDelegate::editorEvent(event, model, topPart(option, index), index);
  }

private:
  // The row without its suppliers line. Painting and click handling both use it, so that the tick
  // box answers where it is drawn.
  static QStyleOptionViewItem topPart(const QStyleOptionViewItem& option, const QModelIndex& index) {
    QStyleOptionViewItem top(option);
    if (!index.data(LinkListModel::AlsoSuppliedRole).toString().isEmpty())
      top.rect.setHeight(option.rect.height() - lineHeight(option.font));
    return top;
  }
  // Height of the suppliers line: the small font's height plus 6, of which paint() leaves 4 empty
  // at the foot.
  static int lineHeight(const QFont& f) {
    QFont small = f;
    small.setPixelSize(std::max(10, f.pixelSize() > 0 ? f.pixelSize() - 2 : 11));
    return QFontMetrics(small).height() + 6;
  }
};

}  // namespace

QVariant LinkListModel::data(const QModelIndex& index, int role) const {
  // An index can be out of date after the rows change, so the row is checked before at() is
  // called.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LinkRow& row = at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.label;
    case Qt::CheckStateRole: return row.linked ? Qt::Checked : Qt::Unchecked;
    // An empty QVariant means no tooltip, where an empty text could still count as one.
    case Qt::ToolTipRole: return row.alsoSupplied.isEmpty() ? QVariant() : QVariant(ui::plainToolTip(row.alsoSupplied));
    case AlsoSuppliedRole: return row.alsoSupplied;
    default: return LiveListModel<LinkRow>::data(index, role);
  }
}

// Rows are not selectable: a click can only change the tick.
Qt::ItemFlags LinkListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

// Returns true for a request passed on, though the row is unchanged and no dataChanged is sent
// from here. If the write fails, the tick simply stays as it was.
bool LinkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
  // The tick follows the store: the link's write brings the row back with its new state.
  const QString id = at(index.row()).id;
  if (onToggle_) onToggle_(id, value.toInt() == Qt::Checked);
  return true;
}

// The search field and the model are made before the subscriptions, because refresh() uses both.
// The last call fills the list without waiting for a change.
ManageLinksSheet::ManageLinksSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent)
    : QWidget(parent), container_(container), vendorId_(std::move(vendorId)) {
  setObjectName("manageLinksSheet");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().vendors.linkProducts, TextRole::titleLarge, content);
  setTextWeight(title, 700);
  lay->addWidget(title);
  search_ = new QLineEdit(content);
  search_->setObjectName("linksSearch");
  search_->setPlaceholderText(t().vendors.searchProducts);
  search_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  lay->addWidget(search_);
  model_ = new LinkListModel([](const LinkRow& r) { return r.id; }, this);
  model_->onToggle([this](const QString& productId, bool linked) { toggle(productId, linked); });
  list_ = new LiveListView(model_, new LinkRowDelegate(this), content);
  list_->setObjectName("linksList");
  list_->setEmptyText(t().vendors.noProductsFound);
  QListView* view = list_->list();
  view->setUniformItemSizes(false);  // a row naming other suppliers is a line taller
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideRight);
  list_->setMinimumHeight(320);
  lay->addWidget(list_, 1);
  outer->addWidget(new ScanCapture([this](const QString& code) { onScan(code); }, content, true, this));

  subs_.push_back(container_.listen(productsProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(vendorLinkedProductsProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(container_.listen(variantsByProductProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(productSuppliersProvider, [this] { refresh(); }));
  refresh();
}

// Setting the text sends textChanged, which runs refresh(). Scanning the same code twice sends
// nothing the second time, and the list already fits it.
void ManageLinksSheet::onScan(const QString& code) { search_->setText(code); }

// Without a loaded shop the click is dropped. A failed write is shown to the user and does not
// leave this method, which runs inside a view's event handling.
void ManageLinksSheet::toggle(const QString& productId, bool linked) {
  const auto& shop = container_.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return;
  try {
    if (linked)
      linkProductToVendor(productId, *shop.value(), vendorId_);
    else
      unlinkProductFromVendor(productId, vendorId_);
  } catch (const std::exception& e) {
    showErrorFor(e);
  }
}

void ManageLinksSheet::refresh() {
  const auto& productsValue = container_.read(productsProvider);
  // Only the products decide the loading state. The other providers count as empty until they have
  // a value, so ticks and supplier lines may come in with a later refresh.
  if (productsValue.isLoading()) {
    model_->setLoading();
    return;
  }
  const auto products = productsValue.valueOr({});
  QSet<QString> linked;
  for (const auto& p : container_.read(vendorLinkedProductsProvider(vendorId_)).valueOr({})) linked.insert(p.id);
  const auto& sizes = container_.read(variantsByProductProvider).byProduct;
  const bool restaurant = container_.read(isRestaurantProvider);
  const ProductSuppliers suppliers = container_.read(productSuppliersProvider).valueOr({});
  const QString q = search_->text().trimmed();
  std::vector<LinkRow> rows;
  for (const auto& p : products) {
    // In a restaurant only products whose stock is tracked are listed.
    if (restaurant && !p.trackStock) continue;
    // Name, brand and the product's own barcode are tried first, then the barcodes of its sizes. A
    // scanned code that belongs to one size therefore still finds its product.
    if (!q.isEmpty()) {
      QStringList texts{p.name};
      if (p.brand) texts << *p.brand;
      if (p.barcode) texts << *p.barcode;
      bool hit = searchMatchesAny(texts, q);
      for (const auto& s : sizes.value(p.id))
        if (!hit && s.barcode) hit = searchMatches(*s.barcode, q);
      if (!hit) continue;
    }
    LinkRow row;
    row.id = p.id;
    // A product "Rice" with the brand "Sona" reads "Rice · Sona"; without a brand it is just
    // "Rice".
    row.label = p.brand ? p.name + QStringLiteral(" · ") + *p.brand : p.name;
    const QString others = otherSuppliersText(suppliers, p.id, vendorId_);
    if (!others.isEmpty()) row.alsoSupplied = t().vendors.alsoSuppliedBy({.names = others});
    row.linked = linked.contains(p.id);
    rows.push_back(std::move(row));
  }
  model_->setRows(rows);
}

}  // namespace zanvo::features
