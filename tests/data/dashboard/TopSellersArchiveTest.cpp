/*
 * Checks the top-seller list of the last seven local days and the fetch that brings old sales from
 * the server into the local archive tables. The top-seller tests insert sale lines, then wait for
 * the provider's answer from the read worker. The fetch tests send the fake backend's selects to
 * canned tables, run the coroutine to its end through a blocking helper, and inspect both the
 * recorded requests and the stored rows. Top sellers follow the real clock, so their rows are
 * placed relative to today, while the fetch test that checks a cut-off date sets the fixture's
 * clock.
 */
#include "support/FakeBackend.h"
#include "support/RepoFixture.h"
#include "data/saleshistory/ArchiveFetchWrites.h"
#include "data/dashboard/TopSellerQueries.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

using namespace zanvo;

namespace {

class TopSellers : public test::RepoFixture {};

TEST_F(TopSellers, LastSevenLocalDaysBestFirst) {
  // The query reads the real clock: the lines are placed relative to today.
  const QDateTime localMidnight = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
  int n = 0;
  // These lines name no sale and still count as sold. The variant "vNull" also gets a NULL name,
  // for the fallback checked at the end.
  auto line = [&](QString variant, QVariant qty, QDateTime at, QString shop = "shop1") {
    insert("sale_items", {{"id", QString("i%1").arg(++n)}, {"shop_id", shop}, {"product_variant_id", variant},
                          {"product_name_snapshot", variant == "vNull" ? QVariant() : QVariant("Name " + variant)},
                          {"variant_label_snapshot", "1kg"}, {"quantity", qty}, {"created_at", isoTimestamp(at)}});
  };
  line("vA", 2, localMidnight.addSecs(60));
  line("vA", 1, localMidnight.addDays(-6).addSecs(1));      // six local days ago: counted
  // Separates local days from a rolling week: at 15:00 today this line is 6 days 15 hours old, so
  // a 168-hour window would count it and put vB first with 6.
  line("vB", 5, localMidnight.addDays(-6).addSecs(-1));     // seven local days ago: not counted
  line("vB", 1, localMidnight.addDays(-1));
  line("vNull", QVariant(), localMidnight.addSecs(120));    // NULL quantity counts as 1
  // Nine units would top the list if the shop were not tested.
  line("vC", 9, localMidnight.addSecs(60), "shop2");
  // A weighed line has no variant and gets no entry, so the list holds three sellers: vA, vB and
  // vNull.
  insert("sale_items", {{"id", "weighed"}, {"shop_id", "shop1"}, {"product_id", "p"}, {"quantity_grams", 500},
                        {"created_at", isoTimestamp(localMidnight)}});
  auto& c = container();
  const auto held = c.listen(topSellersProvider, [] {});  // kept while the read worker answers
  EXPECT_TRUE(test::waitUntil([&] { return !c.read(topSellersProvider).isLoading(); }));
  const auto& v = c.read(topSellersProvider);
  ASSERT_TRUE(v.hasValue()) << v.errorText().toStdString();
  const auto& list = v.value();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (TopSeller{"vA", "Name vA", QString("1kg"), 3}));
  EXPECT_EQ(list[1].unitsSold, 1);
  EXPECT_EQ(list[2].unitsSold, 1);
  // vB and vNull tie at one unit and the test leaves their order open, so the entry is picked by
  // its id.
  const TopSeller& nullName = list[1].variantId == "vNull" ? list[1] : list[2];
  EXPECT_EQ(nullName.productName, "Unknown");

  // With the store gone as well as the shop, the empty list has to come without a query.
  setLocalStore(nullptr);
  EXPECT_TRUE(container(std::nullopt).read(topSellersProvider).value().empty());
}

