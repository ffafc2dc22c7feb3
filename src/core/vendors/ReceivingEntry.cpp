/*
 * Derives unit cost, received amount, margin, captions and refusals from the raw text of the entry
 * sheet. Entries take one of three courses: pieces of a size, weighed goods in whole units, or
 * weighed goods in thousandths, bought by pack or typed amount. The captions branch on the same
 * tests as the sums, so a cost field is labelled for the quantity its value is divided by. No
 * state is kept: the fields are parsed again on each call, and an unreadable one travels upward as
 * an empty optional.
 */
#include "core/vendors/ReceivingEntry.h"

#include "core/format/Format.h"
#include "core/sale/CartMath.h"
#include "core/sale/Money.h"
#include "i18n/Strings.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zanvo {

namespace {

QString unitOf(const EntryInput& in) { return in.weighedUnit.isEmpty() ? QStringLiteral("kg") : in.weighedUnit; }
bool isKg(const EntryInput& in) { return unitOf(in) == QLatin1String("kg"); }
QString shortOf(const EntryInput& in) { return shortUnit(unitOf(in)); }

// n with two decimals when it has a fraction, none when it is whole.
QString twoOrNone(double n) {
  // The tolerance hides floating-point residue from a division: 2.9999999999 prints as "3", not
  // "3.00".
  if (std::abs(n - std::round(n)) < 1e-9) return QString::number(qint64(std::llround(n)));
  return QString::number(n, 'f', 2);
}

bool packMode(const EntryInput& in) { return entryUsesPacks(in) && !in.custom && in.pack.has_value(); }

}  // namespace

