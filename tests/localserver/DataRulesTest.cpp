// The local backend's rules for what a write may hold: who may touch the udhari ledger and
// sales, rows that name another shop's rows, numbers past the integer range and text the
// hosted database would refuse.
#include "support/LocalServerProcess.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <functional>

using zanvo::test::LocalServerProcess;

namespace {

// Plain lower-case ids without braces, as they go into JSON bodies and URL filters alike.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
// An array becomes the body of a bulk write. Anything else goes through toObject, so a bare number
// or string would be sent as an empty object.
QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Counts back from this machine's clock, not from the server's, which setClock moves. After
// setClock(24 * 3600), isoAgo(0) is therefore a day old in the server's eyes.
QString isoAgo(qint64 seconds) {
  return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
}

// Each test gets its own server, clock file and demo shop sign-ins. Tests write through the
// helpers below and read the stored row back through the owner, so that a status is checked
// against what was really kept.
class DataRulesTest : public ::testing::Test {
protected:
  using Session = LocalServerProcess::Session;
  using Response = LocalServerProcess::Response;

  void SetUp() override {
    // The server's clock moves forward through this file; tokens outlive the moves.
    clockFile = clockDir.filePath("clock");
    // Written before the server starts, so that the file named on its command line already exists
    // with an offset of 0.
    setClock(0);
    // The largest move in these tests is 24 * 3600 = 86400 seconds, well below the 400000 given as
    // the token lifetime.
    ASSERT_TRUE(server.start({.demo = true, .extraArgs = {"--clock-file", clockFile, "--token-ttl", "400000"}}))
        << server.log().toStdString();
    owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    sales = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
    ASSERT_TRUE(owner.ok() && sales.ok());
    shop = shopOf(owner);
  }

  // The value is the whole offset from real time, not a step: setClock(2 * 3600) after setClock(30
  // * 60) leaves the server two hours ahead, not two and a half. Truncating drops the digits of a
  // longer earlier number, and the file is closed, and so flushed, when f goes out of scope.
  void setClock(qint64 secondsAhead) {
    QFile f(clockFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::number(secondsAhead));
  }
  // Takes the first shop the session can see, so it relies on a member seeing their own shop
  // alone. An error answer gives an empty id.
  QString shopOf(const Session& s) {
    return server.get("/rest/v1/shops?select=id", s.accessToken).json().array().at(0).toObject()["id"].toString();
  }
  // The account is made with the owner's token and signed in with the email the function returns.
  // The helper returns a value and so cannot use a fatal check; callers have to test ok()
  // themselves, and give each member a phone of their own.
  Session staff(const QString& phone, const QString& role) {
    auto r = server.function("create-staff-user",
                             {{"full_name", role}, {"phone", phone}, {"role", role}, {"password", "Counter12"}},
                             owner.accessToken);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["email"].toString(), "Counter12");
  }
  // The phone is fixed, so call this once per test. The phone look-up test uses the same number as
  // one taken in another shop.
  Session otherShopOwner() {
    auto r = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", "Hina"},
                                             {"owner_phone", "03215556666"}, {"owner_cnic", "42101-7654321-2"},
                                             {"business_name", "Hina Pharmacy"}, {"business_type", "pharmacy"}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["login_email"].toString(), "Secret123");
  }
  // A null caller sends no token and stands for an anonymous request. POST asks for
  // merge-duplicates, which makes it an upsert: sending a row again with the same id is a retry or
  // a change, not a conflict. PATCH and DELETE send no preference, and a null body is sent as no
  // body at all.
  Response write(const Session* who, const QByteArray& verb, const QString& path, const QJsonValue& body = {}) {
    const QList<QPair<QByteArray, QByteArray>> prefer{{"Prefer", "resolution=merge-duplicates,return=minimal"}};
    return server.request(verb, "/rest/v1/" + path, body.isNull() ? QByteArray() : json(body),
                          who ? who->accessToken : QString(), verb == "POST" ? prefer : decltype(prefer){});
  }
  // Used for rows a test needs in place. The fatal check leaves put alone and not the test that
  // called it, so later checks may fail as a consequence; the first message is the one to read.
  void put(const QString& table, const QJsonObject& row, const Session& who) {
    const auto r = write(&who, "POST", table, row);
    ASSERT_EQ(r.status, 201) << table.toStdString() << ": " << r.body.toStdString();
  }
  // One row as the owner sees it (empty when there is none).
  QJsonObject row(const QString& table, const QString& id) {
    // No match and an error answer both come out as an empty object, which is what the isEmpty()
    // checks of the tests look at. Rows of another shop are out of the owner's sight and look
    // empty too.
    return server.get("/rest/v1/" + table + "?select=*&id=eq." + id, owner.accessToken).json().array().at(0).toObject();
  }
  // A tracked product of one size with `stock` pieces; answers the size's id.
  QString trackedSize(const Session& who, const QString& shopId, qint64 stock) {
    // The product goes in before the size that names it. With track_stock set, sale lines of the
    // size move its stock in these tests, which a product without the flag would not show.
    const QString product = uuid(), size = uuid();
    put("products", {{"id", product}, {"shop_id", shopId}, {"name", "Tracked " + product.left(6)}, {"track_stock", 1}}, who);
    put("product_variants", {{"id", size}, {"shop_id", shopId}, {"product_id", product}, {"size_label", "1 kg"},
                             {"selling_price", 100}, {"stock_quantity", stock}},
        who);
    return size;
  }
  // A size that is missing also reads as 0, so expected values are chosen away from 0.
  qint64 stockOf(const QString& size) { return row("product_variants", size)["stock_quantity"].toInteger(); }

  // Members are destroyed in reverse order, so the server goes first and its clock file stays in
  // place for as long as it runs.
  QTemporaryDir clockDir;
  QString clockFile;
  LocalServerProcess server;
  Session owner, sales;
  QString shop;
};

// ---------------------------------------------------------------- who may write what

