/*
 * Works out what the stock overview shows: which products match a search and filter, in what
 * order, and the counts and totals beside them. The same rules exist twice, over vectors of
 * Product and ProductVariant and over the packed CatalogueRows with its StockSearchIndex, and a
 * change to one side belongs in the other. readCatalogueRows fills the packed rows: products
 * first, then their sizes, then finish(). makeStockCatalogue derives ranks, index, counts and
 * totals from them, in that order. Two providers run the reads for the shop in use, one for the
 * whole catalogue and one for a short head of it.
 */
#include "data/stock/StockOverview.h"

#include "core/search/SearchMatch.h"
#include "data/counter/StockRows.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"

#include <QSet>
#include <cstddef>  // the C library's feature macros (__GLIBC__) before they are tested
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <algorithm>
#include <limits>

namespace zanvo {

// `sizes` must be this product's own. The weighed stock and threshold are copied whether or not
// the product is weighed, with none kept as none.
stock::ProductLevel productLevel(const Product& p, const std::vector<ProductVariant>& sizes) {
  stock::ProductLevel level{p.trackStock, p.isWeighed, p.currentStockGrams, p.lowStockThresholdGrams, {}};
  level.sizes.reserve(sizes.size());
  for (const auto& s : sizes) level.sizes.push_back({s.stockQuantity, s.lowStockThreshold});
  return level;
}

namespace {

// The filter test without a new level per product: the overview runs it over every product
// on each keystroke, three times.
bool passes(stock::StockFilter filter, const Product& p, const std::vector<ProductVariant>& sizes) {
  if (filter == stock::StockFilter::all) return true;
  // Reused from call to call, so clear() keeps the room of `sizes` and a call allocates just when
  // a product has more sizes than that room. It still holds the previous product's figures on
  // entry, so a field added to ProductLevel must be set here too. Being thread_local, two threads
  // cannot write the same one.
  thread_local stock::ProductLevel level;
  level.trackStock = p.trackStock;
  level.isWeighed = p.isWeighed;
  level.weighedStock = p.currentStockGrams;
  level.weighedThreshold = p.lowStockThresholdGrams;
  level.sizes.clear();
  for (const auto& s : sizes) level.sizes.push_back({s.stockQuantity, s.lowStockThreshold});
  return stock::passesFilter(filter, level);
}

// searchMatches for a query already trimmed and lower-cased, comparing in place rather than
// lower-casing a copy of every text: the whole text or one of its words starts with it.
bool matchesLowered(QStringView text, QStringView q) {
  if (q.isEmpty()) return true;
  if (text.startsWith(q, Qt::CaseInsensitive)) return true;
  return forEachSearchWord(text, [&](qsizetype start, qsizetype length) {
    // The length is tested first because a word shorter than the query cannot start with it. With
    // the query "ric", "brown rice" matches through its second word, while "price" does not match.
    return length >= q.size() && text.sliced(start, length).startsWith(q, Qt::CaseInsensitive);
  });
}

}  // namespace

// The result points into `v`, or to one shared empty list for a product without sizes, so it must
// not be kept beyond the life of `v` or across a change to it.
const std::vector<ProductVariant>& sizesOf(const VariantsByProduct& v, const QString& productId) {
  static const std::vector<ProductVariant> none;
  auto it = v.byProduct.constFind(productId);
  return it == v.byProduct.constEnd() ? none : it.value();
}

// Entry i belongs to products[i]. The entries are pointers into `sizes`, which must outlive the
// result and stay unchanged, and the product list must keep its order while the two are used
// together.
SizesInOrder sizesInOrder(const std::vector<Product>& products, const VariantsByProduct& sizes) {
  SizesInOrder out;
  out.reserve(products.size());
  for (const auto& p : products) out.push_back(&sizesOf(sizes, p.id));
  return out;
}

// Looks up the sizes of the whole list on each call; a caller that searches repeatedly can make
// the SizesInOrder once and use the other overload.
std::vector<int> visibleProducts(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                 const QHash<QString, int>& ranks, const QString& search, stock::StockFilter filter) {
  return visibleProducts(products, sizesInOrder(products, sizes), ranks, search, filter);
}

std::vector<int> visibleProducts(const std::vector<Product>& products, const SizesInOrder& sizes,
                                 const QHash<QString, int>& ranks, const QString& search, stock::StockFilter filter) {
  const QString q = search.trimmed().toLower();
  std::vector<int> out;
  out.reserve(products.size());
  for (int i = 0; i < int(products.size()); ++i) {
    const Product& p = products[i];
    const auto& own = *sizes[size_t(i)];
    // A barcode match is taken before the filter is looked at: with the low-stock filter on,
    // typing a product's barcode still shows it when its stock is high. A name or brand match has
    // to pass the filter as well.
    if (!q.isEmpty()) {
      bool barcodeHit = p.barcode && matchesLowered(*p.barcode, q);
      for (const auto& s : own)
        if (!barcodeHit && s.barcode && matchesLowered(*s.barcode, q)) barcodeHit = true;
      if (barcodeHit) {
        out.push_back(i);
        continue;
      }
    }
    if (!passes(filter, p, own)) continue;
    if (!q.isEmpty() && !matchesLowered(p.name, q) && !matchesLowered(p.brand.value_or(QString()), q)) continue;
    out.push_back(i);
  }
  // Sort keys made once per shown product, not once per comparison.
  struct Key {
    int rank;  // INT_MAX without one
    QString lowerName;
    int index;
  };
  std::vector<Key> keys;
  keys.reserve(out.size());
  for (int i : out) {
    // Without ranks the look-up per product is skipped, and the order comes from the names alone.
    const auto r = ranks.isEmpty() ? ranks.constEnd() : ranks.constFind(products[i].id);
    keys.push_back(
        {r == ranks.constEnd() ? std::numeric_limits<int>::max() : r.value(), products[i].name.toLower(), i});
  }
  // Ranked products come first, by rank, and the rest follow by lower-cased name. With the
  // products C, a, B and a rank for B alone, the result is B, a, C, that is the indices 2, 1, 0.
  // Two products with the same rank or the same name keep the order of the list, which the stable
  // sort preserves.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.rank != std::numeric_limits<int>::max()) return false;
    return a.lowerName < b.lowerName;
  });
  for (size_t k = 0; k < keys.size(); ++k) out[k] = keys[k].index;
  return out;
}

