#pragma once
// The addresses of the .env file checked before anything uses them: SUPABASE_URL (backend),
// POWERSYNC_URL (sync service) and SENTRY_DSN (crash reports). A bad one is told on the console
// naming the setting, and the part it serves stays off; being misconfigured is never shown as
// being offline.
#include <QHash>
#include <QString>
#include <optional>

namespace zanvo {

class EnvSource;

// Why a setting cannot be used: the setting's name and a sentence for the console.
struct ConfigProblem {
  QString setting;
  QString reason;
  bool operator==(const ConfigProblem&) const = default;
};

// 127.0.0.0/8, ::1 or localhost: the only hosts a plain http:// address may name.
bool isLoopbackHost(const QString& host);

// Checks one configured address (empty counts as unset, not as a problem): it must be an
// absolute http or https URL with a host, and https unless the host is loopback.
std::optional<ConfigProblem> addressProblem(const QString& setting, const QString& value);

struct BackendConfig {
  QString url;      // SUPABASE_URL (not to be used when backendProblem is set)
  QString anonKey;  // SUPABASE_ANON_KEY
  QString syncUrl;  // POWERSYNC_URL, "" when it may not be used
  // Why the backend client cannot start, if it cannot: the file, or the first bad setting.
  std::optional<ConfigProblem> backendProblem;
  // Why the sync address was refused (the program then runs local-only).
  std::optional<ConfigProblem> syncProblem;
};

// Reads and checks the backend settings. A missing or unreadable file is a backendProblem
// naming the file; unset settings (empty URL or key, key "REPLACE_ME…") one naming them.
BackendConfig readBackendConfig(EnvSource& source);

// SENTRY_DSN trimmed, or "" (with `problem` set) when it may not be used.
QString checkedSentryDsn(const QString& dsn, std::optional<ConfigProblem>* problem);

// The console line of a problem.
QString configProblemLine(const ConfigProblem& problem);

}  // namespace zanvo
