/*
 * Draws a receipt document as a slip on the screen. Each setter stores its input and calls
 * rebuild(), which flattens the document into a list of items, measures each one at the paper's
 * width and fixes the widget's size to the sum. paintEvent() walks the same list from the top,
 * adding up the stored heights, and the text queries read it too. Measuring and painting must use
 * the same fonts, flags, widths and bound() texts, or rows would overlap or be cut.
 */
#include "ui/widgets/ReceiptPaperView.h"

#include "core/printing/ReceiptRenderer.h"
#include "ui/theme/Icons.h"
#include "ui/widgets/QrCode.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace zanvo::ui {

namespace {

// Paper colours: fixed, since a receipt is white paper in both themes.
const QColor kInk(0x11, 0x11, 0x11);
const QColor kGrey(0x6b, 0x6b, 0x6b);
const QColor kLightGrey(0x9a, 0x9a, 0x9a);
const QColor kRule(0, 0, 0, 70);
// In pixels: kPad is kept free on all four sides, kIndent sets sub-rows and quantity rows in under
// the item's name, and kQrSide is both the height of the QR row and the side of the square painted
// in it.
constexpr int kPad = 18;
constexpr int kIndent = 14;
constexpr int kQrSide = 92;
constexpr int kIconSide = 16;

QFont monoFont(int pixelSize, int weight = QFont::Normal) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  // Lets Qt choose another monospace family where the named one is not installed.
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// Paper reads left to right in every language (a right-to-left window would mirror it).
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextForceLeftToRight;

// The value's box on a label/value row: all it needs when the label still fits beside it,
// else at most three fifths of the row, so neither side is squeezed to nothing. A value that
// fits is drawn on one line without wrapping ("Paid  Rs 0" must never break after "Rs"); only
// one wider than its room wraps.
struct ValueBox {
  int width = 0;
  int flags = kTextFlags;
};
// An empty value gives a box of width 0, which rebuild() takes as a row without a value column.
ValueBox valueBox(const QFont& labelFont, const QFont& valueFont, const QString& label, const QString& value, int avail) {
  if (value.isEmpty()) return {};
  // Measured in fractional pixels and rounded up, with slack: integer advances under-count.
  const int need = int(std::ceil(QFontMetricsF(valueFont).horizontalAdvance(value))) + 2;
  // With 344 px available the floor is 206. A label of 100 px leaves 344 - 100 - 10 = 234, so the
  // value may take 234; a label of 300 px leaves only 34, so the value gets 206 and the label has
  // to wrap.
  const int room = std::max(avail * 3 / 5, avail - int(std::ceil(QFontMetricsF(labelFont).horizontalAdvance(label))) - 10);
  if (need <= room) return {need, Qt::TextForceLeftToRight};
  return {room, kTextFlags};
}

// The text as lines may break it: a price keeps its "Rs" and its quantity's "x" (the spaces
// inside them do not break), as on paper.
QString bound(const QString& text) {
  QStringList words = receiptLabelWords(text);
  // U+00A0 is the no-break space, so lines can break only at the plain spaces that join() puts
  // between the words. drawnLines() turns it back into a plain space.
  for (QString& word : words) word.replace(QLatin1Char(' '), QChar(0x00a0));
  return words.join(QLatin1Char(' '));
}

// The widest part of `text` that must stay on one line.
int widestWhole(const QFont& font, const QString& text) {
  qreal widest = 0;
  for (const QString& word : receiptLabelWords(text))
    widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(word));
  return int(std::ceil(widest));
}

}  // namespace

// One row of the slip. A text item uses only `left` and its font, colour, alignment and opacity;
// the right-hand fields, indent, tag and valueBelow matter for pairs. Rules, gaps and the QR code
// come with their height already set, and the measuring pass leaves it alone.
struct ReceiptPaperView::Item {
  enum class Kind { text, pair, rule, gap, qr } kind = Kind::text;
  QString left;
  QString right;
  QFont font;
  QFont rightFont;
  QColor color = kInk;
  QColor rightColor = kInk;
  Qt::Alignment align = Qt::AlignLeft;
  int indent = 0;
  qreal opacity = 1.0;
  bool tag = false;
  // The label takes the whole row and the value the line below: a price in the label would not
  // fit whole beside the value.
  bool valueBelow = false;
  int leftWidth = 0;  // laid out by rebuild(), as the next three
  ValueBox value{};
  int height = 0;
};