namespace {
// Bits of one passes_ entry, so a product that passes both filters holds 3 and is counted under
// each of them.
constexpr quint8 kPassesLow = 1;
constexpr quint8 kPassesOut = 2;
}  // namespace

// `sizes` must run parallel to `products`. The texts, filter bits and ids are handed to build() as
// callbacks, so this constructor and the one for packed rows share the layout and the sort order.
// The index keeps its own copy of the texts and no reference to the arguments.
StockSearchIndex::StockSearchIndex(const std::vector<Product>& products, const SizesInOrder& sizes,
                                   const QHash<QString, int>& ranks) {
  build(
      products.size(),
      [&](size_t i, const auto& add, const auto& codes) {
        const Product& p = products[i];
        add(p.name.toLower());
        if (p.brand) add(p.brand->toLower());
        // Ends the name and brand texts and starts the barcodes. It has to be called once per
        // product, even for one without barcodes, or the later entries of codeFrom_ would belong
        // to the wrong products.
        codes();
        if (p.barcode) add(p.barcode->toLower());
        for (const auto& s : *sizes[i])
          if (s.barcode) add(s.barcode->toLower());
      },
      [&](size_t i) {
        const Product& p = products[i];
        const auto& own = *sizes[i];
        return quint8((passes(stock::StockFilter::low, p, own) ? kPassesLow : 0) |
                      (passes(stock::StockFilter::out, p, own) ? kPassesOut : 0));
      },
      [&](size_t i) { return QStringView(products[i].id); }, ranks);
}

StockSearchIndex::StockSearchIndex(const CatalogueRows& rows, const QHash<QString, int>& ranks) {
  build(
      size_t(rows.count()),
      [&](size_t at, const auto& add, const auto& codes) {
        const int i = int(at);
        // The name must be the first text added, as build() takes the first one as the key for
        // sorting.
        add(rows.name(i).toString().toLower());
        if (!rows.brand(i).isNull()) add(rows.brand(i).toString().toLower());
        codes();
        if (!rows.barcode(i).isNull()) add(rows.barcode(i).toString().toLower());
        for (int k = 0; k < rows.sizeCount(i); ++k)
          if (!rows.sizeBarcode(i, k).isNull()) add(rows.sizeBarcode(i, k).toString().toLower());
      },
      [&](size_t at) {
        const stock::ProductLevel level = rows.level(int(at));
        return quint8((stock::passesFilter(stock::StockFilter::low, level) ? kPassesLow : 0) |
                      (stock::passesFilter(stock::StockFilter::out, level) ? kPassesOut : 0));
      },
      [&](size_t at) { return rows.id(int(at)); }, ranks);
}

