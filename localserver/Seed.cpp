/*
 * Fills the store from a JSON catalogue built into the program, in up to three stages: templates
 * and field salespersons, then a demo shop, then that shop's history. A row in the meta table
 * marks each finished stage, so a later start skips it. The order matters: the demo shop copies
 * its categories, products and sizes from the template rows the first stage wrote, and the history
 * needs the demo shop. The stages share one transaction, so a stage's rows and its mark are
 * written together.
 */
#include "Seed.h"

#include "DemoHistory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace zanvo::ls {

namespace {

// Stable ids, so a template keeps its id across fresh data folders.
QString stableId(const QString& name) {
  // A version 5 UUID is a hash of this namespace and the name, so changing either the constant or
  // a caller's prefix gives different ids in new data folders. Prefixes such as "category:" and
  // "template:" keep equal names of different kinds apart.
  static const QUuid ns = QUuid::fromString(QStringLiteral("6f1c2b9e-4d0a-4e8b-9a57-2c1de0f4a931"));
  return QUuid::createUuidV5(ns, name).toString(QUuid::WithoutBraces);
}

// Only the presence of the key counts; the stored value is not read.
bool flag(Store& store, const QString& key) {
  return !store.db().scalar("SELECT 1 FROM meta WHERE key = ?", {key}).isNull();
}

void setFlag(Store& store, const QString& key) {
  Stmt st(store.db().handle(), "INSERT OR REPLACE INTO meta (key, value) VALUES (?, '1')");
  st.bind(1, key);
  st.run();
}

// Expects to run once per data folder. Template ids are the same on each run, so a second run
// would offer the same ids again.
void loadCatalogue(Store& store, const QJsonObject& seed) {
  Db& db = store.db();
  for (const auto& sp : seed["field_salespersons"].toArray()) {
    const QJsonObject o = sp.toObject();
    Stmt st(db.handle(), "INSERT OR IGNORE INTO field_salespersons (id, full_name, city, is_active) VALUES (?,?,?,1)");
    // The id comes from the full name alone: two entries with the same name get the same id, even
    // in different cities.
    st.bind(1, stableId("salesperson:" + o["full_name"].toString())).bind(2, o["full_name"]).bind(3, o["city"]);
    st.run();
  }
  const QJsonObject types = seed["business_types"].toObject();
  QJsonObject all = types;
  const QJsonObject aliases = seed["aliases"].toObject();
  // An alias receives a full copy of the definition, and since the type is part of the hashed
  // names, its rows get ids of their own. The lookup is in `types`, not `all`, so an alias must
  // name a real type, not another alias.
  for (auto it = aliases.begin(); it != aliases.end(); ++it) all[it.key()] = types[it.value().toString()];
  const QString now = nowIso();
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QString type = it.key();
    const QJsonObject def = it.value().toObject();
    int order = 0;
    for (const auto& c : def["categories"].toArray()) {
      // Each category is an array: the name, then the icon key.
      const QJsonArray pair = c.toArray();
      ++order;
      store.insertRow(*store.table("system_category_templates"),
                      {{"id", stableId("category:" + type + ":" + pair[0].toString())},
                       {"business_type", type}, {"name", pair[0]}, {"display_order", order}, {"icon_key", pair[1]}});
    }
    const QJsonArray products = def["products"].toArray();
    for (int i = 0; i < products.size(); ++i) {
      const QJsonObject p = products[i].toObject();
      const QString tid = stableId("template:" + type + ":" + p["name"].toString());
      // The key's presence makes a product weighed, and its value is the unit. Unit and rate stay
      // null for the others.
      const bool weighed = p.contains("weighed");
      // Higher first: the program lists templates by display order descending.
      store.insertRow(*store.table("global_product_templates"),
                      {{"id", tid}, {"business_type_id", type}, {"category_name", p["category"]},
                       {"name", p["name"]}, {"brand", p["brand"]}, {"is_weighed", weighed},
                       {"weighed_unit", weighed ? p["weighed"] : QJsonValue(QJsonValue::Null)},
                       {"default_rate_per_unit", weighed ? p["rate"] : QJsonValue(QJsonValue::Null)},
                       {"display_order", int(products.size() - i)}});
      const QJsonArray sizes = p["sizes"].toArray();
      // A size is an array of label, selling price and cost price. Its position, from 0, becomes
      // the display order, which the demo stock relies on later.
      for (int s = 0; s < sizes.size(); ++s) {
        const QJsonArray size = sizes[s].toArray();
        store.insertRow(*store.table("global_variant_templates"),
                        {{"id", stableId("variant:" + tid + ":" + size[0].toString())}, {"template_id", tid},
                         {"size_label", size[0]}, {"default_selling_price", size[1]},
                         {"default_cost_price", size[2]}, {"display_order", s}});
      }
    }
  }
  (void)now;
}

