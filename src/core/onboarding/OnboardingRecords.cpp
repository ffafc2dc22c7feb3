/*
 * Turns the backend's JSON answers into onboarding records and throws FormatError when their shape
 * is wrong. The functions taking a whole answer check its outer type, then pass each object to the
 * record's fromMap. That in turn reads its fields through the small typed helpers, which put the
 * record and key into the error text. Optional fields treat a missing key and null alike, but a
 * value of the wrong type is still refused.
 */
#include "core/onboarding/OnboardingRecords.h"

#include "platform/errors/Errors.h"

#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {

// Must throw on every path: the helpers call it without a return and go on to convert the value as
// if the check had passed.
[[noreturn]] void bad(const QString& record, const QString& key, const QString& want) {
  throw FormatError(QStringLiteral("%1: \"%2\" must be %3").arg(record, key, want));
}

QString requiredText(const QJsonObject& m, const QString& record, const QString& key) {
  // A missing key gives an undefined value, which fails the same test as a wrong type. An empty
  // string passes.
  const QJsonValue v = m.value(key);
  if (!v.isString()) bad(record, key, QStringLiteral("text"));
  return v.toString();
}

std::optional<QString> optionalText(const QJsonObject& m, const QString& record, const QString& key) {
  const QJsonValue v = m.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) bad(record, key, QStringLiteral("text or null"));
  return v.toString();
}

double requiredNumber(const QJsonObject& m, const QString& record, const QString& key) {
  const QJsonValue v = m.value(key);
  // True for whole and fractional JSON numbers alike, but a number sent as text, such as "12", is
  // refused.
  if (!v.isDouble()) bad(record, key, QStringLiteral("a number"));
  return v.toDouble();
}

std::optional<double> optionalNumber(const QJsonObject& m, const QString& record, const QString& key) {
  const QJsonValue v = m.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isDouble()) bad(record, key, QStringLiteral("a number or null"));
  return v.toDouble();
}

std::optional<int> optionalWhole(const QJsonObject& m, const QString& record, const QString& key) {
  const auto n = optionalNumber(m, record, key);
  if (!n) return std::nullopt;
  // Drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
  return int(std::trunc(*n));
}

QJsonArray arrayOfObjects(const QJsonValue& answer, const QString& what) {
  if (!answer.isArray()) throw FormatError(what + QStringLiteral(": the answer is not a list"));
  const QJsonArray a = answer.toArray();
  // Checked before any entry is read, because toObject would turn a non-object into an empty
  // object and the error would then blame a missing key.
  for (const QJsonValue& e : a)
    if (!e.isObject()) throw FormatError(what + QStringLiteral(": an entry is not an object"));
  return a;
}

}  // namespace

SalespersonOption SalespersonOption::fromMap(const QJsonObject& m) {
  const QString r = QStringLiteral("SalespersonOption");
  // The values fill the struct by position, so their order must follow the field order in the
  // header; swapping the two texts would still compile.
  return {requiredText(m, r, "id"), requiredText(m, r, "full_name"), optionalText(m, r, "city")};
}

QString SalespersonOption::label() const {
  return city ? fullName + QStringLiteral(" · ") + *city : fullName;
}

GlobalVariantTemplate GlobalVariantTemplate::fromMap(const QJsonObject& m) {
  const QString r = QStringLiteral("GlobalVariantTemplate");
  GlobalVariantTemplate v;
  v.id = requiredText(m, r, "id");
  v.sizeLabel = requiredText(m, r, "size_label");
  v.defaultSellingPrice = requiredNumber(m, r, "default_selling_price");
  v.defaultCostPrice = requiredNumber(m, r, "default_cost_price");
  // A size without an order counts as 0 and sorts among those that state 0.
  v.displayOrder = optionalWhole(m, r, "display_order").value_or(0);
  return v;
}

GlobalProductTemplate GlobalProductTemplate::fromMap(const QJsonObject& m) {
  const QString r = QStringLiteral("GlobalProductTemplate");
  GlobalProductTemplate t;
  t.id = requiredText(m, r, "id");
  t.businessTypeId = requiredText(m, r, "business_type_id");
  t.categoryName = requiredText(m, r, "category_name");
  t.name = requiredText(m, r, "name");
  t.brand = optionalText(m, r, "brand");
  const QJsonValue weighed = m.value("is_weighed");
  if (!weighed.isUndefined() && !weighed.isNull() && !weighed.isBool()) bad(r, "is_weighed", "true, false or null");
  // After the check above, the false default can only stand for a missing key or null.
  t.isWeighed = weighed.toBool(false);
  t.weighedUnit = optionalText(m, r, "weighed_unit");
  t.defaultRatePerUnit = optionalNumber(m, r, "default_rate_per_unit");
  t.displayOrder = optionalWhole(m, r, "display_order");
  const QJsonValue variants = m.value("global_variant_templates");
  // No list means no variants; a value that is present but not a list throws.
  if (!variants.isUndefined() && !variants.isNull()) {
    for (const QJsonValue& v : arrayOfObjects(variants, r + QStringLiteral(".global_variant_templates")))
      t.variants.push_back(GlobalVariantTemplate::fromMap(v.toObject()));
  }
  // Stable, so sizes of equal order keep the order of the answer: A, B, C with orders 2, none and
  // 0 come out as B, C, A.
  std::stable_sort(t.variants.begin(), t.variants.end(),
                   [](const GlobalVariantTemplate& a, const GlobalVariantTemplate& b) { return a.displayOrder < b.displayOrder; });
  return t;
}

QString GlobalProductTemplate::displayTitle() const {
  return brand ? name + QStringLiteral(" (") + *brand + QStringLiteral(")") : name;
}

SeedProductsResult SeedProductsResult::fromMap(const QJsonObject& m) {
  const QString r = QStringLiteral("SeedProductsResult");
  // A count the answer leaves out is read as 0, so an empty object gives three zeros.
  return {optionalWhole(m, r, "products_created").value_or(0), optionalWhole(m, r, "variants_created").value_or(0),
          optionalWhole(m, r, "skipped").value_or(0)};
}

std::vector<SalespersonOption> salespersonsFromJson(const QJsonValue& answer) {
  std::vector<SalespersonOption> out;
  for (const QJsonValue& e : arrayOfObjects(answer, QStringLiteral("list_active_salespersons")))
    out.push_back(SalespersonOption::fromMap(e.toObject()));
  return out;
}

std::vector<GlobalProductTemplate> templatesFromJson(const QJsonValue& answer) {
  std::vector<GlobalProductTemplate> out;
  // Products keep the order of the answer; displayOrder is read but not applied to them here,
  // unlike the variants inside each one.
  for (const QJsonValue& e : arrayOfObjects(answer, QStringLiteral("global_product_templates")))
    out.push_back(GlobalProductTemplate::fromMap(e.toObject()));
  return out;
}

SeedProductsResult seedResultFromJson(const QJsonValue& answer) {
  // Null is refused here, since it is not an object.
  if (!answer.isObject()) throw FormatError(QStringLiteral("seed_shop_products: the answer is not an object"));
  return SeedProductsResult::fromMap(answer.toObject());
}

}  // namespace zanvo