TEST_F(DataRulesTest, PermissionTableOfRolesTablesAndOperations) {
  // The staff members need different phones, and all of them belong to the owner's shop.
  const Session admin = staff("03005550001", "admin");
  const Session accountant = staff("03005550002", "accountant");
  // Signed in before being removed below, so the token was properly issued. The refusals expected
  // later must come from the state of the staff row, not from a failed sign-in.
  Session removed = staff("03005550003", "salesperson");
  ASSERT_TRUE(admin.ok() && accountant.ok() && removed.ok());
  ASSERT_EQ(write(&owner, "PATCH", "users?id=eq." + removed.userId,
                  QJsonObject{{"is_active", 0}, {"deleted_at", "2025-03-01T10:00:00.000Z"}}).status, 204);
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());

  // A customer owing 5,000 on one ledger entry, made fresh for every case.
  struct Ledger {
    // Ids of the three rows one case works on.
    QString customer, account, entry;
  };
  auto ledger = [&] {
    // The rows go in the order in which they name each other: customer, account, entry. The
    // account starts at 0 and the debit of 5000 brings it to 5000, so the starting balance itself
    // already depends on the server adding up the entries.
    Ledger l{uuid(), uuid(), uuid()};
    put("customers", {{"id", l.customer}, {"shop_id", shop}, {"name", "Customer " + l.customer.left(6)}}, owner);
    put("credit_accounts", {{"id", l.account}, {"shop_id", shop}, {"counterparty_type", "customer"},
                            {"counterparty_id", l.customer}, {"direction", "receivable"}, {"current_balance", 0}}, owner);
    put("credit_transactions", {{"id", l.entry}, {"shop_id", shop}, {"credit_account_id", l.account},
                                {"transaction_type", "debit"}, {"amount", 5000}, {"recorded_by_user_id", owner.userId}}, owner);
    return l;
  };
  // Reads the stored balance anew; a deleted account would read as 0.
  auto balance = [&](const Ledger& l) { return row("credit_accounts", l.account)["current_balance"].toDouble(); };
  // A credit of 1500 lowers what is owed from 5000 to 3500. The recorder is a separate argument so
  // that a case can put someone else's name in it; an anonymous caller has none.
  auto payment = [&](const Ledger& l, const Session* who, const QString& recordedBy) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", l.account}, {"transaction_type", "credit"},
                       {"amount", 1500}, {"payment_method", "cash"}, {"recorded_by_user_id", who ? recordedBy : QString()}};
  };
  // A sale of the salesperson, to refund.
  auto salespersonsSale = [&] {
    // Written with the salesperson's own session, because a sale recorded in another member's name
    // is refused.
    const QString id = uuid();
    put("sales", {{"id", id}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0}, {"total_amount", 100}}, sales);
    return id;
  };
  // Gives the whole 100 back, with no lines and no payment method, so that the cases using it turn
  // on who may refund.
  auto returnOf = [&](const QString& original, const Session* who) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"salesperson_id", who ? who->userId : QString()},
                       {"is_return", 1}, {"original_sale_id", original}, {"total_amount", 100}};
  };
  // The counterpart of salespersonsSale, for refunds by someone who did not make the sale.
  auto ownersSale = [&] {
    const QString id = uuid();
    put("sales", {{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}, {"total_amount", 100}}, owner);
    return id;
  };

  struct Case {
    const char* what;
    // Null for the anonymous caller. The runs that dereference it are listed with signed-in
    // callers only.
    const Session* who;
    // Makes the case's rows and sends the request; answers the status and whether the
    // stored rows show the request's effect.
    std::function<std::pair<int, bool>(const Session*)> run;
    int status;
    // Checked apart from the status, because 204 alone does not prove a change: an update whose
    // filter matches nothing the caller can see, and a balance the server puts back, both answer
    // 204.
    bool takesEffect;
  };
  // The effect needs both halves: the entry is stored and the balance has followed it to 3500.
  auto addEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const QJsonObject p = payment(l, who, who ? who->userId : QString());
    const int status = write(who, "POST", "credit_transactions", p).status;
    return std::pair{status, !row("credit_transactions", p["id"].toString()).isEmpty() && balance(l) == 3500};
  };
  // The same payment, but naming the owner as recorder whoever sends it; it passes for the owner
  // and is refused for the salesperson.
  auto addEntryInOwnersName = [&](const Session* who) {
    const Ledger l = ledger();
    const QJsonObject p = payment(l, who, owner.userId);
    const int status = write(who, "POST", "credit_transactions", p).status;
    return std::pair{status, !row("credit_transactions", p["id"].toString()).isEmpty()};
  };
  // Changing the only entry from 5000 to 1 must bring the balance to 1, which shows that an update
  // is added up again as an insert is.
  auto changeEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_transactions?id=eq." + l.entry, QJsonObject{{"amount", 1}}).status;
    return std::pair{status, balance(l) == 1};
  };
  // Counts as done only if the entry is gone and the balance has dropped to 0 with it.
  auto deleteEntry = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "DELETE", "credit_transactions?id=eq." + l.entry).status;
    return std::pair{status, row("credit_transactions", l.entry).isEmpty() && balance(l) == 0};
  };
  // The entry of 5000 is untouched, so a balance that still reads 5000 means the written 0 was
  // replaced by the sum.
  auto zeroBalance = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_accounts?id=eq." + l.account, QJsonObject{{"current_balance", 0}}).status;
    return std::pair{status, balance(l) == 0};
  };
  // Only the counterparty changes here, so the case is about who may change an account, apart from
  // the balance.
  auto moveAccount = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "PATCH", "credit_accounts?id=eq." + l.account, QJsonObject{{"counterparty_id", "someone"}}).status;
    return std::pair{status, row("credit_accounts", l.account)["counterparty_id"] == "someone"};
  };
  auto deleteAccount = [&](const Session* who) {
    const Ledger l = ledger();
    const int status = write(who, "DELETE", "credit_accounts?id=eq." + l.account).status;
    return std::pair{status, row("credit_accounts", l.account).isEmpty()};
  };
  // "Own" holds when the salesperson runs it; the accountant runs it too, as a member refunding
  // someone else's sale.
  auto refundOwnSale = [&](const Session* who) {
    const QJsonObject r = returnOf(salespersonsSale(), who);
    const int status = write(who, "POST", "sales", r).status;
    return std::pair{status, !row("sales", r["id"].toString()).isEmpty()};
  };
  // The same refund against a sale of the owner, which the admin may give back and the salesperson
  // may not.
  auto refundOwnersSale = [&](const Session* who) {
    const QJsonObject r = returnOf(ownersSale(), who);
    const int status = write(who, "POST", "sales", r).status;
    return std::pair{status, !row("sales", r["id"].toString()).isEmpty()};
  };
  // Names the owner as seller whoever sends it. Even the admin is refused, so a seller's name can
  // be given by that member alone.
  auto saleInOwnersName = [&](const Session* who) {
    const QString id = uuid();
    const int status = write(who, "POST", "sales", QJsonObject{{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId},
                                                             {"is_return", 0}, {"total_amount", 10}}).status;
    return std::pair{status, !row("sales", id).isEmpty()};
  };
  // A line added to the owner's return sale gives stock back.
  auto lineOnOwnersReturn = [&](const Session* who) {
    // The stock goes from 24 to 19 with the sale line of 5, and back to 24 if the return line is
    // let in.
    const QString size = trackedSize(owner, shop, 24);
    const QString sale = ownersSale();
    put("sale_items", {{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size}, {"quantity", 5}}, owner);
    const QJsonObject r = returnOf(sale, &owner);
    put("sales", r, owner);
    const int status = write(who, "POST", "sale_items", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", r["id"]},
                                                                  {"product_variant_id", size}, {"quantity", 5}}).status;
    // A refused line leaves 19, so 24 can come only from the line having given its pieces back.
    return std::pair{status, stockOf(size) == 24};
  };

  // A sale of `total` for 2 pieces of a size, costing 8 a piece, and a return of it.
  struct Sold {
    QString id, size;
  };
  // The seller writes the sale and its line, but the size is made by the owner, because a
  // salesperson may not add products. An udhari sale has nothing paid; any other method is paid in
  // full. The line puts half the total on each of the two pieces.
  auto sold = [&](const Session& who, const QString& method, double total, const QString& soldAt) {
    const Sold s{uuid(), trackedSize(owner, shop, 24)};
    put("sales", {{"id", s.id}, {"shop_id", shop}, {"salesperson_id", who.userId}, {"is_return", 0}, {"subtotal", total},
                  {"total_amount", total}, {"amount_paid", method == "udhari" ? 0.0 : total}, {"payment_method", method},
                  {"sold_at", soldAt}}, who);
    put("sale_items", {{"id", uuid()}, {"shop_id", shop}, {"sale_id", s.id}, {"product_variant_id", s.size}, {"quantity", 2},
                       {"unit_price", total / 2}, {"line_total", total}, {"cost_price_snapshot", 8}}, who);
    return s;
  };
  // Unlike returnOf, this one chooses the money, the payment method and the date, which are what
  // the cases below put to the test.
  auto returnRow = [&](const Sold& s, const Session* who, const QString& method, double total, const QString& soldAt) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"salesperson_id", who ? who->userId : QString()}, {"is_return", 1},
                       {"original_sale_id", s.id}, {"subtotal", total}, {"total_amount", total}, {"payment_method", method},
                       {"sold_at", soldAt}};
  };
  // Sends one return and reports whether it was stored; the sale has been written by the time it
  // is called, since it comes in as an argument.
  auto giveBack = [&](const Sold& s, const Session* who, const QString& method, double total, const QString& soldAt) {
    const QJsonObject r = returnRow(s, who, method, total, soldAt);
    const int status = write(who, "POST", "sales", r).status;
    return std::pair{status, !row("sales", r["id"].toString()).isEmpty()};
  };
  // Money leaves only the way it came in.
  auto udhariBackAsCash = [&](const Session* who) {
    // The sale is the caller's own and from today, so the payment method is what is left to
    // refuse: nothing was paid in, and cash would go out.
    return giveBack(sold(*who, "udhari", 50000, isoAgo(0)), who, "cash", 50000, isoAgo(0));
  };
  // The same amount on the same kind of sale passes when it goes back as udhari, which shows that
  // the refusal above is not about the sum.
  auto udhariBackAsUdhari = [&](const Session* who) {
    return giveBack(sold(*who, "udhari", 50000, isoAgo(0)), who, "udhari", 50000, isoAgo(0));
  };
  // An admin may refund the owner's sale, as the case further up shows, so this refusal too comes
  // from the method: paid by card, given back in cash.
  auto ownersCardBackAsCash = [&](const Session* who) { return giveBack(sold(owner, "card", 100, isoAgo(0)), who, "cash", 100, isoAgo(0)); };
  // A till back from a day offline: yesterday's udhari sale and a cash return dated on its day.
  auto backdatedUdhariBackAsCash = [&](const Session* who) {
    // Going back 26 hours always lands on an earlier date, whatever the time of day the test runs.
    // Sale and return share the value, so the return lies on the sale's own day.
    const QString then = isoAgo(26 * 3600);
    return giveBack(sold(*who, "udhari", 500, then), who, "cash", 500, then);
  };
  // A sale whose total is sent as `total` (text or number).
  auto saleOfTotal = [&](const QJsonValue& total) {
    // The total is captured by copy because the parameter is gone by the time the case runs; the
    // fixture and the helpers are captured by reference and outlive the table.
    return [&, total](const Session* who) {
      const QString id = uuid();
      const int status = write(who, "POST", "sales", QJsonObject{{"id", id}, {"shop_id", shop}, {"salesperson_id", who->userId},
                                                                  {"is_return", 0}, {"total_amount", total}}).status;
      return std::pair{status, !row("sales", id).isEmpty()};
    };
  };
  // One piece back of a Rs 10 sale of 2 pieces (Rs 5 a piece, cost 8), at this money and cost.
  auto returnLineOf = [&](double lineTotal, double cost) {
    return [&, lineTotal, cost](const Session* who) {
      // Half of the Rs 10 sale is Rs 5, so the return's header carries 5 and the line's share is 5
      // as well. A line total of 5.01 passes as rounding, 5.05 does not, and the cost has to stay
      // the 8 that the sale recorded.
      const Sold s = sold(owner, "cash", 10, isoAgo(0));
      const QJsonObject r = returnRow(s, &owner, "cash", 5, isoAgo(0));
      put("sales", r, owner);
      // Written by hand instead of through a helper, so that the line's money and cost can differ
      // from the sale's while quantity and unit price stay right.
      const QJsonObject line{{"id", uuid()}, {"shop_id", shop}, {"sale_id", r["id"]}, {"product_variant_id", s.size}, {"quantity", 1},
                             {"unit_price", 5}, {"line_total", lineTotal}, {"cost_price_snapshot", cost}};
      const int status = write(who, "POST", "sale_items", line).status;
      return std::pair{status, !row("sale_items", line["id"].toString()).isEmpty()};
    };
  };
  // A written sale is kept as written, through a PATCH or an upsert alike.
  auto rewriteOwnersCashSale = [&](const Session* who) {
    // Either column changing counts as an effect, so a write that was applied in part would be
    // noticed too.
    const Sold s = sold(owner, "cash", 100, isoAgo(0));
    const int status = write(who, "PATCH", "sales?id=eq." + s.id,
                             QJsonObject{{"subtotal", 1}, {"total_amount", 1}, {"payment_method", "card"}}).status;
    const QJsonObject now = row("sales", s.id);
    return std::pair{status, now["total_amount"].toDouble() == 1 || now["payment_method"] == "card"};
  };
  auto raiseOwnReturn = [&](const Session* who) {
    // The return starts as a proper one, Rs 10 of a Rs 100 sale, and put proves it was let in. The
    // change then tries to lift it far past the sale, which the checks on a new return would
    // otherwise not see.
    const Sold s = sold(owner, "cash", 100, isoAgo(0));
    const QJsonObject r = returnRow(s, who, "cash", 10, isoAgo(0));
    put("sales", r, *who);
    const int status = write(who, "PATCH", "sales?id=eq." + r["id"].toString(), QJsonObject{{"total_amount", 50000}}).status;
    return std::pair{status, row("sales", r["id"].toString())["total_amount"].toDouble() == 50000};
  };
  auto saleTurnedIntoReturn = [&](const Session* who) {
    // Both sales exist and belong to the owner, so the change of kind itself is what is refused.
    const Sold a = sold(owner, "cash", 100, isoAgo(0)), b = sold(owner, "cash", 100, isoAgo(0));
    const int status =
        write(who, "PATCH", "sales?id=eq." + a.id, QJsonObject{{"is_return", 1}, {"original_sale_id", b.id}}).status;
    return std::pair{status, row("sales", a.id)["original_sale_id"] == b.id};
  };
  auto returnLineToAThousand = [&](const Session* who) {
    // Two pieces were sold and one is properly given back; the update then claims 1,000. Without a
    // refusal on changes, the bound on new return lines could be passed in two steps.
    const Sold s = sold(owner, "cash", 100, isoAgo(0));
    const QJsonObject r = returnRow(s, &owner, "cash", 50, isoAgo(0));
    put("sales", r, owner);
    const QString line = uuid();
    put("sale_items", {{"id", line}, {"shop_id", shop}, {"sale_id", r["id"]}, {"product_variant_id", s.size}, {"quantity", 1},
                       {"line_total", 50}}, owner);
    const int status = write(who, "PATCH", "sale_items?id=eq." + line, QJsonObject{{"quantity", 1000}}).status;
    return std::pair{status, row("sale_items", line)["quantity"].toInteger() == 1000};
  };
  // Compares just the columns that were sent, since the stored row has others as well. JSON values
  // compare by type too, so a number stored as text would not match.
  auto holdsAll = [](const QJsonObject& stored, const QJsonObject& sent) {
    for (auto it = sent.begin(); it != sent.end(); ++it)
      if (stored[it.key()] != it.value()) return false;
    return true;
  };
  // The program's own upload of a sale, sent again as it was (a retry) or changed.
  auto upsertOwnSale = [&](std::function<void(QJsonObject&)> change) {
    // The first write is put, which must pass. The change is then applied to the same object and
    // the whole row is posted again under the same id. The result is true when the stored row
    // equals the second version, so a refused change reports false.
    return [&, change](const Session* who) {
      QJsonObject sale{{"id", uuid()}, {"shop_id", shop}, {"salesperson_id", who->userId}, {"is_return", 0}, {"subtotal", 100},
                       {"total_amount", 100}, {"amount_paid", 100}, {"payment_method", "cash"}, {"sold_at", isoAgo(0)}};
      put("sales", sale, *who);
      change(sale);
      const int status = write(who, "POST", "sales", sale).status;
      return std::pair{status, holdsAll(row("sales", sale["id"].toString()), sale)};
    };
  };
  // Does for a sale's line what upsertOwnSale does for the sale. The line of one piece is added to
  // a sale that already has the line of two from sold.
  auto upsertOwnLine = [&](std::function<void(QJsonObject&)> change) {
    return [&, change](const Session* who) {
      const Sold s = sold(*who, "cash", 100, isoAgo(0));
      QJsonObject line{{"id", uuid()}, {"shop_id", shop}, {"sale_id", s.id}, {"product_variant_id", s.size}, {"quantity", 1},
                       {"unit_price", 50}, {"line_total", 50}};
      put("sale_items", line, *who);
      change(line);
      const int status = write(who, "POST", "sale_items", line).status;
      return std::pair{status, holdsAll(row("sale_items", line["id"].toString()), line)};
    };
  };
  // The seller is the fixture's owner or salesperson, which outlive the runs, so capturing it by
  // reference is fine. Of the changes to a written sale tried in this table, this is the one that
  // is let through.
  auto markRefunded = [&](const Session& seller) {
    return [&](const Session* who) {
      const Sold s = sold(seller, "cash", 100, isoAgo(0));
      const QString at = isoAgo(0);
      const int status = write(who, "PATCH", "sales?id=eq." + s.id, QJsonObject{{"refunded_at", at}, {"updated_at", at}}).status;
      return std::pair{status, row("sales", s.id)["refunded_at"] == at};
    };
  };
  // The retry case: the second write is identical to the first, and it has to be accepted.
  auto unchanged = [](QJsonObject&) {};

  auto dealOnOwnersReturn = [&](const Session* who) {
    // The return already gives back the sale's full 100, and the sale contained no deal. Even the
    // owner, who may add lines to the return, is refused this one.
    const QString deal = uuid();
    put("deals", {{"id", deal}, {"shop_id", shop}, {"name", "Deal " + deal.left(6)}}, owner);
    const QJsonObject r = returnOf(ownersSale(), &owner);
    put("sales", r, owner);
    const QJsonObject dealRow{{"id", uuid()}, {"shop_id", shop}, {"sale_id", r["id"]}, {"deal_id", deal}, {"quantity", 1},
                           {"line_total", 100}};
    const int status = write(who, "POST", "sale_deals", dealRow).status;
    return std::pair{status, !row("sale_deals", dealRow["id"].toString()).isEmpty()};
  };

  // Each run makes its own rows, so the cases do not depend on their order. 401 is a write without
  // a sign-in and 403 a signed-in caller who may not do it. 204 without effect is either a row the
  // caller cannot see or a balance put back to its sum; 400 means that the figures or the payment
  // method are wrong.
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
      // A ledger is corrected by a new entry, never by deleting one.
      {"owner deletes an entry", &owner, deleteEntry, 403, false},
      {"salesperson deletes an entry", &sales, deleteEntry, 403, false},
      {"accountant deletes an entry", &accountant, deleteEntry, 403, false},
      {"anon deletes an entry", nullptr, deleteEntry, 204, false},
      // The balance is the entries' sum: written directly it stays what they add up to.
      {"salesperson sets a balance to 0", &sales, zeroBalance, 204, false},
      {"owner sets a balance to 0", &owner, zeroBalance, 204, false},
      {"owner moves an account", &owner, moveAccount, 204, true},
      {"salesperson moves an account", &sales, moveAccount, 403, false},
      {"owner deletes an account", &owner, deleteAccount, 403, false},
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
      {"owner adds a deal to their return", &owner, dealOnOwnersReturn, 403, false},
      {"salesperson returns their Rs 50,000 udhari sale as cash", &sales, udhariBackAsCash, 400, false},
      {"salesperson returns their udhari sale as udhari", &sales, udhariBackAsUdhari, 201, true},
      {"admin returns the owner's card sale as cash", &admin, ownersCardBackAsCash, 400, false},
      {"salesperson returns a back-dated udhari sale as cash on its day", &sales, backdatedUdhariBackAsCash, 400, false},
      {"owner records a sale of \"inf\"", &owner, saleOfTotal("inf"), 400, false},
      {"owner records a sale of \"nan\"", &owner, saleOfTotal("nan"), 400, false},
      {"owner records a sale of \"1e309\"", &owner, saleOfTotal("1e309"), 400, false},
      {"owner records a sale of 1e308", &owner, saleOfTotal(1e308), 400, false},
      {"owner records a sale of 1e12", &owner, saleOfTotal(1e12), 400, false},
      {"owner records a sale past Rs 10 crore", &owner, saleOfTotal(100000000.01), 400, false},
      {"owner records a sale of Rs 10 crore", &owner, saleOfTotal(100000000), 201, true},
      {"owner gives back Rs 50,000 and cost 999,999 on a Rs 10 sale's line", &owner, returnLineOf(50000, 999999), 400, false},
      {"owner gives back Rs 50,000 on a Rs 10 sale's line", &owner, returnLineOf(50000, 8), 400, false},
      {"owner gives back a line at cost 999,999", &owner, returnLineOf(5, 999999), 400, false},
      {"owner gives back a line at a negative cost", &owner, returnLineOf(5, -1), 400, false},
      {"owner gives back a line for five paisa over its share", &owner, returnLineOf(5.05, 8), 400, false},
      {"owner gives back a line for its share, rounded", &owner, returnLineOf(5.01, 8), 201, true},
      {"admin rewrites the owner's Rs 100 cash sale to Rs 1 by card", &admin, rewriteOwnersCashSale, 403, false},
      {"owner rewrites their Rs 100 cash sale to Rs 1 by card", &owner, rewriteOwnersCashSale, 403, false},
      {"admin raises their own return to Rs 50,000", &admin, raiseOwnReturn, 403, false},
      {"admin turns a sale into a return of another", &admin, saleTurnedIntoReturn, 403, false},
      {"admin raises a return line from 1 piece to 1,000", &admin, returnLineToAThousand, 403, false},
      {"owner raises a return line from 1 piece to 1,000", &owner, returnLineToAThousand, 403, false},
      {"salesperson sends their sale again unchanged", &sales, upsertOwnSale(unchanged), 201, true},
      {"owner sends their sale again unchanged", &owner, upsertOwnSale(unchanged), 201, true},
      {"salesperson upserts their sale to Rs 1", &sales, upsertOwnSale([](QJsonObject& r) { r["total_amount"] = 1; }), 403, false},
      {"owner upserts their sale to card", &owner, upsertOwnSale([](QJsonObject& r) { r["payment_method"] = "card"; }), 403, false},
      {"owner upserts their sale into a return", &owner, upsertOwnSale([](QJsonObject& r) { r["is_return"] = 1; }), 403, false},
      {"salesperson sends their sale's line again unchanged", &sales, upsertOwnLine(unchanged), 201, true},
      {"salesperson upserts their sale's line to Rs 1", &sales, upsertOwnLine([](QJsonObject& l) { l["line_total"] = 1; }), 403, false},
      {"owner upserts their sale's line to 5 pieces", &owner, upsertOwnLine([](QJsonObject& l) { l["quantity"] = 5; }), 403, false},
      {"admin marks the owner's sale refunded", &admin, markRefunded(owner), 204, true},
      {"salesperson marks their own sale refunded", &sales, markRefunded(sales), 204, true},
      {"salesperson marks the owner's sale refunded", &sales, markRefunded(owner), 403, false},
      {"accountant marks the owner's sale refunded", &accountant, markRefunded(owner), 403, false},
  };
  for (const auto& c : cases) {
    // Neither check is fatal, so one wrong case does not hide the others.
    const auto [status, effect] = c.run(c.who);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(effect, c.takesEffect) << c.what;
  }
}

