// The local backend's rules for what a write may hold: who may touch the udhari ledger and
// sales, rows that name another shop's rows, numbers past the integer range and text the
// hosted database would refuse.
#include "support/LocalServerProcess.h"

#include <QJsonArray>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <functional>

using zanvo::test::LocalServerProcess;

namespace {

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

class DataRulesTest : public ::testing::Test {
protected:
  using Session = LocalServerProcess::Session;
  using Response = LocalServerProcess::Response;

  void SetUp() override {
    ASSERT_TRUE(server.start({.demo = true})) << server.log().toStdString();
    owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    sales = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
    ASSERT_TRUE(owner.ok() && sales.ok());
    shop = shopOf(owner);
  }

  QString shopOf(const Session& s) {
    return server.get("/rest/v1/shops?select=id", s.accessToken).json().array().at(0).toObject()["id"].toString();
  }
  Session staff(const QString& phone, const QString& role) {
    auto r = server.function("create-staff-user",
                             {{"full_name", role}, {"phone", phone}, {"role", role}, {"password", "Counter12"}},
                             owner.accessToken);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["email"].toString(), "Counter12");
  }
  Session otherShopOwner() {
    auto r = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", "Hina"},
                                             {"owner_phone", "03215556666"}, {"owner_cnic", "42101-7654321-2"},
                                             {"business_name", "Hina Pharmacy"}, {"business_type", "pharmacy"}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["login_email"].toString(), "Secret123");
  }
  Response write(const Session* who, const QByteArray& verb, const QString& path, const QJsonValue& body = {}) {
    const QList<QPair<QByteArray, QByteArray>> prefer{{"Prefer", "resolution=merge-duplicates,return=minimal"}};
    return server.request(verb, "/rest/v1/" + path, body.isNull() ? QByteArray() : json(body),
                          who ? who->accessToken : QString(), verb == "POST" ? prefer : decltype(prefer){});
  }
  void put(const QString& table, const QJsonObject& row, const Session& who) {
    const auto r = write(&who, "POST", table, row);
    ASSERT_EQ(r.status, 201) << table.toStdString() << ": " << r.body.toStdString();
  }
  // One row as the owner sees it (empty when there is none).
  QJsonObject row(const QString& table, const QString& id) {
    return server.get("/rest/v1/" + table + "?select=*&id=eq." + id, owner.accessToken).json().array().at(0).toObject();
  }
  // A tracked product of one size with `stock` pieces; answers the size's id.
  QString trackedSize(const Session& who, const QString& shopId, qint64 stock) {
    const QString product = uuid(), size = uuid();
    put("products", {{"id", product}, {"shop_id", shopId}, {"name", "Tracked " + product.left(6)}, {"track_stock", 1}}, who);
    put("product_variants", {{"id", size}, {"shop_id", shopId}, {"product_id", product}, {"size_label", "1 kg"},
                             {"selling_price", 100}, {"stock_quantity", stock}},
        who);
    return size;
  }
  qint64 stockOf(const QString& size) { return row("product_variants", size)["stock_quantity"].toInteger(); }

  LocalServerProcess server;
  Session owner, sales;
  QString shop;
};

// ---------------------------------------------------------------- who may write what