// For product i the spans from nameFrom_[i] up to codeFrom_[i] are its name and brand, and those
// from codeFrom_[i] up to nameFrom_[i + 1] its barcodes. A single product "red rice" with the
// barcode "890" gives three spans: the whole name, "rice" and "890". nameFrom_ is then {0, 3} and
// codeFrom_ is {2}.
template <class Texts, class Passes, class Id>
void StockSearchIndex::build(size_t n, const Texts& textsOf, const Passes& passesOf, const Id& idOf,
                             const QHash<QString, int>& ranks) {
  nameFrom_.reserve(n + 1);
  codeFrom_.reserve(n);
  passes_.reserve(n);
  // Where each product's lower-cased name starts in text_ (it sorts the display order).
  std::vector<Span> names;
  names.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    nameFrom_.push_back(quint32(spans_.size()));
    bool first = true;
    textsOf(
        i,
        [&](const QString& text) {
          const auto at = quint32(text_.size());
          addText(text);
          // Recorded even when the name is empty and addText stores nothing, so that `names` has
          // one entry per product and can be read by product index.
          if (first) names.push_back({at, quint32(text_.size()) - at});
          first = false;
        },
        [&] { codeFrom_.push_back(quint32(spans_.size())); });
    passes_.push_back(passesOf(i));
  }
  // The closing entry: visible() reads nameFrom_[at + 1], which for the last product is this one.
  nameFrom_.push_back(quint32(spans_.size()));
  // Held for the catalogue's life: no room beyond what the texts take.
  text_.squeeze();
  spans_.shrink_to_fit();

  // INT_MAX stands for no rank and sorts behind any real one.
  std::vector<int> rank(n, std::numeric_limits<int>::max());
  if (!ranks.isEmpty())
    for (size_t i = 0; i < n; ++i) {
      const auto r = ranks.constFind(idOf(i).toString());
      if (r != ranks.constEnd()) rank[i] = r.value();
    }
  // Taken after squeeze(), which may move the buffer; nothing may be added to text_ while this
  // pointer is in use.
  const QChar* text = text_.constData();
  auto nameOf = [&](int i) { return QStringView(text + names[size_t(i)].start, names[size_t(i)].length); };
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = int(i);
  // The order is settled once here, by the same rules as in visibleProducts, so visible() walks
  // order_ and has nothing to sort. The names are lower-cased already, which is why a
  // case-sensitive comparison is enough.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    if (rank[size_t(a)] != rank[size_t(b)]) return rank[size_t(a)] < rank[size_t(b)];
    if (rank[size_t(a)] != std::numeric_limits<int>::max()) return false;
    return nameOf(a).compare(nameOf(b), Qt::CaseSensitive) < 0;
  });
  // The inverse of order_: with order_ {2, 0, 1}, position_ becomes {1, 2, 0}, so product 2 stands
  // first.
  position_.resize(n);
  for (size_t k = 0; k < n; ++k) position_[size_t(order_[k])] = int(k);
}

// Expects lower-cased text, since anySpanMatches compares exactly. Spans hold offsets rather than
// pointers because text_ may move as it grows.
void StockSearchIndex::addText(const QString& text) {
  if (text.isEmpty()) return;  // matches no query that is not blank
  const auto base = quint32(text_.size());
  text_ += text;
  spans_.push_back({base, quint32(text.size())});
  forEachSearchWord(text, [&](qsizetype start, qsizetype length) {
    // The first word is already covered by the whole text's span.
    if (start > 0) spans_.push_back({base + quint32(start), quint32(length)});
  });
}

// Tests the spans from `from` up to but not including `to` for one that starts with `q`. `q` must
// not be empty, as its first character is read at once; visible() checks that before calling.
// Comparing the length and the first character rules out a span without a full comparison.
bool StockSearchIndex::anySpanMatches(quint32 from, quint32 to, QStringView q) const {
  const QChar* text = text_.constData();
  const auto qn = quint32(q.size());
  const char16_t first = q.front().unicode();
  for (quint32 k = from; k < to; ++k) {
    const Span& s = spans_[k];
    if (s.length < qn || text[s.start].unicode() != first) continue;
    if (QStringView(text + s.start, qn) == q) return true;
  }
  return false;
}

std::vector<int> StockSearchIndex::visible(const QString& search, stock::StockFilter filter) const {
  const QString q = search.trimmed().toLower();
  // 0 means no filter bit is asked for, which lets the loop skip the filter test.
  const quint8 need = filter == stock::StockFilter::low   ? kPassesLow
                      : filter == stock::StockFilter::out ? kPassesOut
                                                          : 0;
  std::vector<int> out;
  // A blank search without a filter returns the whole order, so its size is known. Otherwise 256
  // is a starting room that the vector can outgrow.
  out.reserve(q.isEmpty() && !need ? order_.size() : 256);
  for (int i : order_) {
    const auto at = size_t(i);
    // Barcodes are tried before the filter, as in visibleProducts: a hit shows the product
    // whatever its stock.
    if (!q.isEmpty() && anySpanMatches(codeFrom_[at], nameFrom_[at + 1], q)) {
      out.push_back(i);
      continue;
    }
    if (need && !(passes_[at] & need)) continue;
    if (!q.isEmpty() && !anySpanMatches(nameFrom_[at], codeFrom_[at], q)) continue;
    out.push_back(i);
  }
  return out;
}

// Counts over the stored bits, so no product's level is worked out again. The search text plays no
// part in it.
int StockSearchIndex::count(stock::StockFilter filter) const {
  if (filter == stock::StockFilter::all) return int(passes_.size());
  const quint8 need = filter == stock::StockFilter::low ? kPassesLow : kPassesOut;
  int n = 0;
  for (quint8 p : passes_) n += (p & need) ? 1 : 0;
  return n;
}

int countFor(stock::StockFilter filter, const std::vector<Product>& products, const VariantsByProduct& sizes) {
  return countFor(filter, products, sizesInOrder(products, sizes));
}

