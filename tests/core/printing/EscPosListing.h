#pragma once
// Reads an ESC/POS byte stream back into a listing a person can check against the layout
// rules: one line per printed line, commands by name, texts in quotes. Golden files hold such
// listings, so a change in the bytes shows up as a readable diff.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zanvo::test {

// The bytes of a string literal, embedded zero bytes included.
template <size_t N>
QByteArray bytesOf(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

inline QString escPosListing(const QByteArray& b) {
  QStringList lines;
  QStringList tokens;
  QString text;
  auto flushText = [&] {
    if (!text.isEmpty()) tokens << QLatin1Char('"') + text + QLatin1Char('"');
    text.clear();
  };
  auto endLine = [&] {
    flushText();
    lines << tokens.join(QStringLiteral(" | "));
    tokens.clear();
  };
  auto byteAt = [&](qsizetype i) -> int { return i < b.size() ? quint8(b[i]) : -1; };
  for (qsizetype i = 0; i < b.size();) {
    const int c = byteAt(i);
    if (c == 0x0A) {
      flushText();
      tokens << QStringLiteral("LF");
      endLine();
      i += 1;
    } else if (c == 0x1B && byteAt(i + 1) == '$') {
      flushText();
      tokens << QStringLiteral("POS %1").arg(byteAt(i + 2) + 256 * byteAt(i + 3));
      i += 4;
    } else if (c == 0x1B && byteAt(i + 1) == 'a') {
      flushText();
      const int n = byteAt(i + 2);
      tokens << (n == '0' ? QStringLiteral("LEFT") : n == '1' ? QStringLiteral("CENTER") : n == '2' ? QStringLiteral("RIGHT") : QStringLiteral("ALIGN?%1").arg(n));
      i += 3;
    } else if (c == 0x1B && byteAt(i + 1) == 'E') {
      flushText();
      tokens << (byteAt(i + 2) == 1 ? QStringLiteral("BOLD") : byteAt(i + 2) == 0 ? QStringLiteral("NOBOLD") : QStringLiteral("BOLD?%1").arg(byteAt(i + 2)));
      i += 3;
    } else if (c == 0x1B && byteAt(i + 1) == 'd') {
      flushText();
      tokens << QStringLiteral("FEED %1").arg(byteAt(i + 2));
      endLine();
      i += 3;
    } else if (c == 0x1D && byteAt(i + 1) == '!') {
      flushText();
      const int n = byteAt(i + 2);
      tokens << QStringLiteral("SIZE %1x%2").arg(n / 16 + 1).arg(n % 16 + 1);
      i += 3;
    } else if (c == 0x1D && byteAt(i + 1) == '(' && byteAt(i + 2) == 'k') {
      flushText();
      const int len = byteAt(i + 3) + 256 * byteAt(i + 4);
      const QByteArray body = b.mid(i + 5, len);
      tokens << QStringLiteral("QR %1").arg(QString::fromLatin1(body.toHex(' ').left(8)));
      if (body.startsWith("\x31\x50\x30")) tokens.last() += QStringLiteral(" \"%1\"").arg(QString::fromLatin1(body.mid(3)));
      i += 5 + len;
    } else if (c == 0x1D && byteAt(i + 1) == 'V') {
      flushText();
      tokens << QStringLiteral("CUT %1").arg(QChar(byteAt(i + 2)));
      endLine();
      i += 3;
    } else if (c == 0x1C && byteAt(i + 1) == '.') {
      flushText();
      tokens << QStringLiteral("FS.");
      i += 2;
    } else if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += QChar(c);
      i += 1;
    } else {
      text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
      i += 1;
    }
  }
  if (!tokens.isEmpty() || !text.isEmpty()) endLine();
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

inline QString goldenPath(const QString& name) {
  return QStringLiteral(ZANVO_SOURCE_DIR "/tests/core/printing/golden/") + name;
}

inline QString readGolden(const QString& name) {
  QFile f(goldenPath(name));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing golden file %1>").arg(name);
  return QString::fromUtf8(f.readAll());
}

// With ZANVO_UPDATE_GOLDEN=1 the listing is written as the new golden file (review the diff!).
inline void maybeUpdateGolden(const QString& name, const QString& listing) {
  if (qEnvironmentVariable("ZANVO_UPDATE_GOLDEN") != QLatin1String("1")) return;
  QFile f(goldenPath(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(listing.toUtf8());
}

}  // namespace zanvo::test
