#pragma once
// The process-wide local database handle, opened once at start-up and used by every
// repository, plus the two pieces each live-query provider repeats: opening a watched
// query whose lifetime follows the provider, and reading typed values out of a row.
#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo {

LocalStore& localStore();  // throws InvalidStateError when no database was installed
bool hasLocalStore();
void setLocalStore(std::unique_ptr<LocalStore> store);

// Opens a live query on the process-wide store for a stream provider's build: the mapped
// result goes to `sink` at once and after each committed change to a table the statement
// reads. A failed statement or a failed mapping ends the stream with that error (later
// results are ignored until the provider rebuilds) and is reported to the container's
// failure observer under the provider's identity. The query stops when the provider rebuilds
// or is released.
template <class T>
void liveQuery(state::Ref& ref, state::StreamSink<T> sink, const QString& sql, const SqlArgs& args,
               std::function<T(const Rows&)> map, const QStringList& extraTables = {});

// Same, with each result handed to `onRows`, which delivers to the sink itself (for
// providers that read more rows per result before they emit). A non-empty `name` replaces
// the provider's identity in failure reports.
void liveQueryRaw(state::Ref& ref, const QString& name, const QString& sql, const SqlArgs& args,
                  std::function<void(const Rows&)> onRows,
                  std::function<void(std::exception_ptr, const QString&)> onError,
                  const QStringList& extraTables = {});

// A live computation on the store's read-only worker connection (platform/db/ReadWorker), for
// queries too slow for the UI thread. At once and after each committed change to one of
// `tables`, `prepare` runs on the UI thread (read the clock and the keys there) and gives the
// job; the job runs on the worker, all its queries in one read transaction, and its value
// goes to `sink` on the UI thread. A provider has one job at a time: changes while it runs
// give one more run after it, so values arrive in the order asked and the last one follows
// the last change. Failures end the stream and are reported as liveQueryRaw's are. The work
// stops when the provider rebuilds or is released. A store without a file of its own (in
// memory) runs the job on the UI thread instead. A non-empty `lane` names a worker of its
// own (a second read connection), so long jobs there run beside the others, not before them.
template <class T>
void liveWorkerQuery(state::Ref& ref, state::StreamSink<T> sink, const QStringList& tables,
                     std::function<std::function<T(SqlExecutor&)>()> prepare, const QString& lane = {});

// One run of a worker query: the job (worker thread) and what applies its result (UI thread).
struct WorkerRun {
  std::function<void(SqlExecutor&)> job;
  std::function<void()> apply;
};
void liveWorkerQueryRaw(state::Ref& ref, const QStringList& tables, std::function<WorkerRun()> prepare,
                        std::function<void(std::exception_ptr, const QString&)> onError, const QString& lane = {});

// A statement with its bound values.
struct SqlStatement {
  QString sql;
  SqlArgs args;
};

// A new row id: random UUID v4, lower-case canonical text.
QString newId();

// Each row through T::fromRow, in order.
template <class T>
std::vector<T> rowsAs(const Rows& rows) {
  std::vector<T> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(T::fromRow(r));
  return out;
}

// ----- reading rows -----
// Required values fail with WrongTypeError naming the column; optional ones give nullopt
// for NULL and fail for a value of the wrong kind.
namespace rowread {
QString requireText(const Row& row, const QString& column);
std::optional<QString> optText(const Row& row, const QString& column);
// Checks the column is text or NULL without keeping it.
void checkTextOrNull(const Row& row, const QString& column);
// Checks the column is text and not NULL without keeping it.
void checkText(const Row& row, const QString& column);
double requireReal(const Row& row, const QString& column);
std::optional<double> optReal(const Row& row, const QString& column);
// Whole numbers truncate toward zero.
std::optional<qint64> optInt(const Row& row, const QString& column);
void checkNumberOrNull(const Row& row, const QString& column);
// ISO-8601 date-time; NULL, empty or unparsable give nullopt.
std::optional<QDateTime> optDateTime(const Row& row, const QString& column);
std::optional<QDateTime> parseIsoDateTime(const QString& text);
}  // namespace rowread

// ----- template bodies -----

template <class T>
void liveQuery(state::Ref& ref, state::StreamSink<T> sink, const QString& sql, const SqlArgs& args,
               std::function<T(const Rows&)> map, const QStringList& extraTables) {
  liveQueryRaw(
      ref, QString(), sql, args,
      [sink, map = std::move(map)](const Rows& rows) { sink.data(map(rows)); },
      [sink](std::exception_ptr e, const QString& text) { sink.error(e, text); }, extraTables);
}

template <class T>
void liveWorkerQuery(state::Ref& ref, state::StreamSink<T> sink, const QStringList& tables,
                     std::function<std::function<T(SqlExecutor&)>()> prepare, const QString& lane) {
  // The worker keeps the last value it computed and compares there, off the UI thread: a run
  // that changed nothing hands nothing over, and a changed value is taken without being
  // compared again (a year of trend buckets, cold in the cache after a wait, is not cheap).
  // Runs of one query never overlap, so only one thread touches `last` at a time.
  struct Result {
    std::optional<T> value;
    std::shared_ptr<const state::RowDigests> digests;  // a list's row digests, made on the worker
    bool first = false;
  };
  auto last = std::make_shared<std::optional<T>>();
  liveWorkerQueryRaw(
      ref, tables,
      [sink, last, prepare = std::move(prepare)]() {
        auto compute = prepare();
        auto slot = std::make_shared<Result>();
        return WorkerRun{[compute = std::move(compute), slot, last](SqlExecutor& db) {
                           T value = compute(db);
                           if constexpr (std::equality_comparable<T>) {
                             if (*last && **last == value) return;
                             slot->first = !*last;
                             *last = value;
                           } else {
                             slot->first = true;
                           }
                           slot->digests = state::rowDigestsOf(value);
                           slot->value.emplace(std::move(value));
                         },
                         [sink, slot]() {
                           if (!slot->value) return;
                           // The first value of a new build still meets the one kept from the last.
                           if (slot->first) sink.data(std::move(*slot->value), std::move(slot->digests));
                           else sink.replace(std::move(*slot->value), std::move(slot->digests));
                         }};
      },
      [sink](std::exception_ptr e, const QString& text) { sink.error(e, text); }, lane);
}

}  // namespace zanvo
