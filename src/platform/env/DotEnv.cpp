/*
 * Reads KEY=value text into a hash and holds the process-wide source those values come from.
 * envSource() hands out the source in the slot, creating a file-backed one if the slot is empty,
 * and setEnvSource() swaps it. Values aren't cached here: each load() of the file source reads the
 * file again.
 */
#include "platform/env/DotEnv.h"
#include "platform/errors/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace zanvo {

QHash<QString, QString> parseDotEnv(const QString& text) {
  QHash<QString, QString> out;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith("export ")) line = line.mid(7).trimmed();
    const int eq = line.indexOf('=');
    // Drops lines with no "=" or nothing before it. Only the first "=" splits: `export A="x=y"`
    // gives key A and value x=y.
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    // The length test keeps a lone quote mark from counting as both opening and closing quote.
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith('\'') && value.endsWith('\''))))
      value = value.mid(1, value.size() - 2);
    // A repeated key keeps its last value.
    out.insert(key, value);
  }
  return out;
}

QString FileEnvSource::defaultPath() {
  const QString overridePath = qEnvironmentVariable("ZANVOPOS_ENV_FILE");
  if (!overridePath.isEmpty()) return overridePath;
  return QDir(QCoreApplication::applicationDirPath()).filePath(".env");
}

QHash<QString, QString> FileEnvSource::load() {
  const QString path = path_.isEmpty() ? defaultPath() : path_;
  QFile f(path);
  if (!f.exists()) throw PathNotFoundError("The .env asset was not found at " + path, path);
  if (!f.open(QIODevice::ReadOnly)) throw FileSystemError("The .env asset could not be read: " + f.errorString(), path);
  return parseDotEnv(QString::fromUtf8(f.readAll()));
}

QHash<QString, QString> FakeEnvSource::load() {
  if (fail) throw FileSystemError("fake .env failure");
  return values;
}

QString envValue(EnvSource& source, const QString& key) {
  try {
    return source.load().value(key);
  } catch (...) {
    // Any load failure reads as an empty string, the same as an unset key; callers that must tell
    // them apart call load() themselves.
    return {};
  }
}

namespace {
std::shared_ptr<EnvSource>& slot() {
  static std::shared_ptr<EnvSource> s;
  return s;
}
}  // namespace

EnvSource& envSource() {
  if (!slot()) slot() = std::make_shared<FileEnvSource>();
  return *slot();
}
// The slot drops its hold on the old source, so a reference from envSource() must not be kept
// across this call. Passing null brings back the file source at the next envSource().
void setEnvSource(std::shared_ptr<EnvSource> source) { slot() = std::move(source); }

}  // namespace zanvo
