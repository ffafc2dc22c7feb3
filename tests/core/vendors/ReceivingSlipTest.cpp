// The receiving slip: its shared text byte for byte against reviewed fixtures, the printed
// document's rows, and how stored item rows become slip lines.
#include "core/vendors/ReceivingSlip.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// A file that cannot be opened gives a marker text instead of an empty string, so the comparison
// fails with the fixture's name in its output.
QString fixture(const char* name) {
  QFile f(QStringLiteral(ZANVO_SOURCE_DIR "/tests/core/vendors/slips/") + QString::fromLatin1(name));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing fixture %1>").arg(QString::fromLatin1(name));
  return QString::fromUtf8(f.readAll());
}

// Vendor, time and, by default, the number stay fixed, so the slips differ only in the amounts,
// the status and whether a number is present.
SlipHeader header(double total, double paid, QString status, std::optional<qint64> number = 7) {
  SlipHeader h;
  h.vendorId = QStringLiteral("v1");
  h.vendorName = QStringLiteral("Ali Traders");
  h.receiptNumber = number;
  h.receivedAt = QDateTime::fromString(QStringLiteral("2025-03-01T09:15:02.123Z"), Qt::ISODateWithMs);
  h.totalCost = total;
  h.amountPaid = paid;
  h.paymentStatus = std::move(status);
  return h;
}

// The figures agree with the totals used in the fixtures: 12 x 45.5 = 546 and 25 x 120 = 3000,
// together 3546.
const std::vector<SlipItem> kItems = {
    {QStringLiteral("Sugar · 1kg"), QStringLiteral("12"), 45.5, 546},
    {QStringLiteral("Rice"), QStringLiteral("25.00 kg"), 120, 3000},
};

const SlipShop kShop{QStringLiteral("Madina Store"), QStringLiteral("Main Bazaar, Lahore"), QStringLiteral("03001234567")};

}  // namespace

TEST(ReceivingSlipText, MatchesTheFixturesByteForByte) {
  struct Case {
    const char* fixture;
    std::optional<SlipShop> shop;
    SlipHeader header;
  };
  const Case cases[] = {
      {"paid.txt", kShop, header(3546, 3546, QStringLiteral("paid"))},
      {"partial.txt", kShop, header(3546, 1000, QStringLiteral("partial"))},
      {"no_number.txt", std::nullopt, header(3546, 0, QStringLiteral("unpaid"), std::nullopt)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(slipShareText(c.shop, c.header, kItems).toStdString(), fixture(c.fixture).toStdString()) << c.fixture;
}

TEST(ReceivingSlip, DueStatusAndPaymentRows) {
  EXPECT_EQ(slipStatusWord(QStringLiteral("paid")), QStringLiteral("PAID"));
  EXPECT_EQ(slipStatusWord(QStringLiteral("partial")), QStringLiteral("PARTIAL"));
  // A status that is not recognised reads as UNPAID, so an unknown value cannot pass for a settled
  // slip.
  EXPECT_EQ(slipStatusWord(QStringLiteral("anything")), QStringLiteral("UNPAID"));
  EXPECT_DOUBLE_EQ(slipDue(header(1000, 400, "partial")), 600);
  // With a total of 0 there is nothing to pay, so the payment rows are left out.
  EXPECT_FALSE(slipShowsPayments(header(0, 0, "unpaid")));
  // The product is a hair above 3.03 in binary, and the due amount must come out as 0 rather than
  // as that tiny remainder.
  EXPECT_DOUBLE_EQ(slipDue(header(3 * 1.01, 3.03, "paid")), 0);  // 3.0300000000000002 paid 3.03

  const ReceiptDoc doc = slipDoc(std::nullopt, header(1000, 1000, QStringLiteral("paid"), std::nullopt), kItems);
  // Without a shop the title falls back to a plain word, so the printed slip still has a heading.
  EXPECT_EQ(doc.title, QStringLiteral("Shop"));
  EXPECT_EQ(doc.banner, QStringLiteral("STOCK RECEIVING"));
  EXPECT_EQ(doc.metaRows.size(), 3u);  // no "Slip #" without a number
  // The unit cost of 45.5 is printed rounded as Rs 46, but the line amount is the stored 546 and
  // not 12 x 46 = 552.
  EXPECT_EQ(doc.lines.front(), (RxLine{QStringLiteral("Sugar · 1kg"), QStringLiteral("12 x Rs 46"), QStringLiteral("Rs 546"), {}}));
  EXPECT_EQ(doc.totals, (std::vector<RxPair>{{"Paid", "Rs 1,000"}, {"Remaining", "Rs 0"}}));
  EXPECT_EQ(doc.grandTotal, (RxPair{"TOTAL", "Rs 1,000"}));
  EXPECT_FALSE(doc.copyMark);
  EXPECT_FALSE(doc.footer);
}

TEST(ReceivingSlip, ItemRowsBecomeLines) {
  struct Case {
    SlipItemRow row;
    const char* name;
    const char* qty;
  };
  // Each row holds a raw-item flag, name, unit, size label, quantity, weight in grams, unit cost
  // and line total. A raw item shows its quantity with its unit, 2.5 as "2.50 kg" and 3.0 as "3
  // piece". Other rows show a bare count or else the weight, where 1250 becomes "1.25 kg". A row
  // with nothing in it still gives a printable line, "Item" with "0".
  const Case cases[] = {
      {{true, QStringLiteral("Flour"), QStringLiteral("kg"), {}, 2.5, {}, 120, 300}, "Flour", "2.50 kg"},
      {{true, QStringLiteral("Boxes"), QStringLiteral("piece"), {}, 3.0, {}, 5, 15}, "Boxes", "3 piece"},
      {{false, QStringLiteral("Sugar"), {}, QStringLiteral("1kg"), 12.0, {}, 45, 540}, "Sugar · 1kg", "12"},
      {{false, QStringLiteral("Rice"), QStringLiteral("kg"), {}, {}, 750, 120, 90}, "Rice", "750 g"},
      {{false, QStringLiteral("Rice"), {}, {}, {}, 1250, 120, 150}, "Rice", "1.25 kg"},
      {{false, {}, {}, {}, {}, {}, {}, {}}, "Item", "0"},
  };
  for (const auto& c : cases) {
    const SlipItem item = slipItemFrom(c.row);
    EXPECT_EQ(item.productName, QString::fromUtf8(c.name));
    EXPECT_EQ(item.qtyLabel, QString::fromUtf8(c.qty)) << c.name;
  }
}
