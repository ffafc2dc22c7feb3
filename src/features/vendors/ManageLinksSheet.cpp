#include "features/vendors/ManageLinksSheet.h"

#include "core/search/SearchMatch.h"
#include "data/repositories/CatalogueRepository.h"
#include "data/repositories/VendorsRepository.h"
#include "data/session/Session.h"
#include "data/settings/ShopSettings.h"
#include "data/vendors/ProductSuppliers.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScanCapture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

constexpr int kAlsoSuppliedRole = Qt::UserRole + 1;

// A product row: the tick and the name, and under them, when other vendors supply the product
// too, a small line with a truck naming them (cut with an ellipsis when long).
class LinkRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), QFontMetrics(option.font).height() + 20));  // room to tap
    if (index.data(kAlsoSuppliedRole).isValid()) s.rheight() += lineHeight(option.font);
    return s;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString also = index.data(kAlsoSuppliedRole).toString();
    if (also.isEmpty()) return QStyledItemDelegate::paint(p, option, index);
    QStyleOptionViewItem top(option);
    top.rect.setHeight(option.rect.height() - lineHeight(option.font));
    QStyledItemDelegate::paint(p, top, index);
    QFont small = option.font;
    small.setPixelSize(std::max(10, option.font.pixelSize() > 0 ? option.font.pixelSize() - 2 : 11));
    const QFontMetrics fm(small);
    const int indent = 32;  // under the name, clear of the tick box
    const bool rtl = option.direction == Qt::RightToLeft;
    QRect line(option.rect.left(), top.rect.bottom() + 1, option.rect.width(), lineHeight(option.font));
    line.adjust(rtl ? 8 : indent, 0, rtl ? -indent : -8, -4);
    const QRect icon(rtl ? line.right() - 14 : line.left(), line.center().y() - 7, 14, 14);
    p->save();
    paintIcon(*p, QRectF(icon), QStringLiteral("local_shipping"), appColors().textSecondary, 14);
    p->setFont(small);
    p->setPen(appColors().textSecondary);
    const QRect text = line.adjusted(rtl ? 0 : 18, 0, rtl ? -18 : 0, 0);
    p->drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), fm.elidedText(also, Qt::ElideRight, text.width()));
    p->restore();
  }

private:
  static int lineHeight(const QFont& f) {
    QFont small = f;
    small.setPixelSize(std::max(10, f.pixelSize() > 0 ? f.pixelSize() - 2 : 11));
    return QFontMetrics(small).height() + 6;
  }
};

}  // namespace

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
  list_ = new QListWidget(content);
  list_->setObjectName("linksList");
  list_->setItemDelegate(new LinkRowDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWordWrap(false);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setMinimumHeight(320);
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (filling_) return;
    toggle(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
  });
  lay->addWidget(list_, 1);
  outer->addWidget(new ScanCapture([this](const QString& code) { onScan(code); }, content, true, this));

  subs_.push_back(container_.listen(productsProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(vendorLinkedProductsProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(container_.listen(variantsByProductProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(productSuppliersProvider, [this] { refresh(); }));
  refresh();
}

void ManageLinksSheet::onScan(const QString& code) { search_->setText(code); }

void ManageLinksSheet::toggle(const QString& productId, bool linked) {
  const auto& shop = container_.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return;
  try {
    if (linked) linkProductToVendor(productId, *shop.value(), vendorId_);
    else unlinkProductFromVendor(productId, vendorId_);
  } catch (const std::exception& e) {
    showErrorFor(e);
  }
}

void ManageLinksSheet::refresh() {
  const auto products = container_.read(productsProvider).valueOr({});
  QSet<QString> linked;
  for (const auto& p : container_.read(vendorLinkedProductsProvider(vendorId_)).valueOr({})) linked.insert(p.id);
  const auto& sizes = container_.read(variantsByProductProvider).byProduct;
  const bool restaurant = container_.read(isRestaurantProvider);
  const ProductSuppliers suppliers = container_.read(productSuppliersProvider).valueOr({});
  const QString q = search_->text().trimmed();
  filling_ = true;
  list_->clear();
  for (const auto& p : products) {
    if (restaurant && !p.trackStock) continue;
    if (!q.isEmpty()) {
      QStringList texts{p.name};
      if (p.brand) texts << *p.brand;
      if (p.barcode) texts << *p.barcode;
      bool hit = searchMatchesAny(texts, q);
      for (const auto& s : sizes.value(p.id))
        if (!hit && s.barcode) hit = searchMatches(*s.barcode, q);
      if (!hit) continue;
    }
    auto* item = new QListWidgetItem(p.brand ? p.name + QStringLiteral(" · ") + *p.brand : p.name, list_);
    item->setData(Qt::UserRole, p.id);
    const QString others = otherSuppliersText(suppliers, p.id, vendorId_);
    if (!others.isEmpty()) {
      const QString line = t().vendors.alsoSuppliedBy({.names = others});
      item->setData(kAlsoSuppliedRole, line);
      item->setToolTip(ui::plainToolTip(line));
    }
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(linked.contains(p.id) ? Qt::Checked : Qt::Unchecked);
  }
  if (list_->count() == 0) {
    auto* none = new QListWidgetItem(t().vendors.noProductsFound, list_);
    none->setFlags(Qt::NoItemFlags);
  }
  filling_ = false;
}

}  // namespace zanvo::features
