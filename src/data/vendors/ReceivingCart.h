#pragma once
// The one receiving cart of the program: goods arriving from a vendor, held in memory until
// they are written as one stock receipt. It holds no vendor, so lines left on one vendor's
// receive screen show on the next one opened. Never saved.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"

#include <optional>
#include <vector>

namespace zanvo {

struct ReceivingLine {
  QString lineId;
  Product product;                        // as it was when the line was added
  std::optional<ProductVariant> variant;  // none on a weighed line
  std::optional<qint64> quantity;         // pieces (sized lines)
  std::optional<qint64> quantityGrams;    // base units of the product's unit (weighed lines)
  double unitCost = 0;                    // per piece, or per kg / L / unit
  std::optional<double> sellPrice;        // a new selling price or rate

  bool isWeighed() const { return !variant && product.isWeighed; }
  // Not rounded: 7 x 12.70 stays 88.89999999999999.
  double lineTotal() const;
  QString quantityLabel() const;  // "12", "750 g", "1.25 kg", "1.50 L", "6 pc"
  QString displayLabel() const;   // "Sugar · 1kg"
  bool operator==(const ReceivingLine&) const = default;
};

struct ReceivingCartState {
  std::vector<ReceivingLine> lines;
  double total() const;  // the line totals added in order, not rounded
  qint64 itemCount() const { return qint64(lines.size()); }
  bool isEmpty() const { return lines.empty(); }
  bool operator==(const ReceivingCartState&) const = default;
};

class ReceivingCartController : public state::Notifier<ReceivingCartState> {
public:
  ReceivingCartController() : state::Notifier<ReceivingCartState>(ReceivingCartState{}) {}
  void addVariant(const Product& product, const ProductVariant& variant, qint64 quantity, double unitCost,
                  std::optional<double> sellPrice);
  void addWeighed(const Product& product, qint64 baseUnits, double unitCost, std::optional<double> sellPrice);
  void removeLine(const QString& lineId);
  void clear();
};

// Alive for the whole run.
extern const state::NotifierProvider<ReceivingCartController> receivingCartProvider;

}  // namespace zanvo
