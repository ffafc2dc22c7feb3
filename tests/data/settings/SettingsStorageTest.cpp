// The shop's settings writes as the settings screen makes them, the local report archive's size
// and clearing, and the per-category product counts, on a real store.
#include "data/stock/CatalogueQueries.h"
#include "data/settings/CategoryCountQueries.h"
#include "data/reports/ReportArchiveSizeQueries.h"
#include "data/settings/ShopSettings.h"
#include "support/RepoFixture.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Counts the changes waiting for upload. Tests compare it with a count taken after their own
// set-up, so rows inserted for the set-up don't matter.
qint64 queued() { return localStore().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n"); }

class SettingsStorageTest : public RepoFixture {
protected:
  // Adds sales, their lines and one coverage row for a shop. Ids are built from the prefix alone,
  // so two shops need different prefixes to avoid clashing. With 3 sales of 2 lines it makes 3 + 6
  // rows plus the coverage row.
  static void archiveRows(const QString& shop, const QString& prefix, int sales, int linesPerSale) {
    for (int i = 0; i < sales; ++i) {
      const QString sale = prefix + QString::number(i);
      insert("archived_sales", {{"id", sale}, {"shop_id", shop}, {"receipt_number", i + 1}, {"sold_at", "2024-01-02T10:00:00Z"}});
      for (int j = 0; j < linesPerSale; ++j)
        insert("archived_sale_items", {{"id", sale + "-" + QString::number(j)}, {"shop_id", shop}, {"sale_id", sale}});
    }
    insert("archive_coverage", {{"id", prefix + "cov"}, {"shop_id", shop}, {"from_day", "2024-01-01"}, {"to_day", "2024-01-31"}});
  }
  // Pumps first so that a live result has arrived before the read. Without a value it returns -1,
  // which no expected size equals, so the caller's check fails too.
  qint64 archiveSize(const QString& shop) {
    pump();
    const auto& v = c->read(archiveSizeProvider(shop));
    EXPECT_TRUE(v.hasValue());
    return v.hasValue() ? v.value() : -1;
  }
};

}  // namespace

TEST_F(SettingsStorageTest, ASaveWritesTheDetailsKeepsTheTaxFieldsAndQueuesOneUpload) {
  insert("shops", {{"id", "shop1"}, {"business_name", "Old"}, {"address_line", "Street 1"}, {"tax_mode", "inclusive"},
                   {"default_tax_rate", 17.5}, {"tax_label", "GST"}, {"refund_window_days", 3}});
  const qint64 before = queued();
  // The empty address clears "Street 1", while the tax fields survive because the same values are
  // passed in again. The refund window isn't a parameter here, so its 3 has to be left alone by
  // the statement.
  updateShopSettings("shop1", "Bismillah Store", std::nullopt, QString("Karachi"), QString("0300-1234567"),
                     "inclusive", 17.5, QString("GST"));
  // Several columns change, but in one update of one row, so a single entry is queued.
  EXPECT_EQ(queued(), before + 1);
  const Row r = localStore().get("SELECT * FROM shops WHERE id = 'shop1'");
  EXPECT_EQ(r.text("business_name"), "Bismillah Store");
  EXPECT_TRUE(r.isNull("address_line"));
  EXPECT_EQ(r.text("city"), "Karachi");
  // The dash typed in "0300-1234567" is dropped before storing.
  EXPECT_EQ(r.text("phone"), "03001234567");
  EXPECT_EQ(r.text("tax_mode"), "inclusive");
  EXPECT_DOUBLE_EQ(r.real("default_tax_rate"), 17.5);
  EXPECT_EQ(r.text("tax_label"), "GST");
  EXPECT_EQ(r.integer("refund_window_days"), 3);
  EXPECT_EQ(r.text("updated_at"), now());
}

