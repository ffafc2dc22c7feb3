/*
 * Hands each line to the installed sink or, with none set, writes it as UTF-8 to stderr and
 * flushes at once.
 */
#include "platform/log/Console.h"

#include <cstdio>

namespace zanvo {

namespace {
std::function<void(const QString&)>& sink() {
  static std::function<void(const QString&)> s;
  return s;
}
}  // namespace

void consoleLine(const QString& line) {
  if (sink()) {
    sink()(line);
    return;
  }
  const QByteArray utf8 = line.toUtf8();
  // Written by length, so a NUL inside the text does not cut it short.
  std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void setConsoleSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

}  // namespace zanvo