TEST_F(DataRulesTest, PermissionTableOfRolesTablesAndOperations) {
  const Session admin = staff("03005550001", "admin");
  const Session accountant = staff("03005550002", "accountant");
  Session removed = staff("03005550003", "salesperson");
  ASSERT_TRUE(admin.ok() && accountant.ok() && removed.ok());
  ASSERT_EQ(write(&owner, "PATCH", "users?id=eq." + removed.userId,
                  QJsonObject{{"is_active", 0}, {"deleted_at", "2025-03-01T10:00:00.000Z"}}).status, 204);
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());

  // A customer owing 5,000 on one ledger entry, made fresh for every case.
  struct Ledger {
    QString customer, account, entry;
  };
  auto ledger = [&] {
    Ledger l{uuid(), uuid(), uuid()};
    put("customers", {{"id", l.customer}, {"shop_id", shop}, {"name", "Customer " + l.customer.left(6)}}, owner);
    put("credit_accounts", {{"id", l.account}, {"shop_id", shop}, {"counterparty_type", "customer"},
                            {"counterparty_id", l.customer}, {"direction", "receivable"}, {"current_balance", 0}}, owner);
    put("credit_transactions", {{"id", l.entry}, {"shop_id", shop}, {"credit_account_id", l.account},
                                {"transaction_type", "debit"}, {"amount", 5000}, {"recorded_by_user_id", owner.userId}}, owner);
    return l;
  };
  auto balance = [&](const Ledger& l) { return row("credit_accounts", l.account)["current_balance"].toDouble(); };
  auto payment = [&](const Ledger& l, const Session* who, const QString& recordedBy) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", l.account}, {"transaction_type", "credit"},
                       {"amount", 1500}, {"payment_method", "cash"}, {"recorded_by_user_id", who ? recordedBy : QString()}};
  };
  // A sale of the salesperson, to refund.
  auto salespersonsSale = [&] {
    const QString id = uuid();
    put("sales", {{"id", id}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0}, {"total_amount", 100}}, sales);
    return id;
  };
  auto returnOf = [&](const QString& original, const Session* who) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"salesperson_id", who ? who->userId : QString()},
                       {"is_return", 1}, {"original_sale_id", original}, {"total_amount", 100}};
  };
  auto ownersSale = [&] {
    const QString id = uuid();
    put("sales", {{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}, {"total_amount", 100}}, owner);
    return id;
  };

  struct Case {
    const char* what;
    const Session* who;
    // Makes the case's rows and sends the request; answers the status and whether the
    // stored rows show the request's effect.
    std::function<std::pair<int, bool>(const Session*)> run;
    int status;
    bool takesEffect;
  };
  auto addEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const QJsonObject p = payment(l, who, who ? who->userId : QString());
    const int status = write(who, "POST", "credit_transactions", p).status;
    return std::pair{status, !row("credit_transactions", p["id"].toString()).isEmpty() && balance(l) == 3500};
  };
  auto addEntryInOwnersName = [&](const Session* who) {
    const Ledger l = ledger();
    const QJsonObject p = payment(l, who, owner.userId);
    const int status = write(who, "POST", "credit_transactions", p).status;
    return std::pair{status, !row("credit_transactions", p["id"].toString()).isEmpty()};
  };
  auto changeEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_transactions?id=eq." + l.entry, QJsonObject{{"amount", 1}}).status;
    return std::pair{status, balance(l) == 1};
  };
  auto deleteEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "DELETE", "credit_transactions?id=eq." + l.entry).status;
    return std::pair{status, row("credit_transactions", l.entry).isEmpty() && balance(l) == 0};
  };
  auto zeroBalance = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_accounts?id=eq." + l.account, QJsonObject{{"current_balance", 0}}).status;
    return std::pair{status, balance(l) == 0};
  };
  auto moveAccount = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_accounts?id=eq." + l.account, QJsonObject{{"counterparty_id", "someone"}}).status;
    return std::pair{status, row("credit_accounts", l.account)["counterparty_id"] == "someone"};
  };
  auto deleteAccount = [&](const Session* who) {
    const Ledger l = ledger();
    // An account with entries stays for them (foreign key); this one is left empty.
    EXPECT_EQ(write(&owner, "DELETE", "credit_transactions?id=eq." + l.entry).status, 204);
    const int status = write(who, "DELETE", "credit_accounts?id=eq." + l.account).status;
    return std::pair{status, row("credit_accounts", l.account).isEmpty()};
  };
  auto refundOwnSale = [&](const Session* who) {
    const QJsonObject r = returnOf(salespersonsSale(), who);
    const int status = write(who, "POST", "sales", r).status;
    return std::pair{status, !row("sales", r["id"].toString()).isEmpty()};
  };
  auto refundOwnersSale = [&](const Session* who) {
    const QJsonObject r = returnOf(ownersSale(), who);
    const int status = write(who, "POST", "sales", r).status;
    return std::pair{status, !row("sales", r["id"].toString()).isEmpty()};
  };
  auto saleInOwnersName = [&](const Session* who) {
    const QString id = uuid();
    const int status = write(who, "POST", "sales", QJsonObject{{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId},
                                                             {"is_return", 0}, {"total_amount", 10}}).status;
    return std::pair{status, !row("sales", id).isEmpty()};
  };
  // A line added to the owner's return sale gives stock back.
  auto lineOnOwnersReturn = [&](const Session* who) {
    const QString size = trackedSize(owner, shop, 24);
    const QJsonObject r = returnOf(ownersSale(), &owner);
    put("sales", r, owner);
    const int status = write(who, "POST", "sale_items", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", r["id"]},
                                                                  {"product_variant_id", size}, {"quantity", 1000}}).status;
    return std::pair{status, stockOf(size) == 1024};
  };

  const Case cases[] = {
      {"owner adds a payment", &owner, addEntry, 201, true},
      {"salesperson adds a payment", &sales, addEntry, 201, true},
      {"accountant adds a payment", &accountant, addEntry, 201, true},
      {"removed staff adds a payment", &removed, addEntry, 403, false},
      {"another shop's owner adds a payment", &other, addEntry, 403, false},
      {"anon adds a payment", nullptr, addEntry, 401, false},
      {"owner records in their own name only", &owner, addEntryInOwnersName, 201, true},
      {"salesperson records in the owner's name", &sales, addEntryInOwnersName, 403, false},
      {"owner changes an entry", &owner, changeEntry, 204, true},
      {"admin changes an entry", &admin, changeEntry, 403, false},
      {"salesperson changes an entry", &sales, changeEntry, 403, false},
      {"another shop's owner changes an entry", &other, changeEntry, 204, false},
      {"owner deletes an entry", &owner, deleteEntry, 204, true},
      {"salesperson deletes an entry", &sales, deleteEntry, 403, false},
      {"accountant deletes an entry", &accountant, deleteEntry, 403, false},
      {"anon deletes an entry", nullptr, deleteEntry, 204, false},
      // The balance is the entries' sum: written directly it stays what they add up to.
      {"salesperson sets a balance to 0", &sales, zeroBalance, 204, false},
      {"owner sets a balance to 0", &owner, zeroBalance, 204, false},
      {"owner moves an account", &owner, moveAccount, 204, true},
      {"salesperson moves an account", &sales, moveAccount, 403, false},
      {"owner deletes an account", &owner, deleteAccount, 204, true},
      {"admin deletes an account", &admin, deleteAccount, 403, false},
      {"salesperson deletes an account", &sales, deleteAccount, 403, false},
      {"salesperson refunds their own sale", &sales, refundOwnSale, 201, true},
      {"salesperson refunds the owner's sale", &sales, refundOwnersSale, 403, false},
      {"accountant refunds a sale", &accountant, refundOwnSale, 403, false},
      {"admin refunds the owner's sale", &admin, refundOwnersSale, 201, true},
      {"owner records a sale in their name", &owner, saleInOwnersName, 201, true},
      {"salesperson records a sale in the owner's name", &sales, saleInOwnersName, 403, false},
      {"admin records a sale in the owner's name", &admin, saleInOwnersName, 403, false},
      {"salesperson adds a line to the owner's return", &sales, lineOnOwnersReturn, 403, false},
      {"owner adds a line to their return", &owner, lineOnOwnersReturn, 201, true},
  };
  for (const auto& c : cases) {
    const auto [status, effect] = c.run(c.who);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(effect, c.takesEffect) << c.what;
  }
}

