// The staff list in a shop of 1,000 users: one switch of a user's active flag through the
// store, until the staff list's live query has delivered the re-read list as `Salesperson`
// values, against the same UPDATE and the same SELECT (every column copied out) on a bare
// sqlite3 handle.
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/staff/StaffQueries.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kUsers = 1000;

struct Shop {
  QTemporaryDir dir;
  QString path;
  sqlite3* bare = nullptr;
};

QString userId(int i) { return QStringLiteral("user-%1").arg(i, 4, 10, QLatin1Char('0')); }

// Every seventh user starts switched off.
std::vector<bool> initialActive() {
  std::vector<bool> v(kUsers);
  for (int i = 0; i < kUsers; ++i) v[i] = i % 7 != 0;
  return v;
}
// The flags as the last benchmark left them in the shared file.
std::vector<bool>& storedActive() {
  static std::vector<bool> v = initialActive();
  return v;
}

Shop& shop() {
  static Shop* s = [] {
    auto* sh = new Shop;
    sh->path = sh->dir.filePath("staff.db");
    setClock(std::make_shared<FixedClock>(QDateTime(QDate(2027, 1, 15), QTime(12, 0), Qt::UTC)));
    setLocalStore(LocalStore::open(sh->path, appSchema()));
    localStore().applyDownloaded([&](SqlExecutor& tx) {
      for (int i = 0; i < kUsers; ++i) {
        const QString role = i == 0 ? "owner" : i == 1 ? "admin" : i == 2 ? "accountant" : "salesperson";
        tx.execute("INSERT INTO users (id, shop_id, role, full_name, phone, email, is_active, created_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {userId(i), kShop, role, QStringLiteral("Staff member %1").arg(i),
                    QStringLiteral("0300%1").arg(1000000 + i), QVariant(), i % 7 == 0 ? 0 : 1,
                    "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"});
      }
    });
    sqlite3_open_v2(sh->path.toUtf8().constData(), &sh->bare, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(sh->bare, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);  // as the store writes
    return sh;
  }();
  return *s;
}

void BM_StaffSwitch_Store(benchmark::State& state) {
  shop();
  state::ProviderContainer c;
  c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                            [](state::Ref&, state::StreamSink<std::optional<QString>> sink) {
                                              sink.data(kShop);
                                            }));
  int deliveries = 0;
  std::size_t rows = 0;
  auto take = [&] {
    const auto& v = c.read(salespersonsProvider);
    if (!v.hasValue()) return;
    ++deliveries;
    rows = v.value().size();
  };
  auto sub = c.listen(salespersonsProvider, take);
  take();  // the first list may be there already
  while (rows == 0) {
    QCoreApplication::processEvents();
    take();
  }
  // Each switch flips a user to the opposite of its stored flag: a switch to the value already
  // stored (with the fixed clock's same time) would leave the list unchanged and deliver nothing.
  std::vector<bool>& active = storedActive();
  int i = 10;
  for (auto _ : state) {
    const int before = deliveries;
    active[i] = !active[i];
    setSalespersonActive(userId(i), active[i]);
    while (deliveries == before) QCoreApplication::processEvents();
    if (++i == kUsers) i = 10;
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StaffSwitch_Store)->Unit(benchmark::kMicrosecond);

void BM_StaffSwitch_Bare(benchmark::State& state) {
  sqlite3* db = shop().bare;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "UPDATE users SET is_active = ?, updated_at = ? WHERE id = ?", -1, &update, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT * FROM users WHERE shop_id = ? AND deleted_at IS NULL ORDER BY is_active DESC, "
                     "lower(full_name) ASC",
                     -1, &select, nullptr);
  const QByteArray shopId = kShop.toUtf8();
  std::vector<bool>& active = storedActive();
  int i = 10;
  std::size_t rows = 0;
  for (auto _ : state) {
    const QByteArray id = userId(i).toUtf8();
    const QByteArray now = nowTimestamp().toUtf8();
    active[i] = !active[i];
    sqlite3_bind_int(update, 1, active[i] ? 1 : 0);
    sqlite3_bind_text(update, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 3, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_step(update);
    sqlite3_reset(update);
    sqlite3_bind_text(select, 1, shopId.constData(), int(shopId.size()), SQLITE_TRANSIENT);
    rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const int n = sqlite3_column_count(select);
      for (int col = 0; col < n; ++col) {
        if (sqlite3_column_type(select, col) == SQLITE_TEXT)
          benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, col)),
                                                     sqlite3_column_bytes(select, col)));
        else benchmark::DoNotOptimize(sqlite3_column_int64(select, col));
      }
      ++rows;
    }
    sqlite3_reset(select);
    if (++i == kUsers) i = 10;
  }
  sqlite3_finalize(update);
  sqlite3_finalize(select);
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StaffSwitch_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