ReceiptPaperView::ReceiptPaperView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("receiptPaper"));
  setLayoutDirection(Qt::LeftToRight);
  // The corners outside the rounded outline are not painted, so what lies behind the widget must
  // show through there.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Gives the widget a size and a default title before a document is set.
  rebuild();
}

// Defined here because Item is complete only in this file, and destroying the vector of items
// needs the complete type.
ReceiptPaperView::~ReceiptPaperView() = default;

int ReceiptPaperView::paperWidth(ThermalPaper paper) { return paper == ThermalPaper::mm58 ? 300 : 380; }

void ReceiptPaperView::setDocument(const ReceiptDoc& doc) {
  doc_ = doc;
  rebuild();
}

void ReceiptPaperView::setPaper(ThermalPaper paper) {
  paper_ = paper;
  rebuild();
}

void ReceiptPaperView::setMakerFooter(bool shown) {
  makerFooter_ = shown;
  rebuild();
}

// Works in two passes: the first turns the document into items in printing order, the second
// measures them and sums the height. It starts from an empty list each time, so it can be called
// after any change.
void ReceiptPaperView::rebuild() {
  items_.clear();
  const QFont body = monoFont(13);
  const QFont bold = monoFont(13, QFont::Bold);
  const QFont small = monoFont(11);
  auto text = [&](const QString& s, const QFont& f, QColor c, Qt::Alignment a = Qt::AlignHCenter) {
    Item it;
    it.kind = Item::Kind::text;
    it.left = s;
    it.font = f;
    it.color = c;
    it.align = a;
    items_.push_back(it);
    // Points into the vector, so it is good only until the next item is added; callers use it at
    // once.
    return &items_.back();
  };
  auto pair = [&](const QString& l, const QString& r, const QFont& lf, QColor lc, const QFont& rf, QColor rc,
                  int indent = 0) {
    Item it;
    it.kind = Item::Kind::pair;
    it.left = l;
    it.right = r;
    it.font = lf;
    it.rightFont = rf;
    it.color = lc;
    it.rightColor = rc;
    it.indent = indent;
    items_.push_back(it);
    return &items_.back();
  };
  auto simple = [&](Item::Kind k, int h = 0) {
    Item it;
    it.kind = k;
    it.height = h;
    items_.push_back(it);
  };
  auto rule = [&] { simple(Item::Kind::rule, 17); };
  auto kv = [&](const RxPair& p) { pair(p.label, p.value, body, kGrey, body, kInk); };

  text(doc_.title.isEmpty() ? QStringLiteral("Shop") : doc_.title, monoFont(19, QFont::Black), kInk);
  for (const auto& line : doc_.headerLines) text(line, small, kGrey);
  if (doc_.banner) text(*doc_.banner, bold, kInk);
  if (doc_.copyMark) {
    QFont mark = monoFont(12, QFont::Bold);
    mark.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    simple(Item::Kind::gap, 4);
    text(*doc_.copyMark, mark, kInk)->opacity = 0.6;
  }
  rule();
  for (const auto& m : doc_.metaRows) kv(m);
  rule();
  for (size_t i = 0; i < doc_.lines.size(); ++i) {
    const RxLine& line = doc_.lines[i];
    if (i > 0) simple(Item::Kind::gap, 6);
    // A line without a quantity row carries its amount on the name row (a deal block).
    pair(line.name, line.qty.isEmpty() ? line.amount : QString(), bold, kInk, bold, kInk)->tag = line.deal;
    for (const auto& sub : line.subRows) pair(sub.label, sub.value, small, kGrey, small, kGrey, kIndent);
    // With a quantity the amount stands here, after the sub-rows, and the name row above is left
    // without a value, so the amount is shown once.
    if (!line.qty.isEmpty()) pair(line.qty, line.amount, body, kGrey, body, kInk, kIndent);
  }
  rule();
  for (const auto& tot : doc_.totals) kv(tot);
  const QFont grand = monoFont(16, QFont::Black);
  pair(doc_.grandTotal.label, doc_.grandTotal.value, grand, kInk, grand, kInk);
  if (doc_.afterTotals) {
    rule();
    for (const auto& row : *doc_.afterTotals) kv(row);
  }
  rule();
  if (doc_.footer) {
    for (const auto& line : doc_.footer->split(QLatin1Char('\n'))) text(line, body, kGrey);
  }
  if (makerFooter_) {
    if (doc_.footer) rule();  // without a footer the rule above already closes the slip
    simple(Item::Kind::qr, kQrSide);
    text(QStringLiteral("POS by ZanvoTech"), monoFont(11, QFont::DemiBold), kGrey);
    text(makerWebDomain(), monoFont(10), kLightGrey);
  }

  // 80 mm paper gives 380 - 36 = 344 px for the rows, 58 mm paper 300 - 36 = 264 px.
  const int width = paperWidth(paper_);
  const int inner = width - 2 * kPad;
  int height = 2 * kPad;
  for (auto& it : items_) {
    if (it.kind == Item::Kind::text) {
      // The height of 100000 leaves the text room to grow, so only the width makes it wrap.
      it.height = QFontMetrics(it.font).boundingRect(QRect(0, 0, inner, 100000), kTextFlags | it.align, it.left).height();
    } else if (it.kind == Item::Kind::pair) {
      // A tagged row gives 16 + 4 = 20 px to its icon; paintEvent() moves the text by the same
      // amount.
      const int avail = inner - it.indent - (it.tag ? kIconSide + 4 : 0);
      const QFontMetrics lm(it.font), rm(it.rightFont);
      it.value = valueBox(it.font, it.rightFont, it.left, it.right, avail);
      // A value box of 206 px in a row of 344 leaves the label 344 - 206 - 10 = 128 px. The gap of
      // 10 is dropped when there is no value, and the label gets at least 40 px.
      it.leftWidth = std::max(40, avail - it.value.width - (it.value.width ? 10 : 0));
      // If the label holds a price 150 px wide and has only 128 px, the label takes the full 344
      // and the value moves under it.
      it.valueBelow = !it.right.isEmpty() && widestWhole(it.font, it.left) > it.leftWidth;
      if (it.valueBelow) it.leftWidth = avail;
      const int lh = lm.boundingRect(QRect(0, 0, it.leftWidth, 100000), kTextFlags, bound(it.left)).height();
      const int rh =
          it.right.isEmpty()
              ? 0
              : rm.boundingRect(QRect(0, 0, it.value.width, 100000), it.value.flags, bound(it.right)).height();
      // Stacked parts add up, parts side by side need the taller one and at least one line of the
      // label's font. The 2 px are space between rows, which rowLines() takes off again.
      it.height = (it.valueBelow ? lh + rh : std::max({lh, rh, lm.height()})) + 2;
    }
    height += it.height;
  }
  setFixedSize(width, height);
  // Setting the same size again causes no repaint, so changed content of equal height needs this.
  update();
}

