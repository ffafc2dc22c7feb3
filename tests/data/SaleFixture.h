/*
 * Gives cart and sale tests a signed-in shop by adding in-memory preferences, one shop and one
 * category on top of RepoFixture. The add helpers write rows straight into the local tables, and
 * the read helpers turn them back into model objects, so a row must be added before it is looked
 * up. Added rows hang off the fixed id shop1 and, for products, cat1, both of which SetUp creates.
 */
#pragma once
// A signed-in shop on a real database file with a small catalogue for cart and sale tests:
// sizes that track stock, a kg product, a deal's sizes, a customer, and in-memory
// preferences for the cart draft.
#include "support/RepoFixture.h"
#include "data/counter/CartController.h"
#include "data/counter/CartItem.h"
#include "platform/prefs/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zanvo::test {

class SaleTest : public RepoFixture {
protected:
  // The shop row goes in before the sign-in, so whatever reacts to the new user already finds it.
  void SetUp() override {
    RepoFixture::SetUp();
    prefs = std::make_shared<InMemoryPreferences>();
    setPreferences(prefs);
    insert("shops", {{"id", "shop1"}, {"business_name", "Karachi Kiryana"}});
    insert("categories", {{"id", "cat1"}, {"shop_id", "shop1"}, {"name", "General"}});
    signInToShop(QStringLiteral("u1"), QStringLiteral("shop1"));
  }
  void TearDown() override {
    setPreferences(nullptr);
    RepoFixture::TearDown();
  }

  // A product sold in sizes; `track` false for one whose stock is not counted.
  static void addProduct(const QString& id, const QString& name, bool track = true) {
    insert("products", {{"id", id}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", name}, {"is_weighed", 0},
                        {"is_active", 1}, {"track_stock", track ? 1 : 0}});
  }
  static void addSize(const QString& id, const QString& productId, const QString& label, double price, qint64 stock,
                      std::optional<double> cost = std::nullopt) {
    QVariantMap row{{"id", id}, {"shop_id", "shop1"}, {"product_id", productId}, {"size_label", label},
                    {"selling_price", price}, {"stock_quantity", stock}, {"is_active", 1}};
    // Without a cost the column is left out of the insert, which is not the same as a cost of 0.
    if (cost) row.insert("cost_price", *cost);
    insert("product_variants", row);
  }
  // Stock is in grams while the rate is per `unit`: 5 kg at 200 a kilo is rate 200, stock 5000.
  static void addWeighedProduct(const QString& id, const QString& name, const QString& unit, double rate, qint64 stock,
                                bool track = true) {
    insert("products", {{"id", id}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", name}, {"is_weighed", 1},
                        {"weighed_unit", unit}, {"current_rate_per_unit", rate}, {"current_stock_grams", stock},
                        {"is_active", 1}, {"track_stock", track ? 1 : 0}});
  }
  static void addCustomer(const QString& id, const QString& name) {
    insert("customers", {{"id", id}, {"shop_id", "shop1"}, {"name", name}, {"customer_type", "individual"}});
  }

  static Product product(const QString& id) { return Product::fromRow(localStore().get("SELECT * FROM products WHERE id = ?", {id})); }
  static ProductVariant size(const QString& id) {
    return ProductVariant::fromRow(localStore().get("SELECT * FROM product_variants WHERE id = ?", {id}));
  }
  // Both the size and its product must already exist. The price is the size's selling price at
  // this call, so a later price change needs a new component.
  static DealComponent component(const QString& sizeId, int qty) {
    const ProductVariant v = size(sizeId);
    const Product p = product(v.productId);
    return DealComponent{v.id, p.name, v.sizeLabel, v.sellingPrice, qty};
  }
  // The SQL must name its result n, as in SELECT COUNT(*) AS n.
  static qint64 count(const QString& sql, const SqlArgs& args = {}) { return localStore().get(sql, args).integer("n"); }

  CartController& cart() { return c->read(cartProvider); }

  // The queue entries as (op, type) pairs, oldest first.
  static QStringList queueOps() {
    QStringList out;
    // Each entry becomes one string with a space between the two parts. Data that is not valid
    // JSON shows up as a lone space instead of failing here.
    for (const Row& r : rows("SELECT data FROM ps_crud ORDER BY id")) {
      const QJsonObject o = QJsonDocument::fromJson(r.text("data").toUtf8()).object();
      out << o.value("op").toString() + " " + o.value("type").toString();
    }
    return out;
  }

  std::shared_ptr<InMemoryPreferences> prefs;
};

}  // namespace zanvo::test