TEST_F(DataRulesTest, ALedgerBalanceIsTheSumOfItsEntriesWhateverOrderTheyArrive) {
  const QString customer = uuid(), account = uuid();
  put("customers", {{"id", customer}, {"shop_id", shop}, {"name", "Bilal"}}, owner);
  // The entry arrives before the account's new balance, as the program uploads a payment:
  // the account row, the entry, then the balance it computed.
  put("credit_accounts", {{"id", account}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", customer},
                          {"direction", "receivable"}, {"current_balance", 0}}, sales);
  put("credit_transactions", {{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", account}, {"transaction_type", "debit"},
                              {"amount", 1234.5}, {"recorded_by_user_id", sales.userId}}, sales);
  EXPECT_EQ(row("credit_accounts", account)["current_balance"].toDouble(), 1234.5);
  ASSERT_EQ(write(&sales, "PATCH", "credit_accounts?id=eq." + account,
                  QJsonObject{{"current_balance", 1234.5}, {"last_activity_at", "2026-01-01T00:00:00.000Z"}}).status, 204);
  put("credit_transactions", {{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", account}, {"transaction_type", "credit"},
                              {"amount", 234.25}, {"recorded_by_user_id", sales.userId}}, sales);
  const QJsonObject a = row("credit_accounts", account);
  EXPECT_EQ(a["current_balance"].toDouble(), 1000.25);
  EXPECT_EQ(a["last_activity_at"].toString(), "2026-01-01T00:00:00.000Z");
  // Neither an entry of another kind nor a negative amount gets in.
  for (const QJsonObject& bad : {QJsonObject{{"transaction_type", "gift"}, {"amount", 10}},
                                 QJsonObject{{"transaction_type", "debit"}, {"amount", -5000}}}) {
    QJsonObject e = bad;
    e["id"] = uuid(), e["shop_id"] = shop, e["credit_account_id"] = account, e["recorded_by_user_id"] = sales.userId;
    const auto r = write(&sales, "POST", "credit_transactions", e);
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "23514");
  }
  EXPECT_EQ(row("credit_accounts", account)["current_balance"].toDouble(), 1000.25);
}

TEST_F(DataRulesTest, ASaleThatIsNoReturnHasNoNegativeAmounts) {
  for (const char* column : {"subtotal", "total_amount", "discount_amount", "tax_amount", "amount_paid"}) {
    const QString id = uuid();
    const auto r = write(&owner, "POST", "sales", QJsonObject{{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId},
                                                            {"is_return", 0}, {column, -99999}});
    EXPECT_EQ(r.status, 400) << column << ": " << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "23514") << column;
    EXPECT_TRUE(row("sales", id).isEmpty()) << column;
  }
}

