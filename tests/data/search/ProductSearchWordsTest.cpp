// The global search's products through the words table: the same products, in the same order,
// as the walk along the name index finds them, whatever the text, the rows or the writes that
// made them; and the table kept right across writes, downloads, upgrades and clears.
#include "core/search/SearchMatch.h"
#include "data/search/GlobalSearch.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zanvo;

namespace {

// Remembers the statements that reach the database.
class RecordingDb : public SqlExecutor {
public:
  explicit RecordingDb(SqlExecutor& inner) : inner_(inner) {}
  ExecResult execute(const QString& sql, const SqlArgs& args) override { return inner_.execute(sql, args); }
  Rows getAll(const QString& sql, const SqlArgs& args) override {
    statements << sql;
    return inner_.getAll(sql, args);
  }
  QStringList statements;

private:
  SqlExecutor& inner_;
};

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());

  void product(const QString& id, const QString& name, QVariant brand = {}, QVariant barcode = {}, int active = 1,
               QVariant deletedAt = {}, const QString& shop = "s1") {
    store->execute(
        "INSERT INTO products(id, shop_id, category_id, name, brand, barcode, is_weighed, is_active, "
        "track_stock, deleted_at) VALUES (?, ?, 'c1', ?, ?, ?, 0, ?, 1, ?)",
        {id, shop, name, brand, barcode, active, deletedAt});
  }
  // Titles of the product hits, and whether they were read through the words.
  QStringList titles(const QString& query, bool* byWord = nullptr) {
    RecordingDb db(*store);
    QStringList out;
    for (const SearchHit& h : searchLocalData(db, QString("s1"), query))
      if (h.kind == SearchHitKind::product) out << h.title + " " + h.route;
    if (byWord) *byWord = db.statements.contains(globalSearchProductsByWordSql());
    return out;
  }
  // What the walk along the names finds for the same text: the rule the words must keep.
  QStringList walked(const QString& query) {
    const QString q = query.trimmed();
    if (q.size() < kGlobalSearchMinChars) return {};
    const QStringList w = wordPrefixLikes(q);
    QStringList out;
    for (const Row& r : store->getAll(globalSearchProductsSql(), {QString("s1"), w[0], w[1], w[0], prefixLike(q)}))
      out << r.text("name") + " /stock/" + r.text("id") + "/edit";
    return out;
  }
  QStringList names(const QStringList& titlesAndRoutes) {
    QStringList out;
    for (const QString& t : titlesAndRoutes) out << t.section(" /stock/", 0, 0);
    return out;
  }
  QStringList found(const QString& query) { return names(titles(query)); }
};

void fillTrickyShop(Shop& s) {
  s.product("p1", "Tapal Danedar Tea", "Tapal", "8964000111");
  s.product("p2", "Lipton Yellow Label", "Lipton");
  s.product("p3", "Shan Biryani Masala", "Shan");
  s.product("p4", QString::fromUtf8("چائے پتی"), QString::fromUtf8("تپال"));
  s.product("p5", "Coca-Cola 1.5L");
  s.product("p6", "Milk (12 pcs)");
  s.product("p7", QString::fromUtf8("éclair Toffee"));
  s.product("p8", "ZINGER  Burger");
  s.product("p9", "Tapal Family Mixture", "Tapal", {}, 0);
  s.product("p10", "Tapal Green Tea", "Tapal", {}, 1, "2025-01-01T00:00:00Z");
  s.product("p11", "Tapal Elaichi", "Tapal", {}, 1, {}, "s2");
  s.product("p12", " Leading Space Soap");
  s.product("p13", "Rio Biscuit", {}, "0012345");
  s.product("p14", "tea", "C");
  s.product("p15", "TEA", "A");
  s.product("p16", "Tea", "B");
  s.product("p17", "50% Off Pack");
  s.product("p18", "A_B Cleaner");
  s.product("p19", "Peek Freans Sooper", "Peek Freans");
  s.product("p20", QString::fromUtf8("Chips 🍟 Pack"));
  s.product("p21", QString::fromUtf8("Quote \"Rusk\" \\ Back\tslash"));
  s.product("p22", QString::fromUtf8("Max x\U0010FFFFy Edge"));
  s.product("p23", QString::fromUtf8("Ice\u00a0Cream Cone"));
}

}  // namespace

