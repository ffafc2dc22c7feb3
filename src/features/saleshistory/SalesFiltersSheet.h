#pragma once
// The filters of the sales history: dates, sort, payment method and (in a shop with more than
// one user) the salesperson. Every change sets the list back to its first page.
#include "platform/state/State.h"

#include <QDate>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zanvo::features {

class SalesFiltersSheet : public QWidget {
  Q_OBJECT
public:
  explicit SalesFiltersSheet(state::ProviderContainer& container, QWidget* parent = nullptr);

  // What picking a day does (the date picker calls it).
  void setDate(bool isFrom, std::optional<QDate> day);
  void clearFilters();
  // The date picker over the sheet, starting on the field's day or today.
  QWidget* pickDate(bool isFrom);

private:
  void refresh();
  void resetLimit();

  state::ProviderContainer& container_;
  std::vector<state::Subscription> subs_;
  QPushButton* clear_ = nullptr;
  QLabel* fromText_ = nullptr;
  QLabel* toText_ = nullptr;
  QToolButton* fromClear_ = nullptr;
  QToolButton* toClear_ = nullptr;
  std::vector<QPushButton*> sorts_;
  QComboBox* payment_ = nullptr;
  QWidget* staffBox_ = nullptr;
  QComboBox* staff_ = nullptr;
  bool filling_ = false;
};

SalesFiltersSheet* openSalesFiltersSheet(state::ProviderContainer& container);

// "5 Mar" in the current year, "5 Mar 2024" otherwise.
QString filterDayText(const QDate& day, const QDate& today);

}  // namespace zanvo::features
