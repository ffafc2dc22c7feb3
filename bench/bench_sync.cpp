// Sync throughput: downloading 100,000 rows into an empty store (the streaming client over
// HTTP from a local stream on 127.0.0.1), with the UI thread's longest stall meanwhile, and uploading 10,000 queued changes to the local
// backend (zanvopos-localserver, started here on a free port). Reported as rows per second.
#include "../tests/support/FakeHttpServer.h"
#include "data/shared/AppSchema.h"
#include "data/sync/LocalDataReset.h"
#include "data/sync/SupabaseConnector.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/db/LocalStore.h"
#include "platform/sync/StreamingSyncDownloader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace zanvo;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms) {
  // Waits in an event loop, as the program's UI thread does: the thread sleeps while nothing
  // arrives, so its CPU time and its share of a loaded machine are the program's own. (A loop
  // of processEvents with a time limit never sleeps.) The condition is looked at every 5 ms.
  if (done()) return true;
  QEventLoop loop;
  QTimer tick;
  QElapsedTimer t;
  t.start();
  bool ok = false;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (done()) ok = true;
    if (ok || t.elapsed() > ms) loop.quit();
  });
  tick.start(5);
  loop.exec();
  return ok;
}

template <class T>
T run(QCoro::Task<T>&& task) {
  bool done = false;
  std::optional<T> out;
  auto wrap = [](QCoro::Task<T> t, bool* d, std::optional<T>* o) -> QCoro::Task<void> {
    try {
      *o = co_await std::move(t);
    } catch (...) {}
    *d = true;
  }(std::move(task), &done, &out);
  spinUntil([&] { return done; }, 60000);
  if (!out) throw std::runtime_error("call failed");
  return std::move(*out);
}

void runVoid(QCoro::Task<void>&& task) {
  bool done = false;
  auto wrap = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {}
    *d = true;
  }(std::move(task), &done);
  spinUntil([&] { return done; }, 60000);
}

// The UI thread's longest stall while it runs: a timer due every 2 ms on the event loop, and the
// longest time between two of its ticks; and the thread's CPU time.
struct StallProbe {
  QTimer timer;
  QElapsedTimer since;
  qint64 longestNs = 0;
  qint64 cpuStartNs = 0;
  static qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  StallProbe() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      longestNs = std::max(longestNs, since.nsecsElapsed());
      since.restart();
    });
  }
  void start() {
    cpuStartNs = threadCpuNs();
    since.start();
    timer.start();
  }
  // The longest stall in milliseconds, counting the time since the last tick.
  double stop(double* cpuMs) {
    timer.stop();
    longestNs = std::max(longestNs, since.nsecsElapsed());
    *cpuMs = double(threadCpuNs() - cpuStartNs) / 1e6;
    return double(longestNs) / 1e6;
  }
};

