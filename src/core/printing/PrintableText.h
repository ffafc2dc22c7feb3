#pragma once
// Thermal printers are sent one byte per character in their current code page, so every text
// of a receipt is first reduced to printable Latin-1.
#include "core/printing/ReceiptDoc.h"

#include <QString>

namespace zanvo {

// Typographic marks become their plain forms (× -> x, dashes and minus -> -, curly quotes ->
// straight ones, … -> ..., • -> *, no-break space -> space); control characters other than
// the newline, and the invisible direction marks and isolates, are dropped; any other character above 255 becomes one "?" (a surrogate pair
// counts as one character).
QString printableLatin1(const QString& text);

// A copy of the document with every text passed through printableLatin1; absent fields stay
// absent.
ReceiptDoc printableReceiptDoc(const ReceiptDoc& doc);

}  // namespace zanvo
