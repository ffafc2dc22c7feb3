// The archive of old sales against a fake backend that filters and pages its rows as the
// data API does.
#include "ReportFixture.h"
#include "data/reports/ReportArchive.h"
#include "support/FakeBackend.h"

#include <QJsonObject>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// The server's rows, which the fake backend's reads filter and page as the data API does.
struct PagedTables {
  // Served in the order a test appended them: select applies the filters, offset and limit of a
  // query but not its order.
  QJsonArray sales, items;
  std::vector<std::pair<QString, Query>> requests;
  int failAt = -1;  // the request (counted from 0) that fails

  QCoro::Task<QJsonArray> select(QString table, Query query) {
    requests.emplace_back(table, query);
    // The current request is already in the list, hence the minus one. With failAt at 1 the second
    // request fails; the default of -1 matches none.
    if (int(requests.size()) - 1 == failAt) throw DataApiError("server failed", "500");
    QJsonArray matched;
    for (const auto& v : table == "sales" ? sales : items) {
      const QJsonObject row = v.toObject();
      bool keep = true;
      for (const auto& f : query.filters) {
        // Values are compared as text. This suits times only while both sides are UTC texts of the
        // same form, where alphabetical order is time order. A number or boolean would read as an
        // empty string here.
        const QString value = row.value(f.column).toString();
        if (f.op == "eq") keep = keep && value == f.value;
        else if (f.op == "gte") keep = keep && value >= f.value;
        else if (f.op == "lt") keep = keep && value < f.value;
        else ADD_FAILURE() << "unexpected filter " << f.op.toStdString();
      }
      if (keep) matched.append(row);
    }
    QJsonArray page;
    // Without a limit the page takes all remaining rows. An offset past the end gives an empty
    // page, not an error.
    for (int i = query.offset.value_or(0); i < matched.size() && page.size() < query.limit.value_or(1 << 30); ++i)
      page.append(matched[i]);
    co_await QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }());
    co_return page;
  }
};

// Writes its outcome through references to the caller's locals, so the caller must stay in place
// until done is set. Exceptions are kept for the caller, since nobody awaits this coroutine.
QCoro::Task<void> capture(QCoro::Task<ArchiveResult> task, std::optional<ArchiveResult>& value,
                          std::exception_ptr& error, bool& done) {
  try {
    value = co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  // Set last on both paths, so whoever sees it finds the value or the error already in place.
  done = true;
}

class ReportArchiveTest : public ReportFixture {
protected:
  ReportArchiveTest() {
    server.onSelect = [this](QString table, Query query) { return api.select(std::move(table), std::move(query)); };
  }

  // The clock stands at noon of 12 March 2025: the window starts on 14 December 2024.
  static QDateTime daysBack(int n) { return localMidnight(QDate(2025, 3, 12).addDays(-n)); }

  static QJsonObject backendSale(int n, const QString& localDay, const QString& shop = "shop1") {
    // Ids are padded to five digits so that their text order is also their number order. The row
    // carries a JSON boolean and a column meant to be dropped, both of which storing has to cope
    // with.
    return {{"id", QString("s%1").arg(n, 5, 10, QChar('0'))}, {"shop_id", shop}, {"total_amount", 10},
            {"payment_method", "cash"}, {"is_return", false}, {"sold_at", at(localDay + "T12:00")},
            {"server_only", "dropped"}};
  }
  static QJsonObject backendLine(int n, const QString& saleId, const QString& localDay) {
    return {{"id", QString("i%1").arg(n)}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"quantity", 1},
            {"line_total", 10}, {"created_at", at(localDay + "T12:00")}};
  }

  ArchiveResult fetch(const QDateTime& from, std::vector<ArchiveProgress>* progress = nullptr,
                      std::shared_ptr<ArchiveCancel> cancel = {}, std::exception_ptr* failure = nullptr) {
    std::optional<ArchiveResult> value;
    std::exception_ptr error;
    bool done = false;
    capture(fetchReportArchive(
                from, "shop1",
                [&](const ArchiveProgress& p) {
                  if (progress) progress->push_back(p);
                  // Cancels from within the progress report of the first full page, while the
                  // download is still running.
                  if (cancel && p.sales >= 1000) cancel->cancel();
                },
                cancel, &server, &db()),
            value, error, done);
    // The coroutine writes to locals of this function, so the wait has to end before they go out
    // of scope.
    EXPECT_TRUE(waitUntil([&] { return done; }));
    // A caller that passes failure gets the error to examine; for the others an error fails the
    // test.
    if (failure) *failure = error;
    else if (error) ADD_FAILURE() << "the download failed";
    return value.value_or(ArchiveResult{});
  }
  qint64 count(const QString& table) { return rows("SELECT count(*) AS n FROM " + table).front().integer("n"); }

  // Declared before server, so it is destroyed after it: the server's handler calls into this
  // object.
  PagedTables api;
  FakeBackend server;
};

