#pragma once
// QR codes for the screen (the printer draws its own from the bytes it is sent).
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace zanvo::ui {

// The modules of one QR code, row by row; empty when the text could not be encoded.
struct QrMatrix {
  int size = 0;
  std::vector<bool> dark;
  bool isEmpty() const { return size == 0; }
  bool at(int x, int y) const { return dark[static_cast<size_t>(y * size + x)]; }
};

// Encodes UTF-8 text at error correction level M in the smallest version that holds it.
QrMatrix encodeQr(const QByteArray& text);

// Paints the code filling `rect` (a square) with whole-pixel modules and a quiet zone of two
// modules, on white.
void paintQr(QPainter& p, const QRectF& rect, const QrMatrix& qr, const QColor& dark = Qt::black);

}  // namespace zanvo::ui
