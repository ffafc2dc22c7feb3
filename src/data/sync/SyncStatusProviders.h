#pragma once
// The sync state as the screens see it: the local store's status as a stream, whether the
// sync has shown no sign of life for a while, and whether a status never moved.
#include "platform/db/SyncStatus.h"
#include "platform/state/State.h"

namespace zanvo {

// True when nothing has happened since the sync client started: not connected, connecting,
// downloading or uploading; no last sync time; has-synced not yes; no errors.
bool isPristineSyncStatus(const SyncStatus& status);

// True when downloaded data could not be stored because the local disk is full: the
// indicators then name the disk, not the network. It clears once a write succeeds again.
bool isDiskFullSyncStatus(const SyncStatus& status);

// The store's current status, then every status it publishes.
extern const state::StreamProvider<SyncStatus> syncStatusProvider;

// False at once; true once the status has stayed absent or pristine for the silence delay
// (8 s); false again on the next status that is not pristine.
extern const state::StreamProvider<bool> syncSilentProvider;

// The silence delay in milliseconds; tests shorten it.
void setSyncSilenceDelayMs(int ms);
int syncSilenceDelayMs();

}  // namespace zanvo
