#pragma once
// The rows of the new-sale grid: indexes into a prepared catalogue, in filter order, for a
// QListView painted by the product card delegate. A new query or category is a new row set
// (a reset); a new delivery of the same rows sends only the rows whose product or sizes
// changed, and a delivery that adds or removes one run of rows sends just that run.
#include "data/stock/Category.h"
#include "features/counter/SaleCatalogue.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/widgets/WholeTexts.h"

#include <QAbstractListModel>
#include <QHash>
#include <memory>
#include <vector>

namespace zanvo::features {

class ProductGridModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int ProductIdRole = Qt::UserRole + 1;

  explicit ProductGridModel(QObject* parent = nullptr);

  // `sameFilter`: the rows come from the same query and category as before (a new delivery),
  // so they are compared with the rows shown; otherwise the view is reset.
  void setRows(std::shared_ptr<const SaleCatalogue> catalogue, std::vector<int> rows, bool sameFilter);
  void setCategories(QHash<QString, Category> categories);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::shared_ptr<const SaleCatalogue>& catalogue() const { return catalogue_; }
  const std::vector<int>& rows() const { return rows_; }
  // The catalogue index of a grid row.
  int productAt(int row) const { return rows_.at(size_t(row)); }
  // What the card of a row shows (no status row, the price line at its foot).
  ui::ProductCardView cardView(int row) const;

private:
  std::shared_ptr<const SaleCatalogue> catalogue_;
  std::vector<int> rows_;
  QHash<QString, Category> categories_;
  mutable QHash<int, ui::ProductCardView> views_;  // by catalogue index, for the current catalogue
};

// The product card delegate drawn as a grid tile: the same card (category icon, name, brand,
// the border that marks finished and low stock, the stock footer and the price line), laid
// out for a narrow, tall cell: the name gets two lines under the icon and the price sits at
// the foot. Taps go through the card delegate. Cards sit 12 px apart.
class SaleCardDelegate : public ui::ProductCardDelegate, public ui::WholeTextsReport {
  Q_OBJECT
public:
  using ui::ProductCardDelegate::ProductCardDelegate;
  static constexpr int kGap = 12;
  // The tile height for the view's font (every tile is as tall).
  static int tileHeight(const QFont& font);
  void setCellSize(QSize size) { cell_ = size; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The price, when even its smallest size is wider than the card.
  QStringList cutWholeTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  QSize cell_{200, 200};
};

}  // namespace zanvo::features
