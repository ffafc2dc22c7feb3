#pragma once
// "/sale/:id/detail": one sale or refund with its refund state, customer, amount, lines and
// totals; the way to its receipt, and to the refund and exchange sheet when the current user
// may refund it (otherwise the reason why not, or nothing).
#include "data/auth/Roles.h"
#include "data/saleshistory/SaleDetail.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zanvo::features {

class SaleDetailScreen : public QWidget {
  Q_OBJECT
public:
  explicit SaleDetailScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  std::optional<RefundBlock> block() const { return block_; }
  void openRefund(bool exchange);

private:
  void refresh();
  void rebuildBody();
  void rebuildBar();
  void back();

  ui::ScreenContext ctx_;
  QString id_;
  std::vector<state::Subscription> subs_;
  std::optional<SaleDetail> detail_;
  std::optional<RefundBlock> block_;
  bool shown_ = false;

  QLabel* title_ = nullptr;
  QToolButton* receipt_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QWidget* bar_ = nullptr;
  QVBoxLayout* barLayout_ = nullptr;
};

}  // namespace zanvo::features