TEST_F(DataRulesTest, ALedgerBalanceIsTheSumOfItsEntriesWhateverOrderTheyArrive) {
  // The account is written by the salesperson, who may open one for a customer and record entries
  // on it.
  const QString customer = uuid(), account = uuid();
  put("customers", {{"id", customer}, {"shop_id", shop}, {"name", "Bilal"}}, owner);
  // The entry arrives before the account's new balance, as the program uploads a payment:
  // the account row, the entry, then the balance it computed.
  put("credit_accounts", {{"id", account}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", customer},
                          {"direction", "receivable"}, {"current_balance", 0}}, sales);
  put("credit_transactions", {{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", account}, {"transaction_type", "debit"},
                              {"amount", 1234.5}, {"recorded_by_user_id", sales.userId}}, sales);
  // The balance is right as soon as the entry is in, before the till has sent the balance it
  // worked out.
  EXPECT_EQ(row("credit_accounts", account)["current_balance"].toDouble(), 1234.5);
  // The till's own figure equals the sum, so writing it changes nothing, and the entry must not be
  // counted twice. The activity time in the same request is kept.
  ASSERT_EQ(write(&sales, "PATCH", "credit_accounts?id=eq." + account,
                  QJsonObject{{"current_balance", 1234.5}, {"last_activity_at", "2026-01-01T00:00:00.000Z"}}).status, 204);
  put("credit_transactions", {{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", account}, {"transaction_type", "credit"},
                              {"amount", 234.25}, {"recorded_by_user_id", sales.userId}}, sales);
  const QJsonObject a = row("credit_accounts", account);
  // 1234.5 - 234.25 = 1000.25. These amounts are exact in binary, so comparing them for equality
  // is sound.
  EXPECT_EQ(a["current_balance"].toDouble(), 1000.25);
  // The second entry changed the balance but must leave the time that the till had written.
  EXPECT_EQ(a["last_activity_at"].toString(), "2026-01-01T00:00:00.000Z");
  // Neither an entry of another kind nor a negative amount gets in.
  for (const QJsonObject& bad : {QJsonObject{{"transaction_type", "gift"}, {"amount", 10}},
                                 QJsonObject{{"transaction_type", "debit"}, {"amount", -5000}}}) {
    QJsonObject e = bad;
    // Everything but the kind and the amount is in order, so the refusal can come from those two
    // alone.
    e["id"] = uuid(), e["shop_id"] = shop, e["credit_account_id"] = account, e["recorded_by_user_id"] = sales.userId;
    const auto r = write(&sales, "POST", "credit_transactions", e);
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    // 23514 is PostgreSQL's code for a violated check constraint.
    EXPECT_EQ(r.object()["code"].toString(), "23514");
  }
  // The refused entries have left no trace in the sum.
  EXPECT_EQ(row("credit_accounts", account)["current_balance"].toDouble(), 1000.25);
}

TEST_F(DataRulesTest, ASaleThatIsNoReturnHasNoNegativeAmounts) {
  // One column at a time, so that a rule missing on one of the five cannot hide behind another.
  for (const char* column : {"subtotal", "total_amount", "discount_amount", "tax_amount", "amount_paid"}) {
    const QString id = uuid();
    const auto r = write(&owner, "POST", "sales", QJsonObject{{"id", id}, {"shop_id", shop}, {"salesperson_id", owner.userId},
                                                            {"is_return", 0}, {column, -99999}});
    EXPECT_EQ(r.status, 400) << column << ": " << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "23514") << column;
    // The refusal has to come before the row is stored.
    EXPECT_TRUE(row("sales", id).isEmpty()) << column;
  }
}

TEST_F(DataRulesTest, ANumberThatIsNoFigureIsRefusedInEveryRealColumn) {
  // These parents exist so that the rows below name real ones and the number is the only thing
  // wrong with them.
  const QString sale = uuid(), product = uuid(), size = uuid(), customer = uuid(), account = uuid(), vendor = uuid(),
                receipt = uuid(), raw = uuid();
  put("sales", {{"id", sale}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}, {"total_amount", 10}}, owner);
  put("products", {{"id", product}, {"shop_id", shop}, {"name", "Figures"}}, owner);
  put("product_variants", {{"id", size}, {"shop_id", shop}, {"product_id", product}, {"size_label", "1"}, {"selling_price", 10}}, owner);
  put("customers", {{"id", customer}, {"shop_id", shop}, {"name", "Figures"}}, owner);
  put("credit_accounts", {{"id", account}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", customer},
                          {"direction", "receivable"}}, owner);
  put("vendors", {{"id", vendor}, {"shop_id", shop}, {"name", "Figures"}}, owner);
  put("stock_receipts", {{"id", receipt}, {"shop_id", shop}, {"vendor_id", vendor}}, owner);
  put("raw_items", {{"id", raw}, {"shop_id", shop}, {"name", "Figures"}}, owner);
  struct Target {
    QString table, column;
    // The id, the shop and the column under test are added in the loop.
    QJsonObject row;  // a row the owner may write, but for the column
  };
  // Covers money, a rate, a cost, a credit limit, a stock level and a weight across eleven tables,
  // so a range check tied to one table or to columns of money would show.
  const Target targets[] = {
      {"sales", "total_amount", {{"salesperson_id", owner.userId}, {"is_return", 0}}},
      {"sales", "tax_rate_applied", {{"salesperson_id", owner.userId}, {"is_return", 0}}},
      {"sale_items", "cost_price_snapshot", {{"sale_id", sale}, {"product_variant_id", size}, {"quantity", 1}}},
      {"sale_deals", "line_total", {{"sale_id", sale}}},
      {"product_variants", "selling_price", {{"product_id", product}, {"size_label", "2"}}},
      {"customers", "credit_limit", {{"name", "Limit"}}},
      {"credit_transactions", "amount",
       {{"credit_account_id", account}, {"transaction_type", "debit"}, {"recorded_by_user_id", owner.userId}}},
      {"expenses", "amount", {}},
      {"raw_items", "current_stock", {{"name", "Stock"}}},
      {"raw_receipt_items", "quantity", {{"stock_receipt_id", receipt}, {"raw_item_id", raw}}},
      {"stock_receipts", "total_cost", {{"vendor_id", vendor}}},
      {"deals", "price", {{"name", "Deal"}}},
  };
  // Infinity and not-a-number go as text, since JSON has no number for them. "1e309" is past the
  // largest double, about 1.8e308, and turns into infinity when parsed. 1e308 and 1e13 are
  // ordinary doubles but too big for the column.
  const QJsonValue values[] = {"inf", "-inf", "Infinity", "-infinity", "nan", "NaN", "1e309", "-1e309", 1e308, 1e13, -1e13};
  for (const auto& t : targets) {
    for (const QJsonValue& v : values) {
      // The value is printed through a one-element array, because a bare value cannot be written
      // as a JSON document.
      const std::string what = (t.table + "." + t.column).toStdString() + " = " + json(QJsonArray{v}).toStdString();
      QJsonObject r = t.row;
      // The column is set last, so it also replaces a value that the prepared row might hold.
      r["id"] = uuid(), r["shop_id"] = shop, r[t.column] = v;
      const auto res = write(&owner, "POST", t.table, r);
      EXPECT_EQ(res.status, 400) << what << ": " << res.body.toStdString();
      // 22003 is PostgreSQL's "numeric value out of range", the same code for text and for numbers
      // here.
      EXPECT_EQ(res.object()["code"].toString(), "22003") << what;
      EXPECT_TRUE(row(t.table, r["id"].toString()).isEmpty()) << what;
    }
  }
  // An integer column takes none of them either, as PostgreSQL's integer does not.
  for (const char* v : {"inf", "nan", "1e309"}) {
    const QJsonObject line{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size}, {"quantity", v}};
    const auto res = write(&owner, "POST", "sale_items", line);
    EXPECT_EQ(res.status, 400) << v << ": " << res.body.toStdString();
    // The code differs from the one above: for an integer, such text is not a number that is too
    // large but no integer at all, 22P02.
    EXPECT_EQ(res.object()["code"].toString(), "22P02") << v;
    EXPECT_TRUE(row("sale_items", line["id"].toString()).isEmpty()) << v;
  }
  // Nor does a change bring one in.
  const auto patched = write(&owner, "PATCH", "product_variants?id=eq." + size, QJsonObject{{"selling_price", "inf"}});
  EXPECT_EQ(patched.status, 400) << patched.body.toStdString();
  EXPECT_EQ(patched.object()["code"].toString(), "22003");
  // Still the 10 the size was made with, so the refused change wrote nothing.
  EXPECT_EQ(row("product_variants", size)["selling_price"].toDouble(), 10);
  // The largest figure a column holds still goes in.
  const auto fits = write(&owner, "POST", "expenses", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"amount", 9999999999999.99}});
  // One paisa below 1e13, which was refused above: the limit lies between the two.
  EXPECT_EQ(fits.status, 201) << fits.body.toStdString();
}

