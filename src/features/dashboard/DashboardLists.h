#pragma once
// The dashboard's two lists: the newest sales and refunds, and the stock running out.
#include "data/dashboard/DashboardRows.h"
#include "features/dashboard/DashboardPanels.h"
#include "platform/state/State.h"

#include <QFrame>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace zanvo::features::dashboard {

// The shop's five newest sales and refunds, or a box that starts the first sale.
class RecentSalesList : public QFrame {
  Q_OBJECT
public:
  RecentSalesList(state::ProviderContainer& container, const DashNav& nav, QWidget* parent = nullptr);

private:
  void refresh();
  state::ProviderContainer& container_;
  DashNav nav_;
  QVBoxLayout* rows_;
  std::optional<std::vector<RecentSale>> shown_;
  state::Subscription sub_;
};

// The first five entries running out and a line for the rest, or a box saying all is well.
class LowStockPanel : public QFrame {
  Q_OBJECT
public:
  LowStockPanel(state::ProviderContainer& container, const DashNav& nav, QWidget* parent = nullptr);

private:
  void refresh();
  state::ProviderContainer& container_;
  DashNav nav_;
  QVBoxLayout* rows_;
  std::optional<std::vector<LowStockItem>> shown_;
  state::Subscription sub_;
};

}  // namespace zanvo::features::dashboard
