// Throughput of the local backend (zanvopos-localserver, started here on a free port) with 50
// clients at once, each on its own kept-alive connection: reads of the product list with its
// sizes, upserts of new customers, and password sign-ins. Reported as requests per second;
// every answer must be a success, so a refusal shows up as an error, not as speed. Then the
// time of one refused sign-in, for an existing account and for an unknown one.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kClients = 50;
constexpr int kStaffPerClient = 4;  // sign-ins rotate over these so no identifier reaches its limit

std::mutex firstFailureMu;
std::string firstFailure;

// Checks an answer; the first failure of a run is kept for the error message.
bool ok(const httplib::Result& r, int status) {
  if (r && r->status == status) return true;
  std::lock_guard lock(firstFailureMu);
  if (firstFailure.empty())
    firstFailure = r ? std::to_string(r->status) + " " + r->body.substr(0, 200) : "no answer: " + httplib::to_string(r.error());
  return false;
}


// A kept-alive connection the server closed while idle fails at once with no answer; like
// the program's HTTP stack, send once more on a new connection then.
template <typename Call>
httplib::Result send(Call&& call) {
  httplib::Result r = call();
  if (!r) r = call();
  return r;
}

struct Backend {
  QTemporaryDir dir;
  QProcess process;
  int port = 0;
  std::string anonKey;
  std::string ownerToken;
  std::vector<std::string> staffPhones;
  std::string error;