// ---------------------------------------------------------------- rows of another shop

TEST_F(DataRulesTest, AWriteThatNamesAnotherShopsRowIsRefused) {
  // Needs a second shop with an owner of its own, whose session writes that shop's rows.
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());
  const QString otherShop = shopOf(other);
  // Shop B's rows, one of each kind a write can name.
  struct Rows {
    QString sale, returnSale, saleDeal, customer, account, vendor, product, size, category, receipt, deal;
  };
  auto rowsOf = [&](const Session& who, const QString& shopId) {
    // One id for each field, in the order of the fields. The rows are then written so that each
    // exists before another names it: the category and product first, the sale before its return
    // and its deal line.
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
    // Used after the loop, where a line tries to join a return that belongs to the other shop.
    put("sales", {{"id", r.returnSale}, {"shop_id", shopId}, {"salesperson_id", who.userId}, {"is_return", 1},
                  {"original_sale_id", r.sale}}, who);
    put("sale_deals", {{"id", r.saleDeal}, {"shop_id", shopId}, {"sale_id", r.sale}, {"deal_id", r.deal}}, who);
    return r;
  };
  // Both sets have the same shape, so a case can be built from either one and differ in nothing
  // but whose rows it names.
  const Rows b = rowsOf(other, otherShop);
  const Rows a = rowsOf(owner, shop);

  struct Case {
    const char* table;
    // Each case takes one reference from r and the others from a. With b passed in, exactly one id
    // in the write is foreign, and the refusal can be pinned on that id.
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
    // The same write twice: once with one row of the other shop, once with this shop's rows
    // throughout.
    QJsonObject foreign = c.row(b), own = c.row(a);
    // Both carry the owner's shop id, so a check of that column alone would let the foreign one
    // in.
    for (QJsonObject* o : {&foreign, &own}) (*o)["id"] = uuid(), (*o)["shop_id"] = shop;
    const auto refused = write(&owner, "POST", c.table, foreign);
    EXPECT_EQ(refused.status, 403) << c.table << " " << json(foreign).toStdString() << ": " << refused.body.toStdString();
    // 42501 is PostgreSQL's code for missing privilege, which a row-level security refusal gives
    // as well.
    EXPECT_EQ(refused.object()["code"].toString(), "42501") << c.table;
    EXPECT_TRUE(row(c.table, foreign["id"].toString()).isEmpty()) << c.table;
    // The same write naming this shop's own rows goes through.
    const auto fine = write(&owner, "POST", c.table, own);
    // Shows that the refused write was well formed apart from the foreign id.
    EXPECT_EQ(fine.status, 201) << c.table << " " << json(own).toStdString() << ": " << fine.body.toStdString();
  }
  // Shop B's return sale gives nothing back to A's stock, and B's stock stays as it was.
  EXPECT_EQ(write(&sales, "POST", "sale_items", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", b.returnSale},
                                                          {"product_variant_id", a.size}, {"quantity", 1000}}).status, 403);
  EXPECT_EQ(stockOf(a.size), 22);  // the two own-rows lines of that size above
  // Read with the other owner's token, because row() sees nothing of that shop and would report 0.
  EXPECT_EQ(server.get("/rest/v1/product_variants?select=stock_quantity&id=eq." + b.size, other.accessToken)
                .json().array().at(0).toObject()["stock_quantity"].toInteger(), 24);
}

// ---------------------------------------------------------------- numbers and text

TEST_F(DataRulesTest, QuantitiesAndStockPastTheIntegerRangeAreRefusedBeforeAnyWrite) {
  // Stock already 24 below zero: sale lines take it down towards the integer's low end.
  const QString size = trackedSize(owner, shop, -24);
  // An ordinary sale of the owner, so that lines may join it and only the quantities are at issue.
  const QString sale = uuid();
  put("sales", {{"id", sale}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}}, owner);
  // Takes a JSON value, so a quantity can be a number or a string of digits.
  auto line = [&](const QJsonValue& quantity) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size}, {"quantity", quantity}};
  };
  // Two of these add up to 2^63, one past the largest signed 64-bit number, so a sum made without
  // a check would wrap round. A power of two is exact in a double.
  const double twoTo62 = 4611686018427387904.0;
  struct Case {
    const char* what;
    QJsonArray lines;
  };
  // 2147483648 is 2^31, one past the largest 32-bit integer. In the last case both quantities fit,
  // but -24 - 5 - 2147483647 = -2147483676 is below the lowest stock, -2147483648, so the range
  // has to be checked on the running stock as well as on the quantity.
  const Case cases[] = {
      {"two lines of 2^62 pieces", {line(twoTo62), line(twoTo62)}},
      {"a quantity one past the range", {line(2147483648.0)}},
      {"a quantity as digits past 64 bits", {line("99999999999999999999999")}},
      {"a fitting line, then a stock past the range", {line(5), line(2147483647.0)}},
  };
  for (const auto& c : cases) {
    // The lines go as one array in one request, which must be kept or refused as a whole.
    const auto r = write(&owner, "POST", "sale_items", c.lines);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "22003") << c.what;
    EXPECT_EQ(stockOf(size), -24) << c.what;
    // The fitting line of 5 must be missing too, though nothing was wrong with it taken alone.
    for (const auto& l : c.lines) EXPECT_TRUE(row("sale_items", l.toObject()["id"].toString()).isEmpty()) << c.what;
  }
  // The quantity is 2147483624, and -24 - 2147483624 is exactly -2147483648, the lowest value that
  // still fits.
  const auto fits = write(&owner, "POST", "sale_items", line(2147483648.0 - 24));
  EXPECT_EQ(fits.status, 201) << fits.body.toStdString();
  // Reached by the accepted line alone; had one of the refused requests left something behind,
  // this line would have gone past the range.
  EXPECT_EQ(stockOf(size), -2147483648LL);
}

