/*
 * Keeps typed preferences as QVariants: the getters convert what read returns and give nullopt for
 * a missing key, and SettingsPreferences syncs after every change instead of waiting for QSettings
 * to do so. preferences() hands out one process-wide store, making an in-memory one when none was
 * installed.
 */
#include "platform/prefs/Preferences.h"

namespace zanvo {

std::optional<QString> VariantPreferences::getString(const QString& key) const {
  QVariant v = read(key);
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

std::optional<bool> VariantPreferences::getBool(const QString& key) const {
  QVariant v = read(key);
  if (!v.isValid()) return std::nullopt;
  // QSettings gives INI values back as text.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().toLower();
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
    // Other text, such as "yes" or "2", counts as not set, whereas QVariant::toBool would read it
    // as true.
    return std::nullopt;
  }
  return v.toBool();
}

std::optional<qint64> VariantPreferences::getInt(const QString& key) const {
  QVariant v = read(key);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  // Numeric text converts too, so "42" from an INI file gives 42, while "abc" leaves ok false.
  qint64 n = v.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "ZanvoPOS", "zanvopos")) {}

SettingsPreferences::SettingsPreferences(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

void SettingsPreferences::remove(const QString& key) { settings_->remove(key); settings_->sync(); }
bool SettingsPreferences::contains(const QString& key) const { return settings_->contains(key); }
QVariant SettingsPreferences::read(const QString& key) const { return settings_->value(key); }
void SettingsPreferences::put(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  settings_->sync();
}

namespace {
std::shared_ptr<Preferences>& prefsSlot() {
  static std::shared_ptr<Preferences> slot;
  return slot;
}
}  // namespace

Preferences& preferences() {
  auto& slot = prefsSlot();
  if (!slot) slot = std::make_shared<InMemoryPreferences>();
  return *slot;
}

// References taken from preferences() earlier dangle once the replaced store loses its last owner,
// so install the store before handing any out.
void setPreferences(std::shared_ptr<Preferences> prefs) { prefsSlot() = std::move(prefs); }

}  // namespace zanvo
