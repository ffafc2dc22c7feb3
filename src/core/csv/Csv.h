#pragma once
// One line of comma-separated values for the report exports, guarded against formula
// injection so that a name such as =HYPERLINK(...) opens as text in a spreadsheet.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace zanvo {

// One CSV line without a line break. An invalid (or null) QVariant is an empty cell; a
// text that a spreadsheet would run as a formula gets a leading "'" unless it is a plain
// decimal number such as -12.5; numbers are never changed; a cell holding a comma, a
// double quote or a line break is quoted with inner quotes doubled.
QString csvRow(const QVariantList& values);

// One cell as csvRow writes it.
QString csvCell(const QVariant& value);

}  // namespace zanvo
