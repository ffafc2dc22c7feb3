#pragma once
// The stock states of a product, from plain numbers: a size is running out at or below its
// threshold (5 when it has none) and out below 1; a weighed product is running out only
// when it has a threshold that reaches its stock, and out below 1. Untracked products are
// neither.
#include <QtGlobal>
#include <optional>
#include <vector>

namespace zanvo::stock {

inline constexpr qint64 kDefaultSizeThreshold = 5;

struct SizeLevel {
  qint64 stock = 0;
  std::optional<qint64> threshold;
};

struct ProductLevel {
  bool trackStock = true;
  bool isWeighed = false;
  std::optional<qint64> weighedStock;      // NULL counts as 0
  std::optional<qint64> weighedThreshold;
  std::vector<SizeLevel> sizes;            // live sizes only
};

bool isRunningOut(const ProductLevel& p);
bool isOut(const ProductLevel& p);

enum class StockFilter { all, low, out };
bool passesFilter(StockFilter filter, const ProductLevel& p);

}  // namespace zanvo::stock