// Applies the filter alone, without a search, and needs `sizes` parallel to `products`.
int countFor(stock::StockFilter filter, const std::vector<Product>& products, const SizesInOrder& sizes) {
  int n = 0;
  for (size_t i = 0; i < products.size(); ++i)
    if (passes(filter, products[i], *sizes[i])) ++n;
  return n;
}

StockSummary stockSummary(const std::vector<Product>& products, const VariantsByProduct& sizes) {
  return stockSummary(products, sizesInOrder(products, sizes));
}

// Adds up the sizes; the stock of weighed products, kept on the product itself, is not part of the
// units, cost or worth.
StockSummary stockSummary(const std::vector<Product>& products, const SizesInOrder& sizes) {
  StockSummary s;
  s.products = int(products.size());
  for (size_t i = 0; i < products.size(); ++i)
    for (const auto& v : *sizes[i]) {
      // A stock of zero or below is left out, so a negative one does not lower the totals. Sizes
      // with stock 3 and -2, the first costing 40 and selling at 50, give 3 units, cost 120 and
      // worth 150. Without a cost price the selling price is used, and the cost would be 150 too.
      if (v.stockQuantity < 1) continue;
      s.units += v.stockQuantity;
      s.cost += double(v.stockQuantity) * v.costPrice.value_or(v.sellingPrice);
      s.worth += double(v.stockQuantity) * v.sellingPrice;
    }
  return s;
}

// Goes through the sizes of the whole list before any product's own barcode, so a size wins over a
// product with the same code. Between two equal codes the earlier in the list wins. The code must
// match exactly, including its case.
std::optional<QString> productForBarcode(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                         const QString& code) {
  for (const auto& p : products)
    for (const auto& v : sizesOf(sizes, p.id))
      if (v.barcode && *v.barcode == code) return p.id;
  for (const auto& p : products)
    if (p.barcode && *p.barcode == code) return p.id;
  return std::nullopt;
}

// The rowid is selected under the name row_key because the reads in parts continue from the last
// one they saw.
QString catalogueVariantsSql() {
  return QStringLiteral("SELECT rowid AS row_key, ") + sizeColumns() +
         QStringLiteral(" FROM product_variants WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL");
}

// Takes the shop, the last rowid read and the number of rows, in that order. Continuing after a
// rowid spares walking the earlier rows again, which an OFFSET would do for each part.
QString catalogueVariantsPartSql() {
  return catalogueVariantsSql() + QStringLiteral(" AND rowid > ? ORDER BY rowid LIMIT ?");
}

namespace {

// One copy of each text that many rows repeat (a product's id in each of its sizes, a category,
// a size label, a brand): a large shop's catalogue holds it once instead of once per row. A row's
// copy is let go as soon as it is made, so the next row's takes its place in the heap.
class SharedTexts {
public:
  // QString shares its characters between copies, so assigning the held text makes `text` point at
  // the held characters and release its own. Nothing is copied until one of them is changed.
  void share(QString& text) {
    if (text.isEmpty()) return;
    const auto it = held_.constFind(text);
    if (it != held_.constEnd())
      text = *it;
    else
      held_.insert(text);
  }
  void share(std::optional<QString>& text) {
    if (text) share(*text);
  }

private:
  QSet<QString> held_;
};

}  // namespace

std::vector<ProductVariant> readLiveSizes(SqlExecutor& db, const QString& shopId, int part) {
  return readLiveSizes(db, shopId, {}, part);
}

std::vector<Product> readLiveProducts(SqlExecutor& db, const QString& shopId) {
  auto products = rowsAs<Product>(db.getAll(catalogueProductsSql(), {shopId}));
  SharedTexts texts;
  for (auto& p : products) {
    texts.share(p.categoryId);
    texts.share(p.brand);
    texts.share(p.weighedUnit);
  }
  return products;
}

// Reads the shop's live sizes `part` rows at a time, in rowid order rather than display order.
// `part` must be at least 1.
std::vector<ProductVariant> readLiveSizes(SqlExecutor& db, const QString& shopId, const std::vector<Product>& products,
                                          int part) {
  SharedTexts texts;
  for (const auto& p : products) {
    // A local copy, since share() may assign to its argument and `products` is const. It has the
    // same characters as the product's id, so the sizes read below end up sharing them with the
    // product.
    QString id = p.id;
    texts.share(id);
  }
  std::vector<ProductVariant> out;
  qint64 after = std::numeric_limits<qint64>::min();
  for (;;) {
    const Rows rows = db.getAll(catalogueVariantsPartSql(), {shopId, after, part});
    for (const Row& r : rows) {
      out.push_back(ProductVariant::fromRow(r));
      texts.share(out.back().productId);
      texts.share(out.back().sizeLabel);
    }
    // A part with fewer rows than asked for is the last. With parts of 500, 1200 rows take three
    // reads, and 1000 rows also take three, the last one empty. The test must stand before
    // rows.back(), which needs a row.
    if (int(rows.size()) < part) break;
    after = rows.back().integer(QStringLiteral("row_key"), after);
  }
  return out;
}

