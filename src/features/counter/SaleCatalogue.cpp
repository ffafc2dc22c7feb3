/*
 * Prepares a product list for searching, ordering and scanning, then answers from the prepared
 * data. The SaleCatalogue constructor builds the search texts, the name order and the lookup
 * tables, and nothing changes them afterwards, so the indexes it hands out stay valid for that
 * object. GridFilter takes the order from the catalogue, runs keeps over it and remembers the rows
 * of earlier queries until the catalogue, rank or category changes. salePriceLabel stands apart
 * and only formats a price.
 */
#include "features/counter/SaleCatalogue.h"

#include "core/format/Format.h"
#include "core/search/SearchMatch.h"

#include <algorithm>

namespace zanvo::features {

namespace {

// sizesOf returns a reference, so the empty answer needs an object that outlives the call.
const std::vector<ProductVariant>& noSizes() {
  static const std::vector<ProductVariant> none;
  return none;
}

}  // namespace

// Word positions are taken from the lower-cased text, because lower-casing can change a text's
// length.
SearchText::SearchText(const QString& text) : lower_(text.toLower()), null_(text.isNull()) {
  forEachSearchWord(lower_,
                    [this](qsizetype start, qsizetype length) { words_.emplace_back(int(start), int(length)); });
}

// With the words lux and soap, "so" matches the second word and "lux so" the start of the whole
// text, while "oa" matches nothing. A null text never matches, which covers a product without a
// brand.
bool SearchText::matches(QStringView q) const {
  if (null_) return false;
  const QStringView all(lower_);
  if (all.startsWith(q)) return true;
  for (const auto& [start, length] : words_)
    if (length >= q.size() && all.sliced(start, length).startsWith(q)) return true;
  return false;
}

SaleCatalogue::SaleCatalogue(std::vector<Product> products, VariantsByProduct sizes)
    : products_(std::move(products)), sizes_(std::move(sizes)) {
  const int n = int(products_.size());
  entries_.resize(static_cast<size_t>(n));
  indexById_.reserve(n);
  for (int i = 0; i < n; ++i) {
    const Product& p = products_[size_t(i)];
    Entry& e = entries_[size_t(i)];
    e.name = SearchText(p.name);
    if (p.brand) e.brand = SearchText(*p.brand);
    if (p.barcode) e.barcodes.emplace_back(*p.barcode);
    // sizesOf already works here because products_ and sizes_ are set in the initialiser list.
    const auto& own = sizesOf(i);
    for (int s = 0; s < int(own.size()); ++s) {
      const auto& code = own[size_t(s)].barcode;
      if (!code) continue;
      e.barcodes.emplace_back(*code);
      if (!code->isEmpty() && !sizeBarcodes_.contains(*code)) sizeBarcodes_.insert(*code, {i, s});
    }
    if (p.barcode && !p.barcode->isEmpty() && !productBarcodes_.contains(*p.barcode)) productBarcodes_.insert(*p.barcode, i);
    // insert overwrites, so if an id came twice the later index would stay, unlike the barcode
    // tables, which keep the first.
    indexById_.insert(p.id, i);
  }
  // Lower-cased names once; the sort then compares plain texts.
  std::vector<QString> lowered(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) lowered[size_t(i)] = products_[size_t(i)].name.toLower();
  byName_.resize(static_cast<size_t>(n));
  // Starts as 0, 1, 2 and so on in list order, which the stable sort keeps for equal names.
  for (int i = 0; i < n; ++i) byName_[size_t(i)] = i;
  std::stable_sort(byName_.begin(), byName_.end(), [&](int a, int b) {
    return QStringView(lowered[size_t(a)]).compare(QStringView(lowered[size_t(b)])) < 0;
  });
}

const std::vector<ProductVariant>& SaleCatalogue::sizesOf(int i) const {
  const auto it = sizes_.byProduct.constFind(products_[size_t(i)].id);
  return it == sizes_.byProduct.cend() ? noSizes() : *it;
}

std::optional<int> SaleCatalogue::indexOf(const QString& productId) const {
  const auto it = indexById_.constFind(productId);
  if (it == indexById_.cend()) return std::nullopt;
  return *it;
}

// With names in the order A, B, C and ranks C 0 and A 1, the result is C, A, B. Ranked ids that
// are not in the catalogue are dropped, and equal ranks fall back to the lower index.
std::vector<int> SaleCatalogue::order(const QHash<QString, int>& rank) const {
  std::vector<int> out;
  out.reserve(byName_.size());
  if (rank.isEmpty()) return byName_;
  std::vector<std::pair<int, int>> ranked;  // rank, index
  for (auto it = rank.cbegin(); it != rank.cend(); ++it)
    if (const auto i = indexOf(it.key())) ranked.emplace_back(it.value(), *i);
  std::sort(ranked.begin(), ranked.end());
  for (const auto& [r, i] : ranked) out.push_back(i);
  for (int i : byName_)
    if (!rank.contains(products_[size_t(i)].id)) out.push_back(i);
  return out;
}

bool SaleCatalogue::matchesBarcode(int i, QStringView q) const {
  for (const SearchText& code : entries_[size_t(i)].barcodes)
    if (code.matches(q)) return true;
  return false;
}

bool SaleCatalogue::keeps(int i, QStringView q, const std::optional<QString>& categoryId) const {
  // An empty query would match any stored barcode and so skip the category test, hence the check.
  // The barcode test must also stay ahead of the category test to reach across categories.
  if (!q.isEmpty() && matchesBarcode(i, q)) return true;
  if (categoryId && products_[size_t(i)].categoryId != *categoryId) return false;
  if (q.isEmpty()) return true;
  const Entry& e = entries_[size_t(i)];
  return e.name.matches(q) || e.brand.matches(q);
}

SaleCatalogue::ScanMatch SaleCatalogue::lookup(const QString& code) const {
  using Kind = ScanMatch::Kind;
  if (code.isEmpty()) return {};
  // Sizes are tried before products, so a code carried by both finds the size.
  if (const auto it = sizeBarcodes_.constFind(code); it != sizeBarcodes_.cend())
    return {Kind::size, it->first, it->second};
  const auto it = productBarcodes_.constFind(code);
  if (it == productBarcodes_.cend()) return {};
  const int i = *it;
  // Tested before the sizes are counted, so a weighed product is reported as weighed whatever
  // sizes it has.
  if (products_[size_t(i)].isWeighed) return {Kind::weighed, i, -1};
  const auto n = sizesOf(i).size();
  if (n == 0) return {Kind::noSizes, i, -1};
  if (n == 1) return {Kind::oneSize, i, 0};
  return {Kind::manySizes, i, -1};
}

std::vector<int> GridFilter::apply(const std::shared_ptr<const SaleCatalogue>& catalogue, const QHash<QString, int>& rank,
                                   const QString& query, const std::optional<QString>& categoryId) {
  if (!catalogue) return {};
  const QString q = query.trimmed().toLower();
  // Holding the shared pointer keeps the old catalogue alive, so a new one cannot turn up at the
  // same address and pass for it.
  if (catalogue != catalogue_ || rank != rank_ || order_.size() != size_t(catalogue->size())) {
    catalogue_ = catalogue;
    rank_ = rank;
    order_ = catalogue->order(rank);
    steps_.clear();
  }
  if (categoryId != category_) {
    category_ = categoryId;
    steps_.clear();
  }
  if (q.isEmpty() && !categoryId) {
    steps_.clear();
    return order_;
  }
  // A longer query keeps only rows a shorter one kept (in the same order): start from the
  // longest step this query extends, or return it when it is this query.
  while (!steps_.empty() && !q.startsWith(steps_.back().query)) steps_.pop_back();
  // After "s", "so" and "sol", going back to "so" drops the last step and returns the stored rows;
  // typing "sa" instead drops two and filters the rows of "s".
  if (!steps_.empty() && steps_.back().query == q) return steps_.back().rows;
  // Refers into steps_, so the filtering must finish before a step is erased or added.
  const std::vector<int>& from = steps_.empty() ? order_ : steps_.back().rows;
  std::vector<int> rows;
  rows.reserve(from.size());
  for (int i : from)
    if (catalogue->keeps(i, q, categoryId)) rows.push_back(i);
  // The oldest step goes, which is the shortest query; the longer ones still build on each other.
  if (steps_.size() == kMaxSteps) steps_.erase(steps_.begin());
  steps_.push_back({q, rows});
  return rows;
}

QString salePriceLabel(const Product& product, const std::vector<ProductVariant>& sizes) {
  if (product.isWeighed)
    return formatPkr(product.currentRatePerUnit.value_or(0)) + QLatin1Char('/') +
           shortUnit(product.weighedUnit.value_or(QStringLiteral("kg")));
  if (sizes.empty()) return QStringLiteral("—");
  // Exact comparison of lo and hi works below because both are stored prices, not results of
  // arithmetic.
  double lo = sizes.front().sellingPrice, hi = lo;
  for (const auto& s : sizes) {
    lo = std::min(lo, s.sellingPrice);
    hi = std::max(hi, s.sellingPrice);
  }
  if (lo == hi) return formatPkr(lo);
  // "Rs 350-1,650": one "Rs" for the range, as a shop's price board writes it, and narrow
  // enough for a card on a small screen.
  return formatPkr(lo) + QLatin1Char('-') + formatPkrNoPrefix(hi);
}

}  // namespace zanvo::features