TEST_F(SettingsStorageTest, RefundChoicesStoreNullZeroOrDays) {
  insert("shops", {{"id", "shop1"}, {"refund_window_days", 7}});
  const struct {
    std::optional<int> days;
    // An invalid QVariant stands for NULL, the stored form of no limit. Zero is a separate choice
    // and must not collapse into it.
    QVariant stored;
  } cases[] = {{std::nullopt, QVariant()}, {0, 0}, {15, 15}, {30, 30}};
  // The cases share one row and run from 7 through NULL, 0 and 15 to 30. Each differs from the
  // value before it, which matters because an update that changes nothing queues nothing.
  for (const auto& k : cases) {
    const qint64 before = queued();
    updateRefundWindow(k.days, "shop1");
    const Row r = localStore().get("SELECT refund_window_days AS d FROM shops");
    if (k.stored.isValid()) EXPECT_EQ(r.integerOrNull("d"), k.stored.toLongLong());
    else EXPECT_TRUE(r.isNull("d"));
    EXPECT_EQ(queued(), before + 1);
  }
}

TEST_F(SettingsStorageTest, ClearingRemovesOnlyThatShopsArchive) {
  signInToShop();
  archiveRows("shop1", "a", 3, 2);
  archiveRows("shop2", "b", 2, 1);
  // The size counts sales and sale lines: 3 sales with 2 lines each give 9. The coverage row isn't
  // included.
  EXPECT_EQ(archiveSize("shop1"), 3 + 6);
  EXPECT_EQ(archiveSize("shop2"), 2 + 2);
  const qint64 before = queued();
  clearReportArchive("shop1");
  EXPECT_EQ(archiveSize("shop1"), 0);  // the live count follows
  EXPECT_EQ(archiveSize("shop2"), 4);
  // The coverage row has to go with the sales; otherwise January would still be marked as archived
  // with no rows behind it.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM archive_coverage WHERE shop_id = 'shop1'").integer("n"), 0);
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM archive_coverage WHERE shop_id = 'shop2'").integer("n"), 1);
  EXPECT_EQ(queued(), before);  // local-only tables are never uploaded
}

TEST_F(SettingsStorageTest, CategoryCountsAreActiveProductsOfTheShop) {
  signInToShop();
  // Leaving out the last argument stores NULL in deleted_at, which marks the product as not
  // deleted.
  auto product = [](const QString& id, const QString& shop, const QString& cat, int active, QVariant deleted = {}) {
    insert("products", {{"id", id}, {"shop_id", shop}, {"category_id", cat}, {"name", id}, {"is_active", active},
                        {"deleted_at", deleted}});
  };
  product("p1", "shop1", "c1", 1);
  product("p2", "shop1", "c1", 1);
  product("p3", "shop1", "c1", 0);                        // inactive: not counted
  product("p4", "shop1", "c2", 1, "2025-01-01T00:00:00Z");  // deleted: not counted
  product("p5", "shop1", "c3", 0);
  product("p6", "shop2", "c1", 1);  // another shop
  const QHash<QString, int> counts = valueOf(activeProductCountsProvider);
  // Categories without a counted product are absent from the map, not present with zero: c2 has
  // just a deleted product and c3 just an inactive one.
  EXPECT_EQ(counts, (QHash<QString, int>{{"c1", 2}}));
  // The store's own in-use count sees every product not deleted, active or not.
  EXPECT_EQ(categoryProductCount("c3"), 1);
  // The one product in c2 is deleted, so even this wider count gives 0, while the inactive p5
  // gives c3 its 1.
  EXPECT_EQ(categoryProductCount("c2"), 0);
  insert("products", {{"id", "p7"}, {"shop_id", "shop1"}, {"category_id", "c3"}, {"name", "x"}, {"is_active", 1}});
  // An absent key reads as 0 from QHash::value(), so 1 shows that the insert reached the provider.
  EXPECT_EQ(valueOf(activeProductCountsProvider).value("c3"), 1);  // live
}