TEST_F(DataRulesTest, TextTheHostedDatabaseRefusesIsRefusedAlike) {
  struct Case {
    const char* what;
    // Written as raw JSON text so that the escapes reach the server as they stand.
    QByteArray name;  // the JSON text of the name, quotes included
    int status;
    const char* code;
    QString stored;
  };
  // The NUL escape is valid JSON, but PostgreSQL text cannot hold the character. A high surrogate
  // counts only with a low one straight after it, so the letter, the end of the text and a second
  // high one each make it invalid. The byte 0xff occurs nowhere in UTF-8. In the last case the
  // first backslash escapes the second, so no NUL is meant and the text is kept.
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
    // Put together from bytes, because building it with QJsonDocument would decode the name and
    // encode it again, and the broken forms would be lost before sending.
    const QByteArray body = R"({"id":")" + id.toUtf8() + R"(","shop_id":")" + shop.toUtf8() + R"(","name":)" + c.name + "}";
    const auto r = server.request("POST", "/rest/v1/customers", body, owner.accessToken);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
    // Refused names must leave no row; accepted ones must come back as the decoded text, not as
    // the escapes.
    if (c.status == 400) {
      EXPECT_EQ(r.object()["code"].toString(), c.code) << c.what;
      EXPECT_TRUE(row("customers", id).isEmpty()) << c.what;
    } else {
      // The pair comes back as one character of four UTF-8 bytes, and the path as a backslash
      // followed by u0000.
      EXPECT_EQ(row("customers", id)["name"].toString(), c.stored) << c.what;
    }
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the access table

// Every table the backend serves, each operation, each kind of caller. The four roles between
// them hold and lack every permission key the rules read (the accountant holds none of the
// sales and stock keys, the salesperson no management key, the admin all but "users.manage").
TEST_F(DataRulesTest, AccessTableOfEveryTableRoleAndOperation) {
  // Phones differ from one member to the next, as in the permission test; the salesperson is the
  // demo one of the fixture.
  const Session admin = staff("03005550011", "admin");
  const Session accountant = staff("03005550012", "accountant");
  const Session removed = staff("03005550013", "salesperson");
  // A member who makes no requests, so that an update of this row is not a caller changing their
  // own.
  const Session target = staff("03005550014", "salesperson");  // a staff row to change
  ASSERT_TRUE(admin.ok() && accountant.ok() && removed.ok() && target.ok());
  // The token was issued before this, so the removed member's requests carry a proper sign-in and
  // still have to be treated as an outsider's.
  ASSERT_EQ(write(&owner, "PATCH", "users?id=eq." + removed.userId,
                  QJsonObject{{"is_active", 0}, {"deleted_at", "2025-03-01T10:00:00.000Z"}}).status, 204);
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());

  // Rows the written rows name, all the owner's.
  struct Parents {
    // The initialisers draw the ids when p is made, so the rows below can name each other freely;
    // the puts then follow the order of dependence.
    QString product = uuid(), size = uuid(), vendor = uuid(), raw = uuid(), deal = uuid(), customer = uuid(),
            account = uuid(), payable = uuid(), receipt = uuid(), sale = uuid(), category = uuid();
  } p;
  put("products", {{"id", p.product}, {"shop_id", shop}, {"name", "Parent product"}}, owner);
  put("product_variants", {{"id", p.size}, {"shop_id", shop}, {"product_id", p.product}, {"size_label", "1"}, {"selling_price", 10}}, owner);
  put("vendors", {{"id", p.vendor}, {"shop_id", shop}, {"name", "Parent vendor"}}, owner);
  put("raw_items", {{"id", p.raw}, {"shop_id", shop}, {"name", "Parent raw"}}, owner);
  put("deals", {{"id", p.deal}, {"shop_id", shop}, {"name", "Parent deal"}}, owner);
  put("customers", {{"id", p.customer}, {"shop_id", shop}, {"name", "Parent customer"}}, owner);
  // One account of each direction: what a customer owes the shop and, next, what the shop owes a
  // vendor. The rights differ between them, as the table shows.
  put("credit_accounts", {{"id", p.account}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", p.customer},
                          {"direction", "receivable"}}, owner);
  put("credit_accounts", {{"id", p.payable}, {"shop_id", shop}, {"counterparty_type", "vendor"}, {"counterparty_id", p.vendor},
                          {"direction", "payable"}}, owner);
  put("stock_receipts", {{"id", p.receipt}, {"shop_id", shop}, {"vendor_id", p.vendor}}, owner);
  put("sales", {{"id", p.sale}, {"shop_id", shop}, {"salesperson_id", owner.userId}, {"is_return", 0}, {"total_amount", 10}}, owner);
  put("expense_categories", {{"id", p.category}, {"shop_id", shop}, {"name", "Parent category"}}, owner);
  // Finds a row the server brought with it, for tables that no caller here can write to.
  auto firstId = [&](const QString& table) {
    return server.get("/rest/v1/" + table + "?select=id&limit=1", owner.accessToken).json().array().at(0).toObject()["id"].toString();
  };
  const QString template_ = firstId("global_product_templates");
  // Fatal, because an empty id would match no row and the catalogue's update and delete cases
  // would look like refusals or silence for the wrong reason.
  ASSERT_FALSE(template_.isEmpty());
  ASSERT_FALSE(firstId("system_category_templates").isEmpty());
  ASSERT_FALSE(firstId("global_variant_templates").isEmpty());

  // A sale the caller wrote just now, for lines to join (the owner's for those who sell nothing).
  auto saleOf = [&](const Session* who) {
    // Tries the sale in the caller's name first. If that is refused, as for the accountant,
    // nothing was stored and the same id is used for a sale of the owner. A line refused
    // afterwards then shows the caller's lack of rights, since a sale is there to join.
    const QString id = uuid();
    const QJsonObject sale{{"id", id}, {"shop_id", shop}, {"salesperson_id", who ? who->userId : QString()}, {"is_return", 0},
                           {"total_amount", 10}};
    // The status decides, so who may sell is found out from the server and not listed a second
    // time here.
    if (who && write(who, "POST", "sales", sale).status == 201) return id;
    QJsonObject owners = sale;
    owners["salesperson_id"] = owner.userId;
    put("sales", owners, owner);
    return id;
  };
  // An empty id for the anonymous caller, so the row builders need no case of their own for it.
  const auto uid = [](const Session* who) { return who ? who->userId : QString(); };

  // Shop rows are out of an outsider's sight, global ones are readable by everybody; the loop
  // derives from this whether a write can reach the row at all.
  enum class Of { Shop, Global };
  struct Table {
    QString name;  // as served; a note after a space tells rows of one table apart
    Of of;
    // Fills in the caller as seller, recorder or printer where the table has such a column, so
    // that a refusal is about the role and not about using another member's name.
    std::function<QJsonObject(const Session*)> row;  // a new row written by this caller
    QString column;  // a text column an update changes
    // One letter for each allowed role, and an empty text for nobody. For example, "OAS" on the
    // inserts of customers lets in owner, admin and salesperson and refuses the accountant.
    const char *inserts, *updates, *deletes;  // the roles allowed: Owner, Admin, aCcountant, Salesperson
    // Set for the shop, the staff row and the catalogue. Nobody may delete from those tables, so
    // the one row can serve for the deletes of all callers.
    QString fixedId{};  // the row updated and deleted, when callers cannot make one
  };
  const QString s = shop;
  // Sales, their lines, their deals, their prints and stock movements have no one in the update
  // column: once written they stay, even for the owner. The two ledger tables appear twice, since
  // all four roles may write the customers' side but only owner and admin the vendors'. Deleting
  // is open for plain links between rows, such as a product's vendors.
  const std::vector<Table> tables = {
      {"shops", Of::Shop, [&](const Session*) { return QJsonObject{{"business_name", "New shop"}}; }, "city", "", "OA", "", shop},
      {"users", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"role", "salesperson"}, {"full_name", "New"}}; },
       "full_name", "O", "O", "", target.userId},
      {"categories", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "C " + uuid().left(8)}}; }, "icon_key", "OA", "OA", ""},
      {"vendors", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "V " + uuid().left(8)}}; }, "notes", "OA", "OA", ""},
      {"products", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "P " + uuid().left(8)}}; }, "brand", "OA", "OA", ""},
      {"product_variants", Of::Shop,
       [&](const Session*) { return QJsonObject{{"shop_id", s}, {"product_id", p.product}, {"size_label", "2"}, {"selling_price", 1}}; },
       "batch_no", "OA", "OA", ""},
      {"product_vendors", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"product_id", p.product}, {"vendor_id", p.vendor}}; },
       "created_at", "OA", "OA", "OA"},
      {"raw_items", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "R " + uuid().left(8)}}; }, "unit", "OA", "OA", ""},
      {"raw_item_vendors", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"raw_item_id", p.raw}, {"vendor_id", p.vendor}}; },
       "created_at", "OA", "OA", "OA"},
      {"raw_receipt_items", Of::Shop,
       [&](const Session*) { return QJsonObject{{"shop_id", s}, {"stock_receipt_id", p.receipt}, {"raw_item_id", p.raw}, {"quantity", 1}}; },
       "created_at", "OA", "OA", ""},
      {"deals", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "D " + uuid().left(8)}}; }, "image_url", "OA", "OA", ""},
      {"deal_items", Of::Shop,
       [&](const Session*) { return QJsonObject{{"shop_id", s}, {"deal_id", p.deal}, {"product_variant_id", p.size}, {"quantity", 1}}; },
       "created_at", "OA", "OA", "OA"},
      {"product_price_history", Of::Shop,
       [&](const Session* who) {
         return QJsonObject{{"shop_id", s}, {"product_id", p.product}, {"old_rate", 1}, {"new_rate", 2}, {"changed_by_user_id", uid(who)}};
       },
       "source", "OA", "OA", ""},
      {"customers", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "K " + uuid().left(8)}}; }, "notes", "OAS", "OAS", ""},
      {"stock_receipts", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"vendor_id", p.vendor}}; }, "notes", "OA", "OA", ""},
      {"stock_receipt_items", Of::Shop,
       [&](const Session*) { return QJsonObject{{"shop_id", s}, {"stock_receipt_id", p.receipt}, {"product_variant_id", p.size}, {"quantity", 1}}; },
       "created_at", "OA", "OA", ""},
      {"sales", Of::Shop,
       [&](const Session* who) {
         return QJsonObject{{"shop_id", s}, {"salesperson_id", uid(who)}, {"is_return", 0}, {"total_amount", 10}};
       },
       "notes", "OAS", "", ""},
      {"sale_prints", Of::Shop,
       [&](const Session* who) { return QJsonObject{{"shop_id", s}, {"sale_id", p.sale}, {"copy_number", 1}, {"printed_by_user_id", uid(who)}}; },
       "printed_at", "OACS", "", ""},
      {"sale_items", Of::Shop,
       [&](const Session* who) { return QJsonObject{{"shop_id", s}, {"sale_id", saleOf(who)}, {"product_variant_id", p.size}, {"quantity", 1}}; },
       "variant_label_snapshot", "OAS", "", ""},
      {"sale_deals", Of::Shop,
       [&](const Session* who) { return QJsonObject{{"shop_id", s}, {"sale_id", saleOf(who)}, {"deal_id", p.deal}, {"quantity", 1}}; },
       "deal_name_snapshot", "OAS", "", ""},
      {"credit_accounts customer", Of::Shop,
       [&](const Session*) {
         return QJsonObject{{"shop_id", s}, {"counterparty_type", "customer"}, {"counterparty_id", p.customer}, {"direction", "receivable"}};
       },
       "created_at", "OACS", "O", ""},
      {"credit_accounts vendor", Of::Shop,
       [&](const Session*) {
         return QJsonObject{{"shop_id", s}, {"counterparty_type", "vendor"}, {"counterparty_id", p.vendor}, {"direction", "payable"}};
       },
       "created_at", "OA", "O", ""},
      {"credit_transactions customer", Of::Shop,
       [&](const Session* who) {
         return QJsonObject{{"shop_id", s}, {"credit_account_id", p.account}, {"transaction_type", "credit"}, {"amount", 1},
                            {"recorded_by_user_id", uid(who)}};
       },
       "description", "OACS", "O", ""},
      {"credit_transactions vendor", Of::Shop,
       [&](const Session* who) {
         return QJsonObject{{"shop_id", s}, {"credit_account_id", p.payable}, {"transaction_type", "credit"}, {"amount", 1},
                            {"recorded_by_user_id", uid(who)}};
       },
       "description", "OA", "O", ""},
      {"stock_movements", Of::Shop,
       [&](const Session*) { return QJsonObject{{"shop_id", s}, {"product_id", p.product}, {"movement_type", "adjustment"}, {"quantity_delta", 1}}; },
       "notes", "OA", "", ""},
      {"expense_categories", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"name", "E " + uuid().left(8)}}; },
       "color", "OAC", "OAC", ""},
      {"expenses", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"amount", 1}, {"category_id", p.category}}; },
       "description", "OAC", "OAC", ""},
      {"recurring_expenses", Of::Shop, [&](const Session*) { return QJsonObject{{"shop_id", s}, {"amount", 1}, {"frequency", "monthly"}}; },
       "description", "OAC", "OAC", ""},
      {"system_category_templates", Of::Global,
       [&](const Session*) { return QJsonObject{{"business_type", "grocery"}, {"name", "T"}}; }, "icon_key", "", "", "",
       firstId("system_category_templates")},
      {"global_product_templates", Of::Global, [&](const Session*) { return QJsonObject{{"name", "T"}}; }, "brand", "", "", "", template_},
      {"global_variant_templates", Of::Global,
       [&](const Session*) { return QJsonObject{{"template_id", template_}, {"size_label", "T"}}; }, "size_label", "", "", "",
       firstId("global_variant_templates")},
  };
  // Every table the backend serves is in the table above.
  {
    // Drops the note after the space, so the two credit_accounts entries count as one table.
    QSet<QString> served;
    for (const auto& t : tables) served << t.name.section(' ', 0, 0);
    // The program's synced tables and the onboarding catalogue; the local archive is not served.
    const QStringList all = {"shops", "users", "categories", "vendors", "products", "product_variants", "product_vendors",
                             "raw_items", "raw_item_vendors", "raw_receipt_items", "deals", "deal_items",
                             "product_price_history", "customers", "stock_receipts", "stock_receipt_items", "sales",
                             "sale_prints", "sale_items", "sale_deals", "credit_accounts", "credit_transactions",
                             "stock_movements", "system_category_templates", "expense_categories", "expenses",
                             "recurring_expenses", "global_product_templates", "global_variant_templates"};
    // Compared in both directions: a served table without an entry above fails here, and an entry
    // for a table that is not in the list fails in the next loop.
    for (const QString& name : all) EXPECT_TRUE(served.contains(name)) << name.toStdString() << " is not in the table";
    for (const QString& name : served) EXPECT_TRUE(all.contains(name)) << name.toStdString();
    // These must be unknown to the server, a 404, and not merely empty.
    for (const char* local : {"archived_sales", "archived_sale_items", "archive_coverage"})
      EXPECT_EQ(server.get(QStringLiteral("/rest/v1/%1?select=id").arg(local), owner.accessToken).status, 404) << local;
  }

  struct Caller {
    const char* what;
    const Session* who;
    // Matches the letters in the table; 0 is in none of them.
    char role;  // O, A, C, S; 0 for those outside the shop's staff
  };
  // The last three are outsiders of different kinds: a member whose account was closed, a member
  // of another shop, and a request with no sign-in.
  const Caller callers[] = {{"owner", &owner, 'O'},   {"admin", &admin, 'A'},         {"accountant", &accountant, 'C'},
                            {"salesperson", &sales, 'S'}, {"removed staff", &removed, 0}, {"another shop's owner", &other, 0},
                            {"anon", nullptr, 0}};
  // Unseen is the answer to a write whose filter matches no row the caller can see: a 204 like
  // success, but nothing has changed.
  enum class Outcome { Done, Refused, Unseen };
  // Outsiders are refused every write they reach.
  auto expected = [](const Caller& c, const char* allowed) {
    // For an insert there is no row to overlook, so the result is Done or Refused; Unseen is
    // decided in the loop, for updates and deletes.
    return c.role && QByteArray(allowed).contains(c.role) ? Outcome::Done : Outcome::Refused;
  };
  // Gives each update a text of its own, so that the mark of an earlier caller cannot pass for
  // this one's.
  int n = 0;
  for (const auto& t : tables) {
    const QString table = t.name.section(' ', 0, 0);
    // Makes a row as the owner, who may insert into every table that has no fixed id, and returns
    // its id.
    auto seed = [&] {
      if (!t.fixedId.isEmpty()) return t.fixedId;
      QJsonObject r = t.row(&owner);
      r["id"] = uuid();
      put(table, r, owner);
      return r["id"].toString();
    };
    // One row serves the reads and updates of all callers; deletes get a row each, since some of
    // them succeed.
    const QString updated = seed();
    for (const auto& c : callers) {
      const std::string what = t.name.toStdString() + " / " + c.what;
      const bool member = c.role != 0;
      // Outsiders reach no row of the shop (an update or delete matches nothing); the shared
      // catalogue everyone reads, and no one writes.
      const bool reaches = member || t.of == Of::Global;
      // A refused member gets 403, a request without a sign-in 401; both carry the same error
      // code.
      const int refusal = c.who ? 403 : 401;

      // select
      const auto seen = server.get("/rest/v1/" + table + "?select=id&id=eq." + updated, c.who ? c.who->accessToken : QString());
      EXPECT_EQ(seen.status, 200) << what << " select: " << seen.body.toStdString();
      // Reading has no refusal here: an outsider gets 200 and an empty list for a shop's row,
      // while the catalogue row is found even without a sign-in.
      EXPECT_EQ(seen.json().array().size(), reaches ? 1 : 0) << what << " select";

      // insert
      QJsonObject fresh = t.row(c.who);
      // A new id for every caller, so that the write is an insert and not an upsert of an earlier
      // caller's row.
      fresh["id"] = uuid();
      const auto ins = write(c.who, "POST", table, fresh);
      // Looked up by the owner rather than the caller, so a row that was stored but hidden from
      // its writer would still be found.
      const bool inserted = !row(table, fresh["id"].toString()).isEmpty();
      if (expected(c, t.inserts) == Outcome::Done) {
        EXPECT_EQ(ins.status, 201) << what << " insert: " << ins.body.toStdString();
        EXPECT_TRUE(inserted) << what << " insert";
      } else {
        EXPECT_EQ(ins.status, refusal) << what << " insert: " << ins.body.toStdString();
        EXPECT_EQ(ins.object()["code"].toString(), "42501") << what << " insert";
        EXPECT_FALSE(inserted) << what << " insert";
      }

      // update
      const QString mark = QStringLiteral("mark-%1").arg(++n);
      // Changes a single column, so a refusal is about the right to update and not about a second
      // value.
      const auto upd = write(c.who, "PATCH", table + "?id=eq." + updated, QJsonObject{{t.column, mark}});
      // Fetches just the changed column with the owner's token and compares it with this caller's
      // mark.
      const bool changed = server.get("/rest/v1/" + table + "?select=" + t.column + "&id=eq." + updated, owner.accessToken)
                               .json().array().at(0).toObject()[t.column].toString() == mark;
      // Another shop's owner who patches a customer gets Unseen: 204 and no change. The same
      // caller patching a catalogue row reaches it and is refused with 403, an anonymous one with
      // 401.
      const Outcome u = reaches ? expected(c, t.updates) : Outcome::Unseen;
      EXPECT_EQ(upd.status, u == Outcome::Done || u == Outcome::Unseen ? 204 : refusal) << what << " update: " << upd.body.toStdString();
      EXPECT_EQ(changed, u == Outcome::Done) << what << " update";

      // delete
      const QString doomed = seed();
      const auto del = write(c.who, "DELETE", table + "?id=eq." + doomed);
      const bool gone = row(table, doomed).isEmpty();
      const Outcome d = reaches ? expected(c, t.deletes) : Outcome::Unseen;
      EXPECT_EQ(del.status, d == Outcome::Done || d == Outcome::Unseen ? 204 : refusal) << what << " delete: " << del.body.toStdString();
      // Checked for refusals only, because a 204 has no error object to read a code from.
      if (d == Outcome::Refused) {
        EXPECT_EQ(del.object()["code"].toString(), "42501") << what << " delete";
      }
      // Decides between a real delete and one that matched nothing, which share the status 204.
      EXPECT_EQ(gone, d == Outcome::Done) << what << " delete";
    }
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- returns and late lines

TEST_F(DataRulesTest, AReturnIsBoundedByTheSaleItReturns) {
  // The second size is never sold, so that a line giving it back has no sale to stand on.
  const QString size = trackedSize(owner, shop, 24), otherSize = trackedSize(owner, shop, 24);
  // The salesperson's sale of today: 2 pieces for Rs 20.
  auto saleOf = [&](const Session& who, const QString& soldAt) {
    const QString id = uuid();
    // The date is an argument: today's sale, yesterday's and the late upload differ in nothing
    // else.
    put("sales", {{"id", id}, {"shop_id", shop}, {"salesperson_id", who.userId}, {"is_return", 0}, {"subtotal", 20},
                  {"total_amount", 20}, {"sold_at", soldAt}}, who);
    put("sale_items", {{"id", uuid()}, {"shop_id", shop}, {"sale_id", id}, {"product_variant_id", size}, {"quantity", 2},
                       {"unit_price", 10}, {"line_total", 20}}, who);
    return id;
  };
  // The original is a JSON value so that a case can send null for a return of no sale.
  auto returnRow = [&](const Session& who, const QJsonValue& original, double total) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"salesperson_id", who.userId}, {"is_return", 1},
                       {"original_sale_id", original}, {"subtotal", total}, {"total_amount", total}, {"sold_at", isoAgo(0)}};
  };
  // Carries no money, so the cases built on it are judged by pieces and size.
  auto line = [&](const QJsonValue& returnId, const QString& variant, qint64 quantity) {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", returnId}, {"product_variant_id", variant}, {"quantity", quantity}};
  };
  const QString today = saleOf(sales, isoAgo(0));
  // A sale of yesterday and its return made then, uploaded together by a till back from a day
  // offline: let in while the sale arrives, and only then.
  const QString yesterdayAt = isoAgo(26 * 3600);
  const QString yesterday = saleOf(sales, yesterdayAt);
  // Takes Rs 5 of yesterday's Rs 20. The 15 left over are what the owner returns in the cases
  // below.
  QJsonObject offlineReturn = returnRow(sales, yesterday, 5);
  offlineReturn["sold_at"] = yesterdayAt;
  put("sales", offlineReturn, sales);
  // Left alone until the clock has moved, to repeat there what offlineReturn was allowed to do
  // here.
  const QString lateUpload = saleOf(sales, yesterdayAt);
  const QString ownersSale = saleOf(owner, isoAgo(0));
  const QString refunded = saleOf(sales, isoAgo(0));
  // The salesperson may mark their own sale refunded; a return of it has to be refused afterwards,
  // though none of its pieces came back.
  ASSERT_EQ(write(&sales, "PATCH", "sales?id=eq." + refunded, QJsonObject{{"refunded_at", isoAgo(0)}}).status, 204);
  const QJsonObject aReturn = returnRow(sales, today, 10);
  put("sales", aReturn, sales);
  put("sale_items", line(aReturn["id"], size, 1), sales);  // one piece back
  // Five sales of 2 pieces went out and 1 piece came back: 24 - 10 + 1 = 15.
  ASSERT_EQ(stockOf(size), 24 - 2 * 5 + 1);
  const qint64 stock = stockOf(size);

  struct Case {
    const char* what;
    const Session* who;
    QString table;
    QJsonObject row;
    const char* code;  // empty: let in
  };
  // Run in this order, as later cases build on earlier ones. Of today's Rs 20, 10 are returned, so
  // 10.01 is too much. The owner takes the last 15 of yesterday's sale, after which even 0.01 is
  // refused. One of today's two pieces is back, so two more are refused and one more is let in;
  // the refused lines before it must not have used up that piece.
  const Case cases[] = {
      {"a return of -50,000", &sales, "sales", returnRow(sales, today, -50000), "23514"},
      {"a return of more than is left", &sales, "sales", returnRow(sales, today, 10.01), "23514"},
      {"a return of another member's sale", &sales, "sales", returnRow(sales, ownersSale, 5), "42501"},
      {"a return of one's own sale of yesterday", &sales, "sales", returnRow(sales, yesterday, 5), "42501"},
      {"a return of a return", &sales, "sales", returnRow(sales, aReturn["id"], 5), "42501"},
      {"a return of a sale refunded in full", &sales, "sales", returnRow(sales, refunded, 5), "42501"},
      {"a return of a sale unknown here", &sales, "sales", returnRow(sales, uuid(), 5), "42501"},
      {"a return of no sale", &sales, "sales", returnRow(sales, QJsonValue(), 5), "42501"},
      {"a line of 1,000 pieces back", &sales, "sale_items", line(aReturn["id"], size, 1000), "23514"},
      {"a line of more than is left to give back", &sales, "sale_items", line(aReturn["id"], size, 2), "23514"},
      {"a line of a size the sale did not sell", &sales, "sale_items", line(aReturn["id"], otherSize, 1), "42501"},
      {"the owner returns yesterday's sale", &owner, "sales", returnRow(owner, yesterday, 15), ""},
      {"the owner returns more than is left", &owner, "sales", returnRow(owner, yesterday, 0.01), "23514"},
      {"the last piece back", &sales, "sale_items", line(aReturn["id"], size, 1), ""},
  };
  for (const auto& c : cases) {
    const auto r = write(c.who, "POST", c.table, c.row);
    const bool kept = !row(c.table, c.row["id"].toString()).isEmpty();
    if (QByteArray(c.code).isEmpty()) {
      EXPECT_EQ(r.status, 201) << c.what << ": " << r.body.toStdString();
      EXPECT_TRUE(kept) << c.what;
    } else {
      // Amounts and quantities past the bound break a check, 23514 with 400; a sale or size that
      // may not be returned at all is a matter of rights, 42501 with 403.
      EXPECT_EQ(r.status, QByteArray(c.code) == "23514" ? 400 : 403) << c.what << ": " << r.body.toStdString();
      EXPECT_EQ(r.object()["code"].toString(), c.code) << c.what;
      // A return kept in spite of its refusal would also lower what is left for the cases after
      // it.
      EXPECT_FALSE(kept) << c.what;
    }
  }
  // 15 + 1 = 16, so the refused 1,000 and 2 pieces gave nothing back.
  EXPECT_EQ(stockOf(size), stock + 1);  // the last piece only
  EXPECT_EQ(stockOf(otherSize), 24);
  // Two hours on, a return dated on yesterday's sale's day no longer passes for part of its upload.
  setClock(2 * 3600);
  // The same kind of row as offlineReturn, which was let in: same seller, same date, same amount.
  // The time since the sale reached the server is what differs.
  QJsonObject backdated = returnRow(sales, lateUpload, 5);
  backdated["sold_at"] = yesterdayAt;
  const auto late = write(&sales, "POST", "sales", backdated);
  EXPECT_EQ(late.status, 403) << late.body.toStdString();
  EXPECT_TRUE(row("sales", backdated["id"].toString()).isEmpty());
}

