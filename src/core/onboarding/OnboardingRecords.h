#pragma once
// The onboarding records the backend answers before a shop has data of its own: the field
// salespersons a new owner may name, the product templates of a business type with their
// sizes, and the counts of a seeding. Readers are strict: a missing required key or a value of
// the wrong JSON type throws, so a whole answer fails rather than showing half of it.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct SalespersonOption {
  QString id;
  QString fullName;
  std::optional<QString> city;
  static SalespersonOption fromMap(const QJsonObject& m);
  // "Name" or "Name · City".
  QString label() const;
  bool operator==(const SalespersonOption&) const = default;
};

struct GlobalVariantTemplate {
  QString id;
  QString sizeLabel;
  double defaultSellingPrice = 0;
  double defaultCostPrice = 0;
  int displayOrder = 0;
  static GlobalVariantTemplate fromMap(const QJsonObject& m);
  bool operator==(const GlobalVariantTemplate&) const = default;
};

struct GlobalProductTemplate {
  QString id;
  QString businessTypeId;
  QString categoryName;
  QString name;
  std::optional<QString> brand;
  bool isWeighed = false;
  std::optional<QString> weighedUnit;
  std::optional<double> defaultRatePerUnit;
  std::optional<int> displayOrder;
  std::vector<GlobalVariantTemplate> variants;  // by display order
  static GlobalProductTemplate fromMap(const QJsonObject& m);
  // The name, or "name (brand)" when a brand is set (even an empty one).
  QString displayTitle() const;
  bool operator==(const GlobalProductTemplate&) const = default;
};

struct SeedProductsResult {
  int productsCreated = 0;
  int variantsCreated = 0;
  int skipped = 0;
  static SeedProductsResult fromMap(const QJsonObject& m);
  bool operator==(const SeedProductsResult&) const = default;
};

// A whole answer: an array of objects, each read by the record's reader.
std::vector<SalespersonOption> salespersonsFromJson(const QJsonValue& answer);
std::vector<GlobalProductTemplate> templatesFromJson(const QJsonValue& answer);
SeedProductsResult seedResultFromJson(const QJsonValue& answer);

}  // namespace zanvo