TEST_F(ReportArchiveTest, StateByDistanceThenReadyAfterDownload) {
  EXPECT_EQ(archiveStateFor("shop1", daysBack(0), &db()), ArchiveState::notNeeded);
  // 88 days back is 14 December, the first day inside the window. One day more is the 13th, which
  // needs the archive.
  EXPECT_EQ(archiveStateFor("shop1", daysBack(88), &db()), ArchiveState::notNeeded);
  EXPECT_EQ(archiveStateFor("shop1", daysBack(89), &db()), ArchiveState::missing);
  EXPECT_EQ(archiveStateName(ArchiveState::missing), "ArchiveState.missing");
  api.sales = {backendSale(1, "2024-12-13"), backendSale(2, "2024-12-14")};  // the second is inside the window
  const ArchiveResult r = fetch(daysBack(89));
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.progress, (ArchiveProgress{1, 0}));
  EXPECT_EQ(archiveStateFor("shop1", daysBack(89), &db()), ArchiveState::ready);
  EXPECT_EQ(archiveStateFor("shop2", daysBack(89), &db()), ArchiveState::missing);
  // Being ready depends on the span asked for: 120 days back is 12 November, well before the one
  // day downloaded.
  EXPECT_EQ(archiveStateFor("shop1", daysBack(120), &db()), ArchiveState::missing);
  // The bounds are local midnights as UTC text.
  const Query& q = api.requests.front().second;
  ASSERT_EQ(q.filters.size(), 3u);
  // Local midnight of 13 December is 19:00 UTC on the 12th. The upper bound is the midnight that
  // starts the window, so the sale of the 14th stays out.
  EXPECT_EQ(q.filters[1].value, "2024-12-12T19:00:00.000Z");
  EXPECT_EQ(q.filters[2].value, "2024-12-13T19:00:00.000Z");
  EXPECT_EQ(q.order, "id.desc.nullslast");
}

TEST_F(ReportArchiveTest, PagesOfAThousandThenLinesThenCoverage) {
  for (int i = 0; i < 1000; ++i) api.sales.append(backendSale(i, "2024-11-20"));
  // Must be held back by the shop filter, or 1001 sales would be stored.
  api.sales.append(backendSale(5000, "2024-11-20", "shop2"));
  for (int i = 0; i < 1500; ++i) api.items.append(backendLine(i, "s00001", "2024-11-20"));
  std::vector<ArchiveProgress> progress;
  const ArchiveResult r = fetch(daysBack(120), &progress);
  // The thousand sales fill one page exactly, so a second request is needed to learn that there
  // are no more; its empty page reports no progress. The lines come as 1000 and then 500, and the
  // last report repeats the final figures.
  EXPECT_EQ(progress, (std::vector<ArchiveProgress>{{1000, 0}, {1000, 1000}, {1000, 1500}, {1000, 1500}}));
  EXPECT_EQ(r.progress, (ArchiveProgress{1000, 1500}));
  std::vector<std::pair<QString, int>> asked;
  for (const auto& [table, q] : api.requests) asked.emplace_back(table, q.offset.value_or(-1));
  EXPECT_EQ(asked, (std::vector<std::pair<QString, int>>{{"sales", 0}, {"sales", 1000}, {"sale_items", 0}, {"sale_items", 1000}}));
  EXPECT_EQ(count("archived_sales"), 1000);
  EXPECT_EQ(count("archived_sale_items"), 1500);
  const Row stored = rows("SELECT * FROM archived_sales WHERE id = 's00001'").front();
  EXPECT_EQ(stored.value("is_return").typeId(), QMetaType::LongLong);
  // The default of -1 tells a stored false, which is 0, from a missing value.
  EXPECT_EQ(stored.integer("is_return", -1), 0);
  const Rows coverage = rows("SELECT id, from_day, to_day FROM archive_coverage");
  ASSERT_EQ(coverage.size(), 1u);
  // The second date is the day the window starts and is itself not part of the span.
  EXPECT_EQ(coverage[0].text("id"), "shop1:2024-11-12:2024-12-14");
}

