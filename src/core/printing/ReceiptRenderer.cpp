#include "core/printing/ReceiptRenderer.h"

#include "core/printing/EscPos.h"
#include "core/printing/PrintableText.h"

#ifndef ZANVO_MAKER_URL
#define ZANVO_MAKER_URL "https://zanvotech.com"
#endif
#ifndef ZANVO_MAKER_DOMAIN
#define ZANVO_MAKER_DOMAIN "zanvotech.com"
#endif

namespace zanvo {

namespace {

const EscStyle kNormal{};
const EscStyle kBold{EscAlign::left, true};
const EscStyle kCentred{EscAlign::center};
const EscStyle kBoldCentred{EscAlign::center, true};
const EscStyle kTitle{EscAlign::center, true, 2, 2};
const EscStyle kRight{EscAlign::right};
const EscStyle kBoldRight{EscAlign::right, true};

void labelValueRow(EscPosGenerator& g, int labelUnits, const RxPair& pair, bool bold = false) {
  g.row({EscColumn{labelUnits, pair.label, bold ? kBold : kNormal},
         EscColumn{12 - labelUnits, pair.value, bold ? kBoldRight : kRight}});
}

void trailer(EscPosGenerator& g) {
  g.feed(1);
  g.qrCode(makerWebAddress().toLatin1());
  g.feed(1);
  g.text(QStringLiteral("POS by ZanvoTech"), kBoldCentred);
  g.text(makerWebDomain(), kCentred);
  g.feed(2);
  g.cut();
}

}  // namespace

QString makerWebAddress() { return QStringLiteral(ZANVO_MAKER_URL); }
QString makerWebDomain() { return QStringLiteral(ZANVO_MAKER_DOMAIN); }

QByteArray renderReceiptBytes(const ReceiptDoc& source, ThermalPaper paper) {
  const ReceiptDoc doc = printableReceiptDoc(source);
  EscPosGenerator g(paper);

  g.text(doc.title, kTitle);
  for (const auto& line : doc.headerLines) g.text(line, kCentred);
  if (doc.banner) g.text(*doc.banner, kBoldCentred);
  if (doc.copyMark) g.text(QStringLiteral("*** ") + *doc.copyMark + QStringLiteral(" ***"), kBoldCentred);
  g.rule();

  for (const auto& meta : doc.metaRows) labelValueRow(g, 4, meta);
  g.rule();

  for (const auto& line : doc.lines) {
    g.text(line.name, kBold);
    for (const auto& sub : line.subRows) {
      const QString label = QStringLiteral("  ") + sub.label;
      if (sub.value.isEmpty()) g.text(label, kNormal);
      else labelValueRow(g, 7, RxPair{label, sub.value});
    }
    labelValueRow(g, 8, RxPair{line.qty, line.amount});
  }
  g.rule();

  for (const auto& total : doc.totals) labelValueRow(g, 7, total);
  labelValueRow(g, 6, doc.grandTotal, true);

  if (doc.afterTotals && !doc.afterTotals->empty()) {
    g.rule();
    for (const auto& row : *doc.afterTotals) labelValueRow(g, 7, row);
  }
  if (doc.footer) {
    g.rule();
    for (const auto& part : doc.footer->split(QLatin1Char('\n'))) g.text(part, kCentred);
  }

  trailer(g);
  return g.take();
}

QByteArray buildTestSlip(const WinPrinter& printer, ThermalPaper paper) {
  EscPosGenerator g(paper);
  g.text(QStringLiteral("TEST PRINT"), kBoldCentred);
  g.rule();
  // A queue name may hold characters the printer cannot show; they print as "?".
  g.text(printableLatin1(printer.id), kTitle);
  g.rule();
  g.text(printer.kind == WinPrinterKind::serial ? QStringLiteral("Serial %1 baud").arg(printer.baud)
                                                : QStringLiteral("System printer"),
         kCentred);
  g.text(paper == ThermalPaper::mm80 ? QStringLiteral("80mm paper") : QStringLiteral("58mm paper"), kCentred);
  g.feed(1);
  g.text(QStringLiteral("If you can read this,"), kCentred);
  g.text(QStringLiteral("select this printer."), kBoldCentred);
  g.feed(2);
  g.cut();
  return g.take();
}

}  // namespace zanvo
