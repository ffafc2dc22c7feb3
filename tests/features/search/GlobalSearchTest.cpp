// The global search query against a real local database with the program's schema, and the
// search sheet's debounce, hints and tap action.
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/search/GlobalSearch.h"
#include "data/shared/Session.h"
#include "ui/common/UiClock.h"
#include "features/search/GlobalSearchSheet.h"
#include "ui/theme/Theme.h"
#include "i18n/LocaleSettings.h"

#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace zanvo;
using namespace zanvo::features;

namespace {

// Counts the statements that reach the database.
class CountingDb : public SqlExecutor {
public:
  // Keeps only a reference, so the wrapped executor must outlive this object.
  explicit CountingDb(SqlExecutor& inner) : inner_(inner) {}
  // The count goes up before the call is passed on, so a statement that fails is counted as well.
  ExecResult execute(const QString& sql, const SqlArgs& args) override { ++count; return inner_.execute(sql, args); }
  Rows getAll(const QString& sql, const SqlArgs& args) override { ++count; return inner_.getAll(sql, args); }
  int count = 0;
private:
  SqlExecutor& inner_;
};

// A database of its own for each test, with helpers that fill in the columns a test does not care
// about. By default a row belongs to shop s1 and is not deleted.
struct SearchDb {
  // Declared before the store, so the folder exists when the file is opened and is removed only
  // after the store has been closed.
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());

  void product(const QString& id, const QString& name, QVariant brand = {}, QVariant barcode = {}, int active = 1,
               QVariant deletedAt = {}, const QString& shop = "s1") {
    store->execute("INSERT INTO products(id, shop_id, category_id, name, brand, barcode, is_weighed, is_active, "
                   "track_stock, deleted_at) VALUES (?, ?, 'c1', ?, ?, ?, 0, ?, 1, ?)",
                   {id, shop, name, brand, barcode, active, deletedAt});
  }
  // Stock belongs to the sizes and not to the product, so a product without a call to this has no
  // stock to show.
  void size(const QString& id, const QString& productId, int stock, QVariant deletedAt = {}) {
    store->execute("INSERT INTO product_variants(id, shop_id, product_id, size_label, selling_price, stock_quantity, "
                   "is_active, deleted_at) VALUES (?, 's1', ?, 'Default', 100, ?, 1, ?)",
                   {id, productId, stock, deletedAt});
  }
  void customer(const QString& id, const QString& name, QVariant phone = {}, const QString& type = "individual",
                QVariant business = {}, QVariant deletedAt = {}) {
    store->execute("INSERT INTO customers(id, shop_id, name, phone, customer_type, business_name, credit_limit, "
                   "deleted_at) VALUES (?, 's1', ?, ?, ?, ?, 0, ?)",
                   {id, name, phone, type, business, deletedAt});
  }
  // The account's id is made from the customer's, so this is for one balance per customer.
  void balance(const QString& customerId, double amount) {
    store->execute("INSERT INTO credit_accounts(id, shop_id, counterparty_type, counterparty_id, direction, "
                   "current_balance) VALUES (?, 's1', 'customer', ?, 'receivable', ?)",
                   {"ca-" + customerId, customerId, amount});
  }
  void sale(const QString& id, qint64 receipt, QVariant total, QVariant soldAt, const QString& table = "sales") {
    // A table name cannot be bound as a parameter, so it is joined into the statement, while the
    // values are bound. This lets the same helper fill archived_sales.
    store->execute("INSERT INTO " + table + "(id, shop_id, receipt_number, total_amount, sold_at) VALUES (?, 's1', ?, ?, ?)",
                   {id, receipt, total, soldAt});
  }
  void vendor(const QString& id, const QString& name, QVariant phone = {}, QVariant deletedAt = {}) {
    store->execute("INSERT INTO vendors(id, shop_id, name, phone, deleted_at) VALUES (?, 's1', ?, ?, ?)",
                   {id, name, phone, deletedAt});
  }
  std::vector<SearchHit> search(const QString& q, std::optional<QString> shop = QString("s1")) {
    return searchLocalData(*store, shop, q);
  }
};

// Keeps the order of the hits, so comparing the result also checks the ranking. Without a kind it
// lists all of them.
QStringList titles(const std::vector<SearchHit>& hits, std::optional<SearchHitKind> kind = std::nullopt) {
  QStringList out;
  for (const auto& h : hits)
    if (!kind || h.kind == *kind) out << h.title;
  return out;
}

}  // namespace

