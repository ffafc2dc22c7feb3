/*
 * Turns a caught exception into the message, work fate and optional wait that a screen shows. A
 * std::exception goes through describe(), which tries its cases in a fixed order and returns at
 * the first match, so moving a case changes what users read. The exception_ptr overload rethrows
 * to recover the object and then joins the same path. A recognised server code outranks the later
 * type tests, and an error that no case matches gets the unknown message with an unknown fate.
 * Texts are read from t() during each call.
 */
#include "core/errors/UserFacingError.h"

#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace zanvo {

namespace {

// What one server refusal code decides; describe() adds the technical text and the wait.
struct CodeRow {
  QString message;
  WorkFate fate;
};

// Built at each call so it follows the current language.
std::optional<CodeRow> serverCodeRow(const QString& code) {
  // Codes match exactly, case included. For an unlisted code the result is nullopt, and describe()
  // goes on to judge the error by its type.
  const auto& s = t().common.error.signup;
  if (code == QLatin1String("phone_taken")) return CodeRow{s.phoneTaken, WorkFate::notSaved};
  if (code == QLatin1String("code_collision")) return CodeRow{s.codeCollision, WorkFate::notSaved};
  if (code == QLatin1String("rate_limited")) return CodeRow{s.rateLimited, WorkFate::notSaved};
  if (code == QLatin1String("invalid_phone")) return CodeRow{s.invalidPhone, WorkFate::notSaved};
  if (code == QLatin1String("invalid_cnic")) return CodeRow{s.invalidCnic, WorkFate::notSaved};
  if (code == QLatin1String("weak_password")) return CodeRow{s.weakPassword, WorkFate::notSaved};
  if (code == QLatin1String("shop_creation_failed") || code == QLatin1String("code_allocation_failed") ||
      code == QLatin1String("phone_check_failed") || code == QLatin1String("account_creation_failed"))
    return CodeRow{s.serverFailed, WorkFate::notSaved};
  // The one listed code whose fate is unknown; the others report the work as not saved. The
  // sentence takes a code argument, filled here with "-".
  if (code == QLatin1String("orphan_account")) return CodeRow{s.orphanAccount({.code = "-"}), WorkFate::unknown};
  return std::nullopt;
}

// Accepts a JSON number or a text holding a whole number: 1.2 gives 2 and "30" gives 30, while
// "1.5", null and other kinds of value give no hint.
std::optional<int> retryHint(const QJsonValue& v) {
  if (v.isDouble()) {
    // Rounded up, so a fractional hint never becomes a shorter wait than the server asked for.
    const double up = std::ceil(v.toDouble());
    if (!std::isfinite(up)) return std::nullopt;
    // Clamped while still a double, because converting a value outside int's range is undefined
    // behaviour.
    return static_cast<int>(std::clamp(up, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
  }
  if (v.isString()) {
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// An AppError supplies its own fuller text form; other exceptions have only what(), read as UTF-8.
QString textForm(const std::exception& error) {
  if (auto* app = dynamic_cast<const AppError*>(&error)) return app->toString();
  return QString::fromUtf8(error.what());
}

// A local disk that is full or failing, told apart from other storage failures so the user
// knows what to fix. SQLite's primary result codes (the low byte of an extended code).
std::optional<QString> diskFailure(const std::exception& error) {
  constexpr int kSqliteIoErr = 10, kSqliteFull = 13;
  const auto& texts = t().common.error;
  if (auto* sql = dynamic_cast<const SqliteError*>(&error)) {
    // Masking drops the extended part: 778 is 3 * 256 + 10, so it leaves 10 and counts as an I/O
    // error.
    const int primary = sql->resultCode() & 0xff;
    if (primary == kSqliteFull) return texts.diskFull;
    if (primary == kSqliteIoErr) return texts.diskFailed;
  }
  if (auto* fs = dynamic_cast<const FileSystemError*>(&error)) {
    // An exhausted disk quota reads as a full disk too, since writing stops for want of space in
    // both cases.
    if (fs->osError() == ENOSPC || fs->osError() == EDQUOT) return texts.diskFull;
    if (fs->osError() == EIO) return texts.diskFailed;
  }
  return std::nullopt;
}

// The wait defaults to none; only the server-code case and the 429 case in describe() pass one.
UserFacingError make(const QString& message, WorkFate fate, const QString& technical,
                     std::optional<std::chrono::seconds> retryAfter = std::nullopt) {
  return UserFacingError{message, fate, technical, retryAfter};
}

// Takes the options by value because the error's own details may overwrite them. Each case below
// assumes that the earlier ones did not match.
UserFacingError describe(const std::exception& error, DescribeOptions options) {
  const QString technical = textForm(error);
  const auto& texts = t().common.error;
  const auto* edge = dynamic_cast<const EdgeFunctionError*>(&error);

  // 1. An edge function's own details win over what the caller passed.
  if (edge && edge->details().isObject()) {
    const QJsonObject details = edge->details().toObject();
    const QJsonValue code = details.value(QStringLiteral("code"));
    // Once the details are an object, both options are replaced even if a key is absent. A
    // caller's code or wait is then dropped rather than mixed with the server's answer.
    options.serverCode = code.isString() ? std::optional<QString>(code.toString()) : std::nullopt;
    options.retryAfterSeconds = retryHint(details.value(QStringLiteral("retry_after")));
  }

  // 2. A known server code.
  if (options.serverCode) {
    if (auto row = serverCodeRow(*options.serverCode)) {
      std::optional<std::chrono::seconds> wait;
      // A hint of 0 or less gives no wait here, unlike the 429 case below, which keeps it as a
      // wait of 0 seconds.
      if (options.retryAfterSeconds && *options.retryAfterSeconds >= 1) wait = std::chrono::seconds(*options.retryAfterSeconds);
      return make(row->message, row->fate, technical, wait);
    }
  }

  // Not set up to reach the backend at all: no connection will ever come by waiting.
  if (auto* config = dynamic_cast<const BackendNotConfiguredError*>(&error))
    return make(notConfiguredMessage(config->setting()), WorkFate::notSaved, technical);

  // 3. No connection: the work stays on the device.
  if (dynamic_cast<const SocketError*>(&error) || dynamic_cast<const HttpRequestError*>(&error) ||
      dynamic_cast<const TlsHandshakeError*>(&error) || dynamic_cast<const AuthConnectionError*>(&error))
    return make(texts.offline, WorkFate::savedLocally, technical);

  // 4.
  if (dynamic_cast<const TimeoutError*>(&error)) return make(texts.timeout, WorkFate::unknown, technical);

  // 5.
  if (edge) {
    // Must come before the test for statuses below 500, which would otherwise take 429 and lose
    // both the busy message and the wait.
    if (edge->status() == 429) {
      std::optional<std::chrono::seconds> wait;
      // A negative hint becomes 0, so -3 gives a wait of 0 seconds; without a hint the wait stays
      // empty.
      if (options.retryAfterSeconds) wait = std::chrono::seconds(std::max(0, *options.retryAfterSeconds));
      return make(texts.serverBusy, WorkFate::notSaved, technical, wait);
    }
    if (edge->status() < 500) return make(texts.unknown, WorkFate::notSaved, technical);
    return make(texts.server, WorkFate::notSaved, technical);
  }

  // 6.
  if (auto* data = dynamic_cast<const DataApiError*>(&error)) {
    // The code is compared as text. Two values have their own message, and any other falls to the
    // general server message.
    if (data->code() == QLatin1String("23505")) return make(texts.duplicate, WorkFate::notSaved, technical);
    if (data->code() == QLatin1String("42501")) return make(texts.permission, WorkFate::notSaved, technical);
    return make(texts.server, WorkFate::notSaved, technical);
  }

  // 7.
  if (dynamic_cast<const AuthError*>(&error)) return make(texts.session, WorkFate::notSaved, technical);

  // 8. A full or failing disk is named as such; any other storage failure in general words.
  if (auto disk = diskFailure(error)) return make(*disk, WorkFate::notSaved, technical);
  // Stays after diskFailure(), or a FileSystemError for a full disk would get only the general
  // storage words.
  if (dynamic_cast<const FileSystemError*>(&error)) return make(texts.storage, WorkFate::notSaved, technical);

  // 9 and 10.
  return make(texts.unknown, WorkFate::unknown, technical);
}

}  // namespace

// The options are passed on as a copy, so the caller's object keeps its values.
UserFacingError describeForUser(const std::exception& error, const DescribeOptions& options) {
  try {
    return describe(error, options);
  } catch (...) {
    // Uses what() directly instead of textForm(), because an AppError's toString() may be the very
    // call that threw.
    return UserFacingError{t().common.error.unknown, WorkFate::unknown, QString::fromUtf8(error.what()), std::nullopt};
  }
}

UserFacingError describeForUser(std::exception_ptr error, const DescribeOptions& options) {
  try {
    // Rethrowing is how the pointed-to object's type is recovered. Rethrowing a null pointer is
    // undefined, so null skips it and ends at the "unknown failure" result below, as does a thrown
    // object that is not a std::exception.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeForUser(e, options);
  } catch (...) {
  }
  return UserFacingError{t().common.error.unknown, WorkFate::unknown, QStringLiteral("unknown failure"), std::nullopt};
}

QString notConfiguredMessage(const QString& setting) {
  // The name ".env" stands for the file as a whole and selects the message about the file; any
  // other name is put into the general sentence.
  if (setting == QLatin1String(".env")) return t().common.error.notConfiguredFile;
  return t().common.error.notConfigured({.setting = setting});
}

std::optional<QString> fateSentence(WorkFate fate) {
  // The same text that describe() uses as the message for a lost connection, so a screen showing
  // both would repeat it.
  if (fate == WorkFate::savedLocally) return t().common.error.offline;
  return std::nullopt;
}

QString formatRetryCountdown(std::chrono::milliseconds remaining) {
  // Part seconds are cut off, so 59,999 ms shows as 59 s, and a moment already past shows as 0.
  // The upper bound, 5940 s, is 99 min 00 s.
  const qint64 seconds = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, 5940);
  const auto& texts = t().common.error;
  if (seconds < 60) return texts.retryIn({.s = QString::number(seconds) + QStringLiteral(" s")});
  // Seconds are padded to two digits: 125 s gives 2 and "05".
  return texts.retryInMinutes(
      {.m = QString::number(seconds / 60), .s = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'))});
}

}  // namespace zanvo
