#pragma once
// The pieces the staff sheets and dialogs share: a labelled field that shows its own message
// once the user has typed in it (and on submit), the role field with its seat marks and the
// role-taken line, the error box, a main button with a progress ring, and a copyable login
// value.
#include "core/auth/Roles.h"
#include "core/errors/UserFacingError.h"
#include "core/staff/StaffRules.h"
#include "ui/widgets/IconTextButton.h"

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zanvo::ui {
class Spinner;
}

namespace zanvo::features::staff {

// Keeps a label at least as tall as the ink of its text: Nastaliq rises and falls far beyond
// the font's line height. Call again after changing the text.
void holdInk(QLabel* label);

class FormField : public QWidget {
  Q_OBJECT
public:
  using Rule = std::function<std::optional<QString>(const QString&)>;
  FormField(const QString& label, const QString& icon, Rule rule, QWidget* parent);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  // Shows the rule's message (or none); true when the text passes.
  bool validate();
  QString message() const;
  // A trailing eye that shows and hides a password field's text.
  void addRevealButton();

private:
  QLineEdit* edit_;
  QLabel* error_;
  Rule rule_;
  bool touched_ = false;
};

class RoleField : public QWidget {
  Q_OBJECT
public:
  RoleField(const QString& label, QWidget* parent);
  void setChoices(const std::vector<zanvo::staff::RoleChoice>& choices, AppRole chosen);
  AppRole role() const { return role_; }
  // Shows the role-taken line while `hasSeat` is false.
  void setSeatFree(bool hasSeat);
  QComboBox* combo() const { return combo_; }

signals:
  void roleChanged(zanvo::AppRole role);

private:
  QComboBox* combo_;
  QLabel* taken_;
  AppRole role_ = AppRole::salesperson;
  std::vector<zanvo::staff::RoleChoice> choices_;
};

// An error-tinted box with the error's message; hidden without an error.
class ErrorBox : public QFrame {
  Q_OBJECT
public:
  explicit ErrorBox(QWidget* parent);
  void setError(const std::optional<UserFacingError>& error);
  QString text() const;

private:
  QLabel* text_;
};

// A full-width button that shows a small progress ring instead of its icon and label while
// busy.
class BusyButton : public ui::IconTextButton {
  Q_OBJECT
public:
  BusyButton(const QString& label, const QString& icon, ui::ColorRole role, const char* variant, QWidget* parent);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  QString label_;
  QString icon_;
  bool busy_ = false;
  ui::Spinner* spinner_;
};

// One login value as selectable text in a bordered box with a copy button; copying puts it on
// the clipboard and says "Login copied".
class CopyableValue : public QFrame {
  Q_OBJECT
public:
  CopyableValue(const QString& value, QWidget* parent);
  QLabel* valueLabel() const { return value_; }

private:
  QLabel* value_;
};

}  // namespace zanvo::features::staff