TEST_F(TopSellers, RefundLinesCountAgainstWhatWasSold) {
  // Sold 1 tea and 3 rice today; the tea came back, and one rice: tea is no top seller, rice sold 2.
  const QString at = isoTimestamp(QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).addSecs(60));
  insert("sales", {{"id", "s1"}, {"shop_id", "shop1"}, {"is_return", 0}, {"sold_at", at}});
  insert("sales", {{"id", "r1"}, {"shop_id", "shop1"}, {"is_return", 1}, {"original_sale_id", "s1"}, {"sold_at", at}});
  int n = 0;
  auto line = [&](QString sale, QString variant, int qty) {
    // Refund lines carry positive quantities like any other; what makes them subtract is is_return
    // on the sale they name. No label is stored, hence the nullopt in the expected entry.
    insert("sale_items", {{"id", QString("i%1").arg(++n)}, {"shop_id", "shop1"}, {"sale_id", sale},
                          {"product_variant_id", variant}, {"product_name_snapshot", variant},
                          {"quantity", qty}, {"created_at", at}});
  };
  line("s1", "tea", 1);
  line("s1", "rice", 3);
  line("r1", "tea", 1);
  line("r1", "rice", 1);
  auto& c = container();
  const auto held = c.listen(topSellersProvider, [] {});
  EXPECT_TRUE(test::waitUntil([&] { return !c.read(topSellersProvider).isLoading(); }));
  const auto& v = c.read(topSellersProvider);
  ASSERT_TRUE(v.hasValue()) << v.errorText().toStdString();
  // Tea nets 1 - 1 = 0 and is left out altogether, not listed with zero units.
  EXPECT_EQ(v.value(), (std::vector<TopSeller>{{"rice", "rice", std::nullopt, 2}}));
}

// The server's rows, all of a table's given to every read of it; every read is recorded.
struct CannedTables {
  QJsonArray sales, items;
  // Kept in the order asked, so a test can tell that the sales were read before their items.
  std::vector<std::pair<QString, Query>> requests;
  bool failItems = false;

  // Both arguments are taken by value: a coroutine's reference parameters could dangle once it has
  // been suspended.
  QCoro::Task<QJsonArray> select(QString table, Query query) {
    // Recorded before the failure check, so a read that fails is still counted.
    requests.emplace_back(table, query);
    if (table == "sale_items" && failItems) throw DataApiError("boom", "500");
    QJsonArray answer = table == "sales" ? sales : items;  // a copy: co_return moves from what it is given
    co_return answer;
  }
};

