#pragma once
// The receiving entry sheet's arithmetic, labels and refusals on plain values, so the sheet
// itself only shows them. A product sold in sizes is received in whole pieces of one size.
// A weighed product is received in its base unit: kg and litre products in thousandths
// (grams, millilitres), bought in packs of 1, 5, 10, 25 or 50 or as a typed amount, with the
// cost per pack or per kg / L; gram, ml, piece and dozen products in whole units at a cost
// per unit.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zanvo {

// A decimal number typed into a field: digits with at most one point, after trimming.
// Empty text, a lone point, two points or any other character give none.
std::optional<double> parseTypedDecimal(const QString& text);
// A whole number typed into a field (digits only, at most nine); none otherwise.
std::optional<qint64> parseTypedWhole(const QString& text);

inline constexpr int kReceivePackSizes[] = {1, 5, 10, 25, 50};

struct EntryInput {
  bool weighed = false;
  QString weighedUnit;        // the product's unit; empty counts as "kg"
  bool hasSize = false;       // a size is chosen (products in sizes)
  QString qty = QStringLiteral("1");
  QString customAmount;       // the typed weight in kg (or L)
  QString cost;
  QString sell;
  std::optional<int> pack;    // the chosen pack, in kg (or L)
  bool custom = false;        // the typed amount instead of packs
};

// Whether the weighed product is bought in packs of kg or L (else in whole units).
bool entryUsesPacks(const EntryInput& in);
// The cost per kg / L or per unit: a pack's cost is divided by its size (not rounded).
std::optional<double> entryUnitCost(const EntryInput& in);
std::optional<double> entrySellValue(const EntryInput& in);
// The amount received in base units, or none when nothing valid is typed.
std::optional<qint64> entryTotalBase(const EntryInput& in);
// (sell - cost) / sell when both are above 0.
std::optional<double> entryMargin(const EntryInput& in);
// The margin as a whole percent, halves away from zero.
qint64 marginPercent(double margin);

QString entryCostLabel(const EntryInput& in);
QString entrySellLabel(const EntryInput& in);
QString entryAmountLabel(const EntryInput& in);     // the typed-amount field ("Weight (kg)")
QString entryQuantityLabel(const EntryInput& in);   // the pieces / packs / units field
// "= 50 kg total"; none while there is no total.
std::optional<QString> entryTotalLine(const EntryInput& in);
// "= Rs 120 / kg cost" while a pack and a cost are given; none otherwise.
std::optional<QString> entryPackCostLine(const EntryInput& in);
// The first reason the entry cannot be added, in the user's language; none when it can.
std::optional<QString> entryRefusal(const EntryInput& in);

// A stored price as field text: none or 0 is empty, a whole number keeps one decimal
// (250 -> "250.0"), anything else its shortest exact form (12.5).
QString priceFieldText(std::optional<double> price);

// A weighed quantity as the receiving cart shows it: "750 g", "1.25 kg", "2.00 kg",
// "750 ml", "1.50 L", "12 pc". `unit` empty counts as "kg".
QString receivingQuantityLabel(qint64 baseUnits, const QString& unit);
// The line total of a weighed line: cost per kg / L x base / 1000, else cost x units.
double receivingWeighedTotal(double unitCost, qint64 baseUnits, const QString& unit);

}  // namespace zanvo
