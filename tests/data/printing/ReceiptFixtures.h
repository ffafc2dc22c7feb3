/*
 * Builds the fixed inputs of the receipt tests: a shop, lines sold by the piece or by weight, a
 * deal, and two complete sales put together from these. Each function returns a fresh value, so a
 * test can alter its copy freely. The texts expected in the tests are worked out from these
 * figures, so the two have to change together.
 */
#pragma once
// Sales and shops shared by the receipt tests.
#include "data/saleshistory/SaleDetail.h"
#include "data/settings/ShopSettings.h"

namespace zanvo::test {

inline ShopSettings madinaStore() {
  ShopSettings s;
  s.id = QStringLiteral("shop-1");
  s.businessName = QStringLiteral("Madina Kiryana Store");
  s.addressLine = QStringLiteral("Shop 12, Main Bazar");
  s.city = QStringLiteral("Lahore");
  s.phone = QStringLiteral("0300-1234567");
  return s;
}

inline SaleLineDetail pieceLine(const QString& name, std::optional<QString> size, int qty, double unitPrice) {
  SaleLineDetail l;
  l.id = name;
  l.productVariantId = name + QStringLiteral("-v");
  l.productName = name;
  l.variantLabel = std::move(size);
  l.quantity = qty;
  l.unitPrice = unitPrice;
  l.lineTotal = qty * unitPrice;
  return l;
}

// The total is passed in, not computed, so the caller must keep it in step with amount and rate:
// 1250 with "kg" is 1.25 kg, and 1.25 x 160 = 200. For "dozen" the amount is a plain count.
inline SaleLineDetail weighedLine(const QString& name, int amount, std::optional<QString> unit, double rate, double total) {
  SaleLineDetail l;
  l.id = name;
  l.productId = name + QStringLiteral("-p");
  l.productName = name;
  l.quantityGrams = amount;
  l.weighedUnit = std::move(unit);
  l.rateAtSale = rate;
  l.lineTotal = total;
  return l;
}

inline SaleDealBlock familyPack() {
  SaleDealBlock d;
  d.dealName = QStringLiteral("Family Pack");
  // Below the worth of the parts, 2 x 150 + 250 = 550, so the receipt has a saving of 100 to show.
  d.lineTotal = 450;
  d.components = {SaleDealComponent{QStringLiteral("Coke (1.5L)"), 2, 150.0},
                  SaleDealComponent{QStringLiteral("Lays (Large)"), 1, 250.0}};
  return d;
}

// An udhari sale with a deal, a kg line, a dozen line and a size line; 300 of 1,980 paid.
// The customer's name is 25 characters: too long for one 58 mm meta row.
inline SaleDetail udhariSale() {
  SaleDetail s;
  s.id = QStringLiteral("sale-1042");
  s.receiptNumber = 1042;
  s.soldAt = QDateTime::fromString(QStringLiteral("2025-03-05T11:07:00Z"), Qt::ISODate);
  s.paymentMethod = QStringLiteral("udhari");
  s.customerName = QStringLiteral("Muhammad Ali Khan Traders");
  s.deals = {familyPack()};
  s.lines = {weighedLine(QStringLiteral("Sugar"), 1250, QStringLiteral("kg"), 160, 200),
             weighedLine(QStringLiteral("Eggs"), 2, QStringLiteral("dozen"), 360, 720),
             pieceLine(QStringLiteral("Surf Excel"), QStringLiteral("500g"), 2, 310)};
  // 450 for the deal + 200 + 720 + 620 = 1990.
  s.subtotal = 1990;
  s.discountAmount = 10;
  s.totalAmount = 1980;
  s.amountPaid = 300;
  return s;
}

// Refund 57 of sale 41, reason "other" with a note, cash.
inline SaleDetail refundOf41() {
  SaleDetail s;
  s.id = QStringLiteral("refund-57");
  s.receiptNumber = 57;
  s.isReturn = true;
  s.originalReceiptNumber = 41;
  s.refundReason = QStringLiteral("other");
  // The outer spaces matter: the printed reason is expected without them.
  s.refundReasonNote = QStringLiteral("  Wrong colour  ");
  s.soldAt = QDateTime::fromString(QStringLiteral("2025-03-06T04:30:00Z"), Qt::ISODate);
  s.lines = {pieceLine(QStringLiteral("Dettol Soap"), std::nullopt, 1, 120)};
  s.subtotal = 120;
  // Stored as a positive amount; the minus sign appears only in the receipt built from it.
  s.totalAmount = 120;
  return s;
}

}  // namespace zanvo::test