// Runs the fetch to its end, passing on its failure (QCoro's waitFor would wait forever).
QCoro::Task<void> capture(QCoro::Task<int> task, std::optional<int>& value, std::exception_ptr& error, bool& done) {
  // An exception is kept for the caller, not thrown on, as nothing awaits this task. The three
  // references must outlive the coroutine.
  try {
    value = co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  // Set last, on success and failure alike, because the waiting caller reads the value and the
  // error as soon as it sees this.
  done = true;
}

class ArchiveFetch : public test::RepoFixture {
protected:
  // The handler refers to tables_, which is declared before server_ and so is destroyed after it.
  ArchiveFetch() {
    server_.onSelect = [this](QString table, Query query) { return tables_.select(std::move(table), std::move(query)); };
  }

  // Turns the asynchronous fetch into a plain call: it runs the event loop until the task is done,
  // then returns the count or throws the fetch's own exception.
  int fetch(QString text) {
    std::optional<int> value;
    std::exception_ptr error;
    bool done = false;
    capture(fetchArchivedSalesByReceipt(text, "shop1", &server_, &db()), value, error, done);
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    if (error) std::rethrow_exception(error);
    // -1 means that no result arrived, which keeps it apart from a fetch that found 0 sales.
    return value.value_or(-1);
  }
  CannedTables tables_;
  test::FakeBackend server_;
};

TEST_F(ArchiveFetch, UnusableTextsAskNothing) {
  // Eight digits are one more than the longest receipt number searched for. A space inside the
  // number is refused, while spaces around it are accepted, as " 12 " shows in a later test.
  for (QString text : {"", "  ", "abc", "0", "-5", "12345678", "12.5", "1 2"}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(fetch(text), 0);
  }
  EXPECT_TRUE(tables_.requests.empty());
}

TEST_F(ArchiveFetch, ReceiptPrefixRanges) {
  // Each range adds one digit: with k more digits, 12 covers 12 x 10^k to 13 x 10^k - 1, so k = 2
  // gives 1200 to 1299. The ranges stop at seven digits.
  EXPECT_EQ(receiptNumberOrGroup(12),
            "(receipt_number.eq.12,and(receipt_number.gte.120,receipt_number.lte.129),"
            "and(receipt_number.gte.1200,receipt_number.lte.1299),and(receipt_number.gte.12000,receipt_number.lte.12999),"
            "and(receipt_number.gte.120000,receipt_number.lte.129999),"
            "and(receipt_number.gte.1200000,receipt_number.lte.1299999))");
  // Seven digits leave no room for another, so only the exact match remains.
  EXPECT_EQ(receiptNumberOrGroup(1234567), "(receipt_number.eq.1234567)");
}

TEST_F(ArchiveFetch, StoresOnlyLocalColumnsOfTheReturnedSales) {
  clock_->set(QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC));
  // Both sales match "12", the second by prefix as 125. It also lacks several columns, including
  // its date, and must be stored all the same.
  tables_.sales = QJsonArray{
      QJsonObject{{"id", "s1"}, {"shop_id", "shop1"}, {"receipt_number", 12}, {"total_amount", 450.5}, {"is_return", false},
                  {"mixed_payment_details", QJsonObject{{"cash", 100}}}, {"server_only", "x"},
                  {"sold_at", "2025-01-02T10:00:00.000Z"}},
      QJsonObject{{"id", "s2"}, {"shop_id", "shop1"}, {"receipt_number", 125}, {"is_return", true}}};
  tables_.items = QJsonArray{QJsonObject{{"id", "i1"}, {"sale_id", "s1"}, {"quantity", 2}, {"another_server_column", 1}}};
  // The result counts sales only; the stored item does not make it 3.
  EXPECT_EQ(fetch(" 12 "), 2);

  ASSERT_EQ(tables_.requests.size(), 2u);
  const Query& q = tables_.requests[0].second;
  EXPECT_EQ(tables_.requests[0].first, "sales");
  EXPECT_EQ(q.limit, 100);
  EXPECT_EQ(q.order, "sold_at.desc.nullslast");
  EXPECT_EQ(q.orGroup, receiptNumberOrGroup(12));
  ASSERT_EQ(q.filters.size(), 2u);
  EXPECT_EQ(q.filters[0].column, "shop_id");
  EXPECT_EQ(q.filters[0].value, "shop1");
  EXPECT_EQ(q.filters[1].op, "lt");
  // Local midnight of 1 June minus 88 days is 5 March 00:00 in Karachi, 4 March 19:00 UTC.
  EXPECT_EQ(q.filters[1].value, "2025-03-04T19:00:00.000Z");
  EXPECT_EQ(tables_.requests[1].first, "sale_items");
  // One read asks for the items of all the sales found, not one read per sale.
  EXPECT_EQ(tables_.requests[1].second.filters[0].op, "in");

  auto s1 = db().get("SELECT * FROM archived_sales WHERE id = 's1'");
  EXPECT_EQ(s1.integer("receipt_number"), 12);
  EXPECT_DOUBLE_EQ(s1.real("total_amount"), 450.5);
  // JSON values are converted for SQLite: false becomes 0, true becomes 1, and an object becomes
  // compact JSON text.
  EXPECT_EQ(s1.integer("is_return"), 0);
  EXPECT_EQ(s1.text("mixed_payment_details"), "{\"cash\":100}");
  // Columns the local table lacks are dropped, so extra fields from the server do not make the
  // write fail.
  EXPECT_FALSE(s1.has("server_only"));
  EXPECT_EQ(db().get("SELECT is_return FROM archived_sales WHERE id = 's2'").integer("is_return"), 1);
  EXPECT_EQ(db().get("SELECT quantity FROM archived_sale_items WHERE id = 'i1'").integer("quantity"), 2);
  // Local-only tables never reach the upload queue.
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n"), 0);

  // Fetching again replaces rows instead of doubling them.
  EXPECT_EQ(tables_.requests.size(), 2u);
  EXPECT_EQ(fetch("12"), 2);
  // The second fetch asks the server for both tables again, even though the archive already holds
  // the rows.
  EXPECT_EQ(tables_.requests.size(), 4u);
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM archived_sales").integer("n"), 2);
}

TEST_F(ArchiveFetch, NothingFoundAndFailuresPassOn) {
  EXPECT_EQ(fetch("99"), 0);
  // With no sales found there are no ids to ask items for, so the second read is skipped.
  EXPECT_EQ(tables_.requests.size(), 1u);
  tables_.sales = QJsonArray{QJsonObject{{"id", "s1"}, {"shop_id", "shop1"}}};
  tables_.failItems = true;
  // The failure occurs in the items read, after the sales have been received, and must reach the
  // caller with its type intact instead of becoming a count.
  EXPECT_THROW(fetch("1"), DataApiError);
}

}  // namespace