// ---------------------------------------------------------------- rows of another shop

TEST_F(DataRulesTest, AWriteThatNamesAnotherShopsRowIsRefused) {
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());
  const QString otherShop = shopOf(other);
  // Shop B's rows, one of each kind a write can name.
  struct Rows {
    QString sale, returnSale, saleDeal, customer, account, vendor, product, size, category, receipt, deal;
  };
  auto rowsOf = [&](const Session& who, const QString& shopId) {
    Rows r{uuid(), uuid(), uuid(), uuid(), uuid(), uuid(), uuid(), uuid(), uuid(), uuid(), uuid()};
    put("categories", {{"id", r.category}, {"shop_id", shopId}, {"name", "Cat " + r.category.left(6)}}, who);
    put("products", {{"id", r.product}, {"shop_id", shopId}, {"name", "Prod " + r.product.left(6)}, {"track_stock", 1}}, who);
    put("product_variants", {{"id", r.size}, {"shop_id", shopId}, {"product_id", r.product}, {"size_label", "1"},
                             {"selling_price", 10}, {"stock_quantity", 24}}, who);
    put("customers", {{"id", r.customer}, {"shop_id", shopId}, {"name", "Cust " + r.customer.left(6)}}, who);
    put("vendors", {{"id", r.vendor}, {"shop_id", shopId}, {"name", "Vend " + r.vendor.left(6)}}, who);
    put("credit_accounts", {{"id", r.account}, {"shop_id", shopId}, {"counterparty_type", "customer"}, {"counterparty_id", r.customer}}, who);
    put("stock_receipts", {{"id", r.receipt}, {"shop_id", shopId}, {"vendor_id", r.vendor}}, who);
    put("deals", {{"id", r.deal}, {"shop_id", shopId}, {"name", "Deal " + r.deal.left(6)}}, who);
    put("sales", {{"id", r.sale}, {"shop_id", shopId}, {"salesperson_id", who.userId}, {"is_return", 0}}, who);
    put("sales", {{"id", r.returnSale}, {"shop_id", shopId}, {"salesperson_id", who.userId}, {"is_return", 1},
                  {"original_sale_id", r.sale}}, who);
    put("sale_deals", {{"id", r.saleDeal}, {"shop_id", shopId}, {"sale_id", r.sale}, {"deal_id", r.deal}}, who);
    return r;
  };
  const Rows b = rowsOf(other, otherShop);
  const Rows a = rowsOf(owner, shop);

  struct Case {
    const char* table;
    std::function<QJsonObject(const Rows&)> row;  // the write, naming the given shop's rows
  };
  const Case cases[] = {
      {"sale_items", [&](const Rows& r) { return QJsonObject{{"sale_id", r.sale}, {"product_variant_id", a.size}, {"quantity", 1}}; }},
      {"sale_items", [&](const Rows& r) { return QJsonObject{{"sale_id", a.sale}, {"product_variant_id", r.size}, {"quantity", 1}}; }},
      {"sale_items", [&](const Rows& r) { return QJsonObject{{"sale_id", a.sale}, {"product_id", r.product}, {"quantity_grams", 5}}; }},
      {"sale_items", [&](const Rows& r) { return QJsonObject{{"sale_id", a.sale}, {"sale_deal_id", r.saleDeal}}; }},
      {"sale_deals", [&](const Rows& r) { return QJsonObject{{"sale_id", r.sale}, {"deal_id", a.deal}}; }},
      {"sale_deals", [&](const Rows& r) { return QJsonObject{{"sale_id", a.sale}, {"deal_id", r.deal}}; }},
      {"sales", [&](const Rows& r) { return QJsonObject{{"customer_id", r.customer}, {"is_return", 0}, {"salesperson_id", owner.userId}}; }},
      {"sales", [&](const Rows& r) { return QJsonObject{{"original_sale_id", r.sale}, {"is_return", 1}, {"salesperson_id", owner.userId}}; }},
      {"credit_transactions", [&](const Rows& r) {
         return QJsonObject{{"credit_account_id", r.account}, {"transaction_type", "debit"}, {"amount", 1}, {"recorded_by_user_id", owner.userId}}; }},
      {"credit_transactions", [&](const Rows& r) {
         return QJsonObject{{"credit_account_id", a.account}, {"sale_id", r.sale}, {"transaction_type", "debit"}, {"amount", 1},
                            {"recorded_by_user_id", owner.userId}}; }},
      {"credit_accounts", [&](const Rows& r) { return QJsonObject{{"counterparty_type", "customer"}, {"counterparty_id", r.customer}}; }},
      {"credit_accounts", [&](const Rows& r) { return QJsonObject{{"counterparty_type", "vendor"}, {"counterparty_id", r.vendor}}; }},
      {"products", [&](const Rows& r) { return QJsonObject{{"name", "New " + uuid().left(6)}, {"category_id", r.category}}; }},
      {"product_variants", [&](const Rows& r) { return QJsonObject{{"product_id", r.product}, {"size_label", "2"}, {"selling_price", 1}}; }},
      {"product_vendors", [&](const Rows& r) { return QJsonObject{{"product_id", a.product}, {"vendor_id", r.vendor}}; }},
      {"stock_receipts", [&](const Rows& r) { return QJsonObject{{"vendor_id", r.vendor}}; }},
      {"stock_receipt_items", [&](const Rows& r) { return QJsonObject{{"stock_receipt_id", r.receipt}, {"product_variant_id", a.size}}; }},
      {"deal_items", [&](const Rows& r) { return QJsonObject{{"deal_id", r.deal}, {"product_variant_id", a.size}}; }},
  };
  for (const auto& c : cases) {
    QJsonObject foreign = c.row(b), own = c.row(a);
    for (QJsonObject* o : {&foreign, &own}) (*o)["id"] = uuid(), (*o)["shop_id"] = shop;
    const auto refused = write(&owner, "POST", c.table, foreign);
    EXPECT_EQ(refused.status, 403) << c.table << " " << json(foreign).toStdString() << ": " << refused.body.toStdString();
    EXPECT_EQ(refused.object()["code"].toString(), "42501") << c.table;
    EXPECT_TRUE(row(c.table, foreign["id"].toString()).isEmpty()) << c.table;
    // The same write naming this shop's own rows goes through.
    const auto fine = write(&owner, "POST", c.table, own);
    EXPECT_EQ(fine.status, 201) << c.table << " " << json(own).toStdString() << ": " << fine.body.toStdString();
  }
  // Shop B's return sale gives nothing back to A's stock, and B's stock stays as it was.
  EXPECT_EQ(write(&sales, "POST", "sale_items", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", b.returnSale},
                                                          {"product_variant_id", a.size}, {"quantity", 1000}}).status, 403);
  EXPECT_EQ(stockOf(a.size), 22);  // the two own-rows lines of that size above
  EXPECT_EQ(server.get("/rest/v1/product_variants?select=stock_quantity&id=eq." + b.size, other.accessToken)
                .json().array().at(0).toObject()["stock_quantity"].toInteger(), 24);
}

