#pragma once
// Device preferences: a small key-value store. The program uses QSettings; tests use the
// in-memory store. Every value the program keeps is a string, bool, int or 64-bit int.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QHash>
#include <memory>
#include <optional>

namespace zanvo {

class Preferences {
public:
  virtual ~Preferences() = default;
  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual std::optional<qint64> getInt(const QString& key) const = 0;
  virtual void setString(const QString& key, const QString& value) = 0;
  virtual void setBool(const QString& key, bool value) = 0;
  virtual void setInt(const QString& key, qint64 value) = 0;
  virtual void remove(const QString& key) = 0;
  virtual bool contains(const QString& key) const = 0;
};

// Values live in a QVariant map; both concrete stores share the typed reads.
class VariantPreferences : public Preferences {
public:
  std::optional<QString> getString(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  std::optional<qint64> getInt(const QString& key) const override;
  void setString(const QString& key, const QString& value) override { put(key, value); }
  void setBool(const QString& key, bool value) override { put(key, value); }
  void setInt(const QString& key, qint64 value) override { put(key, value); }
protected:
  virtual QVariant read(const QString& key) const = 0;
  virtual void put(const QString& key, const QVariant& value) = 0;
};

class InMemoryPreferences : public VariantPreferences {
public:
  void remove(const QString& key) override { values_.remove(key); }
  bool contains(const QString& key) const override { return values_.contains(key); }
  const QHash<QString, QVariant>& values() const { return values_; }
protected:
  QVariant read(const QString& key) const override { return values_.value(key); }
  void put(const QString& key, const QVariant& value) override { values_.insert(key, value); }
private:
  QHash<QString, QVariant> values_;
};

// QSettings in INI form under the user's config folder (XDG_CONFIG_HOME moves it).
class SettingsPreferences : public VariantPreferences {
public:
  SettingsPreferences();
  explicit SettingsPreferences(const QString& iniPath);
  void remove(const QString& key) override;
  bool contains(const QString& key) const override;
  // The INI file (it holds the PIN hash and lock-out counters: start-up keeps it 0600).
  QString filePath() const { return settings_->fileName(); }
protected:
  QVariant read(const QString& key) const override;
  void put(const QString& key, const QVariant& value) override;
private:
  std::unique_ptr<QSettings> settings_;
};

// The process-wide store; start-up installs SettingsPreferences, tests install a fake.
Preferences& preferences();
void setPreferences(std::shared_ptr<Preferences> prefs);

}  // namespace zanvo
