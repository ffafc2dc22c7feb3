/*
 * Encodes text into a square matrix of dark flags with libqrencode, and paints such a matrix as
 * squares of whole pixels. An empty matrix stands for empty input as well as a failed encoding,
 * and paints as plain white.
 */
#include "ui/widgets/QrCode.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

namespace zanvo::ui {

QrMatrix encodeQr(const QByteArray& text) {
  QrMatrix out;
  if (text.isEmpty()) return out;
  QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
  if (!code) return out;
  out.size = code->width;
  out.dark.resize(static_cast<size_t>(code->width) * code->width);
  // Bit 0 of each byte is the module's colour; the other bits describe how it was placed.
  for (size_t i = 0; i < out.dark.size(); ++i) out.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return out;
}

void paintQr(QPainter& p, const QRectF& rect, const QrMatrix& qr, const QColor& dark) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(rect, Qt::white);
  if (!qr.isEmpty()) {
    // Two quiet modules on each side. A 25-module code in a 92 px square gets floor(92 / 29) = 3
    // px per module, so it is 75 px wide and the rest widens the margin.
    const int modules = qr.size + 4;
    const int unit = std::max(1, static_cast<int>(std::floor(std::min(rect.width(), rect.height()) / modules)));
    const int side = unit * qr.size;
    const int x0 = static_cast<int>(std::round(rect.center().x() - side / 2.0));
    const int y0 = static_cast<int>(std::round(rect.center().y() - side / 2.0));
    for (int y = 0; y < qr.size; ++y) {
      for (int x = 0; x < qr.size; ++x) {
        if (qr.at(x, y)) p.fillRect(x0 + x * unit, y0 + y * unit, unit, unit, dark);
      }
    }
  }
  p.restore();
}

}  // namespace zanvo::ui
