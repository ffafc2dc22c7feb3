/*
 * Rewrites receipt text so that each character left fits in one Latin-1 byte. printableLatin1 does
 * the work one code point at a time, asking plainFormOf first and applying the range rules only
 * when it has no answer. The small overloads carry that over pairs, lists and optional texts, and
 * printableReceiptDoc applies them field by field to a new document, leaving its input untouched.
 */
#include "core/printing/PrintableText.h"

namespace zanvo {

namespace {

// The replacement of a typographic mark, or null when the character has none.
const char* plainFormOf(char32_t c) {
  switch (c) {
    case 0x00D7: return "x";
    case 0x2013:
    case 0x2014:
    case 0x2212: return "-";
    case 0x2018:
    case 0x2019: return "'";
    case 0x201C:
    case 0x201D: return "\"";
    case 0x2026: return "...";
    case 0x2022: return "*";
    case 0x00A0: return " ";
    // Direction marks and isolates have no ink; a printer would show each as "?".
    case 0x200E:
    case 0x200F:
    case 0x202A:
    case 0x202B:
    case 0x202C:
    case 0x202D:
    case 0x202E:
    case 0x2066:
    case 0x2067:
    case 0x2068:
    // Empty is not the same as null here: "" drops the character, while null hands it on to the
    // range checks.
    case 0x2069: return "";
    default: return nullptr;
  }
}

RxPair printable(const RxPair& p) { return RxPair{printableLatin1(p.label), printableLatin1(p.value)}; }

std::vector<RxPair> printable(const std::vector<RxPair>& rows) {
  std::vector<RxPair> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(printable(r));
  return out;
}

std::optional<QString> printable(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return printableLatin1(*text);
}

}  // namespace

QString printableLatin1(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    // The bound check keeps a high surrogate at the very end from reading past the text. An
    // unpaired surrogate stays as it is and becomes "?" below.
    if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    if (const char* plain = plainFormOf(c)) {
      out += QLatin1String(plain);
    } else if (c < 32) {
      // Tabs and carriage returns are dropped without a space in their place, so "a\tb" becomes
      // "ab".
      if (c == '\n') out += QLatin1Char('\n');
    } else if (c > 255) {
      out += QLatin1Char('?');
    } else {
      out += QChar(char16_t(c));
    }
  }
  return out;
}

// Fields are copied one by one, so a field added to ReceiptDoc must be added here too or it will
// be missing from the print.
ReceiptDoc printableReceiptDoc(const ReceiptDoc& doc) {
  ReceiptDoc out;
  out.title = printableLatin1(doc.title);
  for (const auto& h : doc.headerLines) out.headerLines.append(printableLatin1(h));
  out.banner = printable(doc.banner);
  out.copyMark = printable(doc.copyMark);
  out.metaRows = printable(doc.metaRows);
  out.lines.reserve(doc.lines.size());
  for (const auto& l : doc.lines) {
    out.lines.push_back(RxLine{printableLatin1(l.name), printableLatin1(l.qty), printableLatin1(l.amount),
                               printable(l.subRows)});
  }
  out.totals = printable(doc.totals);
  out.grandTotal = printable(doc.grandTotal);
  if (doc.afterTotals) out.afterTotals = printable(*doc.afterTotals);
  out.footer = printable(doc.footer);
  return out;
}

}  // namespace zanvo
