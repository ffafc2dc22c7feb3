#pragma once
// The sales history: one live, filtered, sorted and limited list of the shop's sales and
// refunds, its filter state, and the search of older sales in the backend archive.
#include "data/saleshistory/SaleHistoryEntry.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace zanvo {

enum class SalesSort { newest, oldest, highest, lowest };
QString salesSortLabel(SalesSort sort);  // in the current language
QString salesSortOrderBy(SalesSort sort);

// A filter value set by the history screen; kept for the whole run.
template <class T>
class SalesFilterNotifier : public state::Notifier<T> {
public:
  explicit SalesFilterNotifier(T initial) : state::Notifier<T>(std::move(initial)) {}
  void set(T value) { this->setState(std::move(value)); }
};

extern const state::NotifierProvider<SalesFilterNotifier<QString>> salesQueryProvider;
extern const state::NotifierProvider<SalesFilterNotifier<std::optional<QString>>> salesStaffFilterProvider;
extern const state::NotifierProvider<SalesFilterNotifier<std::optional<QString>>> salesPaymentFilterProvider;
extern const state::NotifierProvider<SalesFilterNotifier<std::optional<QDateTime>>> salesFromDateProvider;
extern const state::NotifierProvider<SalesFilterNotifier<std::optional<QDateTime>>> salesToDateProvider;
extern const state::NotifierProvider<SalesFilterNotifier<SalesSort>> salesSortProvider;
extern const state::NotifierProvider<SalesFilterNotifier<int>> salesLimitProvider;
// Staff, payment, a date or a non-default sort is set (the search text does not count).
extern const state::Provider<bool> salesFiltersActiveProvider;

struct SalesHistoryFilters {
  QString query;
  std::optional<QString> staffId;
  std::optional<QString> paymentMethod;
  std::optional<QDateTime> fromDate;  // local days, both included
  std::optional<QDateTime> toDate;
  SalesSort sort = SalesSort::newest;
  int limit = 50;
};

// The history statement for a shop and filters. Every value from the user is bound.
SqlStatement salesHistoryQuery(const QString& shopId, const SalesHistoryFilters& filters);

extern const state::StreamProvider<std::vector<SaleHistoryEntry>> salesHistoryProvider;
// Fetches older sales matching the search into the local archive; gives true when done
// (failures are ignored: the list shows what is local).
extern const state::StreamProvider<bool> salesArchiveSearchProvider;

}  // namespace zanvo
