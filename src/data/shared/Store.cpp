/*
 * Holds the one open database, keeps provider queries running against it and reads typed cells
 * from their rows. A live query passes through a watch on the store: each result goes to a
 * callback, or, for slow work, each commit starts a job on a read worker whose result is applied
 * afterwards. Both kinds share an ended flag between their callbacks and the provider's dispose
 * step, so nothing is delivered after a failure or a release. The row readers throw on a wrong
 * kind of value, and that exception ends the live query whose mapping called them.
 */
#include "data/shared/Store.h"

#include "platform/db/ReadWorker.h"

#include <QPointer>

#include <QRegularExpression>
#include <QUuid>
#include <QTimeZone>

namespace zanvo {

namespace {
// The static inside the function is built on first use, so code running during static
// initialisation finds an empty slot and not an unconstructed one.
std::unique_ptr<LocalStore>& storeSlot() {
  static std::unique_ptr<LocalStore> store;
  return store;
}

QString describe(std::exception_ptr e) {
  try {
    // Rethrowing is the way to get at the type inside an exception_ptr. Handlers are tried in
    // order, so an AppError gives its own text before the general case is reached.
    std::rethrow_exception(e);
  } catch (const AppError& err) {
    return err.toString();
  } catch (const std::exception& err) {
    return QString::fromUtf8(err.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}
}  // namespace

LocalStore& localStore() {
  auto& s = storeSlot();
  if (!s) throw InvalidStateError(QStringLiteral("The local database is not open"));
  return *s;
}

// QUuid writes its hex digits in lower case already (NewIdTest holds it).
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool hasLocalStore() { return storeSlot() != nullptr; }

// Installing a store destroys the one held before, so a reference taken earlier from localStore()
// must not be used after this call.
void setLocalStore(std::unique_ptr<LocalStore> store) { storeSlot() = std::move(store); }

void liveQueryRaw(state::Ref& ref, const QString& name, const QString& sql, const SqlArgs& args,
                  std::function<void(const Rows&)> onRows,
                  std::function<void(std::exception_ptr, const QString&)> onError,
                  const QStringList& extraTables) {
  // Shared by the row callback, the failure path and the dispose step; once true it stays true,
  // and a rebuilt provider gets a new flag.
  auto ended = std::make_shared<bool>(false);
  state::ProviderContainer* container = &ref.container();
  // Failures are reported, and throttled, per provider: a family member under "<family>(<key>)".
  const QString label = name.isEmpty() ? ref.identity() : name;
  auto fail = [ended, container, label, onError](std::exception_ptr e, const QString& text) {
    if (*ended) return;
    *ended = true;
    container->reportFailure(label, e, text);
    if (onError) onError(e, text);
  };
  auto watch = localStore().watch(
      sql, args,
      [ended, onRows, fail](const Rows& rows) {
        if (*ended) return;
        try {
          onRows(rows);
        } catch (...) {
          auto e = std::current_exception();
          fail(e, describe(e));
        }
      },
      [fail](const SqliteError& err) { fail(std::make_exception_ptr(err), err.toString()); },
      extraTables);
  std::shared_ptr<Watch> held(std::move(watch));
  // This callback owns the watch: the captured pointer keeps it alive after the function returns,
  // and resetting it ends the query. The flag is set first, so a result arriving during the
  // teardown is dropped.
  ref.onDispose([held, ended]() mutable {
    *ended = true;
    held.reset();
  });
}

namespace {
// The store's read worker of `lane` (its object name; empty for the shared one), made on first
// use as a child of the store (so it goes with it); none for an in-memory store or one whose
// file was released.
ReadWorker* readWorkerOf(LocalStore& store, const QString& lane) {
  if (store.fileReleased() || !ReadWorker::canServe(store.path())) return nullptr;
  for (auto* w : store.findChildren<ReadWorker*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->objectName() == lane) return w;
  auto* worker = new ReadWorker(store.path(), &store);
  worker->setObjectName(lane);
  return worker;
}

// State of one worker query, shared by its runner, the job's completion and the dispose step. A
// commit during a run sets again, which asks for another run once the current one is done.
struct WorkerQueryState {
  bool ended = false;
  bool running = false;
  bool again = false;
  QPointer<ReadWorker> worker;  // found once, not looked up among the store's children per run
};
}  // namespace

void liveWorkerQueryRaw(state::Ref& ref, const QStringList& tables, std::function<WorkerRun()> prepare,
                        std::function<void(std::exception_ptr, const QString&)> onError, const QString& lane) {
  auto st = std::make_shared<WorkerQueryState>();
  state::ProviderContainer* container = &ref.container();
  const QString label = ref.identity();
  auto fail = [st, container, label, onError](std::exception_ptr e, const QString& text) {
    if (st->ended) return;
    st->ended = true;
    container->reportFailure(label, e, text);
    if (onError) onError(e, text);
  };
  // Becomes null when the store is destroyed, which the runner checks before each run.
  QPointer<LocalStore> store = &localStore();
  auto runner = std::make_shared<std::function<void()>>();
  // The runner needs itself for a repeat run. A strong pointer stored inside its own function
  // would form a cycle and never be freed, so it keeps a weak one, and the watch and dispose
  // callbacks hold the strong ones.
  std::weak_ptr<std::function<void()>> weakRunner = runner;
  *runner = [st, store, prepare = std::move(prepare), fail, weakRunner, lane]() {
    if (st->ended || !store) return;
    // Again is a flag and not a count: three commits during one job give one further run, which
    // reads the state after all three.
    if (st->running) {
      st->again = true;
      return;
    }
    WorkerRun run;
    try {
      run = prepare();
    } catch (...) {
      auto e = std::current_exception();
      fail(e, describe(e));
      return;
    }
    // The cached worker is passed over once the store's file is released; the lookup then gives
    // null and the job takes the path below.
    ReadWorker* worker = st->worker && !store->fileReleased() ? st->worker.data() : readWorkerOf(*store, lane);
    st->worker = worker;
    if (!worker) {
      try {
        // The read transaction closes before apply runs, so delivering the value does not hold it
        // open.
        store->readTransaction([&](SqlExecutor& db) { run.job(db); });
        run.apply();
      } catch (...) {
        auto e = std::current_exception();
        fail(e, describe(e));
      }
      return;
    }
    st->running = true;
    worker->submit(std::move(run.job), [st, apply = std::move(run.apply), fail, weakRunner](std::exception_ptr e) {
      st->running = false;
      // The provider may have been released while the job ran; its result is then dropped without
      // being applied.
      if (st->ended) return;
      if (e) {
        fail(e, describe(e));
        return;
      }
      try {
        apply();
      } catch (...) {
        auto err = std::current_exception();
        fail(err, describe(err));
        return;
      }
      if (st->again) {
        // Cleared before the repeat run, as a commit during that run must be able to set it anew.
        st->again = false;
        if (auto r = weakRunner.lock()) (*r)();
      }
    });
  };
  // No statement: the watch exists for its table list and its commit timing.
  auto watch = store->watch(
      QString(), {}, [runner](const Rows&) { (*runner)(); },
      [fail](const SqliteError& err) { fail(std::make_exception_ptr(err), err.toString()); }, tables);
  std::shared_ptr<Watch> held(std::move(watch));
  ref.onDispose([held, st, runner]() mutable {
    st->ended = true;
    held.reset();
  });
}

namespace rowread {

namespace {
// Being noreturn, a call to this can end a switch case without a break: control cannot fall into
// the next label.
[[noreturn]] void wrongType(const QString& column, const QString& what) {
  throw WrongTypeError(QStringLiteral("Column %1 %2").arg(column, what));
}
bool isText(const QVariant& v) {
  return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}
}  // namespace

QString requireText(const Row& row, const QString& column) {
  // A wrong kind already throws inside optText, so just NULL is left to refuse here. An empty
  // string passes.
  auto v = optText(row, column);
  if (!v) wrongType(column, QStringLiteral("is NULL"));
  return *v;
}

std::optional<QString> optText(const Row& row, const QString& column) {
  // SQLite's own kinds are read straight from the row; values made by hand go through QVariant.
  const int i = row.indexOf(column);
  switch (row.kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::text: return row.textAt(i);
    case CellKind::integer:
    case CellKind::real: wrongType(column, QStringLiteral("is not text"));
    // Blob and hand-made cells go on to the QVariant check, where a byte array also counts as
    // text.
    default: break;
  }
  const QVariant v = row.at(i);
  if (v.isNull()) return std::nullopt;
  if (!isText(v)) wrongType(column, QStringLiteral("is not text"));
  return v.toString();
}

namespace {
// Whether the column holds text, without making a QString of it; nullopt for NULL.
std::optional<bool> holdsText(const Row& row, const QString& column) {
  const int i = row.indexOf(column);
  switch (row.kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::text:
    case CellKind::blob: return true;
    case CellKind::integer:
    case CellKind::real: return false;
    case CellKind::variant: break;
  }
  const QVariant v = row.at(i);
  if (v.isNull()) return std::nullopt;
  return isText(v);
}
}  // namespace

void checkTextOrNull(const Row& row, const QString& column) {
  // An empty optional does not equal false, so NULL passes and just a non-text value throws.
  if (holdsText(row, column) == false) wrongType(column, QStringLiteral("is not text"));
}

void checkText(const Row& row, const QString& column) {
  const auto text = holdsText(row, column);
  if (!text) wrongType(column, QStringLiteral("is NULL"));
  if (!*text) wrongType(column, QStringLiteral("is not text"));
}

double requireReal(const Row& row, const QString& column) {
  auto v = optReal(row, column);
  if (!v) wrongType(column, QStringLiteral("is NULL"));
  return *v;
}

std::optional<double> optReal(const Row& row, const QString& column) {
  const int i = row.indexOf(column);
  switch (row.kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::integer:
    case CellKind::real: return row.realAt(i);
    // Text is refused even when it looks numeric: "5" throws, while an integer cell 5 reads as
    // 5.0.
    case CellKind::text: wrongType(column, QStringLiteral("is not a number"));
    default: break;
  }
  const QVariant v = row.at(i);
  if (v.isNull()) return std::nullopt;
  if (!isNumber(v)) wrongType(column, QStringLiteral("is not a number"));
  return v.toDouble();
}

std::optional<qint64> optInt(const Row& row, const QString& column) {
  const int i = row.indexOf(column);
  switch (row.kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::integer:
    case CellKind::real: return row.integerAt(i);  // a real truncates toward zero
    case CellKind::text: wrongType(column, QStringLiteral("is not a number"));
    default: break;
  }
  const QVariant v = row.at(i);
  if (v.isNull()) return std::nullopt;
  if (!isNumber(v)) wrongType(column, QStringLiteral("is not a number"));
  // QVariant's own conversion to a whole number rounds, so 2.7 would give 3. The cast truncates to
  // 2, and -2.7 to -2, matching the integer and real cells above.
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return qint64(v.toDouble());
  return v.toLongLong();
}

// Reads the number and drops it; the call is made for the exception it throws on a wrong kind.
void checkNumberOrNull(const Row& row, const QString& column) { (void)optReal(row, column); }

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
  if (!dt.isValid()) {
    // Six fractional digits (microseconds) as other clients write them.
    static const QRegularExpression micro(QStringLiteral("^(.*\\.\\d{3})\\d+(.*)\\z"));
    // The first group ends after three fractional digits and the second keeps the zone:
    // "10:20:30.123456Z" is rejoined as "10:20:30.123Z". The extra digits are cut, not rounded.
    auto m = micro.match(t);
    if (m.hasMatch()) dt = QDateTime::fromString(m.captured(1) + m.captured(2), Qt::ISODateWithMs);
  }
  if (!dt.isValid()) {
    // A bare date counts as its midnight.
    QDate d = QDate::fromString(t, Qt::ISODate);
    // Midnight in the device's time zone, or the day's first valid moment where a clock change
    // skips midnight.
    if (d.isValid()) dt = d.startOfDay();
  }
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

// Unlike the other readers this one does not throw on a wrong kind: a number gives nullopt and is
// not taken as a timestamp.
std::optional<QDateTime> optDateTime(const Row& row, const QString& column) {
  const int i = row.indexOf(column);
  switch (row.kindAt(i)) {
    case CellKind::null:
    case CellKind::integer:
    case CellKind::real: return std::nullopt;
    case CellKind::text: return parseIsoDateTime(row.textAt(i));
    default: break;
  }
  const QVariant v = row.at(i);
  if (v.isNull() || !isText(v)) return std::nullopt;
  return parseIsoDateTime(v.toString());
}

}  // namespace rowread
}  // namespace zanvo