// All the queries run over one set of rows, most of which are near misses: each row is there to be
// found by some queries and passed over by others.
TEST(GlobalSearchQuery, WhatEachQueryFinds) {
  SearchDb db;
  db.product("p1", "Abdul Rice");
  db.product("p2", "Basmati Abbasi");
  // Holds "ab" only inside a word. A match has to begin at the start of a word, so neither this
  // product nor the brand Zab below is found.
  db.product("p3", "Xabc Soap");
  // Found through its brand, though the hit is still titled with the product's name.
  db.product("p4", "Tea", "Abc Brand");
  db.product("p5", "Soap", "Zab");
  db.product("p6", "Milk", {}, "12345");
  // The barcode contains 123 but does not begin with it, so the query "123" finds Milk and not
  // this one.
  db.product("p7", "Ghee", {}, "91234");
  // This and the next two would match "ab" by name. They are left out because one is inactive, one
  // deleted and one in another shop.
  db.product("p8", "Ab Archived", {}, {}, 0);
  db.product("p9", "Ab Deleted", {}, {}, 1, "2025-01-01T00:00:00Z");
  db.product("p10", "Ab Other Shop", {}, {}, 1, {}, "s2");
  // A percent sign is a wildcard in SQL's LIKE. Taken as one, "5%" would also find Disc 50 Pack,
  // so the pair shows that it is matched as typed.
  db.product("p11", "Disc 5% Pack");
  db.product("p12", "Disc 50 Pack");
  // The same for the underscore, which in LIKE stands for any one character and would let "a_"
  // find axb Shampoo too.
  db.product("p13", "a_b Shampoo");
  db.product("p14", "axb Shampoo");
  db.product("p15", "12 Grain Bread");
  // A customer with a business is titled with the business name first and the person's name in
  // brackets. The table expects "khan" and "kiryana" to find this one, and "rashid" not to.
  db.customer("c1", "Rashid Khan", "03001234567", "shop", "Ali Kiryana");
  db.customer("c2", "Abid", {}, "individual");
  db.customer("c3", "Ab Gone", {}, "individual", {}, "2025-01-01T00:00:00Z");
  db.vendor("v1", "Abbas Traders", "0321555");
  db.vendor("v2", "Ab Removed", {}, "2025-01-01T00:00:00Z");
  // The dates do not follow the numbers, so the query "12" can show that receipts come newest
  // first: 120 of 3 March, 1234 of 2 March, then 12 of 1 March.
  db.sale("s-12", 12, 1500.5, "2025-03-01T10:00:00Z");
  db.sale("s-120", 120, 99.4, "2025-03-03T10:00:00Z");
  // A sale without a total must still be found by its number.
  db.sale("s-1234", 1234, QVariant(), "2025-03-02T10:00:00Z");
  db.sale("s-5", 5, 10, "2025-03-04T10:00:00Z");
  // Begins with 12 and is newer than the three found, but archived sales are not searched.
  db.sale("a-125", 125, 10, "2025-03-05T10:00:00Z", "archived_sales");
  db.sale("s-neg", -12, 10, "2025-03-06T10:00:00Z");
  // The largest number a 64-bit integer can hold. It is found by its first 18 digits and by all
  // 19, while a query of 20 digits is more than any receipt can have and finds nothing.
  db.sale("s-max", std::numeric_limits<qint64>::max(), 7, "2025-03-07T10:00:00Z");

  struct Case {
    QString query;
    QStringList expected;  // titles in order, all kinds
  };
  const std::vector<Case> cases = {
      {"ab", {"Abdul Rice", "Basmati Abbasi", "Tea", "Abid", "Abbas Traders"}},
      {" AB ", {"Abdul Rice", "Basmati Abbasi", "Tea", "Abid", "Abbas Traders"}},
      {"a", {}},
      {"  a  ", {}},
      {"123", {"Milk", "Receipt #1234"}},
      {"5%", {"Disc 5% Pack"}},
      {"a_", {"a_b Shampoo"}},
      {"kiryana", {"Ali Kiryana (Rashid Khan)"}},
      {"khan", {"Ali Kiryana (Rashid Khan)"}},
      {"rashid", {}},
      {"0300", {"Ali Kiryana (Rashid Khan)"}},
      {"0321", {"Abbas Traders"}},
      {"12", {"12 Grain Bread", "Milk", "Receipt #120", "Receipt #1234", "Receipt #12"}},
      {"12a", {}},
      // Found by the digits a number is written with: no leading zero, no sign, up to the
      // largest number there can be, and nothing past it.
      {"012", {}},
      {"922337203685477580", {"Receipt #9223372036854775807"}},
      {"9223372036854775807", {"Receipt #9223372036854775807"}},
      {"92233720368547758070", {}},
      {"zzz", {}},
  };
  // The titles are joined into one text, so a failure prints both lists in full.
  for (const auto& c : cases)
    EXPECT_EQ(titles(db.search(c.query)).join(" | ").toStdString(), c.expected.join(" | ").toStdString()) << c.query.toStdString();
}

