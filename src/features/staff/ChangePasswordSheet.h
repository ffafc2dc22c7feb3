#pragma once
// Changing one's own password: three fields checked in order, then a sign-in with the current
// password (the profile's e-mail, else the session's own login) and the update of the password.
#include "core/errors/UserFacingError.h"
#include "data/staff/StaffQueries.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace zanvo::features::staff {

class BusyButton;

class ChangePasswordSheet : public QWidget {
  Q_OBJECT
public:
  explicit ChangePasswordSheet(UserProfile profile, QWidget* parent = nullptr);

  QCoro::Task<void> submit();
  void markClosed() { open_ = false; }
  bool isBusy() const { return busy_; }
  const std::optional<UserFacingError>& error() const { return error_; }
  QLineEdit* currentField() const { return current_; }
  QLineEdit* newField() const { return new_; }
  QLineEdit* confirmField() const { return confirm_; }
  BusyButton* button() const { return button_; }
  QSize sizeHint() const override;

private:
  void refresh();

  UserProfile profile_;
  bool open_ = true;
  bool busy_ = false;
  bool obscure_ = true;
  std::optional<UserFacingError> error_;
  QLineEdit* current_;
  QLineEdit* new_;
  QLineEdit* confirm_;
  QLabel* errorLine_;
  BusyButton* button_;
};

// Opens the sheet over the program's window (at most 520 px wide and 90 % of its height).
ChangePasswordSheet* showChangePasswordSheet(const UserProfile& profile);

}  // namespace zanvo::features::staff