// Customers, or sales (which the device's day change log watches: a downloaded row is checked
// against a held one of the same id), or products with one size each (the catalogue of a shop
// of rows / 2 products; the products carry the device's search words).
enum class Download { customers, sales, products };
QByteArray downloadStream(int rows, Download kind = Download::customers) {
  const bool sales = kind == Download::sales;
  QByteArray out;
  quint32 sum = 0;
  QJsonArray ops;
  QByteArray dataLines;
  const QString shop = "shop-bench";
  // A shop's rows carry random ids (UUID v4), as every device makes them: the stores' keys and
  // the operation log then take each row at a random place, which sequential ids would hide.
  std::vector<QString> ids;
  ids.reserve(size_t(rows) + 1);
  for (int i = 0; i <= rows; ++i) ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces));
  for (int i = 1; i <= rows; ++i) {
    const QString at =
        QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(i) * 600).toString(Qt::ISODateWithMs);
    const bool size = kind == Download::products && i % 2 == 0;
    const QJsonObject row =
        kind == Download::products ? (size ? QJsonObject{{"shop_id", shop},
                                                         {"product_id", ids[size_t(i - 1)]},
                                                         {"size_label", "1 kg"},
                                                         {"selling_price", 100.0 + i % 500},
                                                         {"cost_price", 80.0 + i % 400},
                                                         {"barcode", QString("89%1").arg(i, 11, 10, QChar('0'))},
                                                         {"stock_quantity", i % 90},
                                                         {"low_stock_threshold", 5},
                                                         {"display_order", 0},
                                                         {"is_active", 1},
                                                         {"created_at", "2025-01-01T00:00:00.000Z"},
                                                         {"updated_at", "2025-01-01T00:00:00.000Z"}}
                                           : QJsonObject{{"shop_id", shop},
                                                         {"name", QString("Product %1 basmati rice").arg(i)},
                                                         {"brand", "Guard"},
                                                         {"is_weighed", 0},
                                                         {"is_active", 1},
                                                         {"track_stock", 1},
                                                         {"created_at", "2025-01-01T00:00:00.000Z"},
                                                         {"updated_at", "2025-01-01T00:00:00.000Z"}})
        : sales ? QJsonObject{{"shop_id", shop},          {"receipt_number", i}, {"total_amount", 150.0 + i % 900},
                              {"payment_method", "cash"}, {"is_return", 0},      {"sold_at", at},
                              {"created_at", at},         {"updated_at", at}}
                : QJsonObject{{"shop_id", shop},
                              {"name", QString("Customer %1").arg(i)},
                              {"phone", QString("0300%1").arg(i, 7, 10, QChar('0'))},
                              {"customer_type", "individual"},
                              {"credit_limit", 5000.0},
                              {"created_at", "2025-01-01T00:00:00.000Z"},
                              {"updated_at", "2025-01-01T00:00:00.000Z"}};
    const QString type = kind == Download::products ? (size ? "product_variants" : "products")
                         : sales                    ? "sales"
                                                    : "customers";
    ops.append(QJsonObject{{"op_id", QString::number(i)},
                           {"op", "PUT"},
                           {"object_type", type},
                           {"object_id", ids[size_t(i)]},
                           {"data", QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact))},
                           {"checksum", i}});
    sum += quint32(i);
    if (ops.size() == 500 || i == rows) {
      dataLines += QJsonDocument(QJsonObject{{"data", QJsonObject{{"bucket", "shop"}, {"data", ops}}}})
                       .toJson(QJsonDocument::Compact) +
                   '\n';
      ops = QJsonArray();
    }
  }
  const QJsonObject cp{
      {"last_op_id", QString::number(rows)},
      {"buckets", QJsonArray{QJsonObject{{"bucket", "shop"}, {"checksum", qint64(qint32(sum))}, {"count", rows}}}}};
  out += QJsonDocument(QJsonObject{{"checkpoint", cp}}).toJson(QJsonDocument::Compact) + '\n';
  out += dataLines;
  out += QJsonDocument(QJsonObject{{"checkpoint_complete", QJsonObject{{"last_op_id", QString::number(rows)}}}})
             .toJson(QJsonDocument::Compact) +
         '\n';
  return out;
}

// The stream's server on a thread of its own, as the real backend is another process: its
// copying of the 30 MB reply into the socket is not the client's UI thread's work.
class ServerThread {
public:
  explicit ServerThread(const QByteArray& stream) {
    thread_.start();
    context_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context_,
        [this, stream] {
          server_ = std::make_unique<zanvo::test::FakeHttpServer>();
          server_->handler = [stream](const zanvo::test::HttpRequest&) {
            return zanvo::test::HttpReply{200, stream, true};
          };
          url_ = server_->url();
        },
        Qt::BlockingQueuedConnection);
  }
  ~ServerThread() {
    QMetaObject::invokeMethod(
        &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  QString url() const { return url_; }

private:
  QThread thread_;
  QObject context_;
  std::unique_ptr<zanvo::test::FakeHttpServer> server_;
  QString url_;
};

struct StaticCredentials : SyncConnector {
  QString endpoint;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override {
    co_return SyncCredentials{endpoint, "bench"};
  }
  QCoro::Task<void> uploadData(LocalStore&) override { co_return; }
};

// Arguments: rows; 0 customers, 1 sales, 2 sales into a file without the day change log's
// triggers (what the log costs a first sync), 3 products and their sizes (a shop's first sync).
// Beside the rate: the UI thread's longest stall (ui_stall_max_ms, the longest of the runs)
// and its CPU time (ui_cpu_ms, per run), from the connect to the last row applied.
void BM_Download100kRows(benchmark::State& state) {
  const int rows = int(state.range(0));
  const Download kind = state.range(1) == 3  ? Download::products
                        : state.range(1) > 0 ? Download::sales
                                             : Download::customers;
  const QString count = kind == Download::products
                            ? "(SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM product_variants)"
                        : kind == Download::sales ? "(SELECT COUNT(*) FROM sales)"
                                                  : "(SELECT COUNT(*) FROM customers)";
  const QByteArray stream = downloadStream(rows, kind);
  Schema schema = appSchema();
  if (state.range(1) == 2) schema.localStatements.clear();
  double stallMs = 0, cpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("pos_app.db"), schema);
    ServerThread server(stream);
    auto connector = std::make_shared<StaticCredentials>();
    connector->endpoint = server.url();
    auto downloader = std::make_shared<StreamingSyncDownloader>();
    store->setDownloader(downloader);
    StallProbe probe;
    state.ResumeTiming();

    probe.start();
    runVoid(store->connect(connector));
    if (!spinUntil([&] { return downloader->checkpointsApplied() == 1; }, 300000))
      state.SkipWithError("download did not finish");

    state.PauseTiming();
    double cpu = 0;
    stallMs = std::max(stallMs, probe.stop(&cpu));
    cpuMs += cpu;
    if (store->get("SELECT " + count + " AS n").integer("n") != rows) state.SkipWithError("row count differs");
    runVoid(store->disconnect());
    store->setDownloader(nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations() * rows), benchmark::Counter::kIsRate);
  state.counters["ui_stall_max_ms"] = stallMs;
  state.counters["ui_cpu_ms"] = cpuMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_Download100kRows)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// What a sign-in does to a fresh database of the program's schema before signing in.
