#pragma once
// The cart's stock check: how much of each tracked size and weighed product a cart uses,
// and the first line that would use more than is in stock.
#include "core/sale/SaleInput.h"
#include "data/counter/CartState.h"

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace zanvo {

// Amounts by key, in the order the keys first appeared: "v:" + size id (pieces) and
// "g:" + product id (base units of a weighed product).
class StockUsage {
public:
  void add(const QString& key, qint64 amount);
  qint64 value(const QString& key) const;  // 0 when absent
  const std::vector<std::pair<QString, qint64>>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }
  bool operator==(const StockUsage& o) const { return entries_ == o.entries_; }

private:
  std::vector<std::pair<QString, qint64>> entries_;
  QHash<QString, int> index_;
};

inline QString variantStockKey(const QString& variantId) { return QStringLiteral("v:") + variantId; }
inline QString weighedStockKey(const QString& productId) { return QStringLiteral("g:") + productId; }

// Size lines count their pieces, weighed lines their base units, deals deal quantity x
// pieces per deal of each size.
StockUsage cartStockUsage(const CartState& cart);

// The first short line: the product label and what is still available, already written.
struct StockShortage {
  QString name;
  QString available;
  // "Only <available> of <name> in stock. Receive stock first." in the current language.
  QString message() const;
  bool operator==(const StockShortage&) const = default;
};

// Thrown by the sale when stock ran short; message() is the shortage's sentence.
class StockShortageException : public SaleRefusedError {
public:
  explicit StockShortageException(StockShortage s) : SaleRefusedError(s.message()), shortage_(std::move(s)) {}
  QString kindName() const override { return QStringLiteral("StockShortageException"); }
  QString toString() const override { return QStringLiteral("StockShortageException(") + shortage_.name + QLatin1Char(')'); }
  const StockShortage& shortage() const { return shortage_; }

private:
  StockShortage shortage_;
};

// The keys whose use grew from `previous` to `next`, in the order of `next`: the only ones a
// check concerns, so lowering or removing never fails.
std::vector<QString> grownStockKeys(const StockUsage& next, const StockUsage& previous);

// Compares `next` with `previous` against the given rows: for each key whose use grew, a
// tracked size or weighed product is short when the use is above its stock less `pending`
// (amounts already used elsewhere). Rows missing from the maps, and products that do not
// track stock, are never short.
std::optional<StockShortage> stockShortageFor(const CartState& next, const CartState& previous,
                                              const QHash<QString, Product>& products,
                                              const QHash<QString, ProductVariant>& sizes,
                                              const StockUsage& pending = {});

}  // namespace zanvo
