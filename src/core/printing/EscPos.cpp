/*
 * Builds the byte stream of a receipt in memory; nothing is sent from here. Text lines, rows,
 * rules and QR symbols append to one buffer in call order, and all of them go through applyStyle,
 * which compares the wanted style with the last one sent. That remembered style must match the
 * real printer state, so style bytes have to be written there and nowhere else. Rows are laid out
 * by dot position, from the paper width and a 12-dot character.
 */
#include "core/printing/EscPos.h"

#include <algorithm>
#include <stdexcept>

namespace zanvo {

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;
constexpr int kCharDots = 12;
// Columns keep a small gap before the next one starts.
constexpr int kColumnGap = 5;

struct Placed {
  int start = 0;
  QString text;
};
}  // namespace

EscPosGenerator::EscPosGenerator(ThermalPaper paper) : paper_(paper) { out_.reserve(2048); }

int EscPosGenerator::gridPosition(ThermalPaper paper, int unit) {
  // On 80 mm paper unit 6 starts at 576 * 6 / 12 - 1 = 287. Unit 0 is set apart because the
  // formula would give -1.
  return unit == 0 ? 0 : unit * printableDots(paper) / 12 - 1;
}

int EscPosGenerator::columnCapacity(ThermalPaper paper, int startUnit, int units, int charWidth) {
  const int start = gridPosition(paper, startUnit);
  const int end = gridPosition(paper, startUnit + units) - kColumnGap;
  // Six units from 0 on 80 mm paper: (282 - 0) / 12 = 23 characters, or 11 at double width. The
  // minimum of 1 also lets the loop in row() end, since each pass must take something from the
  // text.
  return std::max(1, (end - start) / (kCharDots * std::max(1, charWidth)));
}

void EscPosGenerator::applyStyle(const EscStyle& style) {
  if (style.align != sent_.align) {
    const char n = style.align == EscAlign::left ? '0' : style.align == EscAlign::center ? '1' : '2';
    out_.append(ESC).append('a').append(n);
  }
  if (style.bold != sent_.bold) out_.append(ESC).append('E').append(char(style.bold ? 1 : 0));
  if (style.width != sent_.width || style.height != sent_.height) {
    // Width goes in the high four bits and height in the low four, each less one: 2 x 2 gives 17.
    out_.append(GS).append('!').append(char((style.width - 1) * 16 + (style.height - 1)));
  }
  sent_ = style;
  // Sent even when the style is unchanged. It cancels Kanji mode, in which bytes above 127 could
  // be read as halves of double-byte characters.
  out_.append(FS).append('.');
}

void EscPosGenerator::appendText(const QString& text) {
  for (QChar ch : text) {
    char16_t c = ch.unicode();
    // Two marks that some printer code pages lack are sent as their plain forms.
    if (c == 0x00B4) c = '\'';
    else if (c == 0x00BB) c = '"';
    out_.append(c > 255 ? '?' : char(c));
  }
}

void EscPosGenerator::setPosition(int dots) {
  // Low byte first: 287 is sent as 31, 1.
  out_.append(ESC).append('$').append(char(dots & 0xFF)).append(char((dots >> 8) & 0xFF));
}

void EscPosGenerator::text(const QString& t, const EscStyle& style) {
  setPosition(0);
  applyStyle(style);
  appendText(t);
  out_.append(LF);
}

void EscPosGenerator::row(const std::vector<EscColumn>& columns) {
  int total = 0;
  for (const auto& c : columns) {
    if (c.units < 1) throw std::invalid_argument("a row column needs at least one grid unit");
    total += c.units;
  }
  // Checked before any byte is appended, so a refused row leaves the buffer as it was. An empty
  // list is refused too.
  if (total != 12) throw std::invalid_argument("row columns must cover the 12-unit grid exactly");

  std::vector<QString> remaining;
  remaining.reserve(columns.size());
  for (const auto& c : columns) remaining.push_back(c.text);

  bool more = true;
  while (more) {
    more = false;
    int unit = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      const auto& col = columns[i];
      const int w = std::max(1, col.style.width);
      const int capacity = columnCapacity(paper_, unit, col.units, w);
      const int start = gridPosition(paper_, unit);
      const int end = gridPosition(paper_, unit + col.units) - kColumnGap;
      QString piece = remaining[i].left(capacity);
      remaining[i] = remaining[i].mid(piece.size());
      // One unfinished column brings another line for the whole row; finished columns then add
      // empty pieces. Thirty characters in a 23-character column print as 23 and 7.
      if (!remaining[i].isEmpty()) more = true;

      const int textDots = int(piece.size()) * kCharDots * w;
      int at = start;
      // In the right half of 80 mm paper `end` is 570, so five characters (60 dots) start at 510.
      if (col.style.align == EscAlign::right) at = std::max(0, end - textDots);
      else if (col.style.align == EscAlign::center) at = std::max(0, start + (end - start - textDots) / 2);
      setPosition(at);
      applyStyle(col.style);
      appendText(piece);
      unit += col.units;
    }
    out_.append(LF);
  }
}

void EscPosGenerator::rule() { text(QString(charsPerLine(paper_), QLatin1Char('-'))); }

void EscPosGenerator::feed(int lines) {
  // The count is a single byte, so it is held to 0..255.
  out_.append(ESC).append('d').append(char(std::clamp(lines, 0, 255)));
}

void EscPosGenerator::qrCode(const QByteArray& data) {
  applyStyle(EscStyle{EscAlign::center});
  auto function = [this](const QByteArray& body) {
    const int len = int(body.size());
    out_.append(GS).append('(').append('k').append(char(len & 0xFF)).append(char((len >> 8) & 0xFF));
    out_.append(body);
  };
  function(QByteArray("\x31\x43\x04", 3));  // module size 4
  function(QByteArray("\x31\x45\x30", 3));  // error correction L
  // The length field has 16 bits and also counts the three leading bytes: 65532 + 3 = 65535. The
  // data must be stored before the print command that follows.
  function(QByteArray("\x31\x50\x30", 3) + data.left(65532));  // store the data
  function(QByteArray("\x31\x51\x30", 3));  // print the symbol
}

void EscPosGenerator::cut() {
  out_.append(QByteArray(5, LF));
  out_.append(GS).append('V').append('0');
}

}  // namespace zanvo