// The rows the program writes for a refund, worked out as it works them out: each line scaled
// to what is left of it and then to what goes back, each rounded to the paisa, the sale's
// discount shared out, the last part capped at what is left and marking the sale refunded.
TEST_F(DataRulesTest, TheProgramsOwnRefundsInPartsAndTheirRetriesAreLetIn) {
  // One product is sold by the piece with its stock tracked, the other by weight, so both ways of
  // stating an amount go through the refund.
  const QString size = trackedSize(owner, shop, 50), rice = uuid(), sale = uuid();
  put("products", {{"id", rice}, {"shop_id", shop}, {"name", "Rice"}, {"is_weighed", 1}}, owner);
  // Rounds to two decimals, halves away from zero, as std::round does.
  const auto round2 = [](double x) { return std::round(x * 100) / 100; };
  struct Line {
    // Exactly one of the two is set, the size for pieces and the product for grams; the other is
    // sent as null.
    QJsonValue size, product;
    const char* column;  // "quantity" or "quantity_grams"
    qint64 amount;
    double total, cost;
  };
  // Rs 100 for 3 pieces does not divide evenly, nor does Rs 700 for 1500 g, so rounding
  // differences are certain to turn up in the parts.
  const Line sold[] = {{size, QJsonValue(), "quantity", 3, 100, 20}, {QJsonValue(), rice, "quantity_grams", 1500, 700, 250}};
  // 100 + 700 = 800, less a discount of 80, leaves 720 paid.
  const double subtotal = 800, discount = 80, total = 720;
  put("sales", {{"id", sale}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0}, {"subtotal", subtotal},
                {"discount_amount", discount}, {"total_amount", total}, {"amount_paid", total}, {"payment_method", "card"},
                {"sold_at", isoAgo(0)}}, sales);
  for (const Line& l : sold)
    put("sale_items", {{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", l.size}, {"product_id", l.product},
                       {l.column, l.amount}, {"unit_price", l.total / double(l.amount)}, {"line_total", l.total},
                       {"cost_price_snapshot", l.cost}}, sales);

  // What has gone back so far, in pieces and in grams; refund adds to it, so the calls further
  // down depend on their order.
  qint64 back[2] = {0, 0};
  // Money returned so far, held against the 720 when the next part is worked out.
  double done = 0;
  // Keeps the rows exactly as sent, in the order sent, for the repeat at the end.
  QList<QPair<QString, QJsonObject>> uploaded;
  // Gives back `amounts[i]` of line i, as the refund sheet offers what is left of each line.
  auto refund = [&](const std::array<qint64, 2>& amounts, bool full) {
    const QString id = uuid(), now = isoAgo(0);
    QJsonArray lines;
    double gross = 0;
    for (int i = 0; i < 2; ++i) {
      const Line& l = sold[i];
      // A line with nothing to give back gets no row; the second part has only the first line.
      if (amounts[i] == 0) continue;
      const qint64 left = l.amount - back[i];
      // First part: 1 of 3 pieces is 33.33 and 500 of 1500 g is 233.33. For the second, what is
      // left of the first line is rounded first, 100 * 2 / 3 = 66.67, and halved after that. This
      // double rounding is what the server's bound on a line has to allow for.
      const double leftTotal = back[i] == 0 ? l.total : round2(l.total * double(left) / double(l.amount));
      // Taking everything that is left uses the remaining total as it stands, with no second
      // division.
      const double lineTotal = amounts[i] == left ? leftTotal : round2(leftTotal * double(amounts[i]) / double(left));
      back[i] += amounts[i];
      gross += lineTotal;
      lines.append(QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", id}, {"product_variant_id", l.size},
                               {"product_id", l.product}, {"product_name_snapshot", "Line"}, {l.column, amounts[i]},
                               {"unit_price", l.total / double(l.amount)}, {"rate_at_sale", 0}, {"line_discount", 0},
                               {"tax_amount", 0}, {"line_total", lineTotal}, {"cost_price_snapshot", l.cost}, {"created_at", now}});
    }
    gross = round2(gross);
    // In the first part the gross is 266.66, its share of the discount 80 * 266.66 / 800 = 26.67,
    // and the amount returned 239.99.
    double share = round2(discount * (gross / subtotal)), amount = round2(gross - share);
    const double left = std::max(0.0, round2(total - done));
    // Parts rounded one by one could add up to a little more than was paid. The cap takes the
    // excess off and puts it into the discount, so that subtotal less discount still equals the
    // total of the return.
    if (left < amount) share = round2(gross - left), amount = left;
    done += amount;
    const QJsonObject ret{{"id", id}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 1}, {"original_sale_id", sale},
                          {"subtotal", gross}, {"discount_amount", share}, {"tax_amount", 0}, {"total_amount", amount},
                          {"payment_method", "card"}, {"sold_at", now}, {"refund_reason", "damaged"}, {"client_generated_id", id},
                          {"created_at", now}, {"updated_at", now}};
    // The return goes in before its lines, which name it.
    put("sales", ret, sales);
    uploaded.append({"sales", ret});
    // The sale is marked between the last return and that return's lines. The lines must therefore
    // still be accepted on a sale that already counts as refunded in full.
    if (full) {
      const auto marked = write(&sales, "PATCH", "sales?id=eq." + sale, QJsonObject{{"refunded_at", now}, {"updated_at", now}});
      EXPECT_EQ(marked.status, 204) << marked.body.toStdString();
    }
    for (const auto& l : lines) {
      put("sale_items", l.toObject(), sales);
      // The lines are remembered like the return, so the repeat covers both kinds of row.
      uploaded.append({"sale_items", l.toObject()});
    }
  };
  // The three parts add up to all that was sold: 1 + 1 + 1 = 3 pieces and 500 + 0 + 1000 = 1500 g.
  // Only the last one marks the sale.
  refund({1, 500}, false);
  refund({1, 0}, false);
  refund({1, 1000}, true);
  // Three pieces out and three back.
  EXPECT_EQ(stockOf(size), 50);
  EXPECT_FALSE(row("sales", sale)["refunded_at"].toString().isEmpty());
  // The whole upload sent again, its answers lost: every row goes through unchanged.
  for (const auto& [table, r] : uploaded) put(table, r, sales);
  // Had the repeated lines been counted as new, the stock would read 53.
  EXPECT_EQ(stockOf(size), 50);
  // A change of the time stamp alone is still accepted on a sale that has been refunded.
  const auto again = write(&sales, "PATCH", "sales?id=eq." + sale, QJsonObject{{"updated_at", isoAgo(0)}});
  EXPECT_EQ(again.status, 204) << again.body.toStdString();
}