  Backend() { start(); }
  ~Backend() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }

  bool launch(const QStringList& extra) {
    const QString bin = QCoreApplication::applicationDirPath() + "/zanvopos-localserver";
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(bin, QStringList{"--port", "0", "--data", dir.path(), "--demo", "--login-limit", "1000000",
                                   "--signup-limit", "1000000"} + extra);
    if (!process.waitForStarted(5000)) return false;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    static const QRegularExpression listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression key("anon key: (\\S+)");
    while (t.elapsed() < 20000 && process.state() == QProcess::Running) {
      if (process.waitForReadyRead(100)) out += process.readAll();
      const auto m = listening.match(QString::fromUtf8(out));
      if (m.hasMatch()) {
        port = m.captured(1).toInt();
        anonKey = key.match(QString::fromUtf8(out)).captured(1).toStdString();
        return true;
      }
    }
    process.waitForFinished(2000);
    return false;
  }

  void start() {
    // Lift the sign-in limits where the server has options for them; an older server
    // without those options is started without.
    // The former 20,000 key-derivation rounds: this measures the HTTP front and the store,
    // and the two hundred staff accounts are made in seconds; bench_signin measures the
    // sign-in at today's rounds.
    if (!launch({"--signin-limit", "1000000", "--source-limit", "1000000", "--password-rounds", "20000"}) && !launch({})) {
      error = "the local backend did not start (build zanvopos-localserver)";
      return;
    }
    auto cli = client();
    ownerToken = signIn(*cli, "{\"email\":\"owner@demo.zanvopos.local\",\"password\":\"owner123\"}");
    if (ownerToken.empty()) {
      error = "owner sign-in failed";
      return;
    }
    for (int i = 0; i < kClients * kStaffPerClient; ++i) {
      const std::string phone = QStringLiteral("0345%1").arg(1000000 + i).toStdString();
      const QJsonObject body{{"full_name", QStringLiteral("Bench Staff %1").arg(i)},
                             {"phone", QString::fromStdString(phone)},
                             {"role", "salesperson"},
                             {"password", "benchpass1"}};
      auto r = cli->Post("/functions/v1/create-staff-user", headers(ownerToken),
                         QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
      if (!r || r->status != 200) {
        error = "could not create the bench staff: " + (r ? r->body : std::string("no answer"));
        return;
      }
      staffPhones.push_back(phone);
    }
  }

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);  // as the program's HTTP stack; else each call waits on a delayed ACK
    c->set_read_timeout(30, 0);
    return c;
  }

  httplib::Headers headers(const std::string& token) const {
    return {{"apikey", anonKey}, {"Authorization", "Bearer " + (token.empty() ? anonKey : token)}};
  }

  std::string signIn(httplib::Client& c, const std::string& body) const {
    auto r = send([&] { return c.Post("/auth/v1/token?grant_type=password", headers({}), body, "application/json"); });
    if (!ok(r, 200)) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("access_token").toString().toStdString();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

// CPU seconds the server process has used so far (user and system), from /proc: on a shared
// machine this moves far less than wall time.
double serverCpuSeconds() {
  QFile f(QStringLiteral("/proc/%1/stat").arg(backend().process.processId()));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  // After the name: state is field 3, utime 14 and stime 15 (counted from 1 with pid and name).
  return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Runs `perClient` requests on each of the 50 clients at once; answers the failed ones.
template <typename Fn>
int runClients(std::vector<std::unique_ptr<httplib::Client>>& clients, int perClient, Fn&& one) {
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  threads.reserve(clients.size());
  for (size_t c = 0; c < clients.size(); ++c)
    threads.emplace_back([&, c] {
      for (int i = 0; i < perClient; ++i)
        if (!one(*clients[c], int(c), i)) ++failed;
    });
  for (auto& t : threads) t.join();
  return failed.load();
}

template <typename Fn>
void throughput(benchmark::State& state, int perClient, Fn&& one) {
  Backend& b = backend();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(b.client());
  int failed = 0;
  int64_t requests = 0;
  const double cpuBefore = serverCpuSeconds();
  for (auto _ : state) {
    failed += runClients(clients, perClient, one);
    requests += int64_t(kClients) * perClient;
  }
  state.counters["req/s"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
  state.counters["server_cpu_ms/req"] = (serverCpuSeconds() - cpuBefore) * 1000.0 / double(std::max<int64_t>(1, requests));
  state.counters["failed"] = failed;
  if (failed > 0) {
    static std::string message;
    message = std::to_string(failed) + " requests failed, the first: " + firstFailure;
    state.SkipWithError(message.c_str());
  }
}

void BM_Reads(benchmark::State& state) {
  Backend& b = backend();
  const auto h = b.headers(b.ownerToken);
  throughput(state, 20, [&](httplib::Client& c, int, int) {
    auto r = send([&] { return c.Get("/rest/v1/products?select=*,product_variants(*)&limit=50&order=name.asc", h); });
    return ok(r, 200);
  });
}

void BM_Writes(benchmark::State& state) {
  Backend& b = backend();
  auto h = b.headers(b.ownerToken);
  h.emplace("Prefer", "resolution=merge-duplicates,return=minimal");
  static const std::string shopId = [&] {
    auto c = b.client();
    auto r = c->Get("/rest/v1/shops?select=id", b.headers(b.ownerToken));
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).array().at(0).toObject().value("id").toString().toStdString()
             : std::string();
  }();
  throughput(state, 20, [&](httplib::Client& c, int client, int i) {
    const QJsonObject row{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                          {"shop_id", QString::fromStdString(shopId)},
                          {"name", QStringLiteral("Bench customer %1-%2").arg(client).arg(i)},
                          {"phone", QStringLiteral("0300%1").arg(client * 100000 + i, 7, 10, QChar('0'))},
                          {"customer_type", "individual"},
                          {"created_at", "2025-01-01T00:00:00.000Z"},
                          {"updated_at", "2025-01-01T00:00:00.000Z"}};
    const std::string body = QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
    auto r = send([&] { return c.Post("/rest/v1/customers", h, body, "application/json"); });
    return ok(r, 201);
  });
}

void BM_SignIns(benchmark::State& state) {
  Backend& b = backend();
  static std::atomic<int> round{0};
  throughput(state, 2, [&](httplib::Client& c, int client, int) {
    const int n = round++;
    const std::string& phone = b.staffPhones[size_t(client * kStaffPerClient + n % kStaffPerClient)];
    return !b.signIn(c, "{\"phone\":\"" + phone + "\",\"password\":\"benchpass1\"}").empty();
  });
}

// One client's refused sign-in: a wrong password for an existing account and any password for
// an account that does not exist should cost the same, so the time does not tell them apart.
void wrongPassword(benchmark::State& state, bool known) {
  Backend& b = backend();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  auto c = b.client();
  int n = 0;
  for (auto _ : state) {
    const std::string phone = known ? b.staffPhones[size_t(n % int(b.staffPhones.size()))]
                                    : QStringLiteral("0355%1").arg(1000000 + n).toStdString();
    ++n;
    auto r = send([&] {
      return c->Post("/auth/v1/token?grant_type=password", b.headers({}), "{\"phone\":\"" + phone + "\",\"password\":\"not-it\"}",
                     "application/json");
    });
    if (!r || r->status != 400) {
      state.SkipWithError("a wrong password was not refused with 400");
      break;
    }
  }
}
void BM_WrongPasswordKnownUser(benchmark::State& state) { wrongPassword(state, true); }
void BM_WrongPasswordUnknownUser(benchmark::State& state) { wrongPassword(state, false); }

BENCHMARK(BM_Reads)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Writes)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SignIns)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WrongPasswordKnownUser)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_WrongPasswordUnknownUser)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
