#pragma once
// The owner's two staff sheets. Both count seats over the staff list as it stood when they
// opened. Adding makes no local row: the backend creates the login and its users row, which
// arrives by sync. Editing writes the users row locally (uploaded like any change) and can
// reset the password on the backend.
#include "core/errors/UserFacingError.h"
#include "data/staff/StaffQueries.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>
#include <vector>

namespace zanvo::features::staff {

class BusyButton;
class ErrorBox;
class FormField;
class RoleField;

class AddStaffSheet : public QWidget {
  Q_OBJECT
public:
  explicit AddStaffSheet(std::vector<Salesperson> staff, QWidget* parent = nullptr);

  // Checks the fields and, when they pass, creates the login. On success the sheet closes and
  // the hand-over dialog (or, without a login in the answer, a snack bar) follows.
  QCoro::Task<void> submit();
  // Whether the sheet is still open (an answer after closing shows nothing).
  void markClosed() { open_ = false; }
  bool isSubmitting() const { return submitting_; }
  const std::optional<UserFacingError>& lastError() const { return error_; }
  FormField* nameField() const { return name_; }
  FormField* phoneField() const { return phone_; }
  FormField* passwordField() const { return password_; }
  RoleField* roleField() const { return role_; }
  BusyButton* button() const { return button_; }
  QSize sizeHint() const override;

private:
  void refresh();

  std::vector<Salesperson> staff_;
  QWidget* body_ = nullptr;
  bool open_ = true;
  bool submitting_ = false;
  std::optional<UserFacingError> error_;
  FormField* name_;
  RoleField* role_;
  FormField* phone_;
  FormField* password_;
  ErrorBox* errorBox_;
  BusyButton* button_;
};

class EditStaffSheet : public QWidget {
  Q_OBJECT
public:
  EditStaffSheet(Salesperson member, std::vector<Salesperson> staff, QWidget* parent = nullptr);

  // Checks the fields, refuses a phone another live user of the shop has, then writes the row.
  bool save();
  // Asks for a new password and sets it on the backend.
  void resetPassword();
  QCoro::Task<void> sendNewPassword(QString password);
  void markClosed() { open_ = false; }
  bool isResetting() const { return resetting_; }
  const std::optional<UserFacingError>& lastError() const { return error_; }
  FormField* nameField() const { return name_; }
  FormField* phoneField() const { return phone_; }
  RoleField* roleField() const { return role_; }
  BusyButton* saveButton() const { return save_; }
  BusyButton* resetButton() const { return reset_; }
  QSize sizeHint() const override;

private:
  void refresh();

  Salesperson member_;
  std::vector<Salesperson> staff_;
  QWidget* body_ = nullptr;
  bool open_ = true;
  bool saving_ = false;
  bool resetting_ = false;
  std::optional<UserFacingError> error_;
  FormField* name_;
  FormField* phone_;
  RoleField* role_;
  ErrorBox* errorBox_;
  BusyButton* save_;
  BusyButton* reset_;
};

// Open the sheets over the program's window.
AddStaffSheet* showAddStaffSheet(std::vector<Salesperson> staff);
EditStaffSheet* showEditStaffSheet(const Salesperson& member, std::vector<Salesperson> staff);

}  // namespace zanvo::features::staff
