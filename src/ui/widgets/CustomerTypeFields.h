#pragma once
// The person-or-shop part of the customer forms: two choice chips ("Person", "Shop /
// business") and, for a shop, the required shop name. The owner of the form keeps the shop
// switch and is told of each tap; the shop name stays in its field when the switch goes off.
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::ui {

// "Enter the shop name" for a shop whose trimmed name is shorter than 2 characters.
std::optional<QString> shopNameError(bool isShop, const QString& shopName);
// Each word's first letter in capitals, the rest as typed ("ali kiryana" -> "Ali Kiryana").
QString capitaliseWords(const QString& text);

class CustomerTypeFields : public QWidget {
  Q_OBJECT
public:
  CustomerTypeFields(bool isShop, std::function<void(bool isShop)> onChange, QWidget* parent = nullptr);

  bool isShop() const { return isShop_; }
  // Shows the chosen chip and the shop-name field for a shop (the owner calls it on a change).
  void setShop(bool isShop);
  QLineEdit* shopNameField() const { return shopName_; }
  QString shopName() const;
  // The field's message under it (a validating form shows it; others leave it empty).
  void setShopNameError(const std::optional<QString>& message);

private:
  bool isShop_;
  std::function<void(bool)> onChange_;
  QPushButton* person_;
  QPushButton* shop_;
  QWidget* shopBox_;
  QLineEdit* shopName_;
  QLabel* error_;
};

}  // namespace zanvo::ui
