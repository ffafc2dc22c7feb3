/*
 * Shows a shop's figures for one period and exports them as CSV. follow() subscribes to the
 * providers of the current period, a change in one of them calls refresh(), and refresh() copies
 * the values that have arrived into shown_ and hands them to the cards. A preset period switches
 * at once; a custom range first passes through the sheet and ensureArchive(), which may offer a
 * download, and reaches applyRange() only when that succeeds. flowRunning_ keeps a second range
 * flow from starting meanwhile. The CSV is built from shown_ too, so it draws on the figures the
 * cards were given.
 */
#include "features/reports/ReportsScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/reports/ReportCardRules.h"
#include "core/reports/ReportCsv.h"
#include "data/expenses/ExpenseQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/reports/ArchiveDialogs.h"
#include "features/reports/PeriodSelector.h"
#include "features/reports/ReportCards.h"
#include "features/reports/ReportRangeSheet.h"
#include "features/reports/TrendChart.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/MissingCost.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ShareReceiptDialog.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::reports {

using namespace zanvo::ui;

namespace {

// The instant becomes local time before the date is taken: at UTC+5, 20:30 UTC is already 01:30 of
// the next day.
QDate today() { return clock().now().toLocalTime().date(); }

// The order is that of the selector's segments: labels, object names, clicks and the selected
// index all go by position in this array.
constexpr ReportPeriod kPeriods[] = {ReportPeriod::today, ReportPeriod::week, ReportPeriod::month, ReportPeriod::custom};

// Copies a value that is there and otherwise leaves the held one alone, so a figure that is
// loading again or has failed does not blank what the page already shows.
template <class T>
void keep(std::optional<T>& into, const state::AsyncValue<T>& value) {
  if (value.hasValue()) into = value.value();
}

}  // namespace

// The download runs as a coroutine holding the screen by a guarded pointer: the rows it
// stores and the reset of the held range happen even when the screen has closed meanwhile.
struct ReportsFlows {
  // The parameters are taken by value because the coroutine goes on after its caller has returned,
  // when references would dangle. The container is a plain pointer and has to outlive the
  // download.
  static QCoro::Task<void> download(QPointer<ReportsScreen> self, state::ProviderContainer* container, QString shopId,
                                    QDateTime from, std::function<void(bool)> done) {
    QPointer<ArchiveProgressDialog> dialog = ArchiveProgressDialog::open();
    if (self) self->progress_ = dialog;
    // The last progress shown, shared by the copies of the callback, since a std::function may be
    // copied on its way. A report equal to it is dropped, so the dialog is updated only on a
    // change.
    auto held = std::make_shared<ArchiveProgress>();
    std::exception_ptr failure;
    const std::function<void(const ArchiveProgress&)> onProgress = [dialog, held](const ArchiveProgress& p) {
      if (p == *held) return;
      *held = p;
      if (dialog) dialog->setProgress(p);
    };
    // The task is a named value: a temporary in a co_await that throws is destroyed twice by
    // this compiler.
    auto task = fetchReportArchive(from, shopId, onProgress);
    try {
      co_await task;
    } catch (...) {
      // The exception is kept rather than handled here, so the progress dialog is finished on one
      // path for success and failure alike.
      failure = std::current_exception();
    }
    if (failure) reportOperationFailure(failure, QString(), QStringLiteral("ui.reports_screen"));
    if (dialog) dialog->finish();
    if (failure) {
      if (self) showError(t().reports.archiveFailed);
      // The custom range has not been invalidated at this point, so after a failure the range held
      // before stays in force.
      done(false);
      co_return;
    }
    // Everything that depends on the custom range is computed afresh; the flow stores the
    // new range right after.
    container->invalidate(customReportRangeProvider);
    done(true);
  }
};