// Returns the place in the arena as an offset and a length, which stay right when the arena grows
// and moves.
CatalogueRows::Text CatalogueRows::put(const QString& text) {
  const Text t{quint32(arena_.size()), quint32(text.size())};
  arena_ += text;
  return t;
}

// Stores a repeated text once and hands out the same place again, which suits values such as
// categories, brands and size labels. The map behind it is dropped in finish().
CatalogueRows::Text CatalogueRows::putShared(const QString& text) {
  const auto it = shared_.constFind(text);
  if (it != shared_.constEnd()) return *it;
  const Text t = put(text);
  shared_.insert(text, t);
  return t;
}

// None adds nothing to the arena and gives a default Text, which keeps it apart from a text that
// is present but empty.
CatalogueRows::Text CatalogueRows::put(const std::optional<QString>& text, bool shared) {
  if (!text) return {};
  return shared ? putShared(*text) : put(*text);
}

void CatalogueRows::reserve(qsizetype products) { products_.reserve(size_t(products)); }

// The product's index is the number of products added before it; addSize and the readers refer to
// it by that index.
void CatalogueRows::addProduct(const Product& p) {
  ProductRec r;
  r.id = put(p.id);
  r.categoryId = putShared(p.categoryId);
  r.name = put(p.name);
  r.brand = put(p.brand, true);
  r.weighedUnit = put(p.weighedUnit, true);
  r.barcode = put(p.barcode, false);
  // A missing number is stored as 0 and told apart by its flag: a threshold of 0 comes back as 0,
  // a missing one comes back as none.
  r.rate = p.currentRatePerUnit.value_or(0);
  r.stockGrams = p.currentStockGrams.value_or(0);
  r.thresholdGrams = p.lowStockThresholdGrams.value_or(0);
  r.flags =
      quint8((p.isWeighed ? kWeighed : 0) | (p.trackStock ? kTracked : 0) | (p.currentRatePerUnit ? kHasRate : 0) |
             (p.currentStockGrams ? kHasStock : 0) | (p.lowStockThresholdGrams ? kHasThreshold : 0));
  products_.push_back(r);
}

// `product` is the index of a product in these rows; finish() uses it to index its counts, so it
// has to be in range by then. Sizes may arrive in any order.
void CatalogueRows::addSize(int product, const ProductVariant& v) {
  SizeRec r;
  r.id = put(v.id);
  r.label = putShared(v.sizeLabel);
  r.barcode = put(v.barcode, false);
  r.selling = v.sellingPrice;
  r.cost = v.costPrice.value_or(0);
  r.stock = v.stockQuantity;
  r.threshold = v.lowStockThreshold.value_or(0);
  r.displayOrder = v.displayOrder;
  r.product = quint32(product);
  r.flags = quint8((v.costPrice ? kHasCost : 0) | (v.lowStockThreshold ? kHasThreshold : 0));
  sizes_.push_back(r);
}

// Has to run once after the last addProduct and addSize and before the sizes of a product are
// read, because sizesEnd is set here.
void CatalogueRows::finish() {
  // Grouped by product keeping the order they came in, then each group in display order.
  std::vector<quint32> ends(products_.size(), 0);
  for (const SizeRec& r : sizes_) ++ends[r.product];
  quint32 total = 0;
  for (size_t i = 0; i < products_.size(); ++i) {
    total += ends[i];
    ends[i] = total;
    products_[i].sizesEnd = total;
  }
  std::vector<SizeRec> grouped(sizes_.size());
  // A counting sort, walked backwards so that the sizes of one product keep their order. For sizes
  // of the products 1, 0, 1 the ends are {1, 3}: the last size goes to place 2, the middle one to
  // 0 and the first to 1. This uses up `ends`, which is why sizesEnd was stored before.
  for (size_t k = sizes_.size(); k > 0; --k) grouped[--ends[sizes_[k - 1].product]] = sizes_[k - 1];
  sizes_ = std::move(grouped);
  for (size_t i = 0; i < products_.size(); ++i)
    std::stable_sort(sizes_.begin() + qsizetype(sizesFrom(int(i))), sizes_.begin() + qsizetype(products_[i].sizesEnd),
                     [](const SizeRec& a, const SizeRec& b) { return a.displayOrder < b.displayOrder; });
  products_.shrink_to_fit();
  arena_.squeeze();
  shared_ = {};
}

// Builds a Product with its own copies of the texts, so it can outlive these rows. Missing numbers
// stay none because their flags are not set.
Product CatalogueRows::product(int i) const {
  const ProductRec& r = products_[size_t(i)];
  Product p;
  p.id = view(r.id).toString();
  p.categoryId = view(r.categoryId).toString();
  p.name = view(r.name).toString();
  p.brand = optional(r.brand);
  p.isWeighed = r.flags & kWeighed;
  p.weighedUnit = optional(r.weighedUnit);
  if (r.flags & kHasRate) p.currentRatePerUnit = r.rate;
  if (r.flags & kHasStock) p.currentStockGrams = r.stockGrams;
  if (r.flags & kHasThreshold) p.lowStockThresholdGrams = r.thresholdGrams;
  p.trackStock = r.flags & kTracked;
  p.barcode = optional(r.barcode);
  return p;
}

