#pragma once
// What the stock overview shows, worked out in memory from the catalogue on every change:
// the visible products, the counts of the two stock filters, the stock summary, and the
// product an exact barcode belongs to.
#include "core/stock/StockLevels.h"
#include "data/stock/CatalogueQueries.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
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

struct StockSummary {
  int products = 0;
  qint64 units = 0;
  double cost = 0;   // at cost price, or selling price without one
  double worth = 0;  // at selling price
  double profit() const { return worth - cost; }
  bool operator==(const StockSummary&) const = default;
};

// A catalogue held compactly: one record per product and one per live size, the figures as
// numbers and every text in one arena (a text many rows repeat, such as a category, a brand or
// a size label, held once). A large shop's 50,000 products and 100,000 sizes as Product and
// ProductVariant values took a block per text and per size list; here they take three. A
// product becomes a Product, and its sizes ProductVariants, only when asked for (a card
// painted, a refill opened).
class CatalogueRows {
public:
  int count() const { return int(products_.size()); }
  QStringView id(int i) const { return view(products_[size_t(i)].id); }
  QStringView name(int i) const { return view(products_[size_t(i)].name); }
  Product product(int i) const;
  // The product's live sizes in display order.
  std::vector<ProductVariant> sizes(int i) const;
  int sizeCount(int i) const { return int(products_[size_t(i)].sizesEnd - sizesFrom(i)); }
  stock::ProductLevel level(int i) const;
  StockSummary summary() const;
  // The product that an exact code belongs to, as productForBarcode finds it.
  std::optional<QString> productForBarcode(const QString& code) const;
  // The position of the product with this id, or -1.
  int indexOf(QStringView id) const;

  // Made in three steps: the products in list order, then their sizes in any order, each with
  // its product's position, then finish() (each product's sizes in display order, read order
  // between equals, and nothing held beyond what is used).
  void reserve(qsizetype products);
  void addProduct(const Product& p);
  void addSize(int product, const ProductVariant& v);
  void finish();

  // Used to walk a product's texts and sizes without making values.
  QStringView brand(int i) const { return view(products_[size_t(i)].brand); }
  QStringView barcode(int i) const { return view(products_[size_t(i)].barcode); }
  QStringView sizeBarcode(int i, int k) const { return view(sizes_[sizesFrom(i) + size_t(k)].barcode); }
  QStringView sizeId(int i, int k) const { return view(sizes_[sizesFrom(i) + size_t(k)].id); }

private:
  struct Text {
    quint32 at = 0;
    quint32 size = kAbsent;  // kAbsent: no text (NULL), not ""
  };
  static constexpr quint32 kAbsent = 0xffffffffu;
  enum : quint8 { kWeighed = 1, kTracked = 2, kHasRate = 4, kHasStock = 8, kHasThreshold = 16, kHasCost = 32 };
  struct ProductRec {
    Text id, categoryId, name, brand, weighedUnit, barcode;
    double rate = 0;
    qint64 stockGrams = 0, thresholdGrams = 0;
    quint32 sizesEnd = 0;  // its sizes run from the previous product's end to here
    quint8 flags = 0;
  };
  struct SizeRec {
    Text id, label, barcode;
    double selling = 0, cost = 0;
    qint64 stock = 0, threshold = 0, displayOrder = 0;
    quint32 product = 0;
    quint8 flags = 0;
  };
  size_t sizesFrom(int i) const { return i == 0 ? 0 : products_[size_t(i) - 1].sizesEnd; }
  QStringView view(Text t) const {
    return t.size == kAbsent ? QStringView() : QStringView(arena_.constData() + t.at, qsizetype(t.size));
  }
  std::optional<QString> optional(Text t) const {
    return t.size == kAbsent ? std::nullopt : std::optional<QString>(view(t).toString());
  }
  Text put(const QString& text);
  Text putShared(const QString& text);
  Text put(const std::optional<QString>& text, bool shared);

  QString arena_;
  std::vector<ProductRec> products_;
  std::vector<SizeRec> sizes_;
  QHash<QString, Text> shared_;  // while the rows are made
};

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
  StockSearchIndex(const CatalogueRows& rows, const QHash<QString, int>& ranks);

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
  // `textsOf(i, add, codes)` hands product i's name and brand to add, calls codes(), then hands
  // it its barcodes; `passesOf(i)` gives its filter bits and `idOf(i)` its id.
  template <class Texts, class Passes, class Id>
  void build(size_t n, const Texts& textsOf, const Passes& passesOf, const Id& idOf, const QHash<QString, int>& ranks);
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

// Over every size with 1 or more in stock; weighed stock adds nothing.
StockSummary stockSummary(const std::vector<Product>& products, const VariantsByProduct& sizes);
StockSummary stockSummary(const std::vector<Product>& products, const SizesInOrder& sizes);

// The stock overview's whole catalogue, read and worked out on the read worker once per change
// of the products or their sizes: the products by name, their sizes, the sales ranks, the search
// index, the two filter counts and the summary. The screen is handed the one snapshot and keeps
// it as it is, so opening the screen copies no list and builds nothing of it on the UI thread.
struct StockCatalogue {
  CatalogueRows rows;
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
StockCatalogueRef makeStockCatalogue(CatalogueRows rows, const QStringList& topSellerSizeIds, bool partial = false);
// The whole catalogue of a shop: its live products by name and their live sizes, read a part at
// a time into compact rows.
CatalogueRows readCatalogueRows(SqlExecutor& db, const QString& shopId, int part = 4096);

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
