#pragma once
// The panels of the home dashboard. Each reads its own providers and redraws itself when they
// change; the screen decides where and when each one stands. Taps leave through `DashNav`.
#include "core/dashboard/DashboardRules.h"
#include "data/dashboard/DashboardRows.h"
#include "data/dashboard/TopSeller.h"
#include "platform/state/State.h"
#include "ui/widgets/Tappable.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zanvo::ui {
class ElidedLabel;
class IconLabel;
}

namespace zanvo::features::dashboard {

// How a panel leaves: `open` pushes a route over the dashboard (back returns), `go` replaces it.
struct DashNav {
  std::function<void(const QString&)> open;
  std::function<void(const QString&)> go;
};

// A bordered card: icon and chevron, the label, the value on one line and an optional hint.
// The whole card is one button named "label, value".
class MetricCard : public ui::Tappable {
  Q_OBJECT
public:
  MetricCard(const QString& icon, const QString& route, const DashNav& nav, QWidget* parent = nullptr);
  void setContent(const QString& label, const QString& value, const QString& hint = {});
  QString label() const;
  QString value() const;
  QString hint() const;

private:
  QLabel* label_;
  ui::ElidedLabel* value_;
  QLabel* hint_;
};

// The four figures of the chosen period in rows of metricsGridColumns(width).
class MetricsGrid : public QWidget {
  Q_OBJECT
public:
  MetricsGrid(state::ProviderContainer& container, const DashNav& nav, QWidget* parent = nullptr);
  int columns() const { return columns_; }
  const std::vector<MetricCard*>& cards() const { return cards_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void follow();
  void refresh();
  void place(int columns);
  state::ProviderContainer& container_;
  std::vector<MetricCard*> cards_;
  QGridLayout* grid_;
  int columns_ = 0;
  state::Subscription rangeSub_, metricsSub_, profitSub_;
};

// Four card-sized boxes: two rows of two on a phone-wide window, else one row of four.
class MetricsGridSkeleton : public QWidget {
  Q_OBJECT
public:
  explicit MetricsGridSkeleton(QWidget* parent = nullptr);

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  QGridLayout* grid_;
  std::vector<QWidget*> boxes_;
  int columns_ = 0;
};

// The full-width primary card that starts a sale.
class NewSaleHeroCard : public ui::Tappable {
  Q_OBJECT
public:
  NewSaleHeroCard(const DashNav& nav, QWidget* parent = nullptr);
};

// A section's title with a "See all" link to its route.
class SectionHeader : public QWidget {
  Q_OBJECT
public:
  SectionHeader(const QString& title, const QString& route, const DashNav& nav, QWidget* parent = nullptr);
};

// The first eight best sellers of the week as cards in a sideways strip (the mouse wheel
// scrolls it too), or a box saying there are none yet.
class TopSellersStrip : public QWidget {
  Q_OBJECT
public:
  TopSellersStrip(state::ProviderContainer& container, const DashNav& nav, QWidget* parent = nullptr);
  int cardCount() const;
  QScrollArea* scroller() const { return scroll_; }

private:
  void refresh();
  state::ProviderContainer& container_;
  DashNav nav_;
  QScrollArea* scroll_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QFrame* empty_;
  std::vector<TopSeller> shown_;
  bool built_ = false;
  state::Subscription sub_;
};

// The period's and the month's expenses, or a prompt to start recording them.
class ExpensesSummaryCard : public ui::Tappable {
  Q_OBJECT
public:
  ExpensesSummaryCard(state::ProviderContainer& container, const DashNav& nav, QWidget* parent = nullptr);

private:
  void follow();
  void refresh();
  state::ProviderContainer& container_;
  QWidget* stats_;
  QWidget* prompt_;
  ui::ElidedLabel* periodValue_;
  ui::ElidedLabel* monthValue_;
  state::Subscription rangeSub_, todaySub_, periodSub_, monthSub_, anySub_;
};

// Placeholders for the strip and the lists.
class TopSellersStripSkeleton : public QWidget {
  Q_OBJECT
public:
  explicit TopSellersStripSkeleton(QWidget* parent = nullptr);
};
class RecentSalesListSkeleton : public QFrame {
  Q_OBJECT
public:
  explicit RecentSalesListSkeleton(QWidget* parent = nullptr);
};

}  // namespace zanvo::features::dashboard
