/*
 * Turns the filter values of the history screen into one SQL statement and keeps its result live.
 * The filter notifiers are the shared state: salesHistoryProvider watches all seven, packs them
 * into SalesHistoryFilters, and salesHistoryQuery makes the statement and its bound values from
 * that. A separate provider watches only the shop and the search text and starts the backend
 * fetch; its sink carries just a done flag, while archived rows come to the list through the
 * archived_sales table.
 */
#include "data/saleshistory/SalesHistoryQueries.h"

#include "core/search/SearchMatch.h"
#include "data/shared/Store.h"
#include "data/saleshistory/ArchiveFetchWrites.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"

namespace zanvo {

using namespace state;

QString salesSortLabel(SalesSort sort) {
  switch (sort) {
    case SalesSort::newest: return t().sales.sortNewest;
    case SalesSort::oldest: return t().sales.sortOldest;
    case SalesSort::highest: return t().sales.sortHighest;
    case SalesSort::lowest: return t().sales.sortLowest;
  }
  return t().sales.sortNewest;
}

// The result is put into the statement as text, not bound, so it must stay one of these fixed
// strings. The prefix needs the sales source to be aliased `s`.
QString salesSortOrderBy(SalesSort sort) {
  switch (sort) {
    case SalesSort::newest: return QStringLiteral("s.sold_at DESC");
    case SalesSort::oldest: return QStringLiteral("s.sold_at ASC");
    case SalesSort::highest: return QStringLiteral("s.total_amount DESC");
    case SalesSort::lowest: return QStringLiteral("s.total_amount ASC");
  }
  return QStringLiteral("s.sold_at DESC");
}

namespace {
// The builder runs after this function has returned, so it holds its own copy of the initial
// value.
template <class T>
NotifierProvider<SalesFilterNotifier<T>> filterProvider(const char* name, T initial) {
  // The filters keep their values for the whole run; leaving the history screen keeps them.
  return {QString::fromLatin1(name), [initial](Ref&) { return std::make_unique<SalesFilterNotifier<T>>(initial); },
          keepAlive};
}

// The local wall-clock text of a chosen day, so date() in SQL gives that local day.
QString localDayArg(const QDateTime& dt) {
  // The text carries no UTC offset, so SQLite takes its date as written. At UTC+5:30, 00:30 on 5
  // March is 19:00 on 4 March in UTC; the local text still gives 5 March, matching the 'localtime'
  // day of sold_at.
  return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
}  // namespace

const NotifierProvider<SalesFilterNotifier<QString>> salesQueryProvider = filterProvider<QString>("salesQueryProvider", {});
const NotifierProvider<SalesFilterNotifier<std::optional<QString>>> salesStaffFilterProvider =
    filterProvider<std::optional<QString>>("salesStaffFilterProvider", std::nullopt);
const NotifierProvider<SalesFilterNotifier<std::optional<QString>>> salesPaymentFilterProvider =
    filterProvider<std::optional<QString>>("salesPaymentFilterProvider", std::nullopt);
const NotifierProvider<SalesFilterNotifier<std::optional<QDateTime>>> salesFromDateProvider =
    filterProvider<std::optional<QDateTime>>("salesFromDateProvider", std::nullopt);
const NotifierProvider<SalesFilterNotifier<std::optional<QDateTime>>> salesToDateProvider =
    filterProvider<std::optional<QDateTime>>("salesToDateProvider", std::nullopt);
const NotifierProvider<SalesFilterNotifier<SalesSort>> salesSortProvider =
    filterProvider<SalesSort>("salesSortProvider", SalesSort::newest);
const NotifierProvider<SalesFilterNotifier<int>> salesLimitProvider = filterProvider<int>("salesLimitProvider", 50);

const Provider<bool> salesFiltersActiveProvider{"salesFiltersActiveProvider", [](Ref& ref) {
  // The chain stops at the first filter that is set, so the later ones are not watched meanwhile.
  // That is enough: the answer stays true until that filter changes, and then the chain runs
  // again.
  return ref.watch(salesStaffFilterProvider).state().has_value() ||
         ref.watch(salesFromDateProvider).state().has_value() ||
         ref.watch(salesToDateProvider).state().has_value() ||
         ref.watch(salesPaymentFilterProvider).state().has_value() ||
         ref.watch(salesSortProvider).state() != SalesSort::newest;
}};

// The placeholders are positional: each clause must append its values in the order its question
// marks appear, with the shop first and the limit last.
SqlStatement salesHistoryQuery(const QString& shopId, const SalesHistoryFilters& f) {
  const QString q = f.query.trimmed();
  const QString name = customerDisplayNameSql();
  QString where = QStringLiteral("WHERE s.shop_id = ? ");
  SqlArgs args{shopId};
  if (f.staffId) {
    where += QStringLiteral("AND s.salesperson_id = ? ");
    args << *f.staffId;
  }
  if (f.paymentMethod) {
    where += QStringLiteral("AND s.payment_method = ? ");
    args << *f.paymentMethod;
  }
  if (f.fromDate) {
    where += QStringLiteral("AND date(s.sold_at, 'localtime') >= date(?) ");
    args << localDayArg(*f.fromDate);
  }
  // Comparing whole days makes both ends inclusive: the same day in both filters gives all of that
  // day, whatever the times.
  if (f.toDate) {
    where += QStringLiteral("AND date(s.sold_at, 'localtime') <= date(?) ");
    args << localDayArg(*f.toDate);
  }
  if (!q.isEmpty()) {
    const QString p = prefixLike(q);
    const QStringList w = wordPrefixLikes(q);
    where += QStringLiteral(
                 "AND (CAST(s.receipt_number AS TEXT) LIKE ? ESCAPE '\\' OR lower(%1) LIKE ? ESCAPE '\\' "
                 "OR lower(%1) LIKE ? ESCAPE '\\' OR lower(s.payment_method) LIKE ? ESCAPE '\\') ")
                 .arg(name);
    // Four values for four question marks: the whole text for the receipt number, two word
    // patterns for the name, and the whole text again for the payment method.
    args << p << w.value(0) << w.value(1) << p;
  }
  // Older sales fetched into the archive take part only while searching.
  const QString source = q.isEmpty() ? QStringLiteral("sales")
                                     : QStringLiteral("(SELECT * FROM sales UNION ALL SELECT * FROM archived_sales "
                                                      "WHERE id NOT IN (SELECT id FROM sales))");
  // The joins must not multiply rows: DISTINCT keeps a sale with two refunds on one line. All four
  // parts go in through a single arg() call, which does not rescan inserted text for placeholders.
  // SUM over no ledger rows is NULL, so udhari_credit stays empty for a refund that wrote none.
  const QString sql =
      QStringLiteral(
          "SELECT s.id, s.receipt_number, s.total_amount, s.payment_method, s.sold_at, s.is_return, "
          "s.original_sale_id, s.refunded_at, s.salesperson_id, orig.receipt_number AS original_receipt_number, "
          "(ref.original_sale_id IS NOT NULL) AS has_refund, %1 AS customer_name, u.full_name AS salesperson_name, "
          "CASE WHEN s.is_return = 1 AND s.payment_method = 'udhari' THEN (SELECT SUM(ct.amount) FROM credit_transactions ct "
          "WHERE ct.sale_id = s.id AND ct.transaction_type = 'credit') END AS udhari_credit "
          "FROM %2 s "
          "LEFT JOIN customers c ON c.id = s.customer_id "
          "LEFT JOIN sales orig ON orig.id = s.original_sale_id "
          "LEFT JOIN users u ON u.id = s.salesperson_id "
          "LEFT JOIN (SELECT DISTINCT original_sale_id FROM sales WHERE is_return = 1 AND original_sale_id IS NOT NULL) ref "
          "ON ref.original_sale_id = s.id "
          "%3ORDER BY %4 LIMIT ?")
          .arg(name, source, where, salesSortOrderBy(f.sort));
  args << f.limit;
  return {sql, args};
}

const StreamProvider<std::vector<SaleHistoryEntry>> salesHistoryProvider{
    "salesHistoryProvider", [](Ref& ref, StreamSink<std::vector<SaleHistoryEntry>> sink) {
      SalesHistoryFilters f;
      f.query = ref.watch(salesQueryProvider).state();
      f.staffId = ref.watch(salesStaffFilterProvider).state();
      f.paymentMethod = ref.watch(salesPaymentFilterProvider).state();
      f.fromDate = ref.watch(salesFromDateProvider).state();
      f.toDate = ref.watch(salesToDateProvider).state();
      f.sort = ref.watch(salesSortProvider).state();
      f.limit = ref.watch(salesLimitProvider).state();
      // The lambda holds f by reference, so it may run only while this function is still running.
      shopQuery(
          ref, sink, {}, [&f](const QString& shop) { return salesHistoryQuery(shop, f); }, &rowsAs<SaleHistoryEntry>);
    }};

namespace {
// The parameters are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> searchArchive(QString text, QString shopId, StreamSink<bool> sink) {
  try {
    co_await fetchArchivedSalesByReceipt(text, shopId);
  } catch (...) {
    // Older sales are a bonus; the list shows what is local.
  }
  sink.data(true);
}
}  // namespace

const StreamProvider<bool> salesArchiveSearchProvider{
    "salesArchiveSearchProvider", [](Ref& ref, StreamSink<bool> sink) {
      auto shop = watchShopId(ref);
      const QString text = ref.watch(salesQueryProvider).state().trimmed();
      // Both values are watched before this early exit, so a later shop or search text runs the
      // provider again. With nothing to fetch it reports done at once instead of staying in
      // loading.
      if (!shop || text.isEmpty()) {
        sink.data(true);
        return;
      }
      sink.loading();
      searchArchive(text, *shop, sink);
    },
    keepAlive};  // asks the backend once per shop and text, not once per visit of the screen

}  // namespace zanvo
