#include "core/printing/ReceiptRenderer.h"

#include "core/printing/EscPos.h"
#include "core/printing/PrintableText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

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

// "Rs 1,234,568", "-Rs 90", "250": a figure the customer reads as one number.
bool isAmountText(const QString& text) {
  static const QRegularExpression amount(QStringLiteral("^[-+]?(Rs\\.? ?)?[0-9][0-9,]*(\\.[0-9]+)?$"));
  return amount.match(text).hasMatch();
}

}  // namespace

QStringList receiptLabelWords(const QString& text) {
  QStringList words;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!words.isEmpty() && isAmountText(words.last() + QLatin1Char(' ') + word) && !isAmountText(words.last()))
      words.last() += QLatin1Char(' ') + word;
    else
      words << word;
  }
  // A price stays with its quantity: "3", "x", "Rs 120" is one word "3 x Rs 120", and a weighed
  // quantity keeps its unit too ("1.25 kg x Rs 120").
  const auto isFigure = [](const QString& w) { return !w.isEmpty() && w.front().isDigit(); };
  QStringList bound;
  for (int i = 0; i < words.size(); ++i) {
    if (words[i] == QLatin1String("x") && !bound.isEmpty() && i + 1 < words.size()) {
      if (bound.size() >= 2 && !isFigure(bound.last()) && isFigure(bound[bound.size() - 2])) {
        const QString unit = bound.takeLast();
        bound.last() += QLatin1Char(' ') + unit;
      }
      bound.last() += QStringLiteral(" x ") + words[++i];
      continue;
    }
    bound << words[i];
  }
  return bound;
}

namespace {

// The longest word of a label that must not be cut (a figure, a quantity with its price), in
// characters (0 when it holds none).
int longestWholeWordIn(const QString& label) {
  int longest = 0;
  for (const QString& word : receiptLabelWords(label))
    if (isAmountText(word) || word.contains(QStringLiteral(" x "))) longest = std::max(longest, int(word.size()));
  return longest;
}

// Splits a label at its spaces into lines of at most `capacity` characters; a word longer than
// a line is cut.
QStringList wrapWords(const QString& text, int capacity) {
  QStringList lines;
  QString line;
  for (QString word : receiptLabelWords(text)) {
    if (!line.isEmpty() && line.size() + 1 + word.size() <= capacity) {
      line += QLatin1Char(' ') + word;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    while (word.size() > capacity) {
      lines << word.left(capacity);
      word = word.mid(capacity);
    }
    line = word;
  }
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

// The label's share of the grid for one row. The usual split when both texts fit; else the
// nearest split where both fit; else, for an amount, the widest label that leaves the amount
// whole (the label wraps instead: "Rs 1,234,5" over "68" reads as another sum).
int labelUnitsFor(ThermalPaper paper, int preferred, const QString& label, const QString& value) {
  const auto fits = [&](int units, bool labelToo) {
    return (!labelToo || label.size() <= EscPosGenerator::columnCapacity(paper, 0, units)) &&
           value.size() <= EscPosGenerator::columnCapacity(paper, units, 12 - units);
  };
  if (fits(preferred, true)) return preferred;
  for (int step = 1; step < 11; ++step) {
    for (const int units : {preferred + step, preferred - step})
      if (units >= 1 && units <= 11 && fits(units, true)) return units;
  }
  if (!isAmountText(value)) return preferred;
  for (int units = 11; units >= 1; --units)
    if (fits(units, false)) return units;
  return preferred;
}

void labelValueRow(EscPosGenerator& g, ThermalPaper paper, int preferredUnits, const RxPair& pair, bool bold = false) {
  // A row is one line of columns: a line break inside a text would tear it apart.
  QString label = pair.label;
  QString value = pair.value;
  label.replace(QLatin1Char('\n'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int units = labelUnitsFor(paper, preferredUnits, label, value);
  const EscStyle labelStyle = bold ? kBold : kNormal;
  const EscStyle valueStyle = bold ? kBoldRight : kRight;
  const int labelCapacity = EscPosGenerator::columnCapacity(paper, 0, units);
  if (label.size() <= labelCapacity) {
    g.row({EscColumn{units, label, labelStyle}, EscColumn{12 - units, value, valueStyle}});
    return;
  }
  if (longestWholeWordIn(label) > labelCapacity) {
    // A figure in the label would be cut ("1 x Rs" over "1,234,567,89" over "0"), or a price
    // parted from its "1 x": no split leaves room for it beside the value, so the label takes
    // whole lines and the value a line below.
    const int fullWidth = EscPosGenerator::columnCapacity(paper, 0, 12);
    for (const QString& line : wrapWords(label, fullWidth)) g.row({EscColumn{12, line, labelStyle}});
    g.row({EscColumn{12, value, valueStyle}});
    return;
  }
  // The label wraps at its spaces, the value stays on the first line.
  const QStringList lines = wrapWords(label, labelCapacity);
  for (int i = 0; i < lines.size(); ++i)
    g.row({EscColumn{units, lines[i], labelStyle}, EscColumn{12 - units, i == 0 ? value : QString(), valueStyle}});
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

  for (const auto& meta : doc.metaRows) labelValueRow(g, paper, 4, meta);
  g.rule();

  for (const auto& line : doc.lines) {
    g.text(line.name, kBold);
    for (const auto& sub : line.subRows) {
      const QString label = QStringLiteral("  ") + sub.label;
      if (sub.value.isEmpty()) g.text(label, kNormal);
      else labelValueRow(g, paper, 7, RxPair{label, sub.value});
    }
    labelValueRow(g, paper, 8, RxPair{line.qty, line.amount});
  }
  g.rule();

  for (const auto& total : doc.totals) labelValueRow(g, paper, 7, total);
  labelValueRow(g, paper, 6, doc.grandTotal, true);

  if (doc.afterTotals && !doc.afterTotals->empty()) {
    g.rule();
    for (const auto& row : *doc.afterTotals) labelValueRow(g, paper, 7, row);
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