TEST(ProductSearchWords, FindsWhatTheNamesMatch) {
  Shop s;
  fillTrickyShop(s);
  struct Case {
    QString query;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"danedar", {"Tapal Danedar Tea"}},                           // a word in the middle
      {"tapal d", {"Tapal Danedar Tea"}},                           // a space in the text
      {"TAPAL  ", {"Tapal Danedar Tea"}},                           // case, blanks around
      {"tapal  d", {}},                                             // two spaces are not one
      {QString::fromUtf8("پتی"), {QString::fromUtf8("چائے پتی")}},  // Urdu, a later word
      {QString::fromUtf8("تپ"), {QString::fromUtf8("چائے پتی")}},   // Urdu brand
      {"cola", {}},                                                 // after a hyphen: no word start
      {"coca-c", {"Coca-Cola 1.5L"}},
      {"(12", {"Milk (12 pcs)"}},
      {"pcs)", {"Milk (12 pcs)"}},
      {"0012", {"Rio Biscuit"}},       // barcode from its start
      {"12345", {}},                   // ... only
      {"burger", {"ZINGER  Burger"}},  // after two spaces
      {"leading", {" Leading Space Soap"}},
      {"50%", {"50% Off Pack"}},
      {"50", {"50% Off Pack"}},
      {"a_b", {"A_B Cleaner"}},
      {"axb", {}},
      {"peek f", {"Peek Freans Sooper"}},  // brand with a space
      {"freans s", {"Peek Freans Sooper"}},
      {"k f", {}},
      {QString::fromUtf8("ÉCL"), {QString::fromUtf8("éclair Toffee")}},  // lower-cased beyond ASCII
      {QString::fromUtf8("🍟"), {QString::fromUtf8("Chips 🍟 Pack")}},
      {"\"rusk\"", {QString::fromUtf8("Quote \"Rusk\" \\ Back\tslash")}},
      {"\\ back", {QString::fromUtf8("Quote \"Rusk\" \\ Back\tslash")}},
      {"back\tsl", {QString::fromUtf8("Quote \"Rusk\" \\ Back\tslash")}},
      {QString::fromUtf8("x\U0010FFFF"), {QString::fromUtf8("Max x\U0010FFFFy Edge")}},
      {"cream", {}},  // after a no-break space
      {QString::fromUtf8("ice\u00a0c"), {QString::fromUtf8("Ice\u00a0Cream Cone")}},
      {"family", {}},                                       // archived
      {"green", {}},                                        // deleted
      {"elaichi", {}},                                      // another shop's
      {"tea", {"Tapal Danedar Tea", "TEA", "Tea", "tea"}},  // equal names: by brand
  };
  for (const Case& c : cases) {
    bool byWord = false;
    EXPECT_EQ(s.names(s.titles(c.query, &byWord)).join(" | ").toStdString(), c.expected.join(" | ").toStdString())
        << c.query.toStdString();
    EXPECT_TRUE(byWord) << c.query.toStdString();
  }
}

// Every word, every prefix of it and a few texts no name holds: the same hits as the walk.
TEST(ProductSearchWords, SameHitsAsTheNameWalk) {
  Shop s;
  fillTrickyShop(s);
  for (int i = 0; i < 12; ++i) s.product(QString("t%1").arg(i), QString("Tapal Tea %1").arg(11 - i), "Tapal");
  QStringList queries{"zz", "%", "_", "\\", "\"", "x", "ta ", "a b", QString::fromUtf8("\U0010FFFF\U0010FFFF")};
  for (const Row& r : s.store->getAll("SELECT name, brand, barcode FROM products"))
    for (const char* column : {"name", "brand", "barcode"})
      for (const QString& word : r.text(column).split(' ', Qt::SkipEmptyParts))
        for (qsizetype n = 1; n <= word.size(); ++n) {
          queries << word.left(n) << word.left(n).toUpper();
          if (n < word.size()) queries << r.text(column).left(r.text(column).indexOf(word) + n);
        }
  queries.removeDuplicates();
  for (const QString& q : queries)
    EXPECT_EQ(s.titles(q).join(" | ").toStdString(), s.walked(q).join(" | ").toStdString()) << q.toStdString();
}

