#pragma once
// The home screen at "/home": a pinned header with the greeting, the sync chip and search;
// below it a scrolling column of the new-sale card, the period chips, the metric cards, the
// missing-cost notice, the expenses card, the top sellers and the two lists (side by side
// from 840 px, with a floating new-sale button instead of the card). Until the device has
// synced once and the main figures have answered, placeholders stand in for the panels.
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace zanvo::ui {
class ElidedLabel;
class IconTextButton;
class SkeletonBox;
}  // namespace zanvo::ui

namespace zanvo::features::dashboard {

class PeriodFilter;
class MetricsGrid;
class NewSaleHeroCard;
class TopSellersStrip;
class ExpensesSummaryCard;
struct DashNav;

class DashboardScreen : public QWidget {
  Q_OBJECT
public:
  explicit DashboardScreen(ui::ScreenContext& ctx, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  // Whether the parts built after the first turns (expenses, top sellers, the lists) are there.
  bool isBuilt() const;
  bool isWide() const { return wide_; }
  PeriodFilter* periodFilter() const { return period_; }
  QTimer* midnightTimer() const { return midnight_; }
  // Reads the clock again: past local midnight every period moves on to the new day.
  void dayMayHaveChanged();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  QWidget* buildAppBar();
  QWidget* buildTitleBox(QWidget* bar);
  QScrollArea* buildColumn(const DashNav& nav);
  QWidget* buildTopSellers(const DashNav& nav, QWidget* columnBox);
  void buildSaleBlocks(const DashNav& nav, QWidget* columnBox);
  void buildNextStep();
  void startLaterSteps();
  void nextTurn();
  void listenToSources();
  void refresh();
  void placeFloatingButton();
  void scheduleMidnight();
  QString greeting() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  bool loading_ = true;
  bool wide_ = false;
  double noticeAmount_ = -1;
  QWidget* startSpacer_;
  QWidget* endSpacer_;
  QWidget* titleBox_;
  ui::ElidedLabel* greeting_;
  QWidget* greetingRow_;
  ui::SkeletonBox* greetingSkeleton_;
  QScrollArea* scroll_;
  QWidget* columnBox_;
  QVBoxLayout* column_;
  std::vector<std::function<void()>> laterSteps_;
  bool stepping_ = false;
  QTimer* unpaintedStart_ = nullptr;
  NewSaleHeroCard* hero_;
  PeriodFilter* period_;
  QStackedWidget* metrics_;
  QWidget* noticeHolder_;
  QVBoxLayout* noticeLayout_;
  ExpensesSummaryCard* expenses_ = nullptr;
  QStackedWidget* topSellers_ = nullptr;
  QBoxLayout* blocks_ = nullptr;
  QStackedWidget* recent_ = nullptr;
  QStackedWidget* lowStock_ = nullptr;
  ui::IconTextButton* fab_;
  QWidget* fabRoom_;  // the strip under the cards the floating button stands in
  QTimer* midnight_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features::dashboard