TEST(GlobalSearchQuery, SubtitlesAndRoutes) {
  SearchDb db;
  // The spaces around the brand are there to be trimmed from the subtitle.
  db.product("p1", "Cooking Oil", "  Dalda  ");
  // This size and the next add up to the 10 in stock shown in the subtitle.
  db.size("v1", "p1", 4);
  db.size("v2", "p1", 6);
  db.size("v3", "p1", 100, "2025-01-01T00:00:00Z");  // deleted sizes do not count
  db.product("p2", "Cooking Salt");
  db.customer("c1", "Cooper", "0300", "individual");
  // Shown in whole rupees with the half rounded up, so 1250.5 reads 1251.
  db.balance("c1", 1250.5);
  db.customer("c2", "Coop Zero", {}, "individual");
  // An account with nothing owed adds nothing to the subtitle, just as if there were no account.
  db.balance("c2", 0);
  db.vendor("v1", "Coop Vendor");
  db.sale("s1", 77, 1499.5, "2025-03-01T10:00:00Z");

  const auto hits = db.search("coo");
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0], (SearchHit{SearchHitKind::product, "Cooking Oil", "Dalda \u00b7 10 in stock", "/stock/p1/edit"}));
  EXPECT_EQ(hits[1], (SearchHit{SearchHitKind::product, "Cooking Salt", "", "/stock/p2/edit"}));
  // Within a kind the hits are sorted by name. Coop Zero comes before Cooper because a space sorts
  // before a letter.
  EXPECT_EQ(hits[2], (SearchHit{SearchHitKind::customer, "Coop Zero", "", "/udhari/c2"}));
  EXPECT_EQ(hits[3], (SearchHit{SearchHitKind::customer, "Cooper", "0300 \u00b7 Udhari: 1251", "/udhari/c1"}));
  // A product, customer or receipt opens by its id, but a vendor hit leads to the list of vendors.
  EXPECT_EQ(hits[4], (SearchHit{SearchHitKind::vendor, "Coop Vendor", "", "/vendors"}));

  const auto receipts = db.search("77");
  ASSERT_EQ(receipts.size(), 1u);
  // The total is rounded like a balance, 1499.5 to 1500, and only the date is kept from the time
  // of sale.
  EXPECT_EQ(receipts[0], (SearchHit{SearchHitKind::receipt, "Receipt #77", "1500 \u00b7 2025-03-01", "/sale/s1/detail"}));
}

// Balances are sums of real rupees that binary floats hold only nearly; the customer's
// subtitle reads them in whole paisa.
TEST(GlobalSearchQuery, BalanceIsReadInWholePaisa) {
  struct Case {
    double balance;
    QString subtitle;
  };
  // The balance is brought to whole paisa first and to rupees after that. 10.4999... becomes 1050
  // paisa and then Rs 11, where rounding it directly would give 10. Whether anything is owed is
  // also decided in paisa, so 30 paisa still show, as 0.
  const Case cases[] = {
      {10.06 + 15.50 - 25.56, "0300"},                  // paid off: 3.55e-15 left, nothing owed
      {1044.83 + 1847.24 + 207.93 - 3100, "0300"},      // paid off from below: -4.5e-13
      {17.40 - 6.90, "0300 \u00b7 Udhari: 11"},          // 10.50 held as 10.4999...: the half goes up
      {0.10 + 0.20, "0300 \u00b7 Udhari: 0"},            // 30 paisa owed
  };
  for (const Case& c : cases) {
    // A new database for each case, so that only one customer matches.
    SearchDb db;
    db.customer("c1", "Cooper", "0300");
    db.balance("c1", c.balance);
    const auto hits = db.search("coo");
    ASSERT_EQ(hits.size(), 1u) << c.balance;
    EXPECT_EQ(hits[0].subtitle.toStdString(), c.subtitle.toStdString()) << c.balance;
  }
}

