#pragma once
// The backend's data: the synced tables (same names and columns as the program's schema,
// without the local-only ones), the onboarding catalogue, the auth tables and the op log
// that feeds the sync stream. Every change of a synced row goes through here so it gets an
// op id and reaches connected streams.
#include "Db.h"

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zanvo::ls {

class SignInLimiter;

// An error answered to the client as it stands: HTTP status and JSON body.
struct ApiError {
  int status;
  QJsonObject body;
};

// A data API / procedure error with a SQLSTATE or PGRST code.
ApiError pgError(int status, const QString& code, const QString& message, const QString& details = {},
                 const QString& hint = {});
// Translates a SQLite failure into the PostgreSQL code and status the data API answers.
ApiError pgErrorFromDb(const DbError& e, const QString& table);
// 22003 for a number past what the column's type holds.
struct TableInfo;
ApiError outOfRange(const TableInfo& t, const QString& column);
// 22003 for a real that is not finite or not below Store::kRealBound in size.
ApiError realOutOfRange(const TableInfo& t, const QString& column, double value);

enum class Kind { Text, Integer, Real, Bool };

// Who may see a table's rows: a shop's own rows, the shop row itself, or everyone.
enum class Scope { Shop, ShopRow, Global, Catalogue };

struct ColInfo {
  QString name;
  Kind kind;
};

struct TableInfo {
  QString name;
  std::vector<ColInfo> cols;  // without id
  Scope scope;
  bool synced = true;
  const ColInfo* col(const QString& name) const;
  bool hasShopColumn() const;
};

// The signed-in user as the data layer sees them (from their `users` row).
struct Actor {
  QString userId;        // empty: anonymous
  QString shopId;        // empty: no shop
  QString role;          // owner, admin, accountant, salesperson
  bool active = false;   // false when deactivated or deleted
  QString source;        // the caller's address, for the look-up limits
  bool anon() const { return userId.isEmpty(); }
};

QString nowIso();
QString newUuid();
int roleRank(const QString& role);

// The checksum sum and count of a bucket's ops after an op id, taken off the bucket's running
// sum when ops came after the point a stream's checkpoint stands at: the first thing a stream
// sends waits for it, so it reads one index alone (checked in a test).
inline constexpr char kOpsAfterSumSql[] =
    "SELECT COALESCE(SUM(checksum), 0) AS s, COUNT(*) AS n FROM oplog WHERE bucket = ? AND op_id > ?";

// Appends `s` (UTF-8 text) as a JSON string: quotes, backslashes and control characters
// escaped, the rest as it is.
void appendJsonString(QByteArray& out, const QByteArray& s);

class Store {
public:
  void open(const QString& dir);
  // Sales sold more than `days` days before they are written (and their lines and deal rows)
  // are kept out of the sync stream, as the hosted sync service keeps only recent sales on
  // devices; the data API still serves them. 0 (the default) syncs sales of any age.
  void setSyncWindowDays(int days) { syncWindowDays_ = days; }
  // The clock of the sale rules (epoch seconds); tests move it with the auth clock.
  void setClock(std::function<qint64()> now) { now_ = std::move(now); }
  qint64 nowSeconds() const;
  // The limiter of identity look-ups: a phone number written to a users row asks the same
  // "is this number registered?" as the availability check.
  void setLookupLimiter(SignInLimiter* limiter) { lookups_ = limiter; }
  SignInLimiter* lookupLimiter() const { return lookups_; }
  Db& db() { return db_; }

  const TableInfo* table(const QString& name) const;
  const std::vector<TableInfo>& tables() const { return tables_; }

  Actor actorFor(const QString& userId);
  // Ends every refresh token of an account (deactivation, removal, password reset).
  void revokeRefreshTokens(const QString& userId);

  // Checks a JSON value against a column and gives the value to bind (22P02 when it does not
  // fit, 23514 for a text longer than kMaxTextLength).
  static constexpr int kMaxTextLength = 4096;
  // Integer columns hold what the hosted database's integer type holds (22003 past it); so
  // does the stock a sale line leaves.
  static constexpr qint64 kMinInteger = -2147483648LL;
  static constexpr qint64 kMaxInteger = 2147483647LL;
  // Real columns (money, rates, weights) hold finite numbers below 10^13 in size, as a
  // numeric(15,2) column does (22003 past it), so no sum of them overflows.
  static constexpr double kRealBound = 1e13;
  QJsonValue coerce(const TableInfo& t, const QString& column, const QJsonValue& v) const;

  std::optional<QJsonObject> getRow(const TableInfo& t, const QString& id);
  // Writes without any access check; records ops and applies stock effects (a sale line
  // lowers its product's stock) unless `stockEffects` is false (history made by the server).
  QJsonObject insertRow(const TableInfo& t, QJsonObject values, bool stockEffects = true);
  QJsonObject updateRow(const TableInfo& t, const QString& id, const QJsonObject& values);
  // A credit account's balance is never taken from a client: it is the sum of the account's
  // ledger entries (debits less credits, to the paisa), set on every write of the account and
  // of its entries.
  void deleteRow(const TableInfo& t, const QString& id);

  // Sync: buckets a user gets, their checksum and count up to an op id, and the ops after one.
  QStringList bucketsFor(const QString& userId);
  struct BucketState {
    qint64 checksum;  // sum modulo 2^32, as a signed 32-bit number
    qint64 count;
  };
  BucketState bucketState(const QString& bucket, qint64 upTo);
  // A bucket's operations after `after` up to `upTo`, at most `limit`, in order, as the JSON
  // array the stream sends, written straight from the rows: the stream's bulk is these pages,
  // and building JSON objects to print them cost most of its time.
  struct OpsPage {
    QByteArray json;  // "[...]"
    int count = 0;
    qint64 lastOpId = 0;
  };
  OpsPage opsPageAfter(const QString& bucket, qint64 after, qint64 upTo, int limit);
  qint64 lastOpId();
  qint64 writeCheckpoint(const QString& userId, const QString& clientId);  // records and answers
  qint64 currentWriteCheckpoint(const QString& userId, const QString& clientId);

  // Waits up to `ms` for a change (an op or a write checkpoint); true when one came.
  bool waitForChange(quint64 seenVersion, int ms);
  quint64 version() const { return version_.load(); }
  void notify();

private:
  // Where a bucket's ops live: a user's bucket reads their row's ops in the shop's bucket.
  struct OpSource {
    QString bucket;
    QString userId;  // empty: the whole bucket
  };
  OpSource opSource(const QString& bucket);
  void createSchema();
  void recordChange(const TableInfo& t, const QString& id, const std::optional<QJsonObject>& before,
                    const std::optional<QJsonObject>& after);
  void appendOp(const QString& bucket, const QString& op, const QString& type, const QString& id,
                const QJsonObject* data);
  std::optional<QString> bucketOf(const TableInfo& t, const QJsonObject& row);
  // Whether a sales, sale_items or sale_deals row belongs to a sale older than the window.
  bool outsideSyncWindow(const TableInfo& t, const QJsonObject& row);
  void applyStockEffect(const QJsonObject& saleItem);
  double ledgerBalance(const QString& accountId);
  void refreshLedgerBalance(const QJsonValue& accountId);
  void buildTables();

  Db db_;
  std::vector<TableInfo> tables_;
  std::map<QString, size_t> byName_;
  std::atomic<quint64> version_{0};
  int syncWindowDays_ = 0;
  std::function<qint64()> now_;
  SignInLimiter* lookups_ = nullptr;
  std::mutex waitMu_;
  std::condition_variable cv_;
};

QString shopBucket(const QString& shopId);
QString globalBucket();
QString userBucket(const QString& userId);

}  // namespace zanvo::ls
