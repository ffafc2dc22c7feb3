#pragma once
// The printable receipt: what one slip prints, in order, with every text already formatted.
// Builders (sale receipts, receiving slips) fill it once; the ESC/POS renderer alone decides
// styles, alignment and columns, so a builder never needs to know the paper width.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zanvo {

// A label and its value. An empty value makes a label-only row (printed alone on its line).
struct RxPair {
  QString label;
  QString value;
  bool operator==(const RxPair&) const = default;
};

// One item: its name on a row of its own, then the indented sub rows (a deal's components),
// then the quantity text and the amount on one row.
struct RxLine {
  QString name;
  QString qty;
  QString amount;
  std::vector<RxPair> subRows;
  bool deal = false;  // screens mark a deal's line with a tag; the printer ignores it
  bool operator==(const RxLine&) const = default;
};

struct ReceiptDoc {
  QString title;                      // the shop's name
  QStringList headerLines{};          // address, city, phone: one printed line each
  std::optional<QString> banner{};    // an emphasised line under the header
  std::optional<QString> copyMark{};  // printed as "*** mark ***"
  std::vector<RxPair> metaRows{};     // receipt number, date, payment ...
  std::vector<RxLine> lines{};
  std::vector<RxPair> totals{};  // rows above the grand total
  RxPair grandTotal{};
  std::optional<std::vector<RxPair>> afterTotals{};  // rows under the grand total
  std::optional<QString> footer{};                   // a newline starts a new printed line
  bool operator==(const ReceiptDoc&) const = default;
};

}  // namespace zanvo
