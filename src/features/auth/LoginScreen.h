#pragma once
// Sign-in by phone number or shop code and password, and the screen of a disabled account.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo {
class AuthError;
}

namespace zanvo::features {

// Keeps only the digits 0-9.
QString loginIdentifierFilter(const QString& text);
// The text shown for an authentication error of the backend client.
QString loginErrorMessage(const AuthError& error);

class LoginScreen : public QWidget {
  Q_OBJECT
public:
  // `onSignedIn` moves on after a successful sign-in (the root view goes to "/home").
  explicit LoginScreen(std::function<void()> onSignedIn = {}, std::function<void()> onCreateShop = {},
                       QWidget* parent = nullptr);
  QCoro::Task<void> submit();
  bool busy() const { return busy_; }
  std::optional<QString> errorText() const;
  QLineEdit* identifierField() const { return identifier_; }
  QLineEdit* passwordField() const { return password_; }

private:
  bool validate();
  void setError(std::optional<QString> text);
  void setBusy(bool busy);
  std::function<void()> onSignedIn_;
  std::function<void()> onCreateShop_;
  QLineEdit* identifier_;
  QLineEdit* password_;
  QLabel* identifierError_;
  QLabel* passwordError_;
  QWidget* errorBox_;
  QLabel* errorLabel_;
  QPushButton* signIn_;
  bool busy_ = false;
};

class AccountDisabledScreen : public QWidget {
  Q_OBJECT
public:
  explicit AccountDisabledScreen(std::function<void()> onSignedOut = {}, QWidget* parent = nullptr);
};

}  // namespace zanvo::features