TEST_F(DataRulesTest, ALineJoinsASaleOnlyFromItsWriterWhileTheSaleArrives) {
  // A small stock, so that the lines of 10 pieces below show up plainly in it, below zero if need
  // be.
  const QString size = trackedSize(owner, shop, 6);
  // A sale of 1 December, uploaded now after days offline: its lines still get in.
  const QString sale = uuid();
  put("sales", {{"id", sale}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0}, {"subtotal", 100},
                {"total_amount", 100}, {"sold_at", "2026-12-01T09:00:00.000Z"}}, sales);
  put("sale_items", {{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size}, {"quantity", 1},
                     {"line_total", 100}}, sales);
  // 6 - 1 = 5, the starting point for the figures below; fatal, since they would all be off
  // otherwise.
  ASSERT_EQ(stockOf(size), 5);
  // Ten pieces for nothing, which would empty the shelf on paper if it could be slipped into an
  // old sale. Each call draws a new id, so each is a new line.
  auto freeLine = [&] {
    return QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size}, {"quantity", 10},
                       {"unit_price", 0}, {"line_total", 0}};
  };
  // Another member, even the owner, adds nothing to it.
  const auto byOwner = write(&owner, "POST", "sale_items", freeLine());
  // The owner has every right to sell, but the sale was written by the salesperson, and that is
  // what counts.
  EXPECT_EQ(byOwner.status, 403) << byOwner.body.toStdString();
  // Half an hour on, a retried upload of the sale's lines still arrives.
  setClock(30 * 60);
  // Kept in a variable because the very same row is sent again at the end.
  const QJsonObject retried = freeLine();
  EXPECT_EQ(write(&sales, "POST", "sale_items", retried).status, 201);
  // 5 - 10 = -5: stock may go below zero, and the owner's refused line has taken nothing.
  EXPECT_EQ(stockOf(size), -5);
  // Two hours on the sale is complete: a Rs 0 line of 10 pieces is refused, so is a deal.
  setClock(2 * 3600);
  const auto late = write(&sales, "POST", "sale_items", freeLine());
  EXPECT_EQ(late.status, 403) << late.body.toStdString();
  // Refused as a matter of rights and not as a bad figure: half an hour after the upload, a line
  // of the same content was accepted.
  EXPECT_EQ(late.object()["code"].toString(), "42501");
  const QString deal = uuid();
  // Made by the owner, since a salesperson may not add deals; the salesperson then tries to put it
  // on the sale.
  put("deals", {{"id", deal}, {"shop_id", shop}, {"name", "Late deal"}}, owner);
  EXPECT_EQ(write(&sales, "POST", "sale_deals", QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"deal_id", deal}}).status,
            403);
  EXPECT_EQ(stockOf(size), -5);
  // The line uploaded again unchanged, its answer lost, is no new line.
  EXPECT_EQ(write(&sales, "POST", "sale_items", retried).status, 201);
  // An upsert of an identical row takes no stock again, otherwise this would be -15. It is let in
  // although the sale no longer takes new lines.
  EXPECT_EQ(stockOf(size), -5);
}