TEST_F(ReportArchiveTest, FailureOnPageTwoKeepsPageOneAndRecordsNothing) {
  for (int i = 0; i < 1200; ++i) api.sales.append(backendSale(i, "2024-11-20"));
  api.failAt = 1;
  std::exception_ptr failure;
  std::vector<ArchiveProgress> progress;
  fetch(daysBack(120), &progress, {}, &failure);
  ASSERT_TRUE(failure);
  EXPECT_EQ(progress, (std::vector<ArchiveProgress>{{1000, 0}}));
  EXPECT_EQ(count("archived_sales"), 1000);
  // Coverage must wait until the whole download has succeeded. Recorded earlier, it would make the
  // span count as ready while 200 sales are missing.
  EXPECT_EQ(count("archive_coverage"), 0);
  EXPECT_EQ(archiveStateFor("shop1", daysBack(120), &db()), ArchiveState::missing);
  // A new download starts over and stores each row once.
  api.failAt = -1;
  api.requests.clear();
  fetch(daysBack(120));
  // The first 1000 rows arrive a second time and must replace the stored ones: 1200 rows, not
  // 2200.
  EXPECT_EQ(count("archived_sales"), 1200);
  EXPECT_EQ(archiveStateFor("shop1", daysBack(120), &db()), ArchiveState::ready);
}

TEST_F(ReportArchiveTest, CancelStopsAfterThePageInHand) {
  for (int i = 0; i < 2500; ++i) api.sales.append(backendSale(i, "2024-11-20"));
  auto cancel = std::make_shared<ArchiveCancel>();
  const ArchiveResult r = fetch(daysBack(120), nullptr, cancel);
  EXPECT_TRUE(r.cancelled);
  // The page that was already fetched is kept, but no further one is requested and the span stays
  // unrecorded.
  EXPECT_EQ(api.requests.size(), 1u);
  EXPECT_EQ(count("archived_sales"), 1000);
  EXPECT_EQ(count("archive_coverage"), 0);
}

TEST_F(ReportArchiveTest, SpansMergeWhenTheyShareADay) {
  struct Case {
    const char* what;
    std::vector<std::pair<QDate, QDate>> recorded;
    QStringList rows;
    bool coversFirstToTwentieth;
  };
  const QDate d1(2024, 3, 1), d10(2024, 3, 10), d11(2024, 3, 11), d20(2024, 3, 20), d5(2024, 3, 5);
  // The end day of a span is excluded, so one ending on the 10th and one starting on the 10th
  // leave no gap. If the second starts on the 11th, the 10th itself is uncovered and both rows
  // stay. In the last case the span from the 5th to the 11th closes the gap between two others,
  // and three records become one row.
  const Case cases[] = {
      {"sharing the 10th", {{d1, d10}, {d10, d20}}, {"2024-03-01:2024-03-20"}, true},
      {"a day apart", {{d1, d10}, {d11, d20}}, {"2024-03-01:2024-03-10", "2024-03-11:2024-03-20"}, false},
      {"inside", {{d1, d20}, {d5, d10}}, {"2024-03-01:2024-03-20"}, true},
      {"bridging two", {{d1, d5}, {d11, d20}, {d5, d11}}, {"2024-03-01:2024-03-20"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().execute("DELETE FROM archive_coverage");
    recordArchiveCoverage(db(), "shop2", d1, d20);  // another shop's span never merges
    db().execute("DELETE FROM archive_coverage WHERE shop_id = 'shop2'");
    for (const auto& [from, to] : c.recorded) recordArchiveCoverage(db(), "shop1", from, to);
    QStringList got;
    for (const Row& r : rows("SELECT from_day || ':' || to_day AS span FROM archive_coverage ORDER BY from_day"))
      got << r.text("span");
    EXPECT_EQ(got, c.rows);
    EXPECT_EQ(isArchiveCovered(db(), "shop1", d1, d20), c.coversFirstToTwentieth);
  }
  EXPECT_TRUE(isArchiveCovered(db(), "shop1", d20, d1));  // an empty span
}

TEST_F(ReportArchiveTest, ClearingLeavesOtherShops) {
  for (const char* shop : {"shop1", "shop2"}) {
    insert("archived_sales", {{"id", QString("s-") + shop}, {"shop_id", shop}, {"sold_at", at("2024-11-02T10:00")}});
    insert("archived_sale_items", {{"id", QString("i-") + shop}, {"shop_id", shop}, {"sale_id", QString("s-") + shop}});
    recordArchiveCoverage(db(), shop, QDate(2024, 11, 1), QDate(2024, 12, 14));
  }
  // Listening keeps the size in use while the archive is cleared, so the later 0 shows that it was
  // worked out again.
  auto sub = cc().listen(archiveSizeProvider("shop1"), [] {});
  // The size counts sales and lines together, one of each here.
  EXPECT_EQ(cc().read(archiveSizeProvider("shop1")).value(), 2);
  clearReportArchive("shop1");
  pump();
  EXPECT_EQ(cc().read(archiveSizeProvider("shop1")).value(), 0);
  EXPECT_EQ(cc().read(archiveSizeProvider("shop2")).value(), 2);
  // The row left is the span of shop2, which therefore stays ready.
  EXPECT_EQ(count("archive_coverage"), 1);
  EXPECT_EQ(archiveStateFor("shop2", localMidnight(QDate(2024, 11, 1)), &db()), ArchiveState::ready);
}

}  // namespace
