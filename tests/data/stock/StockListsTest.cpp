// The lists behind the receipts history, the archive and the deal picker.
#include "data/stock/ArchiveList.h"
#include "data/stock/DealForm.h"
#include "data/stock/ReceiptsHistory.h"
#include "i18n/Strings.h"
#include "support/RepoFixture.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
// receipt() writes to the stock_receipts table and receipts() reads back through the provider, so
// the two together exercise the real query. row() skips the database and builds the in-memory rows
// that the search function takes.
class StockListsTest : public RepoFixture {
protected:
  // The defaults go in first and the extras after them. Inserting a key that is already there
  // replaces its value, so a test can override shop_id or received_at. A column named in neither
  // map is left out of the insert.
  static void receipt(const QString& id, const QVariantMap& extra) {
    QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"received_at", "2024-05-01T10:00:00.000Z"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
    insert("stock_receipts", m);
  }
  // The subscription stays in sub until the return, and pump() runs before the read so that the
  // provider has had its turn to load. If there is still no value the expectation fails and an
  // empty list comes back, which spares the caller a read of a missing value.
  std::vector<ReceiptRow> receipts(std::optional<QString> shop = QStringLiteral("shop1")) {
    auto& k = container(shop);
    auto sub = k.listen(receiptsHistoryProvider, [] {});
    pump();
    const auto& v = k.read(receiptsHistoryProvider);
    EXPECT_TRUE(v.hasValue());
    return v.hasValue() ? v.value() : std::vector<ReceiptRow>{};
  }
  static ReceiptRow row(const QString& vendor, const QString& status, std::optional<qint64> number, double total,
                        const QString& receivedUtc, std::optional<QString> invoice = std::nullopt) {
    ReceiptRow r;
    // The id joins vendor and status, so two rows of one table need a different pair to have
    // different ids.
    r.id = vendor + status;
    r.vendorName = vendor;
    r.paymentStatus = status;
    r.receiptNumber = number;
    r.totalCost = total;
    r.receivedAt = utc(receivedUtc);
    r.invoiceNumber = invoice;
    return r;
  }
};
}  // namespace

TEST_F(StockListsTest, ReceiptsAreTheShopsNewest100WithVendorNamesArchivedOrMissing) {
  insert("vendors", {{"id", "ven1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"},
                     {"deleted_at", "2024-01-01T00:00:00.000Z"}});
  // Receipt i arrives i minutes after 10:00 and has number i + 1. So r0 is the oldest, and r100,
  // number 101 at 11:40, is the newest of this run.
  for (int i = 0; i < 101; ++i)
    receipt(QString("r%1").arg(i), {{"vendor_id", "ven1"}, {"receipt_number", i + 1}, {"total_cost", 100},
                                    {"received_at", isoTimestamp(utc("2024-05-01T10:00:00Z").addSecs(i * 60))}});
  // Its 2030 date is later than all the others, so without the filter by shop this row would take
  // the first place.
  receipt("other-shop", {{"shop_id", "shop2"}, {"received_at", "2030-01-01T00:00:00.000Z"}});
  // No vendors row has the id "gone", and neither a payment status nor a number is written. The
  // 2029 date puts this row at list[0], where the fallbacks are checked. It also makes 102
  // receipts for shop1, two over the limit.
  receipt("no-vendor", {{"vendor_id", "gone"}, {"received_at", "2029-01-01T00:00:00.000Z"}});
  const auto list = receipts();
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[0].id, "no-vendor");
  EXPECT_EQ(list[0].vendorName, t().stock.unknownVendor);
  EXPECT_EQ(list[0].paymentStatus, "unpaid");  // NULL status
  EXPECT_FALSE(list[0].receiptNumber.has_value());
  EXPECT_EQ(list[1].vendorName, "Ali Traders");  // archived vendor keeps its name
  EXPECT_EQ(list[1].receiptNumber, 101);
  // The oldest two (receipt numbers 1 and 2) fall off; 100 rows are left.
  for (const auto& r : list) EXPECT_NE(r.receiptNumber.value_or(0), 1);
  // Without a shop the list is empty; it does not widen to the receipts of both shops.
  EXPECT_TRUE(receipts(std::nullopt).empty());
}

// An unreadable time does not drop the row or fail the load.
TEST_F(StockListsTest, ReceiptRowWithoutATimeTakesTheTimeOfReading) {
  receipt("r1", {{"received_at", "not a time"}, {"total_cost", 1250.6}});
  const auto list = receipts();
  ASSERT_EQ(list.size(), 1u);
  // The comparison is exact, so it holds only while the fixture's clock stands still between the
  // load and this line.
  EXPECT_EQ(list[0].receivedAt, clock_->now());
  EXPECT_DOUBLE_EQ(list[0].totalCost, 1250.6);
}

TEST_F(StockListsTest, ReceiptTimesShowInLocalTime) {
  // Karachi is five hours ahead: a receipt stored late on 6 May reads as 7 May.
  EXPECT_EQ(receiptDateTimeText(utc("2024-05-06T20:30:00Z")), "2024-05-07 01:30");
  EXPECT_EQ(receiptDateText(utc("2024-05-06T20:30:00Z")), "2024-05-07");
  // 04:05 plus five hours stays on the same day, and the month, day and hour keep their leading
  // zeros.
  EXPECT_EQ(receiptDateTimeText(utc("2024-12-03T04:05:00Z")), "2024-12-03 09:05");
}

