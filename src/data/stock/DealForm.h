#pragma once
// The deal form's lines and its save: one line per size, a size picked again adds to its
// line, and a price that does not read as a number is refused rather than saved as 0.
#include "data/stock/Deal.h"
#include "data/stock/CatalogueQueries.h"

#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct DealLine {
  QString variantId;
  QString label;  // "Product (size)" as shown in the form
  double sellingPrice = 0;
  int qty = 1;
  bool operator==(const DealLine&) const = default;
};

// Adds one of the size: its line grows by 1, or a new line of 1 goes at the end.
void addDealLine(std::vector<DealLine>& lines, const DealLine& line);
// Lines the stored items replace: the stored ones in their order, then lines added before
// they arrived that the stored ones do not already hold.
std::vector<DealLine> mergeStoredDealLines(const std::vector<DealLine>& stored, const std::vector<DealLine>& added);

// The sizes a deal may take, product by product (in the products' order, sizes in their
// group's order), of products whose lower-cased name holds the trimmed, lower-cased search;
// a product without live sizes offers nothing. A size labelled "default" in any case is
// shown under its product's name alone.
std::vector<DealLine> dealCandidates(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                     const QString& search);
// A stored item's line label: "Product (size)", or the product's name without a size label.
QString dealLineLabel(const QString& productName, const std::optional<QString>& sizeLabel);
// The deal's items as the form shows them, in their stored order.
std::vector<DealLine> dealLinesOf(const std::vector<DealComponent>& stored);

// The refusal under the price field, or none: blank or unreadable text ("1..2") is refused;
// any typed number, 0 included, passes.
std::optional<QString> dealPriceRefusal(const QString& priceText);

// Checks the price and saves the deal with its lines in one transaction; returns its id.
// Throws StockRefusal (nothing written) for a refused price or without a shop.
QString saveDealForm(const std::optional<QString>& dealId, const QString& name, const QString& priceText,
                     const std::vector<DealLine>& lines, const std::optional<QString>& shopId);

}  // namespace zanvo