TEST_F(DataRulesTest, ATillOfflineForADayUploadsItsSalesADayLaterWithNoRefusal) {
  // 12 sales of 2 pieces take 24 of these 100.
  const QString size = trackedSize(owner, shop, 100);
  const QString customer = uuid(), account = uuid();
  put("customers", {{"id", customer}, {"shop_id", shop}, {"name", "Day-late customer"}}, owner);
  // No balance is sent, and the check at the end expects the sum of the entries alone.
  put("credit_accounts", {{"id", account}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", customer},
                          {"direction", "receivable"}}, owner);
  // The server's clock is a day on: everything below was made yesterday on the till.
  setClock(24 * 3600);
  int pieces = 0;
  for (int i = 0; i < 12; ++i) {
    // The sales lie ten minutes apart, the oldest 110 minutes before the newest.
    const QString sale = uuid(), soldAt = isoAgo(i * 600);  // a day before the server's clock
    // True for i = 0, 4 and 8, so 3 of the 12 sales are on credit.
    const bool udhari = i % 4 == 0;
    // The sale comes first, because the line, the print and the ledger entry after it all name it.
    // A cash sale sends null for the customer.
    const auto r1 = write(&sales, "POST", "sales",
                          QJsonObject{{"id", sale}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0},
                                      {"customer_id", udhari ? QJsonValue(customer) : QJsonValue()}, {"subtotal", 200},
                                      {"total_amount", 200}, {"amount_paid", udhari ? 0 : 200},
                                      {"payment_method", udhari ? "udhari" : "cash"}, {"sold_at", soldAt}, {"created_at", soldAt}});
    EXPECT_EQ(r1.status, 201) << r1.body.toStdString();
    // Sent as an array of one, the bulk form of an upload.
    const auto r2 = write(&sales, "POST", "sale_items",
                          QJsonArray{QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"product_variant_id", size},
                                                 {"quantity", 2}, {"unit_price", 100}, {"line_total", 200}, {"created_at", soldAt}}});
    EXPECT_EQ(r2.status, 201) << r2.body.toStdString();
    pieces += 2;
    // The print is dated on the till's day too, and must not be refused for its age.
    const auto r3 = write(&sales, "POST", "sale_prints",
                          QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"sale_id", sale}, {"copy_number", 1},
                                      {"printed_by_user_id", sales.userId}, {"printed_at", soldAt}});
    EXPECT_EQ(r3.status, 201) << r3.body.toStdString();
    if (udhari) {
      // Only a credit sale has a ledger entry. It is dated a day back and names both the account
      // and the sale.
      const auto r4 = write(&sales, "POST", "credit_transactions",
                            QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"credit_account_id", account}, {"transaction_type", "debit"},
                                        {"amount", 200}, {"sale_id", sale}, {"recorded_by_user_id", sales.userId}, {"occurred_at", soldAt}});
      EXPECT_EQ(r4.status, 201) << r4.body.toStdString();
    }
  }
  // 100 - 24 = 76: each line was counted once.
  EXPECT_EQ(stockOf(size), 100 - pieces);
  // Three credit sales of 200 make 600, added up by the server from the entries.
  EXPECT_EQ(row("credit_accounts", account)["current_balance"].toDouble(), 3 * 200.0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- staff and profile

TEST_F(DataRulesTest, AStaffPasswordResetNeverTakesTheCallersOwnAccount) {
  // A token lifted from an open till cannot change the owner's password or end their sessions.
  const auto own = server.function("reset-staff-password", {{"user_id", owner.userId}, {"password", "Taken123"}}, owner.accessToken);
  // The owner may reset staff passwords, so what is refused here is the target, the caller's own
  // account.
  EXPECT_EQ(own.status, 403) << own.body.toStdString();
  // The old password still signs in and, in the next check, the one that was asked for does not; a
  // status of 403 alone would not prove that.
  EXPECT_FALSE(server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword).accessToken.isEmpty());
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoOwnerEmail, "Taken123").accessToken.isEmpty());
  // The token that made the attempt still reads the shop, so the existing session was not ended
  // either.
  EXPECT_EQ(server.get("/rest/v1/shops?select=id", owner.accessToken).json().array().size(), 1);
  // A member's password the owner still resets.
  const auto staffs = server.function("reset-staff-password", {{"user_id", sales.userId}, {"password", "Fresh1234"}}, owner.accessToken);
  EXPECT_EQ(staffs.status, 200) << staffs.body.toStdString();
  // Signs in by phone with the new password, which shows that the reset took hold.
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoSalesPhone, "Fresh1234").ok());
}

TEST_F(DataRulesTest, OnlyAHolderOfProfileEditChangesTheirOwnNameAndPhone) {
  // The accountant is the staff member here who may edit their own profile, and the salesperson
  // the one who may not.
  const Session accountant = staff("03005550021", "accountant");
  ASSERT_TRUE(accountant.ok());
  struct Case {
    const char* what;
    const Session* who;
    QJsonObject change;
    int status;
  };
  // The third case marks the limit of the refusal: the salesperson's own row is not closed to them
  // as a whole, since recording a login passes. Every change holds one column and a value the row
  // does not have yet.
  const Case cases[] = {
      {"salesperson renames themself", &sales, {{"full_name", "Boss"}}, 403},
      {"salesperson changes their phone", &sales, {{"phone", "03007778888"}}, 403},
      {"salesperson records their login", &sales, {{"last_login_at", "2026-12-16T10:00:00.000Z"}}, 204},
      {"accountant renames themself", &accountant, {{"full_name", "Nadia"}}, 204},
      {"accountant changes their phone", &accountant, {{"phone", "03007779999"}}, 204},
      {"owner renames themself", &owner, {{"full_name", "Owner Sahib"}}, 204},
  };
  for (const auto& c : cases) {
    // Read before the request, so that a refused change can be compared with the entire row.
    const QJsonObject before = row("users", c.who->userId);
    const auto r = write(c.who, "PATCH", "users?id=eq." + c.who->userId, c.change);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
    const QJsonObject after = row("users", c.who->userId);
    // Relies on each change naming a single column.
    const QString column = c.change.keys().first();
    // Works both ways: the new value must be there after a 204 and must not be there after a 403.
    EXPECT_EQ(after[column] == c.change[column], c.status == 204) << c.what;
    if (c.status != 204) {
      // The whole row is compared, so a refusal may not touch a column that was not even sent.
      EXPECT_EQ(after, before) << c.what;
    }
  }
}

TEST_F(DataRulesTest, PhoneLookUpsCountInTheLookUpLimitAndATakenPhoneIsNotEchoed) {
  // Changing one's phone to a number another shop's owner has: refused without naming it.
  const Session other = otherShopOwner();
  ASSERT_TRUE(other.ok());
  // The other owner signed up as 03215556666. The dash must not hide that it is the same number.
  const auto taken = write(&owner, "PATCH", "users?id=eq." + owner.userId, QJsonObject{{"phone", "0321-5556666"}});
  EXPECT_EQ(taken.status, 409) << taken.body.toStdString();
  EXPECT_EQ(taken.object()["code"].toString(), "23505");
  // Looks for the last digits only, which would give away the number in either spelling.
  EXPECT_FALSE(taken.body.contains("5556666")) << taken.body.toStdString();
  // "Is this number registered?" for numbers that are not, asked by changing one's phone or by
  // the availability check: misses, as sign-in names that find no account. Past the limit
  // (10 in 10 minutes) every look-up from here is refused, a registered number too.
  for (int i = 0; i < 5; ++i) {
    // Adding to 1000000 keeps seven digits after the prefix, so each number is well formed and
    // different.
    const auto r = write(&owner, "PATCH", "users?id=eq." + owner.userId, QJsonObject{{"phone", QString("0346%1").arg(1000000 + i)}});
    // Nobody has these numbers, so the changes succeed, yet each counts as a miss towards the
    // limit.
    EXPECT_EQ(r.status, 204) << i << ": " << r.body.toStdString();
  }
  int refusedAt = -1;
  // Stops at the first refusal; the bound of 40 keeps a missing limit from looping on and leaves
  // refusedAt at -1.
  for (int i = 0; i < 40 && refusedAt < 0; ++i) {
    const auto r = server.rpc("check_phone_available", {{"p_phone", QString("0345%1").arg(1000000 + i)}});
    if (r.status != 200) refusedAt = i;
  }
  // Five misses came from the phone changes, and the calls with i = 0 to 4 bring them to 10, so
  // the call with i = 5 is the first one refused. The taken number at the start was found and is
  // not among the ten.
  EXPECT_EQ(refusedAt, 5);
  const auto registered = server.rpc("check_phone_available", {{"p_phone", "03001112222"}});
  EXPECT_EQ(registered.status, 400) << registered.body.toStdString();
  // The limit answers in the same way for a known number, so its answer gives nothing away.
  EXPECT_EQ(registered.object()["code"].toString(), "P0429");
  const auto patched = write(&owner, "PATCH", "users?id=eq." + owner.userId, QJsonObject{{"phone", "03215556666"}});
  // The same number got a 409 before the limit was reached. The code is P0429 as in the function
  // call, but here the status is 429 where the call answered 400.
  EXPECT_EQ(patched.status, 429) << patched.body.toStdString();
  EXPECT_EQ(patched.object()["code"].toString(), "P0429");
}

}  // namespace