// Each write that changes what a product is found by changes the words with it.
TEST(ProductSearchWords, WritesKeepTheWords) {
  Shop s;
  fillTrickyShop(s);
  auto wordsOf = [&](const QString& id) {
    QStringList out;
    for (const Row& r :
         s.store->getAll("SELECT word FROM product_search_words WHERE product_id = ? ORDER BY word", {id}))
      out << r.text("word");
    return out.join(" ").toStdString();
  };
  s.product("k1", "Kolson Macaroni", "Kolson", "111");
  EXPECT_EQ(s.found("macaroni"), QStringList{"Kolson Macaroni"});

  s.store->execute("UPDATE products SET name = 'Kolson Spaghetti' WHERE id = 'k1'");
  EXPECT_EQ(s.found("macaroni"), QStringList{});
  EXPECT_EQ(s.found("spaghetti"), QStringList{"Kolson Spaghetti"});

  s.store->execute("UPDATE products SET brand = 'Bake Parlor' WHERE id = 'k1'");
  EXPECT_EQ(s.found("parlor"), QStringList{});  // a brand matches from its start only
  EXPECT_EQ(s.found("bake"), QStringList{"Kolson Spaghetti"});

  s.store->execute("UPDATE products SET is_active = 0 WHERE id = 'k1'");
  EXPECT_EQ(s.found("spaghetti"), QStringList{});
  EXPECT_EQ(wordsOf("k1"), "");
  s.store->execute("UPDATE products SET is_active = 1 WHERE id = 'k1'");
  EXPECT_EQ(s.found("spaghetti"), QStringList{"Kolson Spaghetti"});
  s.store->execute("UPDATE products SET deleted_at = '2025-01-01T00:00:00Z' WHERE id = 'k1'");
  EXPECT_EQ(s.found("spaghetti"), QStringList{});
  s.store->execute("UPDATE products SET deleted_at = NULL WHERE id = 'k1'");

  // A downloaded row replaces the held one without its delete trigger: no word of the old
  // name stays behind.
  s.store->execute(
      "INSERT OR REPLACE INTO products(id, shop_id, category_id, name, brand, barcode, is_weighed, "
      "is_active, track_stock) VALUES ('k1', 's1', 'c1', 'Kolson Penne', 'Kolson', '222', 0, 1, 1)");
  EXPECT_EQ(s.found("spaghetti"), QStringList{});
  EXPECT_EQ(s.found("penne"), QStringList{"Kolson Penne"});
  EXPECT_EQ(wordsOf("k1"), "222 kolson penne");

  // A write that is ignored leaves the held row's words.
  s.store->execute(
      "INSERT OR IGNORE INTO products(id, shop_id, category_id, name, is_weighed, is_active, track_stock) "
      "VALUES ('k1', 's1', 'c1', 'Other Name', 0, 1, 1)");
  EXPECT_EQ(s.found("penne"), QStringList{"Kolson Penne"});
  EXPECT_EQ(s.found("other"), QStringList{});

  s.store->execute("UPDATE products SET id = 'k2' WHERE id = 'k1'");
  EXPECT_EQ(s.titles("penne"), QStringList{"Kolson Penne /stock/k2/edit"});
  EXPECT_EQ(wordsOf("k1"), "");

  s.store->execute("DELETE FROM products WHERE id = 'k2'");
  EXPECT_EQ(s.found("penne"), QStringList{});
  EXPECT_EQ(wordsOf("k2"), "");
}

