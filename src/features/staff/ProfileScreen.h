#pragma once
// "/settings/profile": the signed-in user's own page, open to every role. An identity card,
// then the name and phone (editable with "profile.edit", else read-only with the owner
// notice), the shop code, e-mail and CNIC, the password change and log-out.
#include "core/errors/UserFacingError.h"
#include "data/staff/StaffQueries.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::features {

namespace staff {
class ErrorBox;
}

class ProfileScreen : public QWidget {
  Q_OBJECT
public:
  explicit ProfileScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  // The checks in order (name, mobile rule, number in use), then the write. True when saved.
  bool save();
  bool isDirty() const;
  bool canEdit() const { return canEdit_; }
  QLineEdit* nameField() const { return nameEdit_; }
  QLineEdit* phoneField() const { return phoneEdit_; }
  const std::optional<UserFacingError>& error() const { return error_; }
  void goBack();
  void openChangePassword();

private:
  QFrame* buildIdentityCard();
  QWidget* buildReadOnlyNotice();
  QWidget* buildDetailFields();
  QWidget* buildSecurity();
  void refresh();
  void refreshTexts();
  void setError(std::optional<UserFacingError> error);

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  std::optional<UserProfile> profile_;
  bool canEdit_ = false;
  bool seeded_ = false;
  bool saving_ = false;
  std::optional<UserFacingError> error_;

  QWidget* loading_ = nullptr;
  QWidget* content_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  // identity card
  QLabel* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* roleLine_ = nullptr;
  QLabel* disabled_ = nullptr;
  QLabel* memberSince_ = nullptr;
  QLabel* lastLogin_ = nullptr;
  // details
  QWidget* notice_ = nullptr;
  QWidget* fields_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* phoneEdit_ = nullptr;
  QWidget* readOnly_ = nullptr;
  QVBoxLayout* tiles_ = nullptr;
  staff::ErrorBox* errorBox_ = nullptr;
  QWidget* security_ = nullptr;
};

}  // namespace zanvo::features