int ReceiptPaperView::rowLines(const QString& label) const {
  for (const auto& it : items_) {
    if (it.kind != Item::Kind::pair || it.left != label) continue;
    const int line = std::max(QFontMetrics(it.font).height(), QFontMetrics(it.rightFont).height());
    return std::max(1, (it.height - 2) / line);
  }
  return 0;
}

// Repeats the line breaking with the widths rebuild() stored, for the first row with this label;
// no such row gives an empty list.
QStringList ReceiptPaperView::drawnLines(const QString& label) const {
  // Broken as drawText breaks a word-wrapped text: at the spaces that allow it, within the width.
  const auto lines = [](const QString& text, const QFont& font, int width, bool wrap) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides where the line ends, so it must be set before the line's length is read.
      line.setLineWidth(width);
      out << text.mid(line.textStart(), line.textLength()).trimmed().replace(QChar(0x00a0), QLatin1Char(' '));
    }
    layout.endLayout();
    return out;
  };
  for (const auto& it : items_) {
    if (it.kind != Item::Kind::pair || it.left != label) continue;
    QStringList out = lines(bound(it.left), it.font, it.leftWidth, true);
    if (!it.right.isEmpty())
      out << lines(bound(it.right), it.rightFont, it.value.width, it.value.flags & Qt::TextWordWrap);
    return out;
  }
  return {};
}

