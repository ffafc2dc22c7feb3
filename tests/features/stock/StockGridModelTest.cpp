// The stock grid's rows following a search or a filter: the rows that went are removed and the
// rows that came inserted, never a reset, so rows that stay keep their index objects (the
// current card, the scroll position); checked on every step by QAbstractItemModelTester.
#include "features/stock/StockOverviewScreen.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

using zanvo::features::stock::StockGridModel;

namespace {

std::vector<int> rowsOf(const StockGridModel& m) {
  std::vector<int> out;
  for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.data(m.index(r), Qt::UserRole).toInt());
  return out;
}

// The products of `order` (the display order) that `keep` says are shown.
std::vector<int> shown(const std::vector<int>& order, const std::vector<bool>& keep) {
  std::vector<int> out;
  for (size_t k = 0; k < order.size(); ++k)
    if (keep[k]) out.push_back(order[k]);
  return out;
}

}  // namespace

TEST(StockGridModel, SearchesAndFiltersMoveRowsWithoutAReset) {
  // Twelve products whose display order is not their index order.
  const std::vector<int> order{7, 2, 11, 0, 5, 9, 1, 3, 10, 6, 4, 8};
  std::vector<int> positions(order.size());
  for (size_t k = 0; k < order.size(); ++k) positions[size_t(order[k])] = int(k);
  auto pick = [&](const char* mask) {
    std::vector<bool> keep;
    for (const char* c = mask; *c; ++c) keep.push_back(*c == '1');
    return shown(order, keep);
  };
  const std::vector<std::vector<int>> steps{
      pick("111111111111"),  // everything
      pick("101010101010"),  // a first letter: every other one
      pick("100010001000"),  // narrowing
      pick("000000000000"),  // nothing matches
      pick("000000000001"),  // one at the end
      pick("110000000001"),  // two come before it
      pick("011111111110"),  // the ends go, the middle comes
      pick("111111111111"),  // cleared
  };
  StockGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setRows(steps[0]);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  for (size_t s = 1; s < steps.size(); ++s) {
    // Each row that stays is followed by an index held across the change.
    std::vector<std::pair<int, QPersistentModelIndex>> held;
    for (int r = 0; r < model.rowCount(); ++r)
      held.emplace_back(rowsOf(model)[size_t(r)], QPersistentModelIndex(model.index(r)));
    model.updateRows(steps[s], positions);
    EXPECT_EQ(rowsOf(model), steps[s]) << "step " << s;
    for (const auto& [product, index] : held) {
      const bool stays = std::find(steps[s].begin(), steps[s].end(), product) != steps[s].end();
      EXPECT_EQ(index.isValid(), stays) << "step " << s << ", product " << product;
      if (stays && index.isValid()) {
        EXPECT_EQ(model.productAt(index.row()), product) << "step " << s;
      }
    }
  }
  EXPECT_EQ(resets.count(), 0);
}

TEST(StockGridModel, RandomSubsetsOfALargeCatalogue) {
  constexpr int kProducts = 2000;
  std::vector<int> order(kProducts);
  for (int i = 0; i < kProducts; ++i) order[size_t(i)] = (i * 7919) % kProducts;  // a fixed shuffle
  std::vector<int> positions(kProducts);
  for (int k = 0; k < kProducts; ++k) positions[size_t(order[size_t(k)])] = k;
  std::mt19937 rng(33);
  StockGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setRows(order);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  for (int step = 0; step < 40; ++step) {
    const unsigned density = 1 + rng() % 100;  // from nearly none to all
    std::vector<bool> keep(kProducts);
    for (int k = 0; k < kProducts; ++k) keep[size_t(k)] = rng() % 100 < density;
    const auto target = shown(order, keep);
    model.updateRows(target, positions);
    ASSERT_EQ(rowsOf(model), target) << "step " << step;
  }
  EXPECT_EQ(resets.count(), 0);
}