// The limit holds for each kind separately: seven products and seven vendors match, and five of
// each come back, so many hits of one kind cannot crowd out another.
TEST(GlobalSearchQuery, AtMostFivePerKind) {
  SearchDb db;
  for (int i = 0; i < 7; ++i) {
    db.product(QString("p%1").arg(i), QString("Pack %1").arg(i));
    db.vendor(QString("v%1").arg(i), QString("Pack Vendor %1").arg(i));
  }
  const auto hits = db.search("pa");
  EXPECT_EQ(titles(hits, SearchHitKind::product).size(), 5);
  EXPECT_EQ(titles(hits, SearchHitKind::vendor).size(), 5);
  EXPECT_EQ(titles(hits, SearchHitKind::product).first(), "Pack 0");
}

TEST(GlobalSearchQuery, NoShopOrShortQueryRunsNoStatement) {
  SearchDb db;
  db.product("p1", "Abdul Rice");
  CountingDb counting(*db.store);
  EXPECT_TRUE(searchLocalData(counting, std::nullopt, "abdul").empty());
  // Trimmed, this is one letter, and a search needs at least two.
  EXPECT_TRUE(searchLocalData(counting, QString("s1"), " a ").empty());
  EXPECT_EQ(counting.count, 0);
  EXPECT_EQ(searchLocalData(counting, QString("s1"), "ab").size(), 1u);
  // Products (their words counted, then read), customers, vendors: no receipt statement for letters.
  EXPECT_EQ(counting.count, 4);
  searchLocalData(counting, QString("s1"), "12");
  // Digits run the same four statements and one more for the receipts, so the count goes from 4 to
  // 9.
  EXPECT_EQ(counting.count, 9);
}

namespace {

// The process-wide store and a shop id that the test can change.
class SearchProviderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets a new store in its own folder, put in the process-wide place from which the
    // provider reads.
    setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema()));
    container.overrideWith(currentShopIdProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                               [this](state::Ref&, state::StreamSink<std::optional<QString>> sink) {
                                 // The sink is kept so that a test can change the shop later. It
                                 // is set only when the provider first runs, so a search must have
                                 // been read or followed before shopSink is used.
                                 shopSink = sink;
                                 sink.data(QString("s1"));
                               }));
  }
  void TearDown() override {
    // The subscriptions are let go while the store they search is still there.
    followed.clear();
    setLocalStore(nullptr);
  }
  // The search's value once the read worker has answered; the search is followed (as the sheet
  // follows it) for the rest of the test, so its answer is kept.
  const state::AsyncValue<std::vector<SearchHit>>& answer(const QString& query) {
    // One subscription for each exact text, with a listener that does nothing: its purpose is to
    // keep the provider in use.
    if (!followed.count(query)) followed.emplace(query, container.listen(globalSearchProvider(query), [] {}));
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_TRUE(test::waitUntil([&] { return !container.read(globalSearchProvider(query)).isLoading(); }));
    return container.read(globalSearchProvider(query));
  }
  // Waits until the sheet's current search has answered.
  static void settled(const features::GlobalSearchSheet& sheet) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // end the test as well.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet.loading(); }));
  }
  void product(const QString& id, const QString& name, const QString& shop = "s1") {
    localStore().execute("INSERT INTO products(id, shop_id, category_id, name, is_weighed, is_active, track_stock) "
                        "VALUES (?, ?, 'c1', ?, 0, 1, 1)",
                        {id, shop, name});
  }
  QTemporaryDir dir;
  state::ProviderContainer container;
  state::StreamSink<std::optional<QString>> shopSink;
  // Declared after the container, so that the subscriptions are also destroyed before it.
  std::map<QString, state::Subscription> followed;
};

}  // namespace