// ---------------------------------------------------------------- numbers and text

TEST_F(DataRulesTest, QuantitiesAndStockPastTheIntegerRangeAreRefusedBeforeAnyWrite) {
  const QString size = trackedSize(owner, shop, 24);
  const QString sale = uuid(), refund = uuid();
  put("sales", {{"id", sale}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}}, owner);
  put("sales", {{"id", refund}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 1}, {"original_sale_id", sale}}, owner);
  auto line = [&](const QJsonValue& quantity) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", refund}, {"product_variant_id", size}, {"quantity", quantity}};
  };
  const double twoTo62 = 4611686018427387904.0;
  struct Case {
    const char* what;
    QJsonArray lines;
  };
  const Case cases[] = {
      {"two lines of 2^62 pieces", {line(twoTo62), line(twoTo62)}},
      {"a quantity one past the range", {line(2147483648.0)}},
      {"a quantity as digits past 64 bits", {line("99999999999999999999999")}},
      {"a fitting line, then a stock past the range", {line(5), line(2147483647.0)}},
  };
  for (const auto& c : cases) {
    const auto r = write(&owner, "POST", "sale_items", c.lines);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "22003") << c.what;
    EXPECT_EQ(stockOf(size), 24) << c.what;
    for (const auto& l : c.lines) EXPECT_TRUE(row("sale_items", l.toObject()["id"].toString()).isEmpty()) << c.what;
  }
  const auto fits = write(&owner, "POST", "sale_items", line(2147483647.0 - 24));
  EXPECT_EQ(fits.status, 201) << fits.body.toStdString();
  EXPECT_EQ(stockOf(size), 2147483647);
}