ReportsScreen::ReportsScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), container_(*ctx.container) {
  const ScrollPageParts page = buildScrollPage(this, t().reports.title, "reportsScreen", {}, 880);
  export_ = headerAction("download", t().reports.exportCsv, "exportCsv", page.bar, [this] { exportCsv(); });
  page.actions->addWidget(export_);
  QWidget* body = page.body;
  QVBoxLayout* col = page.column;

  // Period selector: four equal segments, the chosen one on the sliding indicator.
  QStringList labels, names;
  for (ReportPeriod p : kPeriods) {
    labels << reportPeriodLabel(p);
    // Takes what follows the first dot of the period's name: a name ending in ".week" gives
    // "period_week".
    names << QStringLiteral("period_%1").arg(reportPeriodName(p).section(QLatin1Char('.'), 1));
  }
  selector_ = new PeriodSelector(labels, names, body);
  connect(selector_, &PeriodSelector::segmentClicked, this, [this](int i) { choosePeriod(kPeriods[i]); });
  col->addWidget(selector_);

  // The range chip, only for the custom period.
  auto* chip = new Tappable(body, 12);
  chip->setObjectName("rangeChip");
  setSurface(chip, Surface::card);
  auto* cl = new QHBoxLayout(chip);
  cl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  cl->setSpacing(space::sm);
  cl->addWidget(new IconLabel("date_range", ColorRole::primary, 20, chip));
  rangeText_ = makeLabel(QString(), TextRole::bodyMedium, chip);
  rangeText_->setObjectName("rangeText");
  // Nastaliq has no bold: on an Urdu page a heavier weight would only thicken the Latin month
  // names beside regular digits and words.
  if (layoutDirection() != Qt::RightToLeft) setTextWeight(rangeText_, 600);
  alignReadingStart(rangeText_);
  cl->addWidget(rangeText_, 1);
  cl->addWidget(new IconLabel("edit_calendar", ColorRole::secondary, 20, chip));
  chip->setOnTap([this] { pickRange(); });
  rangeChip_ = chip;
  col->addWidget(chip);

  // Placeholders while the first figures load.
  skeleton_ = new QWidget(body);
  skeleton_->setObjectName("reportsSkeleton");
  auto* sk = new QVBoxLayout(skeleton_);
  sk->setContentsMargins(0, 0, 0, 0);
  sk->setSpacing(space::md);
  sk->addWidget(new SkeletonBox(std::nullopt, 132, 14, skeleton_));
  sk->addWidget(new SkeletonBox(std::nullopt, 76, 12, skeleton_));
  sk->addWidget(new SkeletonCards(3, 190, QMargins(), skeleton_));
  col->addWidget(skeleton_);

  content_ = new QWidget(body);
  content_->setObjectName("reportsContent");
  auto* cc = new QVBoxLayout(content_);
  cc->setContentsMargins(0, 0, 0, 0);
  cc->setSpacing(space::md);
  headline_ = new HeadlineCard(content_);
  cc->addWidget(headline_);
  breakdown_ = new ProfitBreakdown(content_);
  cc->addWidget(breakdown_);
  // An empty layout that keeps the notice's place between the breakdown and the KPI row; refresh()
  // puts the notice in and takes it out.
  noticeBox_ = new QVBoxLayout;
  noticeBox_->setContentsMargins(0, 0, 0, 0);
  cc->addLayout(noticeBox_);
  kpis_ = new KpiRow(content_);
  cc->addWidget(kpis_);
  trendTitle_ = sectionTitle(QString(), content_);
  trendTitle_->setObjectName("trendTitle");
  cc->addWidget(trendTitle_);
  chart_ = new TrendChart(content_);
  cc->addWidget(chart_);
  cc->addWidget(sectionTitle(t().reports.paymentBreakdown, content_));
  payments_ = new PaymentBreakdown(content_);
  cc->addWidget(payments_);
  cc->addWidget(sectionTitle(t().reports.topProducts, content_));
  products_ = new TopProducts(content_);
  cc->addWidget(products_);
  dealsTitle_ = sectionTitle(t().reports.topDeals, content_);
  dealsTitle_->setObjectName("dealsTitle");
  cc->addWidget(dealsTitle_);
  deals_ = new TopDeals(content_);
  cc->addWidget(deals_);
  col->addWidget(content_);
  col->addStretch(1);

  // A new custom range changes the custom figures and the expense range they use.
  rangeSub_ = container_.listen(customReportRangeProvider, [this] {
    // The expense total's provider is looked up by the range itself, so a new range means a
    // different provider: a plain refresh() would read it, but the subscription would still watch
    // the old one.
    if (period_ == ReportPeriod::custom) follow();
    else refresh();
  });
  follow();
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::follow() {
  // The new figures are listened to before the old ones are let go, so a figure both share
  // (the expense flag, the sync status) is never dropped and read again from scratch.
  const ReportPeriod p = period_;
  auto again = [this] { refresh(); };
  std::vector<state::Subscription> next;
  next.push_back(container_.listen(reportProfitProvider(p), again));
  next.push_back(container_.listen(reportSummaryProvider(p), again));
  next.push_back(container_.listen(reportComparisonProvider(p), again));
  next.push_back(container_.listen(reportTrendProvider(p), again));
  next.push_back(container_.listen(reportTopProductsProvider(p), again));
  next.push_back(container_.listen(reportTopDealsProvider(p), again));
  // The range is read once, here, to pick the provider to listen to; that is why follow() must run
  // again when the range changes.
  next.push_back(container_.listen(expenseTotalProvider(container_.read(reportExpenseRangeProvider(p))), again));
  next.push_back(container_.listen(hasAnyExpensesProvider, again));
  next.push_back(container_.listen(syncStatusProvider, again));
  // After the swap `next` holds the old subscriptions, which end when the function returns, after
  // refresh() has read the new figures.
  figures_.swap(next);
  refresh();
}

// The custom period is not entered here: period_ stays as it is until a range has been chosen and
// applyRange() runs, so a cancelled sheet leaves the page on its period. Choosing custom again
// reopens the sheet, while choosing the current preset again does nothing.
void ReportsScreen::choosePeriod(ReportPeriod period) {
  if (period == ReportPeriod::custom) {
    pickRange();
    return;
  }
  if (period == period_) return;
  period_ = period;
  // Drops the old period's figures, the failure flag included; otherwise keep() would leave them
  // standing under the new period until its own values came in.
  shown_ = {};
  follow();
}

void ReportsScreen::applyRange(const DateRange& range) {
  // The range is stored before the period changes, so that follow() finds the expense range of the
  // new days and not of the old ones.
  container_.read(customReportRangeProvider).set(range);
  if (period_ != ReportPeriod::custom) {
    period_ = ReportPeriod::custom;
    shown_ = {};
    follow();
  } else {
    refresh();
  }
}

void ReportsScreen::pickRange() {
  // The flag stays set from opening the sheet until the range is applied or the flow is given up,
  // including the archive question and the download, so a second tap cannot start a rival flow.
  if (flowRunning_) return;
  flowRunning_ = true;
  QPointer<ReportsScreen> self(this);
  const std::optional<DateRange> held = container_.read(customReportRangeProvider).state();
  sheet_ = ReportRangeSheet::open(held, today(), [self](std::optional<DateRange> range) {
    if (!self) return;
    if (!range) {
      self->flowRunning_ = false;
      return;
    }
    const DateRange chosen = *range;
    // Checked with the first day of the range, as the question is how far back the rows have to
    // reach. The flag is cleared before applyRange(), when the flow is over.
    self->ensureArchive(chosen.from, [self, chosen](bool ok) {
      if (!self) return;
      self->flowRunning_ = false;
      if (ok) self->applyRange(chosen);
    });
  });
  if (!sheet_) flowRunning_ = false;
}

// Calls done(true) when the range may be applied and done(false) when the flow should end with
// nothing changed. With no current shop, or an archive state other than missing, the answer is
// true at once; a missing archive needs a connection, the user's consent and a finished download.
void ReportsScreen::ensureArchive(const QDateTime& from, std::function<void(bool)> done) {
  const auto& shop = container_.read(currentShopIdProvider);
  const std::optional<QString> shopId = shop.hasValue() ? shop.value() : std::nullopt;
  if (!shopId) {
    done(true);
    return;
  }
  ArchiveState state = ArchiveState::notNeeded;
  try {
    state = archiveStateFor(*shopId, from);
  } catch (...) {
    // The flow ends without a message; the period and the held range stay.
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.reports_screen"));
    done(false);
    return;
  }
  if (state != ArchiveState::missing) {
    done(true);
    return;
  }
  const auto& sync = container_.read(syncStatusProvider);
  // A sync status that has not loaded or has failed counts as offline, just like one that says it
  // is not connected.
  if (!(sync.hasValue() && sync.value().connected)) {
    showArchiveOffline([done] { done(false); });
    return;
  }
  QPointer<ReportsScreen> self(this);
  // The shop id is copied into the callback, since the local it comes from is gone by the time the
  // user answers. A declined question and a closed screen both end the flow with false.
  askArchiveDownload([self, id = *shopId, from, done](bool yes) {
    if (!self || !yes) {
      done(false);
      return;
    }
    self->runArchiveFetch(id, from, done);
  });
}

void ReportsScreen::runArchiveFetch(const QString& shopId, const QDateTime& from, std::function<void(bool)> done) {
  // A QCoro task starts running at the call and carries on when the returned object is dropped, so
  // nothing needs to hold it; the outcome comes back through done.
  ReportsFlows::download(QPointer<ReportsScreen>(this), &container_, shopId, from, std::move(done));
}

// Redraws the whole page from the providers and shown_. It runs on each notification, so it has to
// be cheap to repeat and right for any mix of loaded, loading and failed figures.
void ReportsScreen::refresh() {
  const ReportPeriod p = period_;
  const auto& profit = container_.read(reportProfitProvider(p));
  keep(shown_.profit, profit);
  // Stays set until shown_ is cleared, so a later reload of the profit does not bring the skeleton
  // back.
  if (profit.hasError()) shown_.profitFailed = true;
  const auto& summary = container_.read(reportSummaryProvider(p));
  const auto& comparison = container_.read(reportComparisonProvider(p));
  const auto& trend = container_.read(reportTrendProvider(p));
  keep(shown_.summary, summary);
  keep(shown_.comparison, comparison);
  keep(shown_.trend, trend);
  keep(shown_.products, container_.read(reportTopProductsProvider(p)));
  keep(shown_.deals, container_.read(reportTopDealsProvider(p)));
  keep(shown_.expenses, container_.read(expenseTotalProvider(container_.read(reportExpenseRangeProvider(p)))));
  const bool hasExpenses = container_.read(hasAnyExpensesProvider).valueOr(false);
  const auto& sync = container_.read(syncStatusProvider);
  // Until the first sync is known to have happened the page counts as loading, since figures from
  // a database not yet filled would read as real zeros.
  const bool synced = sync.hasValue() && sync.value().hasSynced.value_or(false);
  // The day sums run on two connections and may come in apart: the page waits for all of them
  // (or their failure), so no figure stands beside another's empty card.
  auto in = [](const auto& kept, const auto& value) { return kept.has_value() || value.hasError(); };
  // With profit, summary and trend in but the comparison still loading, the skeleton stays; if the
  // comparison then fails, the page opens with an empty one. Products, deals and expenses are not
  // waited for.
  const bool figuresIn = (shown_.profit || shown_.profitFailed) && in(shown_.summary, summary) &&
                         in(shown_.comparison, comparison) && in(shown_.trend, trend);
  loading_ = !synced || !figuresIn;

  for (int i = 0; i < selector_->count(); ++i)
    if (kPeriods[i] == p) selector_->setSelected(i);
  rangeChip_->setVisible(p == ReportPeriod::custom);
  const auto held = container_.read(customReportRangeProvider).state();
  // Each day keeps its "15 Dec" order on an Urdu page.
  auto ltr = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
  rangeText_->setText(held ? t().reports.rangeLabel({.from = ltr(reportRangeDayText(held->from.date(), today())),
                                                     .to = ltr(reportRangeDayText(held->to.date(), today()))})
                           : t().reports.pickRange);

  const ReportProfit pr = shown_.profit.value_or(ReportProfit{});
  // Set before the early return below, so the button is kept up to date while the skeleton shows.
  // Without a profit figure the revenue passed on is 0.
  export_->setEnabled(reportExportEnabled(pr.revenue));
  skeleton_->setVisible(loading_);
  content_->setVisible(!loading_);
  if (loading_) return;

  const double expenses = shown_.expenses.value_or(0);
  headline_->setValues(pr, shown_.comparison.value_or(ReportComparison{}), expenses, hasExpenses);
  breakdown_->setValues(pr.grossProfit, expenses, hasExpenses);
  const double noticeAmount = reportMissingCostShown(pr.uncosted) ? pr.uncosted : 0;
  // The notice is rebuilt only when its amount changes: a refresh that goes from 500 to 500 keeps
  // the widget, one from 500 to 0 removes it.
  if (noticeAmount != noticeAmount_) {
    noticeAmount_ = noticeAmount;
    if (notice_) {
      // deleteLater() acts only once control is back in the event loop, so the old notice is
      // hidden first and does not stand beside its successor.
      notice_->hide();
      notice_->deleteLater();
      notice_ = nullptr;
    }
    if (noticeAmount > 0) {
      notice_ = new MissingCostNotice(container_, noticeAmount, content_);
      notice_->setObjectName("missingCostNotice");
      noticeBox_->addWidget(notice_);
    }
  }
  kpis_->setValues(pr);
  trendTitle_->setText(p == ReportPeriod::today ? t().reports.hourlyRevenue : t().reports.revenueTrend);
  chart_->setBuckets(shown_.trend.value_or(std::vector<TrendBucket>{}), p);
  payments_->setSummary(shown_.summary.value_or(ReportSummary{}));
  const auto products = shown_.products.value_or(std::vector<ReportTopProduct>{});
  products_->setProducts(products);
  // The period's list not in yet (and not failed): a busy card, not "no products".
  products_->setBusy(!shown_.products && !container_.read(reportTopProductsProvider(p)).hasError());
  const auto deals = shown_.deals.value_or(std::vector<DealSalesStat>{});
  // Title and card are hidden together, so a period without deals leaves no bare heading.
  dealsTitle_->setVisible(!deals.empty());
  deals_->setVisible(!deals.empty());
  deals_->setDeals(deals);
}

ReportRangeSheet* ReportsScreen::openSheet() const { return sheet_.data(); }
ArchiveProgressDialog* ReportsScreen::progressDialog() const { return progress_.data(); }

bool ReportsScreen::exportEnabled() const { return export_->isEnabled(); }

QString ReportsScreen::csvSubject() const {
  return reportCsvSubject(reportCsvPeriodLabel(period_, container_.read(customReportRangeProvider).state()));
}

// Reads the held figures instead of asking the providers again. A figure that has not arrived goes
// in as zero or as an empty list; the period label and the time of generation are taken at the
// call.
QString ReportsScreen::csvText() const {
  const ReportProfit pr = shown_.profit.value_or(ReportProfit{});
  const ReportSummary sm = shown_.summary.value_or(ReportSummary{});
  ReportCsvInput in;
  in.period = period_;
  in.periodLabel = reportCsvPeriodLabel(period_, container_.read(customReportRangeProvider).state());
  in.generated = clock().now().toLocalTime();
  in.grossRevenue = pr.grossRevenue;
  in.revenue = pr.revenue;
  in.cost = pr.cost;
  in.grossProfit = pr.grossProfit;
  in.uncosted = pr.uncosted;
  in.saleCount = pr.saleCount;
  in.units = pr.units;
  in.kg = pr.kg;
  in.avgSale = pr.avgSale;
  in.expenses = shown_.expenses.value_or(0);
  in.cash = sm.cash;
  in.card = sm.card;
  in.udhari = sm.udhari;
  for (const auto& b : shown_.trend.value_or(std::vector<TrendBucket>{})) in.trend.push_back({b.label, b.revenue});
  for (const auto& p : shown_.products.value_or(std::vector<ReportTopProduct>{}))
    in.products.push_back({p.name, p.variantLabel, p.units, p.kg, p.revenue});
  return reportCsv(in);
}

void ReportsScreen::exportCsv() {
  // The button's enabled state is the one record of whether an export is allowed, so a call that
  // does not come from a click obeys the same rule.
  if (!exportEnabled()) return;
  if (auto* dialog = ShareReceiptDialog::open(csvText(), csvSubject() + QStringLiteral(".csv")))
    dialog->setTitle(t().reports.exportReport);
}

}  // namespace zanvo::features::reports