std::optional<double> parseTypedDecimal(const QString& text) {
  // The pattern admits "12." and ".5" but no sign or exponent, so "-2" and "1e3" are refused and a
  // parsed value is never negative.
  static const QRegularExpression shape(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  const QString s = text.trimmed();
  if (!shape.match(s).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<qint64> parseTypedWhole(const QString& text) {
  // Nine digits always fit a qint64, so the conversion below needs no failure check.
  static const QRegularExpression shape(QStringLiteral("^\\d{1,9}$"));
  const QString s = text.trimmed();
  if (!shape.match(s).hasMatch()) return std::nullopt;
  return s.toLongLong();
}

bool entryUsesPacks(const EntryInput& in) { return in.weighed && countsThousandths(in.weighedUnit); }

std::optional<double> entryUnitCost(const EntryInput& in) {
  auto cost = parseTypedDecimal(in.cost);
  if (!cost) return std::nullopt;
  // A 10 kg pack at 1200 gives 120 per kg; without a pack the typed cost already is the unit cost.
  if (packMode(in)) return *cost / double(*in.pack);
  return cost;
}

std::optional<double> entrySellValue(const EntryInput& in) { return parseTypedDecimal(in.sell); }

std::optional<qint64> entryTotalBase(const EntryInput& in) {
  if (!entryUsesPacks(in)) {
    // Products in sizes have no base amount, so their quantity is checked separately in
    // entryRefusal.
    if (!in.weighed) return std::nullopt;
    auto n = parseTypedWhole(in.qty);
    if (n && *n > 0) return n;
    return std::nullopt;
  }
  if (in.custom) {
    auto k = parseTypedDecimal(in.customAmount);
    if (!k) return std::nullopt;
    // 1.25 becomes 1250, while 0.0004 rounds to 0 and gives none. The upper bound keeps the value
    // within the whole numbers a double holds exactly, and within qint64.
    const double g = std::round(*k * 1000.0);  // halves away from zero
    if (*k > 0 && g >= 1 && g < 9.0e15) return qint64(g);
    return std::nullopt;
  }
  auto packs = parseTypedWhole(in.qty);
  // 2 packs of 25 make 50000 thousandths; the nine-digit limit on packs keeps the product far from
  // overflow.
  if (in.pack && packs && *packs > 0) return *packs * *in.pack * 1000;
  return std::nullopt;
}

std::optional<double> entryMargin(const EntryInput& in) {
  auto u = entryUnitCost(in);
  auto s = entrySellValue(in);
  // The share is of the selling price: cost 120 and sell 150 give 0.2. Selling below cost gives a
  // negative margin.
  if (u && s && *u > 0 && *s > 0) return (*s - *u) / *s;
  return std::nullopt;
}

qint64 marginPercent(double margin) { return std::llround(margin * 100.0); }

QString entryCostLabel(const EntryInput& in) {
  if (!in.weighed) return t().vendors.cost;
  if (!entryUsesPacks(in)) return t().vendors.costPerUnit({.unit = shortOf(in)});
  if (isKg(in)) {
    if (packMode(in)) return t().vendors.costPerPack({.kg = QString::number(*in.pack)});
    return t().vendors.costPerKg;
  }
  if (packMode(in)) return t().vendors.costPerUnitPack({.n = QString::number(*in.pack), .unit = shortOf(in)});
  return t().vendors.costPerUnit({.unit = shortOf(in)});
}

QString entrySellLabel(const EntryInput& in) {
  if (!in.weighed) return t().vendors.sellOptional;
  if (isKg(in)) return t().vendors.sellPerKgOptional;
  return t().vendors.sellPerUnitOptional({.unit = shortOf(in)});
}

QString entryAmountLabel(const EntryInput& in) {
  if (isKg(in)) return t().vendors.weightKg;
  return t().vendors.amountIn({.unit = shortOf(in)});
}

QString entryQuantityLabel(const EntryInput& in) {
  if (!in.weighed) return t().vendors.quantity;
  if (entryUsesPacks(in)) return t().vendors.quantityPacks;
  return t().vendors.quantityIn({.unit = shortOf(in)});
}

std::optional<QString> entryTotalLine(const EntryInput& in) {
  auto base = entryTotalBase(in);
  if (!base) return std::nullopt;
  if (!entryUsesPacks(in)) return QStringLiteral("= %1 %2 total").arg(*base).arg(shortOf(in));
  return QStringLiteral("= %1 %2 total").arg(twoOrNone(double(*base) / 1000.0), shortOf(in));
}

std::optional<QString> entryPackCostLine(const EntryInput& in) {
  if (!packMode(in)) return std::nullopt;
  auto u = entryUnitCost(in);
  if (!u) return std::nullopt;
  return QStringLiteral("= Rs %1 / %2 cost").arg(twoOrNone(*u), shortOf(in));
}

// Cost is judged before quantity, and for products in sizes the size comes first, so only the
// earliest problem shows. The selling price is optional and is not checked here.
std::optional<QString> entryRefusal(const EntryInput& in) {
  if (in.weighed) {
    auto u = entryUnitCost(in);
    if (!u || !(*u > 0)) return t().vendors.enterValidCost;
    if (!entryTotalBase(in)) {
      if (!entryUsesPacks(in)) return t().vendors.enterQuantity;
      return in.custom ? t().vendors.enterWeight : t().vendors.pickPackAndQty;
    }
    return std::nullopt;
  }
  if (!in.hasSize) return t().vendors.pickSize;
  auto c = parseTypedDecimal(in.cost);
  if (!c || !(*c > 0)) return t().vendors.enterValidCost;
  auto q = parseTypedWhole(in.qty);
  if (!q || !(*q > 0)) return t().vendors.enterQuantity;
  return std::nullopt;
}

QString priceFieldText(std::optional<double> price) {
  // Non-finite prices leave here, and the bound in the next test keeps its integer cast in range.
  if (!price || *price == 0 || !std::isfinite(*price)) return QString();
  if (*price == std::floor(*price) && std::abs(*price) < 1e15) return QString::number(qint64(*price)) + QStringLiteral(".0");
  return QString::number(*price, 'f', QLocale::FloatingPointShortest);
}

QString receivingQuantityLabel(qint64 n, const QString& unit) {
  const QString u = unit.isEmpty() ? QStringLiteral("kg") : unit;
  if (countsThousandths(u)) {
    const bool litre = u == QLatin1String("litre");
    // Exactly 1000 already takes the larger unit and reads "1.00 kg".
    if (n < 1000) return QString::number(n) + (litre ? QStringLiteral(" ml") : QStringLiteral(" g"));
    return QString::number(double(n) / 1000.0, 'f', 2) + QLatin1Char(' ') + (litre ? shortUnit(u) : u);
  }
  return QString::number(n) + QLatin1Char(' ') + shortUnit(u);
}

double receivingWeighedTotal(double unitCost, qint64 n, const QString& unit) { return weighedLineTotal(unitCost, n, unit); }

}  // namespace zanvo
