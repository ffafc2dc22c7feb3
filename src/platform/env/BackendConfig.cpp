/*
 * Turns the raw environment values into settings that have been checked, reporting what is wrong
 * as ConfigProblem values instead of throwing for a failed load or a bad address.
 * readBackendConfig loads the source once, then judges the backend and the sync address
 * separately, so a bad sync address leaves the backend usable. The crash-report address goes
 * through the same addressProblem check, and configProblemLine words any of these problems for the
 * console.
 */
#include "platform/env/BackendConfig.h"

#include "platform/env/DotEnv.h"
#include "platform/errors/Errors.h"

#include <QHostAddress>
#include <QUrl>

namespace zanvo {

bool isLoopbackHost(const QString& host) {
  QString h = host.trimmed().toLower();
  // An IPv6 host may come in URL brackets, which QHostAddress doesn't parse: "[::1]" has 5
  // characters, and mid(1, 3) leaves "::1".
  if (h.startsWith('[') && h.endsWith(']')) h = h.mid(1, h.size() - 2);
  // Only the names that never leave this computer: "localhost" itself and loopback addresses
  // written out. "*.localhost" and "localhost." go through the resolver, which may send them
  // elsewhere, so they need https like any other name.
  if (h == QLatin1String("localhost")) return true;
  QHostAddress address;
  // setAddress parses written-out addresses only and looks nothing up, so any other name ends here
  // as not loopback.
  if (!address.setAddress(h)) return false;
  return address.isLoopback();
}

std::optional<ConfigProblem> addressProblem(const QString& setting, const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty()) return std::nullopt;
  const QUrl url(v, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
    return ConfigProblem{setting, "\"" + v + "\" is not a valid http(s) address"};
  if (scheme == "http" && !isLoopbackHost(url.host()))
    return ConfigProblem{setting, "\"" + v + "\" must use https:// (plain http:// is allowed only for this computer: "
                                  "127.0.0.1, ::1 or localhost)"};
  return std::nullopt;
}

// When loading fails, the result is returned with its addresses and key still empty and only
// backendProblem set.
BackendConfig readBackendConfig(EnvSource& source) {
  BackendConfig c;
  QHash<QString, QString> env;
  try {
    env = source.load();
  } catch (const AppError& e) {
    QString message = e.message();
    // Name the file even when the message does not (a folder in its place, a read error).
    if (auto* fs = dynamic_cast<const FileSystemError*>(&e); fs && !message.contains(fs->path()))
      message += ": " + fs->path();
    c.backendProblem = ConfigProblem{".env", "the configuration file could not be read (" + message + ")"};
    return c;
  } catch (const std::exception& e) {
    c.backendProblem = ConfigProblem{".env", "the configuration file could not be read (" + QString::fromUtf8(e.what()) + ")"};
    return c;
  }
  c.url = env.value("SUPABASE_URL").trimmed();
  c.anonKey = env.value("SUPABASE_ANON_KEY").trimmed();
  c.syncUrl = env.value("POWERSYNC_URL").trimmed();
  if (c.url.isEmpty() || c.anonKey.isEmpty() || c.anonKey.startsWith("REPLACE_ME")) {
    // Only one backend problem is kept, and an empty URL is named ahead of the key. The URL's form
    // is checked once both are present.
    c.backendProblem = ConfigProblem{c.url.isEmpty() ? QStringLiteral("SUPABASE_URL") : QStringLiteral("SUPABASE_ANON_KEY"),
                                     QStringLiteral("missing or unset")};
  } else if (auto p = addressProblem("SUPABASE_URL", c.url)) {
    c.backendProblem = p;
  }
  if (!c.syncUrl.startsWith("REPLACE_ME")) {
    if (auto p = addressProblem("POWERSYNC_URL", c.syncUrl)) {
      c.syncProblem = p;
      // Clearing the refused address keeps callers that read only syncUrl from using it.
      c.syncUrl.clear();
    }
  }
  return c;
}

QString checkedSentryDsn(const QString& dsn, std::optional<ConfigProblem>* problem) {
  const QString d = dsn.trimmed();
  auto p = addressProblem("SENTRY_DSN", d);
  // Written on success too, so a problem left from an earlier call is cleared. Callers that don't
  // need the reason may pass null.
  if (problem) *problem = p;
  return p ? QString() : d;
}

QString configProblemLine(const ConfigProblem& problem) {
  // ".env" stands for the whole file here, so its sentence names no setting. For the rest, the
  // ending tells which part stays off, with the backend's as the fallback.
  if (problem.setting == ".env")
    return "⚠ The program is not set up to reach its backend: " + problem.reason + ". Sign-in and sync stay off.";
  return "⚠ " + problem.setting + ": " + problem.reason + ". The program is not set up to reach its backend" +
         (problem.setting == "SENTRY_DSN" ? QStringLiteral("'s crash reporting; crash reports stay off.")
          : problem.setting == "POWERSYNC_URL" ? QStringLiteral("'s sync service; running local-only.")
                                               : QStringLiteral("; sign-in and sync stay off.")) ;
}

}  // namespace zanvo