// Many products holding the word: the walk along the names is taken, with the same five.
TEST(ProductSearchWords, ManyMatchesTakeTheNameWalk) {
  Shop s;
  s.store->writeTransaction([&](SqlExecutor& tx) {
    for (int i = 0; i < kProductSearchWordLimit + 20; ++i)
      tx.execute(
          "INSERT INTO products(id, shop_id, category_id, name, is_weighed, is_active, track_stock) "
          "VALUES (?, 's1', 'c1', ?, 0, 1, 1)",
          {QString("z%1").arg(i), QString("Zeta Item %1").arg(kProductSearchWordLimit + 20 - i, 3, 10, QChar('0'))});
  });
  s.product("a1", "Alpha Zeta");
  bool byWord = true;
  EXPECT_EQ(s.found("zeta"),
            (QStringList{"Alpha Zeta", "Zeta Item 001", "Zeta Item 002", "Zeta Item 003", "Zeta Item 004"}));
  EXPECT_EQ(s.titles("zeta", &byWord), s.walked("zeta"));
  EXPECT_FALSE(byWord);
  EXPECT_EQ(s.found("alpha"), QStringList{"Alpha Zeta"});

  // A later part of the text that few products hold: looked up by it, with the walk's five.
  struct Case {
    QString query;
    bool byWord;
  };
  for (const Case& c : std::vector<Case>{{"zeta item 01", true},
                                         {"Zeta Item 2", true},
                                         {"item 00", true},
                                         {"alpha z", true},
                                         {"zeta item", false},
                                         {"zeta  item 1", true}}) {
    bool used = !c.byWord;
    EXPECT_EQ(s.titles(c.query, &used).join(" | ").toStdString(), s.walked(c.query).join(" | ").toStdString())
        << c.query.toStdString();
    EXPECT_EQ(used, c.byWord) << c.query.toStdString();
  }
  EXPECT_EQ(s.found("zeta item 01"),
            (QStringList{"Zeta Item 010", "Zeta Item 011", "Zeta Item 012", "Zeta Item 013", "Zeta Item 014"}));
}

// A file made before the words table, or one whose triggers were dropped, has its words made
// from its products when opened; a clear empties them with the products.
TEST(ProductSearchWords, OpeningAnOlderFileMakesTheWords) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  Schema older = appSchema();
  older.localStatements.erase(std::remove_if(older.localStatements.begin(), older.localStatements.end(),
                                             [](const QString& sql) { return sql.contains("product_search_words"); }),
                              older.localStatements.end());
  {
    auto store = LocalStore::open(path, older);
    store->execute(
        "INSERT INTO products(id, shop_id, category_id, name, brand, barcode, is_weighed, is_active, "
        "track_stock) VALUES ('p1', 's1', 'c1', 'Tapal Danedar Tea', 'Tapal', '896', 0, 1, 1),"
        " ('p2', 's1', 'c1', 'Shan Masala', 'Shan', NULL, 0, 0, 1)");
    EXPECT_EQ(store->get("SELECT count(*) AS n FROM sqlite_master WHERE name = 'product_search_words'").integer("n"),
              0);
  }
  Shop s;
  s.store.reset();
  s.store = LocalStore::open(path, appSchema());
  bool byWord = false;
  EXPECT_EQ(s.found("danedar"), QStringList{"Tapal Danedar Tea"});
  EXPECT_EQ(s.titles("896", &byWord), s.walked("896"));
  EXPECT_TRUE(byWord);
  EXPECT_EQ(s.found("masala"), QStringList{});

  // Triggers dropped (a clear by a build without them), then a rename they did not see.
  s.store->execute("DROP TRIGGER product_search_words_update");
  s.store->execute("UPDATE products SET name = 'Tapal Mezban Tea' WHERE id = 'p1'");
  s.store.reset();
  s.store = LocalStore::open(path, appSchema());
  EXPECT_EQ(s.found("mezban"), QStringList{"Tapal Mezban Tea"});
  EXPECT_EQ(s.found("danedar"), QStringList{});
  EXPECT_EQ(s.store->get("SELECT count(*) AS n FROM product_search_words WHERE word = 'danedar'").integer("n"), 0);

  QCoro::waitFor(s.store->disconnectAndClear());
  EXPECT_EQ(s.store->get("SELECT count(*) AS n FROM product_search_words").integer("n"), 0);
  s.product("p3", "Nestle Milkpak");
  EXPECT_EQ(s.found("milkpak"), QStringList{"Nestle Milkpak"});
}
