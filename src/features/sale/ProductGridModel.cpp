/*
 * Offers products to a view as rows that are indexes into a shared catalogue. When a new catalogue
 * arrives under the same filter, setRows compares product ids and turns one differing run into a
 * removal and an insertion, then reports the kept rows whose data changed; other cases reset the
 * model. cardView builds a card on first request and caches it, so whatever replaces the catalogue
 * or the categories must also clear that cache.
 */
#include "features/sale/ProductGridModel.h"

namespace zanvo::features {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductGridModel::setCategories(QHash<QString, Category> categories) {
  if (categories == categories_) return;
  categories_ = std::move(categories);
  // Cached cards carry their category, so they go before dataChanged makes the view ask for them
  // again.
  views_.clear();
  if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

void ProductGridModel::setRows(std::shared_ptr<const SaleCatalogue> catalogue, std::vector<int> rows, bool sameFilter) {
  const bool sameCatalogue = catalogue == catalogue_;
  // Another filter, or no catalogue on one side, leaves nothing worth comparing row by row.
  if (!sameFilter || !catalogue_ || !catalogue) {
    beginResetModel();
    catalogue_ = std::move(catalogue);
    rows_ = std::move(rows);
    views_.clear();
    endResetModel();
    return;
  }
  if (sameCatalogue && rows == rows_) return;
  // A new delivery under the same filter: compare by product id.
  const SaleCatalogue& before = *catalogue_;
  const SaleCatalogue& after = *catalogue;
  auto idBefore = [&](int r) -> const QString& { return before.product(rows_[size_t(r)]).id; };
  auto idAfter = [&](int r) -> const QString& { return after.product(rows[size_t(r)]).id; };
  auto sameRow = [&](int a, int b) {
    const int i = rows_[size_t(a)], j = rows[size_t(b)];
    return before.product(i) == after.product(j) && before.sizesOf(i) == after.sizesOf(j);
  };
  const int oldCount = int(rows_.size()), newCount = int(rows.size());
  int head = 0;
  while (head < oldCount && head < newCount && idBefore(head) == idAfter(head)) ++head;
  int oldEnd = oldCount, newEnd = newCount;
  // Scans back from both ends but stops at head, so no row counts as both head and tail. From A B
  // C D to A B X C D, head is 2, oldEnd 2 and newEnd 3: one insertion at row 2. From A B C to A X
  // C both middles are non-empty, which leads to the reset below.
  while (oldEnd > head && newEnd > head && idBefore(oldEnd - 1) == idAfter(newEnd - 1)) {
    --oldEnd;
    --newEnd;
  }
  if (oldEnd > head && newEnd > head) {  // more than one run changed: start over
    beginResetModel();
    catalogue_ = std::move(catalogue);
    rows_ = std::move(rows);
    views_.clear();
    endResetModel();
    return;
  }
  // Rows kept on both sides (same ids): which of them changed.
  std::vector<int> changed;
  for (int r = 0; r < head; ++r)
    if (!sameRow(r, r)) changed.push_back(r);
  // Tail rows are noted by their new position, because dataChanged goes out after the removal and
  // the insertion.
  for (int k = 0; k < oldCount - oldEnd; ++k)
    if (!sameRow(oldEnd + k, newEnd + k)) changed.push_back(newEnd + k);
  std::shared_ptr<const SaleCatalogue> next = std::move(catalogue);
  if (oldEnd > head) {
    // The old catalogue is still in place here, since the rows that remain are indexes into it.
    beginRemoveRows({}, head, oldEnd - 1);
    rows_.erase(rows_.begin() + head, rows_.begin() + oldEnd);
    endRemoveRows();
  }
  catalogue_ = next;
  // The cache is keyed by catalogue index, and the same index may mean another product in the new
  // catalogue.
  views_.clear();
  if (newEnd > head) {
    beginInsertRows({}, head, newEnd - 1);
    rows_ = std::move(rows);
    endInsertRows();
  } else {
    rows_ = std::move(rows);
  }
  for (int r : changed) emit dataChanged(index(r), index(r));
}

int ProductGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size()) || !catalogue_) return {};
  const Product& p = catalogue_->product(rows_[size_t(index.row())]);
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return p.name;
  if (role == ProductIdRole) return p.id;
  return {};
}

ui::ProductCardView ProductGridModel::cardView(int row) const {
  if (!catalogue_ || row < 0 || row >= int(rows_.size())) return {};
  const int i = rows_[size_t(row)];
  // Looked up by catalogue index rather than by row.
  if (auto it = views_.constFind(i); it != views_.cend()) return *it;
  const Product& p = catalogue_->product(i);
  const auto& sizes = catalogue_->sizesOf(i);
  ui::ProductCardOptions o;
  o.showAddStock = false;
  o.showStatus = false;
  o.priceLabel = salePriceLabel(p, sizes);
  std::optional<Category> category;
  if (auto c = categories_.constFind(p.categoryId); c != categories_.cend()) category = *c;
  ui::ProductCardView v = ui::productCardView(p, sizes, category, o);
  views_.insert(i, v);
  return v;
}

QSize SaleCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

void SaleCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  // Two pixels off each side leave a 4 px gap between the cards of touching cells.
  o.rect = option.rect.adjusted(2, 2, -2, -2);
  ui::ProductCardDelegate::paint(painter, o, index);
}

}  // namespace zanvo::features
