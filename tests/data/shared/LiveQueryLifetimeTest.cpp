// Live queries follow their provider's node: a member nobody uses any more closes its watch,
// and a failing member is reported under its own identity.
#include "data/search/GlobalSearch.h"
#include "support/RepoFixture.h"

using namespace zanvo;
using zanvo::test::RepoFixture;

namespace {

class LiveQueryLifetime : public RepoFixture {
protected:
  void addCustomer(const QString& id, const QString& name) {
    insert("customers", {{"id", id}, {"shop_id", "shop1"}, {"name", name}});
  }
};

}  // namespace

TEST_F(LiveQueryLifetime, AFamilyKeyedByTypedTextKeepsOneLiveQuery) {
  int runs = 0;  // results delivered by every open watch together
  // Both the family and its members capture the counter by reference, so it adds up results from
  // whichever watches are open. The text is copied into the member, as the query may start after
  // the key's caller has moved on.
  const state::Family<QString, state::StreamProvider<int>> matching{"matching", [&runs](const QString& text) {
    return state::StreamProvider<int>{"matching", [&runs, text](state::Ref& ref, state::StreamSink<int> sink) {
      // The typed text is a prefix pattern: "Muh" becomes "Muh%" and matches "Muhammad Usman".
      liveQuery<int>(ref, sink, "SELECT count(*) AS n FROM customers WHERE name LIKE ?", {text + "%"},
                     [&runs](const Rows& rows) {
                       ++runs;
                       return int(rows.front().integer("n"));
                     });
    }};
  }};
  addCustomer("c1", "Muhammad Usman");

  state::Subscription shown;  // the picker follows what is typed, one key at a time
  QString typed;
  for (QChar ch : QString("Muhammad")) {
    typed += ch;
    // The new key is listened to before the assignment drops the old subscription. The pump that
    // follows gives the unused member its chance to close.
    shown = c->listen(matching(typed), [] {});
    pump();
  }
  // Eight keys were typed, one member per prefix, and just the last is still in use.
  EXPECT_EQ(matching.memberCount(), 1u);
  EXPECT_EQ(c->read(matching("Muhammad")).value(), 1);

  runs = 0;
  addCustomer("c2", "Muhammad Ali");
  pump();
  // "Muhammad Ali" matches all eight prefixes, so a watch left open for any of them would have
  // raised this count.
  EXPECT_EQ(runs, 1);  // one watch re-ran, not one per key typed
  EXPECT_EQ(c->read(matching("Muhammad")).value(), 2);

  // This was the last user of the last member, so after a pump the watch is closed and the member
  // leaves the family.
  shown.cancel();
  pump();
  runs = 0;
  addCustomer("c3", "Muhammad Bilal");
  pump();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(matching.memberCount(), 0u);
}

TEST_F(LiveQueryLifetime, TheGlobalSearchKeepsOnlyTheQueryOnShow) {
  auto& shop = container("shop1");
  state::Subscription shown;
  QString typed;
  for (QChar ch : QString("chawal")) {
    typed += ch;
    shown = shop.listen(globalSearchProvider(typed), [] {});
    pump();
  }
  EXPECT_EQ(globalSearchProvider.memberCount(), 1u);
  EXPECT_TRUE(shop.isAlive(globalSearchProvider("chawal")));
  // "chaw" was a live member four letters in, and its node had to end when the next letter took
  // over the subscription.
  EXPECT_FALSE(shop.isAlive(globalSearchProvider("chaw")));
}

TEST_F(LiveQueryLifetime, AFailingLiveQueryIsReportedUnderItsMembersIdentity) {
  const state::Family<QString, state::StreamProvider<int>> broken{"broken", [](const QString& id) {
    return state::StreamProvider<int>{"broken", [id](state::Ref& ref, state::StreamSink<int> sink) {
      // The column doesn't exist, so the statement fails on its first run and the mapping function
      // isn't reached.
      liveQuery<int>(ref, sink, "SELECT no_such_column FROM customers WHERE id = ?", {id},
                     [](const Rows&) { return 0; });
    }};
  }};
  QStringList reported;
  c->setFailureObserver([&](const QString& provider, std::exception_ptr, const QString&) { reported << provider; });
  EXPECT_TRUE(c->read(broken("c1")).hasError());
  EXPECT_TRUE(c->read(broken("c2")).hasError());
  // Both members carry the same name, "broken", so the key in brackets is what tells their reports
  // apart.
  EXPECT_EQ(reported, QStringList({"broken(c1)", "broken(c2)"}));
}