std::vector<ProductVariant> CatalogueRows::sizes(int i) const {
  std::vector<ProductVariant> out;
  const size_t from = sizesFrom(i), to = products_[size_t(i)].sizesEnd;
  out.reserve(to - from);
  // Made once, so the sizes of the result share the characters of one id.
  const QString productId = id(i).toString();
  for (size_t k = from; k < to; ++k) {
    const SizeRec& r = sizes_[k];
    ProductVariant v;
    v.id = view(r.id).toString();
    v.productId = productId;
    v.sizeLabel = view(r.label).toString();
    v.sellingPrice = r.selling;
    if (r.flags & kHasCost) v.costPrice = r.cost;
    v.stockQuantity = r.stock;
    if (r.flags & kHasThreshold) v.lowStockThreshold = r.threshold;
    v.displayOrder = r.displayOrder;
    v.barcode = optional(r.barcode);
    out.push_back(std::move(v));
  }
  return out;
}

// The counterpart of productLevel for packed rows. The flags turn a stored 0 back into none where
// the figure was missing, so passesFilter receives the same values from either form.
stock::ProductLevel CatalogueRows::level(int i) const {
  const ProductRec& r = products_[size_t(i)];
  stock::ProductLevel level{bool(r.flags & kTracked),
                            bool(r.flags & kWeighed),
                            r.flags & kHasStock ? std::optional<qint64>(r.stockGrams) : std::nullopt,
                            r.flags & kHasThreshold ? std::optional<qint64>(r.thresholdGrams) : std::nullopt,
                            {}};
  const size_t from = sizesFrom(i);
  level.sizes.reserve(r.sizesEnd - from);
  for (size_t k = from; k < r.sizesEnd; ++k)
    level.sizes.push_back(
        {sizes_[k].stock, sizes_[k].flags & kHasThreshold ? std::optional<qint64>(sizes_[k].threshold) : std::nullopt});
  return level;
}

// Follows the rules of stockSummary: stock below 1 is skipped and the selling price fills in for a
// missing cost. It runs straight over sizes_, as the totals do not depend on the grouping.
StockSummary CatalogueRows::summary() const {
  StockSummary s;
  s.products = count();
  for (const SizeRec& v : sizes_) {
    if (v.stock < 1) continue;
    s.units += v.stock;
    s.cost += double(v.stock) * ((v.flags & kHasCost) ? v.cost : v.selling);
    s.worth += double(v.stock) * v.selling;
  }
  return s;
}

// Sizes first, then the products' own barcodes, as in the function over vectors. Absent barcodes
// are passed over before the comparison, so a product without one does not answer to an empty
// code.
std::optional<QString> CatalogueRows::productForBarcode(const QString& code) const {
  for (int i = 0; i < count(); ++i)
    for (size_t k = sizesFrom(i); k < products_[size_t(i)].sizesEnd; ++k)
      if (sizes_[k].barcode.size != kAbsent && view(sizes_[k].barcode) == code) return id(i).toString();
  for (int i = 0; i < count(); ++i)
    if (products_[size_t(i)].barcode.size != kAbsent && view(products_[size_t(i)].barcode) == code)
      return id(i).toString();
  return std::nullopt;
}

// Walks the products one by one and returns -1 for an id that is not among them.
int CatalogueRows::indexOf(QStringView productId) const {
  for (int i = 0; i < count(); ++i)
    if (id(i) == productId) return i;
  return -1;
}

namespace {

// Ranks the products by their best-selling size, as rankProducts does for a size map: a size
// not among the rows is skipped without using up a rank.
QHash<QString, int> rankRows(const CatalogueRows& rows, const QStringList& topSellerSizeIds) {
  QHash<QString, int> rank;
  if (topSellerSizeIds.isEmpty()) return rank;
  QHash<QString, int> productOfSize;
  // Just the top-selling sizes go into the hash, with -1 until their product is found, so the walk
  // over the rows looks sizes up without storing them all.
  for (const QString& sizeId : topSellerSizeIds) productOfSize.insert(sizeId, -1);
  for (int i = 0; i < rows.count(); ++i)
    for (int k = 0; k < rows.sizeCount(i); ++k) {
      const auto it = productOfSize.find(rows.sizeId(i, k).toString());
      if (it != productOfSize.end()) *it = i;
    }
  int next = 0;
  for (const QString& sizeId : topSellerSizeIds) {
    const int i = productOfSize.value(sizeId, -1);
    if (i < 0) continue;
    const QString id = rows.id(i).toString();
    // A product takes the rank of its first, best-selling size. If the list holds two sizes of A,
    // one that is not in the rows and one of B, A gets 0 and B gets 1.
    if (!rank.contains(id)) rank.insert(id, next++);
  }
  return rank;
}

}  // namespace