void loadDemo(Store& store, Auth& auth, const QJsonObject& seed) {
  const QJsonObject demo = seed["demo"].toObject();
  const QJsonObject owner = demo["owner"].toObject();
  const QJsonObject sales = demo["salesperson"].toObject();
  const QString type = demo["business_type"].toString();
  const QString now = nowIso();
  // The demo passwords are short on purpose (easy to type), so accounts are made directly.
  const QString ownerId = auth.createUser(owner["email"].toString(), owner["phone"].toString(), owner["password"].toString());
  // Made before the insert because the shop, both users and the stock rows refer to it. Unlike
  // template ids, it differs in each data folder.
  const QString shopId = newUuid();
  store.insertRow(*store.table("shops"),
                  {{"id", shopId}, {"owner_user_id", ownerId}, {"business_code", "424242"},
                   {"business_name", demo["business_name"]}, {"business_type", type},
                   {"address_line", demo["address_line"]}, {"city", demo["city"]}, {"country", "PK"},
                   {"currency_code", "PKR"}, {"timezone", "Asia/Karachi"}, {"tax_mode", "none"},
                   {"default_tax_rate", 0}, {"onboarded_at", now}, {"created_at", now}, {"updated_at", now},
                   {"phone", owner["phone"]}, {"refund_window_days", 7}});
  // The row takes the account's id, which is how a token's subject leads to the user's shop and
  // role.
  store.insertRow(*store.table("users"),
                  {{"id", ownerId}, {"shop_id", shopId}, {"role", "owner"}, {"full_name", owner["full_name"]},
                   {"phone", owner["phone"]}, {"email", owner["email"]}, {"cnic", owner["cnic"]}, {"is_active", 1},
                   {"created_at", now}, {"updated_at", now}});
  const QString salesId = auth.createUser(QStringLiteral("%1@login.zanvopos.local").arg(sales["phone"].toString()),
                                          sales["phone"].toString(), sales["password"].toString());
  store.insertRow(*store.table("users"),
                  {{"id", salesId}, {"shop_id", shopId}, {"role", "salesperson"}, {"full_name", sales["full_name"]},
                   {"phone", sales["phone"]}, {"is_active", 1}, {"created_at", now}, {"updated_at", now}});

  // Templates name their category by text, while products need the shop's own category id; this
  // map joins the two.
  std::map<QString, QString> categoryIds;
  for (const auto& c : store.db().all("SELECT name, display_order, icon_key FROM system_category_templates "
                                      "WHERE business_type = ? ORDER BY display_order", {type})) {
    categoryIds[c["name"].toString()] =
        store.insertRow(*store.table("categories"),
                        {{"shop_id", shopId}, {"name", c["name"]}, {"display_order", c["display_order"]},
                         {"icon_key", c["icon_key"]}, {"is_system", 1}, {"created_at", now}, {"updated_at", now}})["id"].toString();
  }
  const QJsonObject stock = demo["stock"].toObject();
  for (const auto& tpl : store.db().all("SELECT * FROM global_product_templates WHERE business_type_id = ? "
                                        "ORDER BY display_order DESC", {type})) {
    const QString name = tpl["name"].toString();
    // The stock list picks which templates the shop sells. A stock name without a matching
    // template adds nothing.
    if (!stock.contains(name)) continue;
    const bool weighed = tpl["is_weighed"].toInteger() == 1;
    const QJsonObject product = store.insertRow(
        *store.table("products"),
        {{"shop_id", shopId}, {"category_id", categoryIds[tpl["category_name"].toString()]}, {"name", name},
         {"brand", tpl["brand"]}, {"is_weighed", weighed ? 1 : 0}, {"weighed_unit", tpl["weighed_unit"]},
         {"current_rate_per_unit", tpl["default_rate_per_unit"]},
         {"current_stock_grams", weighed ? stock[name].toInteger() : 0},
         {"low_stock_threshold_grams", weighed ? 5000 : QJsonValue(QJsonValue::Null)}, {"is_active", 1},
         {"track_stock", 1}, {"created_at", now}, {"updated_at", now}});
    // A stock entry is a number of grams for a weighed product and an array of quantities
    // otherwise. Quantities pair with sizes by position: [10, 4] for three sizes gives 10, 4 and
    // 0, as reading past the end of the array yields 0.
    const QJsonArray levels = stock[name].toArray();
    int i = 0;
    for (const auto& v : store.db().all("SELECT * FROM global_variant_templates WHERE template_id = ? ORDER BY display_order",
                                        {tpl["id"]})) {
      store.insertRow(*store.table("product_variants"),
                      {{"shop_id", shopId}, {"product_id", product["id"]}, {"size_label", v["size_label"]},
                       {"selling_price", v["default_selling_price"]}, {"cost_price", v["default_cost_price"]},
                       {"stock_quantity", levels.at(i).toInteger()}, {"low_stock_threshold", 5},
                       {"display_order", v["display_order"]}, {"is_active", 1}, {"created_at", now}, {"updated_at", now}});
      ++i;
    }
  }
}

}  // namespace

void loadSeed(Store& store, Functions&, Auth& auth, bool demo, bool demoHistory) {
  QFile f(":/localserver/seed/seed.json");
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("seed catalogue missing from the binary");
  const QJsonObject seed = QJsonDocument::fromJson(f.readAll()).object();
  std::lock_guard lock(store.db().mutex());
  store.db().transaction([&] {
    // Once marked, a folder keeps its templates: a changed built-in catalogue reaches new folders
    // only.
    if (!flag(store, "catalogue")) {
      loadCatalogue(store, seed);
      setFlag(store, "catalogue");
    }
    // The demo shop goes only into a data folder that has no shop yet.
    if (demo && !flag(store, "demo") && store.db().scalar("SELECT COUNT(*) FROM shops").toInteger() == 0) {
      loadDemo(store, auth, seed);
      setFlag(store, "demo");
    }
    // Checked apart from `demo`, so a demo shop made on an earlier start can still get its
    // history.
    if (demoHistory && !flag(store, "demo-history")) {
      const QString shopId = store.db().scalar("SELECT id FROM shops WHERE business_code = '424242'").toString();
      // Without the demo shop the mark is not set, so a later start tries again.
      if (!shopId.isEmpty()) {
        loadDemoHistory(store, shopId, 150);
        setFlag(store, "demo-history");
      }
    }
  });
}

}  // namespace zanvo::ls