// Argument 0: empties it and VACUUMs it (what every sign-in did); 1: looks whether it holds
// anything, finds nothing and leaves it (what it does now).
void BM_FreshStoreAtSignIn(benchmark::State& state) {
  const bool clear = state.range(0) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    store->clientId();
    state.ResumeTiming();
    if (clear) {
      runVoid(store->disconnectAndClear());
      store->execute("VACUUM");
      store->checkpointTruncate();
    } else if (localDatabaseHoldsData(*store)) {
      state.SkipWithError("a fresh file holds data");
    }
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreshStoreAtSignIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The local backend, started once for the upload benchmark.
struct LocalBackend {
  QTemporaryDir data;
  QProcess process;
  QString url, anonKey;
  bool start() {
    const QString bin = QCoreApplication::applicationDirPath() + "/zanvopos-localserver";
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(bin, {"--port", "0", "--data", data.path(), "--demo"});
    if (!process.waitForStarted(10000)) return false;
    QByteArray out;
    static const QRegularExpression listening("listening on (http://127\\.0\\.0\\.1:\\d+)");
    static const QRegularExpression key("anon key: (\\S+)");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
      if (process.waitForReadyRead(100)) out += process.readAll();
      const auto m = listening.match(QString::fromUtf8(out));
      if (m.hasMatch()) {
        url = m.captured(1);
        anonKey = key.match(QString::fromUtf8(out)).captured(1);
        return !anonKey.isEmpty();
      }
    }
    return false;
  }
  ~LocalBackend() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
};

void BM_Upload10kChanges(benchmark::State& state) {
  const int changes = int(state.range(0));
  LocalBackend server;
  if (!server.start()) {
    state.SkipWithError("the local backend did not start (build zanvopos-localserver)");
    for (auto _ : state) {}
    return;
  }
  HttpBackendClient::Options o;
  o.url = server.url;
  o.anonKey = server.anonKey;
  HttpBackendClient backend(o);
  run(backend.signInWithPassword("owner@demo.zanvopos.local", "owner123"));
  const QString userId = backend.currentSession()->user.id;
  const auto me = run(backend.select("users", Query().eq("id", userId)));
  const QString shop = me.isEmpty() ? QString() : me.at(0).toObject().value("shop_id").toString();
  auto connector = std::make_shared<SupabaseConnector>(backend, server.url);

  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    store->writeTransaction([&](SqlExecutor& tx) {
      for (int i = 0; i < changes; ++i)
        tx.execute(
            "INSERT INTO customers(id, shop_id, name, customer_type, credit_limit, created_by_user_id, created_at, "
            "updated_at) "
            "VALUES (?, ?, ?, 'individual', 0, ?, ?, ?)",
            {QUuid::createUuid().toString(QUuid::WithoutBraces), shop, QString("Bench %1").arg(i), userId, now, now});
    });
    state.ResumeTiming();

    runVoid(store->connect(connector));
    if (!spinUntil([&] { return store->pendingUploadCount() == 0; }, 600000))
      state.SkipWithError("upload did not finish");

    state.PauseTiming();
    runVoid(store->disconnect());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * changes);
  state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations() * changes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Upload10kChanges)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