// Rules, gaps and the QR code add nothing, and a pair without a value gives its label alone.
QString ReceiptPaperView::plainText() const {
  QStringList rows;
  for (const auto& it : items_) {
    if (it.kind == Item::Kind::text) rows << it.left;
    if (it.kind == Item::Kind::pair) rows << (it.right.isEmpty() ? it.left : it.left + QStringLiteral(" | ") + it.right);
  }
  return rows.join(QLatin1Char('\n'));
}

void ReceiptPaperView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setLayoutDirection(Qt::LeftToRight);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath paper;
  // The inset of half a pixel centres the 1 px outline on the edge pixels; on the bare rectangle
  // half of it would fall outside the widget.
  paper.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.fillPath(paper, Qt::white);
  p.setPen(QPen(QColor(0, 0, 0, 40), 1));
  p.drawPath(paper);

  const int inner = width() - 2 * kPad;
  int y = kPad;
  for (const auto& it : items_) {
    const QRect box(kPad, y, inner, it.height);
    switch (it.kind) {
      case Item::Kind::text:
        p.setOpacity(it.opacity);
        p.setFont(it.font);
        p.setPen(it.color);
        p.drawText(box, kTextFlags | it.align, it.left);
        // Put back, or every item after a faded one would be faint too.
        p.setOpacity(1.0);
        break;
      case Item::Kind::pair: {
        int x = kPad + it.indent;
        if (it.tag) {
          paintIcon(p, QRectF(x, y + 1, kIconSide, kIconSide), QStringLiteral("local_offer"), kInk, kIconSide - 2);
          x += kIconSide + 4;
        }
        const int rightW = it.value.width;
        const int leftW = it.leftWidth;
        p.setFont(it.font);
        p.setPen(it.color);
        const QString left = bound(it.left);
        p.drawText(QRect(x, y, leftW, it.height), kTextFlags | Qt::AlignLeft | Qt::AlignTop, left);
        if (!it.right.isEmpty()) {
          // A value below starts where the label's text ends, measured as in rebuild(); the box
          // then gets what is left of the row's height.
          const int valueTop =
              it.valueBelow
                  ? y + QFontMetrics(it.font).boundingRect(QRect(0, 0, leftW, 100000), kTextFlags, left).height()
                  : y;
          p.setFont(it.rightFont);
          p.setPen(it.rightColor);
          p.drawText(QRect(kPad + inner - rightW, valueTop, rightW, y + it.height - valueTop),
                     it.value.flags | Qt::AlignRight | Qt::AlignTop, bound(it.right));
        }
        break;
      }
      case Item::Kind::rule: {
        QPen pen(kRule, 1, Qt::CustomDashLine);
        // Counted in pen widths, here 4 px drawn and 3 px free.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        const qreal mid = y + it.height / 2.0;
        p.drawLine(QPointF(kPad, mid), QPointF(kPad + inner, mid));
        break;
      }
      case Item::Kind::qr: {
        // Encoded at the first paint that needs it and then shared by all views.
        static const QrMatrix maker = encodeQr(makerWebAddress().toUtf8());
        paintQr(p, QRectF((width() - kQrSide) / 2.0, y, kQrSide, kQrSide), maker, Qt::black);
        break;
      }
      case Item::Kind::gap:
        break;
    }
    y += it.height;
  }
}

}  // namespace zanvo::ui
