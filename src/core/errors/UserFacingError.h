#pragma once
// What the user is told when an operation fails: a message in the current language, what
// happened to their work, and how long to wait when the server asked for a pause. Screens
// call `describeForUser` after reporting the failure and show the result.
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

namespace zanvo {

enum class WorkFate {
  savedLocally,  // stored on the device; it uploads when the connection returns
  notSaved,      // nothing was stored; trying again is safe
  unknown,       // the program cannot tell whether the work was stored
};

struct UserFacingError {
  QString message;
  WorkFate fate = WorkFate::unknown;
  QString technical{};  // the failure's own text, shown only on request
  std::optional<std::chrono::seconds> retryAfter{};
  bool operator==(const UserFacingError&) const = default;
};

struct DescribeOptions {
  std::optional<QString> serverCode;      // the backend's refusal code (sign-up passes it)
  std::optional<int> retryAfterSeconds;   // the backend's retry hint
};

// Never throws.
UserFacingError describeForUser(const std::exception& error, const DescribeOptions& options = {});
UserFacingError describeForUser(std::exception_ptr error, const DescribeOptions& options = {});

// "Not set up to reach its server", naming the setting at fault, or the .env file itself when
// that could not be read at all.
QString notConfiguredMessage(const QString& setting);

// The sentence about the user's work: only work kept on the device has one.
std::optional<QString> fateSentence(WorkFate fate);

// "Try again in 45 s" / "Try again in 2 min 05 s"; clamped to 0 .. 99 minutes.
QString formatRetryCountdown(std::chrono::milliseconds remaining);

}  // namespace zanvo
