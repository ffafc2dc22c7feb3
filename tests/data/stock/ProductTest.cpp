// Product values compare by their fields; the digest made when they are read only lets the
// unchanged rows of a re-run list compare without reading their texts.
#include "data/stock/Product.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

const QStringList kColumns{"id",          "category_id",         "name",      "brand",
                           "is_weighed",  "weighed_unit",        "current_rate_per_unit",
                           "current_stock_grams", "low_stock_threshold_grams", "track_stock",
                           "barcode",     "shop_id",             "is_active"};

QVariantList teaValues() {
  return {QString("p1"), QString("c1"), QString("Tea"), QString("Tapal"), qint64(1), QString("kg"),
          800.0,         qint64(2500),  qint64(500),    qint64(1),         QString("123"), QString("s1"), qint64(1)};
}

Product read(const QVariantList& values) {
  return Product::fromRow(Row(std::make_shared<const ColumnIndex>(kColumns), std::vector<QVariant>(values.begin(), values.end())));
}

}  // namespace

TEST(Product, ReadValuesCarryADigestAndEqualRowsGiveEqualValues) {
  const Product a = read(teaValues());
  const Product b = read(teaValues());
  EXPECT_NE(a.rowDigest, 0u);
  EXPECT_EQ(a.rowDigest, b.rowDigest);
  EXPECT_EQ(a, b);
}

// Each column the value holds, changed in the store, changes the digest and makes the values
// differ, read or made by hand; a column the value does not hold (the shop) changes neither.
TEST(Product, EveryFieldCountsWhetherReadOrMadeByHand) {
  const Product base = read(teaValues());
  const std::vector<std::pair<int, QVariant>> changes = {
      {0, QString("p2")}, {1, QString("c2")}, {2, QString("Tea ")}, {3, QVariant()},  {4, qint64(0)},
      {5, QString("l")},  {6, 801.0},         {7, qint64(2499)},    {8, QVariant()},  {9, qint64(0)},
      {10, QString("124")}};
  for (const auto& [column, value] : changes) {
    QVariantList values = teaValues();
    values[column] = value;
    const Product changed = read(values);
    EXPECT_NE(changed.rowDigest, base.rowDigest) << kColumns[column].toStdString();
    EXPECT_NE(changed, base) << kColumns[column].toStdString() << " (read)";
    Product byHand = changed;
    byHand.rowDigest = 0;
    EXPECT_NE(byHand, base) << kColumns[column].toStdString() << " (made by hand)";
    Product same = base;
    same.rowDigest = 0;
    EXPECT_EQ(same, base);
  }
  QVariantList otherShop = teaValues();
  otherShop[11] = QString("s2");
  EXPECT_EQ(read(otherShop).rowDigest, base.rowDigest);
  EXPECT_EQ(read(otherShop), base);
  // Texts that move from one field to the next.
  QVariantList moved = teaValues();
  moved[0] = QString("p1c");
  moved[1] = QString("1");
  EXPECT_NE(read(moved).rowDigest, base.rowDigest);
}
