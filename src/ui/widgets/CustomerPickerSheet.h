#pragma once
// The customer picker: the one place where a cashier chooses the customer of a sale (checkout
// opens it; the customers screens can open it the same way). A bottom sheet lists the shop's
// customers with what each owes and how much credit is left, searches by name or phone, and
// when the search names nobody offers to add the customer on the spot ("quick add"), then
// picks the new customer. Reads and the write go through data/ (customersWithCreditProvider,
// createCustomer). The rows are widgets: the list holds at most 50.
#include "data/customers/CustomerWithCredit.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::ui {

class Tappable;

// ----- rules -----

// Whether quick add shows: a search that is not blank and equals no listed customer's plain
// name (ignoring case and the blanks around the search). A shop's display name does not count.
bool quickAddVisible(const QString& search, const std::vector<CustomerWithCredit>& rows);

// The credit block at the end of a row: a small label over a bold value.
struct CreditTrailing {
  QString label;
  QString value;
  enum class Tone { none, normal, warning, error } tone = Tone::none;
  bool operator==(const CreditTrailing&) const = default;
};
CreditTrailing creditTrailing(const CustomerWithCredit& row);

// What the quick-add form holds, and its checks (each gives the message under the field).
struct QuickAddForm {
  bool isShop = false;
  QString shopName;
  QString name;
  QString phone = QStringLiteral("+92");
  QString creditLimit;

  std::optional<QString> shopNameError() const;  // only for a shop
  std::optional<QString> nameError() const;
  std::optional<QString> phoneError() const;
  bool valid() const { return !shopNameError() && !nameError() && !phoneError(); }
  // The typed limit read as a number; none when blank or not a number (the row gets 5000).
  std::optional<double> limitValue() const;
};

// ----- the sheet -----

// Who a customer is, as a picker row and checkout's customer card show it: a round avatar with
// the name's first letter, then the name (elided) over the phone, taking the spare width of `row`.
void addCustomerIdentity(QHBoxLayout* row, const Customer& customer, QWidget* parent);

class CustomerPickerSheet : public QWidget {
  Q_OBJECT
public:
  using Done = std::function<void(const std::optional<Customer>&)>;
  CustomerPickerSheet(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~CustomerPickerSheet() override;

  QLineEdit* searchField() const { return search_; }
  const std::vector<CustomerWithCredit>& rows() const { return rows_; }
  bool quickAddShown() const;
  bool quickAddExpanded() const { return expanded_; }
  // Picks a listed row (as a tap does).
  void pick(const Customer& customer);
  // The quick-add form (expanded by tapping its bar).
  void expandQuickAdd();
  QuickAddForm& form() { return form_; }
  // Saves the quick-add form; false when a field is refused (its message shows).
  bool saveQuickAdd();
  QSize sizeHint() const override;

signals:
  void picked(const Customer& customer);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void setSearch(const QString& text);
  void refreshRows();
  void rebuildList();
  void rebuildQuickAdd();
  void showFieldErrors();
  void moveFocus(int step);

  state::ProviderContainer& container_;
  QLineEdit* search_;
  QWidget* quickBox_;
  QVBoxLayout* quickLayout_;
  QWidget* listBox_;
  QVBoxLayout* listLayout_;
  QString searchText_;
  std::vector<CustomerWithCredit> rows_;
  state::Subscription rowsSub_;
  QuickAddForm form_;
  bool expanded_ = false;
  bool touched_ = false;
  bool saving_ = false;
  bool closed_ = false;
  QLabel* shopNameError_ = nullptr;
  QLabel* nameError_ = nullptr;
  QLabel* phoneError_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  std::vector<Tappable*> rowWidgets_;
};

// Opens the picker as a bottom sheet (at most 92 % of the window's height) and calls `done`
// once: with the picked or added customer, or with none when the sheet is dismissed.
CustomerPickerSheet* showCustomerPickerSheet(state::ProviderContainer& container, CustomerPickerSheet::Done done);

}  // namespace zanvo::ui
