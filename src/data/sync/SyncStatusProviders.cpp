/*
 * Turns the store's status signal into a stream and derives a silence flag from it.
 * `syncSilentProvider` watches `syncStatusProvider`, so a new status reruns it: it emits false,
 * then starts a one-shot timer only if the status is absent or pristine.
 */
#include "data/sync/SyncStatusProviders.h"

#include "data/shared/Store.h"

#include <QMetaObject>
#include <QTimer>

namespace zanvo {

namespace {
int& silenceDelay() {
  static int ms = 8000;
  return ms;
}
}  // namespace

void setSyncSilenceDelayMs(int ms) { silenceDelay() = ms; }
int syncSilenceDelayMs() { return silenceDelay(); }

bool isPristineSyncStatus(const SyncStatus& s) {
  // A has-synced value that is not known counts like false here; only true ends the pristine
  // state.
  return !s.connected && !s.connecting && !s.downloading && !s.uploading && !s.lastSyncedAt && s.hasSynced != true &&
         !s.downloadError && !s.uploadError;
}

bool isDiskFullSyncStatus(const SyncStatus& s) { return s.downloadError && isDiskFullError(*s.downloadError); }

const state::StreamProvider<SyncStatus> syncStatusProvider{
    "syncStatusProvider", [](state::Ref& ref, state::StreamSink<SyncStatus> sink) {
      if (!hasLocalStore()) return;  // stays loading until a database exists
      LocalStore& db = localStore();
      // The signal reports later changes only, so the present status is sent first.
      sink.data(db.status());
      auto conn = QObject::connect(&db, &LocalStore::statusChanged, &db, [sink](const SyncStatus& s) { sink.data(s); });
      ref.onDispose([conn] { QObject::disconnect(conn); });
    },
    state::keepAlive};

const state::StreamProvider<bool> syncSilentProvider{
    "syncSilentProvider", [](state::Ref& ref, state::StreamSink<bool> sink) {
      const auto& status = ref.watch(syncStatusProvider);
      const SyncStatus* s = status.valuePtr();
      sink.data(false);
      if (s && !isPristineSyncStatus(*s)) return;
      // A new status rebuilds this provider, which stops the pending wait.
      auto* timer = new QTimer();
      timer->setSingleShot(true);
      QObject::connect(timer, &QTimer::timeout, [sink] { sink.data(true); });
      // The delay is read at each start, so a changed value applies from the next wait, not to one
      // already running.
      timer->start(silenceDelay());
      // Stopping keeps the timer from writing to a disposed provider; the object is still valid
      // after `deleteLater()`, which deletes it later from the event loop.
      ref.onDispose([timer] { timer->deleteLater(); timer->stop(); });
    },
    state::keepAlive};

}  // namespace zanvo
