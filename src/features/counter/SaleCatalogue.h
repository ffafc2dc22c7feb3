#pragma once
// The new-sale grid's view of the shop's catalogue, prepared once per delivery of the product
// and size lists so that a keystroke or a scan costs a walk over prepared data rather than
// lower-casing and splitting 50,000 names again:
// - every searchable text (name, brand, own barcode, size barcodes) kept lower-cased with the
//   start and length of each of its words, so the word-prefix test is one compare per word;
// - the name order (lower-cased, by character code) sorted once; the sales rank is laid over
//   it in one pass;
// - exact barcode tables for the scanner, filled in list order so the first owner wins.
// No widgets: the screen and the benchmarks use it as it is.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "data/stock/CatalogueQueries.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zanvo::features {

// A lower-cased text and its words, for the word-prefix test of the product search.
class SearchText {
public:
  SearchText() = default;
  explicit SearchText(const QString& text);
  bool isNull() const { return null_; }
  // The text, or one of its words, starts with `q` (already trimmed and lower-cased, not empty).
  bool matches(QStringView q) const;

private:
  QString lower_;
  std::vector<std::pair<int, int>> words_;  // start, length
  bool null_ = true;
};

class SaleCatalogue {
public:
  SaleCatalogue() = default;
  // `products` in list order (by name as stored); `sizes` by product id in display order.
  SaleCatalogue(std::vector<Product> products, VariantsByProduct sizes);

  int size() const { return int(products_.size()); }
  const Product& product(int i) const { return products_[size_t(i)]; }
  const std::vector<Product>& products() const { return products_; }
  const std::vector<ProductVariant>& sizesOf(int i) const;
  const VariantsByProduct& sizes() const { return sizes_; }
  std::optional<int> indexOf(const QString& productId) const;

  // The grid's order: ranked products by rank, then the others by lower-cased name in
  // character-code order (ties keep list order).
  std::vector<int> order(const QHash<QString, int>& rank) const;

  // The filter of the grid for product i; `q` trimmed and lower-cased. A non-empty query
  // that starts the own barcode or a size's barcode keeps the product in any category;
  // otherwise the category (when chosen) must match and the name or brand must match the
  // query (when there is one).
  bool keeps(int i, QStringView q, const std::optional<QString>& categoryId) const;
  bool matchesBarcode(int i, QStringView q) const;

  // What a scanned or submitted code finds, compared exactly with the stored barcodes: the
  // first size (products in list order, sizes in display order) carrying it, else the first
  // product carrying it as its own barcode.
  struct ScanMatch {
    enum class Kind { none, size, weighed, oneSize, manySizes, noSizes };
    Kind kind = Kind::none;
    int product = -1;
    int size = -1;  // index into sizesOf(product) for size and oneSize
  };
  ScanMatch lookup(const QString& code) const;

private:
  struct Entry {
    SearchText name, brand;
    std::vector<SearchText> barcodes;  // own first, then the sizes'
  };
  std::vector<Product> products_;
  VariantsByProduct sizes_;
  std::vector<Entry> entries_;
  std::vector<int> byName_;
  QHash<QString, int> indexById_;
  QHash<QString, std::pair<int, int>> sizeBarcodes_;
  QHash<QString, int> productBarcodes_;
};

// The grid's rows for a query and a category, in the catalogue's order for `rank`. Keeps
// what it found for each step of the query as typed, so one more letter only re-tests the
// rows already shown and a letter taken back (Backspace) finds its rows again at once.
class GridFilter {
public:
  std::vector<int> apply(const std::shared_ptr<const SaleCatalogue>& catalogue, const QHash<QString, int>& rank,
                         const QString& query, const std::optional<QString>& categoryId);

private:
  struct Step {
    QString query;  // each step's query starts with the one before it
    std::vector<int> rows;
  };
  static constexpr size_t kMaxSteps = 32;
  std::shared_ptr<const SaleCatalogue> catalogue_;
  QHash<QString, int> rank_;
  std::vector<int> order_;
  std::optional<QString> category_;
  std::vector<Step> steps_;
};

// The price line of a grid card: a weighed product's rate per unit ("Rs 320/kg"), "—" with no
// sizes, one price when all sizes cost the same, else "lowest - highest".
QString salePriceLabel(const Product& product, const std::vector<ProductVariant>& sizes);

}  // namespace zanvo::features
