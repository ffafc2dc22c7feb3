// The cost of one password sign-in on the local backend: the key derivation alone
// (PBKDF2-HMAC-SHA256, as the server hashes passwords) and a whole sign-in over HTTP against
// the server binary, at the former 20,000 rounds and at today's 600,000. One client, one
// sign-in at a time: the figure is the wait a user has at the sign-in screen, and the work a
// guessing attacker pays per guess.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <map>
#include <memory>
#include <string>

namespace {

// The server's derivation (OpenSSL's), and Qt's of the same key for comparison.
void BM_KeyDerivation(benchmark::State& state) {
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  unsigned char key[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC("owner123", 8, reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                      int(state.range(0)), EVP_sha256(), sizeof key, key);
    benchmark::DoNotOptimize(key);
  }
}
void BM_KeyDerivationQt(benchmark::State& state) {
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "owner123", salt, quint64(state.range(0)), 32));
  }
}

// A demo server whose passwords are hashed with the given rounds.
struct Backend {
  QTemporaryDir dir;
  QProcess process;
  int port = 0;
  std::string anonKey;
  std::string error;

  explicit Backend(int rounds) {
    const QString bin = QCoreApplication::applicationDirPath() + "/zanvopos-localserver";
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(bin, {"--port", "0", "--data", dir.path(), "--demo", "--password-rounds", QString::number(rounds),
                        "--signin-limit", "1000000", "--source-limit", "1000000"});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    static const QRegularExpression listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression key("anon key: (\\S+)");
    while (process.waitForStarted(5000) && t.elapsed() < 120000 && process.state() == QProcess::Running) {
      if (process.waitForReadyRead(100)) out += process.readAll();
      const auto m = listening.match(QString::fromUtf8(out));
      if (m.hasMatch()) {
        port = m.captured(1).toInt();
        anonKey = key.match(QString::fromUtf8(out)).captured(1).toStdString();
        return;
      }
    }
    error = "the local backend did not start (build zanvopos-localserver)";
  }
  ~Backend() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
};

Backend& backend(int rounds) {
  static std::map<int, std::unique_ptr<Backend>> servers;
  auto& b = servers[rounds];
  if (!b) b = std::make_unique<Backend>(rounds);
  return *b;
}

void BM_SignIn(benchmark::State& state) {
  Backend& b = backend(int(state.range(0)));
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  httplib::Client c("127.0.0.1", b.port);
  c.set_keep_alive(true);
  c.set_read_timeout(60, 0);
  const httplib::Headers headers{{"apikey", b.anonKey}};
  for (auto _ : state) {
    auto r = c.Post("/auth/v1/token?grant_type=password", headers,
                    R"({"email":"owner@demo.zanvopos.local","password":"owner123"})", "application/json");
    if (!r || r->status != 200) {
      state.SkipWithError("the sign-in failed");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_KeyDerivation)->Arg(20000)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KeyDerivationQt)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SignIn)->Arg(20000)->Arg(600000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
