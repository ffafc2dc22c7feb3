#pragma once
// Our ESC/POS byte generator. It remembers the style it last sent and sends only the style
// commands that change something; a new generator assumes the printer's normal style
// (left, not bold, 1 x 1). It never sends the initialise command or a code-page command: the
// printer's current code page applies and every text byte is the Latin-1 code of its character.
#include "core/printing/PrinterChoice.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace zanvo {

enum class EscAlign { left, center, right };

struct EscStyle {
  EscAlign align = EscAlign::left;
  bool bold = false;
  int width = 1;   // 1 or 2
  int height = 1;  // 1 or 2
  bool operator==(const EscStyle&) const = default;
};

// One column of a row: its share of the 12-unit grid, its text and style. Only left and right
// alignment are meaningful inside a column.
struct EscColumn {
  int units = 12;
  QString text;
  EscStyle style{};
};

class EscPosGenerator {
public:
  explicit EscPosGenerator(ThermalPaper paper);

  // A plain text line. The printer wraps it; the generator never cuts it.
  void text(const QString& text, const EscStyle& style = {});
  // Columns at absolute dot positions of the 12-unit grid; the units must add up to 12 (else
  // std::invalid_argument). A text longer than its column is cut there and the rest goes into
  // the same column of continuation rows.
  void row(const std::vector<EscColumn>& columns);
  // A full line of "-" in the normal style.
  void rule();
  void feed(int lines);
  // A QR symbol of the data (module size 4, error correction L), centred. At most 65532 bytes.
  void qrCode(const QByteArray& data);
  // Five line feeds, then a full cut.
  void cut();

  const QByteArray& bytes() const { return out_; }
  QByteArray take() { return std::move(out_); }

  // How many characters fit in a column covering units [start, start + units) at this width.
  static int columnCapacity(ThermalPaper paper, int startUnit, int units, int charWidth = 1);
  // The dot position where grid unit u starts.
  static int gridPosition(ThermalPaper paper, int unit);

private:
  void applyStyle(const EscStyle& style);
  void appendText(const QString& text);
  void setPosition(int dots);

  ThermalPaper paper_;
  EscStyle sent_;
  QByteArray out_;
};

}  // namespace zanvo