TEST_F(StockListsTest, ReceiptSearchTable) {
  const std::vector<ReceiptRow> rows{
      row("Ali Traders", "paid", 12, 500, "2024-01-05T06:00:00Z", QString("INV-77")),
      row("Bilal & Sons", "unpaid", 112, 1200, "2024-02-05T06:00:00Z"),
      row("Ali", "partial", std::nullopt, 1250.6, "2024-12-03T06:00:00Z"),
      row("Kamran", "paid", 7, 80, "2024-05-06T20:30:00Z"),
  };
  struct Case {
    const char* search;
    QStringList vendors;
  };
  // The expected vendors stand in the order of the rows, since the search filters without sorting.
  // For "ali " the vendor "Ali" drops out because nothing follows its name. For "12" that same row
  // would also pass on its total, which is shown as 1251.
  const Case cases[] = {
      {"", {"Ali Traders", "Bilal & Sons", "Ali", "Kamran"}},
      {"   ", {"Ali Traders", "Bilal & Sons", "Ali", "Kamran"}},  // only spaces filter nothing
      {"ALI", {"Ali Traders", "Ali"}},
      {"ali ", {"Ali Traders"}},  // the trailing blank is kept
      {"paid", {"Ali Traders", "Bilal & Sons", "Kamran"}},  // "unpaid" holds "paid"
      {"12", {"Ali Traders", "Bilal & Sons", "Ali"}},  // number 12 and 112, total 1200, 2024-12-03
      {"1251", {"Ali"}},                                // 1250.6 rounds to 1251
      {"inv-7", {"Ali Traders"}},
      {"2024-05-07", {"Kamran"}},  // local date, not the stored UTC one
      {"2024-05-06", {}},
  };
  for (const auto& c : cases) {
    QStringList got;
    for (const auto& r : receiptsMatching(rows, c.search)) got << r.vendorName;
    EXPECT_EQ(got, c.vendors) << c.search;
  }
}

TEST_F(StockListsTest, ArchiveSearchAndColumns) {
  std::vector<ArchivedRow> rows(3);
  rows[0].id = "a", rows[0].name = "Cola", rows[0].detail = "Pepsico";
  rows[1].id = "b", rows[1].name = "Pepsi";
  rows[2].id = "c", rows[2].name = "Rice";
  // Joining the ids into one string lets a single comparison check both which rows pass and their
  // order.
  auto ids = [&](const QString& q) {
    QStringList out;
    for (const auto& r : archivedMatching(rows, q)) out << r.id;
    return out.join(',');
  };
  EXPECT_EQ(ids("  "), "a,b,c");
  // Row a passes on its detail "Pepsico" and row b on its name. The blanks around the word are cut
  // here, unlike in the receipts search, where a trailing blank counts.
  EXPECT_EQ(ids(" PEPSI "), "a,b");  // brand or name, any case
  EXPECT_EQ(ids("xyz"), "");
  // The widths come in pairs around each step, such as 639 and 640: the last width of one column
  // count and the first of the next.
  const std::pair<int, int> widths[] = {{639, 1}, {640, 2}, {979, 2}, {980, 3}, {1299, 3}, {1300, 4}};
  for (auto [width, columns] : widths) EXPECT_EQ(archiveColumns(width), columns) << width;
}

TEST_F(StockListsTest, DealPickerCandidates) {
  std::vector<Product> products(3);
  products[0].id = "p1", products[0].name = "Burger";
  products[1].id = "p2", products[1].name = "Cola";
  // This product is weighed and gets no size below, so it has no line to offer in the picker.
  products[2].id = "p3", products[2].name = "Loose Sugar", products[2].isWeighed = true;
  VariantsByProduct sizes;
  auto add = [&](const QString& id, const QString& product, const QString& label, double price) {
    ProductVariant v;
    v.id = id;
    v.productId = product;
    v.sizeLabel = label;
    v.sellingPrice = price;
    // The check must come before the next line, because the [] there creates the entry. The other
    // way round, contains() would be true at once and the product would be missing from order.
    if (!sizes.byProduct.contains(product)) sizes.order << product;
    sizes.byProduct[product].push_back(v);
  };
  add("b1", "p1", "Default", 350);
  add("c1", "p2", "1.5L", 180);
  add("c2", "p2", "500ml", 80);
  auto labels = [&](const QString& q) {
    QStringList out;
    for (const auto& l : dealCandidates(products, sizes, q)) out << l.label + "=" + QString::number(l.sellingPrice);
    return out.join(", ");
  };
  // A size called "Default" shows as the bare product name, while Cola's sizes carry their labels
  // in brackets.
  EXPECT_EQ(labels(""), "Burger=350, Cola (1.5L)=180, Cola (500ml)=80");  // weighed: nothing
  EXPECT_EQ(labels(" co "), "Cola (1.5L)=180, Cola (500ml)=80");
  EXPECT_EQ(labels("500ml"), "");  // size labels are not searched
  // The same "Default" size loaded from a saved deal keeps its label in brackets.
  DealComponent stored;
  stored.productVariantId = "b1";
  stored.productName = "Burger";
  stored.variantLabel = "Default";
  stored.sellingPrice = 350;
  stored.quantity = 4;
  // Lines of a saved deal are built from the stored names alone, without the catalogue, and the
  // component's quantity 4 becomes the line's qty.
  const auto lines = dealLinesOf({stored});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].label, "Burger (Default)");
  EXPECT_EQ(lines[0].qty, 4);
}