// The rows start empty, so a product's place in `products` is also its index in the rows. Sizes
// whose product is not in the list are not carried over.
StockCatalogueRef makeStockCatalogue(std::vector<Product> products, VariantsByProduct sizes,
                                     const QStringList& topSellerSizeIds, bool partial) {
  CatalogueRows rows;
  rows.reserve(qsizetype(products.size()));
  for (size_t i = 0; i < products.size(); ++i) {
    rows.addProduct(products[i]);
    for (const auto& v : sizesOf(sizes, products[i].id)) rows.addSize(int(i), v);
  }
  rows.finish();
  return makeStockCatalogue(std::move(rows), topSellerSizeIds, partial);
}

StockCatalogueRef makeStockCatalogue(CatalogueRows rows, const QStringList& topSellerSizeIds, bool partial) {
  // Tens of thousands of rows take a while to free: the last holder, often the UI thread, hands
  // them to the dropping thread instead.
  auto* c = new StockCatalogue;
  StockCatalogueRef out(c, [](const StockCatalogue* gone) {
    state::detail::dropElsewhere(std::make_unique<state::detail::RetiredValue<std::unique_ptr<const StockCatalogue>>>(
        std::unique_ptr<const StockCatalogue>(gone)));
  });
  // `rows` is moved from here, so the steps below read c->rows. Their order matters: the ranks
  // need the finished rows, the index needs both, and the two counts need the index. `out` already
  // owns the object, so it is freed even if a step throws.
  c->rows = std::move(rows);
  c->ranks = rankRows(c->rows, topSellerSizeIds);
  c->index = StockSearchIndex(c->rows, c->ranks);
  c->lowCount = c->index.count(stock::StockFilter::low);
  c->outCount = c->index.count(stock::StockFilter::out);
  c->summary = c->rows.summary();
  c->partial = partial;
  return out;
}

// Packs the rows as they are read instead of building a full list of sizes first. `at` leads from
// a product's id to its index, and `part`, at least 1, bounds how many size rows are held at a
// time.
CatalogueRows readCatalogueRows(SqlExecutor& db, const QString& shopId, int part) {
  CatalogueRows rows;
  QHash<QString, int> at;
  {
    // The inner block lets the products' result go before the first sizes are read.
    const Rows read = db.getAll(catalogueProductsSql(), {shopId});
    rows.reserve(qsizetype(read.size()));
    at.reserve(qsizetype(read.size()));
    for (const Row& r : read) {
      const Product p = Product::fromRow(r);
      // The count before addProduct is the index the product is about to get, so these two lines
      // must stay in this order.
      at.insert(p.id, rows.count());
      rows.addProduct(p);
    }
  }
  // A size of a product not live is never shown.
  qint64 after = std::numeric_limits<qint64>::min();
  for (;;) {
    const Rows read = db.getAll(catalogueVariantsPartSql(), {shopId, after, part});
    for (const Row& r : read) {
      const ProductVariant v = ProductVariant::fromRow(r);
      const auto owner = at.constFind(v.productId);
      if (owner != at.constEnd()) rows.addSize(*owner, v);
    }
    if (int(read.size()) < part) break;
    after = read.back().integer(QStringLiteral("row_key"), after);
  }
  rows.finish();
  return rows;
}

namespace {

// Needed because the query for the sizes of given products has no ORDER BY; sizes with equal
// display order keep the order they were read in.
void putSizesInDisplayOrder(VariantsByProduct& sizes) {
  for (auto& list : sizes.byProduct)
    std::stable_sort(list.begin(), list.end(),
                     [](const ProductVariant& a, const ProductVariant& b) { return a.displayOrder < b.displayOrder; });
}

}  // namespace

// NOCASE folds ASCII letters alone, while the index sorts by names that Qt lower-cased, so names
// with other letters may end up in a different place than here.
QString catalogueProductsSql() {
  // In the order of the index of live products by name (products_shop_id_live_name): a large
  // shop's list is read along it instead of sorted whole, in nearly the order the grid shows.
  return QStringLiteral("SELECT ") + productColumns() +
         QStringLiteral(
             " FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL "
             "ORDER BY name COLLATE NOCASE ASC");
}

QString catalogueHeadProductsSql() { return catalogueProductsSql() + QStringLiteral(" LIMIT ?"); }

// Takes the shop and the size ids as one JSON array, so a list of any length needs a single
// parameter. The rows come in no set order.
QString catalogueRankedProductsSql() {
  return QStringLiteral("SELECT ") + productColumns() +
         QStringLiteral(
             " FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL AND id IN "
             "(SELECT product_id FROM product_variants WHERE id IN (SELECT value FROM json_each(?)) "
             "AND is_active = 1 AND deleted_at IS NULL)");
}

