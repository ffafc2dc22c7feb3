#pragma once
// The failure kinds the program tells apart. Every layer throws one of these (or a subclass),
// so reporting and the user-facing messages can decide by kind. `kindName()` is the name
// crash reports show; `code()` is the machine code a kind carries ("" when none).
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>

namespace zanvo {

class AppError : public std::exception {
public:
  explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const char* what() const noexcept override { return utf8_.constData(); }
  const QString& message() const { return message_; }
  virtual QString kindName() const = 0;
  virtual QString code() const { return {}; }
  // The error's text form as users of the error model see it ("Kind: message").
  virtual QString toString() const { return kindName() + ": " + message_; }
private:
  QString message_;
  QByteArray utf8_;
};

#define ZANVO_ERROR_KIND(Name) QString kindName() const override { return QStringLiteral(#Name); }

// A refusal by the backend's data interface (also remote procedures).
class DataApiError : public AppError {
public:
  DataApiError(QString message, QString code, int httpStatus = 0, QString details = {}, QString hint = {})
      : AppError(std::move(message)), code_(std::move(code)), status_(httpStatus),
        details_(std::move(details)), hint_(std::move(hint)) {}
  ZANVO_ERROR_KIND(DataApiError)
  QString code() const override { return code_; }
  int httpStatus() const { return status_; }
  const QString& details() const { return details_; }
  const QString& hint() const { return hint_; }
private:
  QString code_;
  int status_;
  QString details_, hint_;
};

// A failure of the authentication service. `code()` is its error code ("invalid_credentials").
class AuthError : public AppError {
public:
  AuthError(QString message, QString code, int httpStatus)
      : AppError(std::move(message)), code_(std::move(code)), status_(httpStatus) {}
  ZANVO_ERROR_KIND(AuthError)
  QString code() const override { return code_; }
  int httpStatus() const { return status_; }
private:
  QString code_;
  int status_;
};

// The authentication service could not be reached at all. `refusedAddress` is set when the
// backend's host answered but nothing listened there (see SocketError).
class AuthConnectionError : public AuthError {
public:
  explicit AuthConnectionError(QString message, QString refusedAddress = {})
      : AuthError(std::move(message), {}, 0), refusedAddress_(std::move(refusedAddress)) {}
  ZANVO_ERROR_KIND(AuthConnectionError)
  const QString& refusedAddress() const { return refusedAddress_; }
private:
  QString refusedAddress_;
};

// The program is not set up to reach its backend: the .env file is missing or unreadable, or
// `setting` is unset, malformed or refused. Not a connection problem: waiting will not help.
class BackendNotConfiguredError : public AuthError {
public:
  BackendNotConfiguredError(QString message, QString setting)
      : AuthError(std::move(message), QStringLiteral("not_configured"), 0), setting_(std::move(setting)) {}
  ZANVO_ERROR_KIND(BackendNotConfiguredError)
  const QString& setting() const { return setting_; }
private:
  QString setting_;
};

// A non-2xx answer of an edge function; `details()` is its JSON body.
class EdgeFunctionError : public AppError {
public:
  EdgeFunctionError(QString message, int status, QJsonValue details)
      : AppError(std::move(message)), status_(status), details_(std::move(details)) {}
  ZANVO_ERROR_KIND(EdgeFunctionError)
  QString code() const override { return QString::number(status_); }
  int status() const { return status_; }
  const QJsonValue& details() const { return details_; }
private:
  int status_;
  QJsonValue details_;
};

// No connection. `refusedAddress` is set when the host answered and refused the connection:
// nothing listens at the configured address (a wrong port, a server not started), which being
// offline never looks like, so the screen can say to check the setting instead of the internet.
class SocketError : public AppError {
public:
  explicit SocketError(QString message, int osError = 0, QString refusedAddress = {})
      : AppError(std::move(message)), osError_(osError), refusedAddress_(std::move(refusedAddress)) {}
  ZANVO_ERROR_KIND(SocketError)
  QString code() const override { return osError_ ? QString::number(osError_) : QString(); }
  int osError() const { return osError_; }
  const QString& refusedAddress() const { return refusedAddress_; }
private:
  int osError_;
  QString refusedAddress_;
};

// The backend's address when `error` says nothing listens there; empty otherwise.
inline QString refusedBackendAddress(const std::exception& error) {
  if (auto* socket = dynamic_cast<const SocketError*>(&error)) return socket->refusedAddress();
  if (auto* auth = dynamic_cast<const AuthConnectionError*>(&error)) return auth->refusedAddress();
  return {};
}

class HttpRequestError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(HttpRequestError)
};

class TimeoutError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(TimeoutError)
};

class TlsHandshakeError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(TlsHandshakeError)
};

class FileSystemError : public AppError {
public:
  FileSystemError(QString message, QString path = {}, int osError = 0)
      : AppError(std::move(message)), path_(std::move(path)), osError_(osError) {}
  ZANVO_ERROR_KIND(FileSystemError)
  QString code() const override { return osError_ ? QString::number(osError_) : QString(); }
  const QString& path() const { return path_; }
  int osError() const { return osError_; }
private:
  QString path_;
  int osError_;
};

class PathNotFoundError : public FileSystemError {
public:
  using FileSystemError::FileSystemError;
  ZANVO_ERROR_KIND(PathNotFoundError)
};

class ProcessStartError : public AppError {
public:
  ProcessStartError(QString message, int errorCode = 0) : AppError(std::move(message)), errorCode_(errorCode) {}
  ZANVO_ERROR_KIND(ProcessStartError)
  QString code() const override { return QString::number(errorCode_); }
private:
  int errorCode_;
};

class PlatformCallError : public AppError {
public:
  PlatformCallError(QString message, QString code) : AppError(std::move(message)), code_(std::move(code)) {}
  ZANVO_ERROR_KIND(PlatformCallError)
  QString code() const override { return code_; }
private:
  QString code_;
};

class MissingPlatformFeatureError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(MissingPlatformFeatureError)
};

class FormatError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(FormatError)
};

// A statement the local database refused. `code()` is SQLite's extended result code.
class SqliteError : public AppError {
public:
  SqliteError(QString message, int resultCode, QString sql = {})
      : AppError(std::move(message)), resultCode_(resultCode), sql_(std::move(sql)) {}
  ZANVO_ERROR_KIND(SqliteError)
  QString code() const override { return QString::number(resultCode_); }
  int resultCode() const { return resultCode_; }
  const QString& sql() const { return sql_; }
private:
  int resultCode_;
  QString sql_;
};

// The plain failure with a message that operations throw ("a state error").
class InvalidStateError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(InvalidStateError)
  QString toString() const override { return message(); }
};

class WrongTypeError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(WrongTypeError)
};

class IndexRangeError : public AppError {
public:
  using AppError::AppError;
  ZANVO_ERROR_KIND(IndexRangeError)
};

// The sync service answered a stream request with an HTTP error (401, 429, 5xx).
class SyncResponseError : public AppError {
public:
  SyncResponseError(QString message, int status) : AppError(std::move(message)), status_(status) {}
  ZANVO_ERROR_KIND(SyncResponseError)
  QString code() const override { return QString::number(status_); }
  int status() const { return status_; }
private:
  int status_;
};

#undef ZANVO_ERROR_KIND

}  // namespace zanvo