TEST_F(SearchProviderTest, ResultStaysForTheRunUntilTheShopChanges) {
  product("p1", "Basmati");
  // The statements run on the read worker: nothing is answered on this thread at once.
  followed.emplace("bas", container.listen(globalSearchProvider("bas"), [] {}));
  EXPECT_TRUE(container.read(globalSearchProvider("bas")).isLoading());
  const auto& first = answer("bas");
  ASSERT_TRUE(first.hasValue());
  EXPECT_EQ(titles(first.value()), QStringList{"Basmati"});
  product("p2", "Basil Seeds");
  // Gives a refresh the chance to arrive. Without it the next check could pass merely because it
  // came too early.
  test::drainEvents();
  EXPECT_EQ(titles(answer("bas").value()), QStringList{"Basmati"});
  // A different key (untrimmed) is a fresh search.
  EXPECT_EQ(titles(answer("bas ").value()), (QStringList{"Basil Seeds", "Basmati"}));
  product("p3", "Bashir Special", "s2");
  shopSink.data(QString("s2"));
  // Waits for the new titles and not just for the end of loading, since the old shop's result may
  // still be there at first.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto& v = container.read(globalSearchProvider("bas"));
    return v.hasValue() && titles(v.value()) == QStringList{"Bashir Special"};
  }));
  // Having no shop is not an error: the search answers with an empty list.
  shopSink.data(std::nullopt);
  EXPECT_TRUE(answer("bas").value().empty());
}

TEST_F(SearchProviderTest, FailingStatementBecomesTheProvidersError) {
  // Makes one of the search's statements fail while the others still work. The whole search then
  // counts as failed, without partial hits.
  localStore().execute("DROP TABLE vendors");
  const auto& v = answer("xy");
  EXPECT_TRUE(v.hasError());
  EXPECT_FALSE(v.errorText().isEmpty());
}

// Two searches asked one after the other before either answered: the sheet shows the newer
// text's hits only, never the older one's, whichever the worker finishes first.
TEST_F(SearchProviderTest, AnOlderAnswerNeverReplacesANewerSearch) {
  ui::applyAppTheme(ui::ThemeMode::light);
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  product("p1", "Banana");
  product("p2", "Basmati");
  product("p3", "Bakery Rusk");
  {
    features::GlobalSearchSheet sheet(container, {});
    // Each state of the list is recorded as it is shown. A stale answer that appears briefly and
    // is then replaced would not be seen in the final list.
    std::vector<QStringList> shown;
    QObject::connect(&sheet.model(), &ui::LiveListModelBase::refreshed, &sheet,
                     [&] { shown.push_back(titles(sheet.hits())); });
    // The pause runs out for both texts with no turn of the event loop in between, so the second
    // search is asked before the first can be answered.
    for (const QString& text : {QString("ba"), QString("bas")}) {
      sheet.field()->setText(text);
      // setText does not emit textEdited, which Qt keeps for edits by the user, so the test emits
      // it to stand for typing.
      emit sheet.field()->textEdited(text);
      clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
    }
    ASSERT_NO_FATAL_FAILURE(settled(sheet));
    test::drainEvents();
    EXPECT_EQ(titles(sheet.hits()), QStringList{"Basmati"});
    // Banana matches "ba" but not "bas", so its appearance would give away the older answer.
    for (const QStringList& seen : shown) EXPECT_FALSE(seen.contains("Banana")) << seen.join(", ").toStdString();
    // And the other way round: a wider search after a narrower one shows the wider hits.
    sheet.field()->setText("b");
    emit sheet.field()->textEdited("b");
    clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
    sheet.field()->setText("bak");
    emit sheet.field()->textEdited("bak");
    clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
    ASSERT_NO_FATAL_FAILURE(settled(sheet));
    test::drainEvents();
    EXPECT_EQ(titles(sheet.hits()), QStringList{"Bakery Rusk"});
  }
  // The clock is a local variable, so the process-wide pointer to it is cleared before it goes.
  // The sheet, which uses the clock, has already been destroyed at the end of the block above.
  ui::setUiClock(nullptr);
}

