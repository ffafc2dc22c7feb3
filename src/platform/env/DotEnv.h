#pragma once
// The `.env` configuration asset: KEY=value lines beside the executable, or the file named by
// ZANVOPOS_ENV_FILE. Missing keys read as "".
#include <QHash>
#include <QString>
#include <memory>

namespace zanvo {

class EnvSource {
public:
  virtual ~EnvSource() = default;
  // Loads the asset; throws FileSystemError when it cannot be read.
  virtual QHash<QString, QString> load() = 0;
};

// Reads the real file.
class FileEnvSource : public EnvSource {
public:
  FileEnvSource() = default;
  explicit FileEnvSource(QString path) : path_(std::move(path)) {}
  QHash<QString, QString> load() override;
  // ZANVOPOS_ENV_FILE when set, else ".env" in the executable's folder.
  static QString defaultPath();
private:
  QString path_;
};

// A fixed set of values for tests (or a failure when `fail` is set).
class FakeEnvSource : public EnvSource {
public:
  QHash<QString, QString> values;
  bool fail = false;
  QHash<QString, QString> load() override;
};

// Parses KEY=value lines: blank lines and "#" comments skipped, "export " allowed, values
// trimmed and unquoted.
QHash<QString, QString> parseDotEnv(const QString& text);

// Reads one key ("" when the asset or the key is missing). Never throws.
QString envValue(EnvSource& source, const QString& key);

EnvSource& envSource();
void setEnvSource(std::shared_ptr<EnvSource> source);

}  // namespace zanvo
