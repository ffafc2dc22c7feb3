#pragma once
// Adding a customer from the customers screen. Not a validating form: the fields show no
// messages of their own; every check runs when the button is pressed, in a fixed order, and
// the first that fails is shown above the button. Typed values stay after any refusal.
#include "core/errors/UserFacingError.h"
#include "platform/state/State.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::ui {
class CustomerTypeFields;
}

namespace zanvo::features {

struct AddCustomerForm {
  bool isShop = false;
  QString shopName{};
  QString name{};
  QString phone{};
  QString creditLimit{};

  // The first failing check before the session's: name and phone given, the phone's own
  // message, a shop's name of at least 2 characters.
  std::optional<QString> firstProblem() const;
  // The typed limit as a number; none when blank or unreadable (the row then gets 5000).
  std::optional<double> limitValue() const;
};

class AddCustomerSheet : public QWidget {
  Q_OBJECT
public:
  explicit AddCustomerSheet(state::ProviderContainer& container, QWidget* parent = nullptr);

  const AddCustomerForm& form() const { return form_; }
  const std::optional<UserFacingError>& lastError() const { return error_; }
  // Runs the checks and, when they pass, adds the customer; true when it was added.
  bool save();
  QSize sizeHint() const override;

signals:
  void added();

private:
  void refresh();

  state::ProviderContainer& container_;
  AddCustomerForm form_;
  bool saving_ = false;
  std::optional<UserFacingError> error_;
  ui::CustomerTypeFields* type_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLineEdit* phone_;
  QLineEdit* limit_;
  QLabel* errorText_;
  QPushButton* button_;
};

// Opens the sheet over the window (it may take the window's height).
AddCustomerSheet* showAddCustomerSheet(state::ProviderContainer& container);

}  // namespace zanvo::features
