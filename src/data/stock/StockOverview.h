#pragma once
// What the stock overview shows, worked out in memory from the catalogue on every change:
// the visible products, the counts of the two stock filters, the stock summary, and the
// product an exact barcode belongs to.
#include "core/stock/StockLevels.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "data/stock/CatalogueQueries.h"
#include "platform/state/State.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zanvo {

class SqlExecutor;

stock::ProductLevel productLevel(const Product& p, const std::vector<ProductVariant>& sizes);

// The live sizes of a product (none when it has no entry).
const std::vector<ProductVariant>& sizesOf(const VariantsByProduct& v, const QString& productId);

// The live sizes of each product in the products' order: looked up once per catalogue change,
// so a keystroke's pass over a large shop reads them without a hash look-up per product.
using SizesInOrder = std::vector<const std::vector<ProductVariant>*>;
SizesInOrder sizesInOrder(const std::vector<Product>& products, const VariantsByProduct& sizes);

// Indexes into `products` of the products to show, in order: a product whose own or size
// barcode matches the search is shown whatever the filter; otherwise it must pass the
// filter and, with a search, match on name or brand. Ranked products first by rank, then
// the rest by lower-cased name.
std::vector<int> visibleProducts(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                 const QHash<QString, int>& ranks, const QString& search, stock::StockFilter filter);
std::vector<int> visibleProducts(const std::vector<Product>& products, const SizesInOrder& sizes,
                                 const QHash<QString, int>& ranks, const QString& search, stock::StockFilter filter);

// The visible list of a catalogue worked out once per catalogue change, so that a keystroke
// only walks pre-lowered words: every name, brand and barcode lower-cased into one buffer with
// the span of the whole text and of each of its words, each product's place in the display
// order (ranked first, then by lower-cased name) and its two filter results. `visible` gives
// what visibleProducts gives for the same catalogue, already in order, with no sort and no
// lower-casing per key.
class StockSearchIndex {
public:
  StockSearchIndex() = default;
  StockSearchIndex(const std::vector<Product>& products, const SizesInOrder& sizes, const QHash<QString, int>& ranks);

  std::vector<int> visible(const QString& search, stock::StockFilter filter) const;
  // How many products pass the filter (the search plays no part).
  int count(stock::StockFilter filter) const;
  // Each product's place in the display order: two visible lists of one index are both in
  // this order, so the grid can tell what came and went by walking them side by side.
  const std::vector<int>& positions() const { return position_; }

private:
  struct Span {
    quint32 start;
    quint32 length;
  };
  void addText(const QString& text);
  bool anySpanMatches(quint32 from, quint32 to, QStringView q) const;

  QString text_;             // every searched text, lower-cased, one after another
  std::vector<Span> spans_;  // the whole text and each word, per text
  // Per product: its first span of name and brand, of barcodes, and the end (= next's first).
  std::vector<quint32> nameFrom_, codeFrom_;
  std::vector<int> order_;      // product indexes in display order
  std::vector<int> position_;   // product index -> place in order_
  std::vector<quint8> passes_;  // bit 0: running out, bit 1: any size out
};

// How many products pass the filter; the search plays no part.
int countFor(stock::StockFilter filter, const std::vector<Product>& products, const VariantsByProduct& sizes);
int countFor(stock::StockFilter filter, const std::vector<Product>& products, const SizesInOrder& sizes);

struct StockSummary {
  int products = 0;
  qint64 units = 0;
  double cost = 0;   // at cost price, or selling price without one
  double worth = 0;  // at selling price
  double profit() const { return worth - cost; }
  bool operator==(const StockSummary&) const = default;
};
// Over every size with 1 or more in stock; weighed stock adds nothing.
StockSummary stockSummary(const std::vector<Product>& products, const VariantsByProduct& sizes);
StockSummary stockSummary(const std::vector<Product>& products, const SizesInOrder& sizes);

// The stock overview's whole catalogue, read and worked out on the read worker once per change
// of the products or their sizes: the products by name, their sizes, the sales ranks, the search
// index, the two filter counts and the summary. The screen is handed the one snapshot and keeps
// it as it is, so opening the screen copies no list and builds nothing of it on the UI thread.
struct StockCatalogue {
  std::vector<Product> products;
  VariantsByProduct sizes;
  SizesInOrder ordered;  // into `sizes`: the snapshot is never copied or moved once made
  QHash<QString, int> ranks;
  StockSearchIndex index;
  int lowCount = 0;
  int outCount = 0;
  StockSummary summary;
  // Only the first screenful (the ranked products and the first by name, with their sizes):
  // the counts, the summary and any search or filter wait for the whole catalogue.
  bool partial = false;

  StockCatalogue() = default;
  StockCatalogue(const StockCatalogue&) = delete;
  StockCatalogue& operator=(const StockCatalogue&) = delete;
};
using StockCatalogueRef = std::shared_ptr<const StockCatalogue>;

// The catalogue's read of the live sizes, in no order: each product's few sizes are put in
// display order after grouping, as sorting a large shop's 100,000 whole rows in SQL took a
// temporary b-tree of them all.
QString catalogueVariantsSql();
// The same in parts of `part` rows by rowid (shop, the last rowid read, part), each part made
// into values before the next is read: the whole result is never held as rows beside them.
QString catalogueVariantsPartSql();
// With `products`, each size's product id is the product's own text, not a copy.
std::vector<ProductVariant> readLiveSizes(SqlExecutor& db, const QString& shopId, int part = 4096);
std::vector<ProductVariant> readLiveSizes(SqlExecutor& db, const QString& shopId, const std::vector<Product>& products,
                                          int part = 4096);
// The live products by name, the texts many of them repeat held once.
std::vector<Product> readLiveProducts(SqlExecutor& db, const QString& shopId);

// Works out the rest of a catalogue from its products and sizes, and the top-selling size ids
// (best first) that rank them. The snapshot it gives is let go on a thread of its own.
StockCatalogueRef makeStockCatalogue(std::vector<Product> products, VariantsByProduct sizes,
                                     const QStringList& topSellerSizeIds, bool partial = false);

// The catalogue's read of the live products, by name without case (shop).
QString catalogueProductsSql();

// How many products by name the first screenful holds: more than a tall window shows.
constexpr int kCatalogueHeadCount = 60;
// The first screenful's reads: the first products by name (shop, count), the live products of
// the top-selling sizes (shop, jsonIdList of the size ids) and the live sizes of some products
// (shop, jsonIdList of the product ids).
QString catalogueHeadProductsSql();
QString catalogueRankedProductsSql();
QString catalogueSizesOfProductsSql();
// The first screenful of the shop's catalogue, read in a few index look-ups.
StockCatalogueRef readCatalogueHead(SqlExecutor& db, const QString& shopId, const QStringList& topSellerSizeIds,
                                    int count = kCatalogueHeadCount);

// The first screenful of the current shop's catalogue (partial), read beside the whole one so
// that the grid can paint before the whole list has been read.
extern const state::StreamProvider<StockCatalogueRef> stockCatalogueHeadProvider;
// The read worker's lane it runs on, so it is not queued behind the whole catalogue's read.
inline constexpr const char* kStockCatalogueHeadLane = "stockCatalogueHead";

// The current shop's catalogue (an empty one without a shop). Loading until the week's top
// sellers and then the catalogue have been read.
extern const state::StreamProvider<StockCatalogueRef> stockCatalogueProvider;

// The product that an exact code belongs to: a live size's barcode first (products by
// name, sizes in display order), then a product's own barcode; none when nothing matches.
std::optional<QString> productForBarcode(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                         const QString& code);

}  // namespace zanvo