TEST_F(DataRulesTest, TextTheHostedDatabaseRefusesIsRefusedAlike) {
  struct Case {
    const char* what;
    QByteArray name;  // the JSON text of the name, quotes included
    int status;
    const char* code;
    QString stored;
  };
  const Case cases[] = {
      {"a NUL escape", R"("Ali\u0000Raza")", 400, "22P05", {}},
      {"a lone high surrogate", R"("Ali\ud800")", 400, "22P02", {}},
      {"a high surrogate before a letter", R"("\ud800\u0041")", 400, "22P02", {}},
      {"a lone low surrogate", R"("\udc00Ali")", 400, "22P02", {}},
      {"two high surrogates", R"("\ud83d\ud83d\ude00")", 400, "22P02", {}},
      {"bytes that are not UTF-8", "\"Ali\xff\"", 400, "22021", {}},
      {"a surrogate pair", R"("Ali \ud83d\ude00")", 201, "", QString::fromUtf8("Ali \xF0\x9F\x98\x80")},
      {"an escaped backslash before u0000 as text", R"("C:\\u0000")", 201, "", QStringLiteral("C:\\u0000")},
  };
  for (const auto& c : cases) {
    const QString id = uuid();
    const QByteArray body = R"({"id":")" + id.toUtf8() + R"(","shop_id":")" + shop.toUtf8() + R"(","name":)" + c.name + "}";
    const auto r = server.request("POST", "/rest/v1/customers", body, owner.accessToken);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
    if (c.status == 400) {
      EXPECT_EQ(r.object()["code"].toString(), c.code) << c.what;
      EXPECT_TRUE(row("customers", id).isEmpty()) << c.what;
    } else {
      EXPECT_EQ(row("customers", id)["name"].toString(), c.stored) << c.what;
    }
  }
}

}  // namespace
