#pragma once
// Receipt documents as the sale receipt builder makes them (the data tests check that it does),
// used here to pin down their bytes.
#include "core/printing/ReceiptDoc.h"

namespace zanvo::test {

inline QStringList madinaHeader() { return {"Shop 12, Main Bazar", "Lahore", "0300-1234567"}; }

// An udhari sale with a deal, a kg line, a dozen line and a size line; 300 of 1,980 paid. The
// customer's name is 25 characters: too long for one 58 mm meta row.
inline ReceiptDoc udhariSaleDoc() {
  ReceiptDoc d;
  d.title = "Madina Kiryana Store";
  d.headerLines = madinaHeader();
  d.copyMark = "ORIGINAL";
  d.metaRows = {{"Receipt #", "1042"},
                {"Date", "5 Mar 2025, 4:07 PM"},
                {"Payment", "udhari"},
                {"Customer", "Muhammad Ali Khan Traders"}};
  d.lines = {RxLine{"DEAL: Family Pack", "Deal price", "Rs 450",
                    {{"Coke (1.5L)", ""},
                     {"2 x Rs 150", "Rs 300"},
                     {"Lays (Large)", ""},
                     {"1 x Rs 250", "Rs 250"},
                     {"Items worth", "Rs 550"},
                     {"Deal discount", "-Rs 100"}}},
             RxLine{"Sugar", "1.25 kg x Rs 160", "Rs 200", {}},
             RxLine{"Eggs", "2 dz x Rs 360", "Rs 720", {}},
             RxLine{"Surf Excel (500g)", "2 x Rs 310", "Rs 620", {}}};
  d.totals = {{"Subtotal", "Rs 1,990"}, {"Discount", "-Rs 10"}};
  d.grandTotal = {"TOTAL", "Rs 1,980"};
  d.afterTotals = std::vector<RxPair>{{"Paid", "Rs 300"}, {"Due (Udhari)", "Rs 1,680"}};
  d.footer = "You saved Rs 100 on deals.\nThank you!";
  return d;
}

// A reprinted refund (number 57) of sale 41, with the note typed as its reason.
inline ReceiptDoc refundDoc() {
  ReceiptDoc d;
  d.title = "Madina Kiryana Store";
  d.headerLines = madinaHeader();
  d.copyMark = "DUPLICATE";
  d.metaRows = {{"Refund #", "57"},
                {"Refund of Sale #", "41"},
                {"Reprint #", "2"},
                {"Date", "6 Mar 2025, 9:30 AM"},
                {"Payment", "cash"},
                {"Reason", "Wrong colour"}};
  d.lines = {RxLine{"Dettol Soap", "1 x Rs 120", "Rs 120", {}}};
  d.totals = {{"Subtotal", "Rs 120"}};
  d.grandTotal = {"TOTAL", "-Rs 120"};
  d.footer = "Thank you!";
  return d;
}

}  // namespace zanvo::test

namespace zanvo::test {

// A large wholesale sale on a refund of it: amounts of a million rupees and more, long labels,
// a note with a line break.
inline ReceiptDoc largeAmountsDoc() {
  ReceiptDoc d;
  d.title = "Madina Kiryana Store";
  d.headerLines = madinaHeader();
  d.copyMark = "ORIGINAL";
  d.metaRows = {{"Refund #", "1042"}, {"Refund of Sale #", "1041"}, {"Reason", "Box torn\nwet"}};
  d.lines = {RxLine{"Atta 50 kg bags", "120 x Rs 10,288", "Rs 1,234,568", {{"Items worth", "Rs 12,345,678"}}}};
  d.totals = {{"Subtotal", "Rs 1,234,568"}, {"Discount", "-Rs 1,234,568"}};
  d.grandTotal = {"TOTAL", "-Rs 12,345,678"};
  d.afterTotals = std::vector<RxPair>{{"Due (Udhari)", "Rs 1,000,000"}};
  return d;
}

}  // namespace zanvo::test
