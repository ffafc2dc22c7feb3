#pragma once
// The refund and exchange sheet of a sale: every refundable line ticked at its full amount to
// start with, quantities and weights that can be lowered, a deal's lines ticked together, a
// reason (with a note for "other"), the refund's value after its share of the discount, and
// one write. A refund ends on its own receipt; an exchange empties the cart, gives it the
// refund's value as credit and opens the new sale.
#include "data/saleshistory/SaleDetail.h"
#include "features/saleshistory/RefundRules.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zanvo::ui {
class IconTextButton;
}

namespace zanvo::features {

class RefundLineRow;

class RefundSheet : public QWidget {
  Q_OBJECT
public:
  RefundSheet(ui::ScreenContext ctx, QString saleId, bool exchange, QWidget* parent = nullptr);
  ~RefundSheet() override;

  const RefundChoice& choice() const { return choice_; }
  const std::vector<SaleLineDetail>& lines() const { return lines_; }
  void toggle(const QString& lineId);
  void setQuantity(const QString& lineId, int quantity);
  void setGrams(const QString& lineId, int grams);
  void setReason(const QString& code);
  // The grams editor of a weighed line; returns it (for tests).
  QWidget* editAmount(const QString& lineId);
  void submit();
  double total() const;
  bool canSubmit() const;

signals:
  void refunded();

private:
  void refresh();
  void seed();
  void refreshView();

  ui::ScreenContext ctx_;
  QString saleId_;
  bool exchange_;
  std::vector<state::Subscription> subs_;
  std::optional<SaleDetail> sale_;
  std::vector<SaleLineDetail> lines_;
  RefundChoice choice_;
  std::optional<QString> reason_;
  bool seeded_ = false;
  bool submitting_ = false;

  QStackedWidget* stack_ = nullptr;
  QWidget* editing_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<RefundLineRow*> rows_;
  std::vector<QPushButton*> chips_;
  QLineEdit* note_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* amount_ = nullptr;
  ui::IconTextButton* button_ = nullptr;
};

// Opens the sheet for a sale; `done` gets true when a refund was written and the sheet closed
// itself, false when the user dismissed it.
RefundSheet* showRefundSheet(ui::ScreenContext ctx, const QString& saleId, bool exchange,
                             std::function<void(bool)> done = {});

}  // namespace zanvo::features