QString catalogueSizesOfProductsSql() {
  // By the products' index: the shop's (with "+" it is not one) would walk every size of the shop.
  return QStringLiteral("SELECT ") + sizeColumns() +
         QStringLiteral(
             " FROM product_variants WHERE +shop_id = ? AND product_id IN (SELECT value FROM json_each(?)) "
             "AND is_active = 1 AND deleted_at IS NULL");
}

// Reads the first `count` products by name and the products of the top-selling sizes, then the
// sizes of them all. The best sellers are needed because they sort to the front, wherever their
// names stand in the alphabet. The result can therefore hold more than `count` products.
StockCatalogueRef readCatalogueHead(SqlExecutor& db, const QString& shopId, const QStringList& topSellerSizeIds,
                                    int count) {
  auto products = rowsAs<Product>(db.getAll(catalogueHeadProductsSql(), {shopId, count}));
  QStringList ids;
  QSet<QString> held;
  for (const auto& p : products) {
    ids << p.id;
    held.insert(p.id);
  }
  if (!topSellerSizeIds.isEmpty())
    for (auto& p : rowsAs<Product>(db.getAll(catalogueRankedProductsSql(), {shopId, jsonIdList(topSellerSizeIds)})))
      if (!held.contains(p.id)) {
        ids << p.id;
        held.insert(p.id);
        products.push_back(std::move(p));
      }
  auto sizes =
      groupVariants(rowsAs<ProductVariant>(db.getAll(catalogueSizesOfProductsSql(), {shopId, jsonIdList(ids)})));
  putSizesInDisplayOrder(sizes);
  return makeStockCatalogue(std::move(products), std::move(sizes), topSellerSizeIds, true);
}

namespace {
// The ids of the week's top-selling sizes, best first: the ranks change only when these do,
// not with every quantity sold.
const state::Provider<std::optional<QStringList>> topSellerSizeIdsProvider{
    "topSellerSizeIdsProvider", [](state::Ref& ref) -> std::optional<QStringList> {
      const auto& top = ref.watch(topSellersProvider);
      // None means the best sellers are still loading for the first time, and the catalogues wait
      // for them. During a later reload the previous ids stay in use. If the look-up ends without
      // a value, the list is empty and the catalogue is ordered by name.
      if (top.isLoading() && !top.hasValue()) return std::nullopt;
      QStringList ids;
      if (top.hasValue())
        for (const auto& t : top.value()) ids << t.variantId;
      return ids;
    }};
}  // namespace

const state::StreamProvider<StockCatalogueRef> stockCatalogueProvider{
    "stockCatalogueProvider", [](state::Ref& ref, state::StreamSink<StockCatalogueRef> sink) {
      const auto shop = watchShopId(ref);
      if (!shop) {
        // Without a shop an empty catalogue is sent, so the screen does not stay loading.
        sink.data(makeStockCatalogue({}, {}, {}));
        return;
      }
      const auto top = ref.watch(topSellerSizeIdsProvider);
      if (!top) return;  // loading until the ranks are known: the grid is ordered by them
      // Plain copies for the worker: the read captures them by value and holds nothing that
      // belongs to `ref`.
      const QString shopId = *shop;
      const QStringList ids = *top;
      liveWorkerQuery<StockCatalogueRef>(
          ref, sink, {QStringLiteral("products"), QStringLiteral("product_variants")}, [shopId, ids]() {
            return std::function<StockCatalogueRef(SqlExecutor&)>([shopId, ids](SqlExecutor& db) {
              // Kept in a local so that the temporaries of the read are gone before malloc_trim
              // runs, as it can give back just what has been freed.
              auto made = makeStockCatalogue(readCatalogueRows(db, shopId), ids);
      // What the read and the working out let go (the result's cells, the texts
      // made per row) goes back to the system rather than staying resident.
#if defined(__GLIBC__)
              malloc_trim(0);
#endif
              return made;
            });
          });
    }};

// The quick counterpart of stockCatalogueProvider: it follows the same shop and best sellers but
// reads the head, whose catalogue is marked partial. It passes a lane name of its own to
// liveWorkerQuery.
const state::StreamProvider<StockCatalogueRef> stockCatalogueHeadProvider{
    "stockCatalogueHeadProvider", [](state::Ref& ref, state::StreamSink<StockCatalogueRef> sink) {
      const auto shop = watchShopId(ref);
      if (!shop) {
        // Marked partial as well, so that a catalogue from this provider carries the mark even
        // when it is empty.
        sink.data(makeStockCatalogue({}, {}, {}, true));
        return;
      }
      const auto top = ref.watch(topSellerSizeIdsProvider);
      if (!top) return;
      const QString shopId = *shop;
      const QStringList ids = *top;
      liveWorkerQuery<StockCatalogueRef>(
          ref, sink, {QStringLiteral("products"), QStringLiteral("product_variants")},
          [shopId, ids]() {
            return std::function<StockCatalogueRef(SqlExecutor&)>(
                [shopId, ids](SqlExecutor& db) { return readCatalogueHead(db, shopId, ids); });
          },
          QString::fromLatin1(kStockCatalogueHeadLane));
    }};

}  // namespace zanvo