TEST_F(SearchProviderTest, SheetDebouncesShowsHintsAndOpensTheTappedHit) {
  ui::applyAppTheme(ui::ThemeMode::light);
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  product("p1", "Basmati");
  localStore().execute("INSERT INTO vendors(id, shop_id, name) VALUES ('v1', 's1', 'Bashir Traders')");
  QStringList opened;
  features::GlobalSearchSheet sheet(container, [&](const QString& r) { opened << r; });
  EXPECT_EQ(sheet.hintText(), "Keep typing to search");
  EXPECT_FALSE(sheet.clearButtonShown());

  // Letter by letter without a pause: one search, for the whole word, 220 ms after the last.
  QStringList queries;
  for (const QString& text : {QString("b"), QString("ba"), QString("bas")}) {
    sheet.field()->setText(text);
    emit sheet.field()->textEdited(text);
    clock.advanceMs(100);
    // query() gives the text being searched for, not the text in the field, so it stays empty
    // while the typing goes on.
    queries << sheet.query();
  }
  EXPECT_EQ(queries, (QStringList{"", "", ""}));
  // Together with the 100 ms after the last letter this makes exactly 220.
  clock.advanceMs(120);
  EXPECT_EQ(sheet.query(), "bas");
  ASSERT_NO_FATAL_FAILURE(settled(sheet));
  EXPECT_TRUE(sheet.clearButtonShown());
  // Products come before vendors, which puts the vendor at index 1 for the tap below.
  ASSERT_EQ(titles(sheet.hits()), (QStringList{"Basmati", "Bashir Traders"}));

  sheet.field()->setText(" b ");
  emit sheet.field()->textEdited(" b ");
  // After trimming one letter is left, too short for a search, so the first hint comes back.
  clock.advanceMs(220);
  EXPECT_EQ(sheet.hintText(), "Keep typing to search");

  sheet.field()->setText(" zzz ");
  emit sheet.field()->textEdited(" zzz ");
  clock.advanceMs(220);
  ASSERT_NO_FATAL_FAILURE(settled(sheet));
  // The hint quotes the text without the spaces typed around it.
  EXPECT_EQ(sheet.hintText(), "Nothing found for \"zzz\"");

  sheet.field()->setText("bas");
  emit sheet.field()->textEdited("bas");
  clock.advanceMs(220);
  ASSERT_NO_FATAL_FAILURE(settled(sheet));
  sheet.tapHit(1);
  EXPECT_EQ(opened, QStringList{"/vendors"});

  // After closing, a pending keystroke changes nothing.
  sheet.field()->setText("basm");
  emit sheet.field()->textEdited("basm");
  // Drops the waiting search, so even 500 ms later the query is still the one before.
  sheet.cancelPending();
  clock.advanceMs(500);
  EXPECT_EQ(sheet.query(), "bas");
  ui::setUiClock(nullptr);
}

// Right to left, what is typed keeps clear of the clear button at both ends of the text, from
// the first letter (before any result came back) to a text longer than the field.
TEST_F(SearchProviderTest, UrduTextKeepsClearOfTheClearButton) {
  ui::applyAppTheme(ui::ThemeMode::light);
  // The language and the layout direction are separate settings of the whole process. Both are set
  // here and put back at the end, so that later tests start in English from left to right.
  LocaleSettings::instance().setLocale(AppLocale::ur);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  product("p1", QString::fromUtf8("باسمتی چاول"));
  {
    features::GlobalSearchSheet sheet(container, {});
    sheet.resize(420, 300);
    // The sheet has to be shown, since isVisible is false for a button in a hidden window.
    sheet.show();
    QToolButton* clear = nullptr;
    // The line edit makes the button itself from an action, so it is recognised by the name of
    // that action.
    for (auto* b : sheet.field()->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->objectName() == "globalSearchClear") clear = b;
    ASSERT_NE(clear, nullptr);
    const QString word = QString::fromUtf8("باسمتی");
    // One letter, one word, and eight words, which are longer than the field at this width and
    // make it scroll.
    for (const QString& text : {word.left(1), word, (word + " ").repeated(8).trimmed()}) {
      // The first round looks before the pause has run out, when the button has just appeared and
      // no search has started. The second looks after it.
      for (bool delivered : {false, true}) {
        sheet.field()->setFocus();
        sheet.field()->setText(text);
        emit sheet.field()->textEdited(text);
        if (delivered) clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
        QCoreApplication::processEvents();
        ASSERT_TRUE(clear->isVisible()) << text.size() << " letters, delivered " << delivered;
        for (int at : {0, int(text.size())}) {
          sheet.field()->setCursorPosition(at);
          // The cursor's rectangle and the button's geometry are both relative to the field, so
          // they can be compared without mapping.
          const QRect cursor = sheet.field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
          EXPECT_FALSE(clear->geometry().intersects(cursor))
              << text.size() << " letters, cursor at " << at << ", delivered " << delivered;
        }
      }
    }
  }
  ui::setUiClock(nullptr);
  LocaleSettings::instance().setLocale(AppLocale::en);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}
