#pragma once
// What the sync indicators show, decided from the status alone so it can be checked
// without widgets. The widgets call these and draw the result.
#include "data/sync/SyncStatusProviders.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zanvo::ui {

enum class SyncKind { offline, connecting, receiving, saving, synced };
enum class SyncColor { warning, info, success };

struct ChipView {
  SyncKind kind;
  QString label;
  SyncColor color;
  bool pulse;
  bool operator==(const ChipView&) const = default;
};

// The first matching rule of the chip's table; `settled` turns "Synced" into "Online".
ChipView resolveSyncChip(const std::optional<SyncStatus>& status, bool silent, bool settled);

// The offline banner: none, or its icon and text.
struct BannerView {
  QString icon;
  QString text;
  bool operator==(const BannerView&) const = default;
};
std::optional<BannerView> offlineBannerFor(const std::optional<SyncStatus>& status, bool silent);
// The dropped-writes banner text for the tables of the dropped entries, in list order.
std::optional<QString> droppedWritesBannerText(const QStringList& tables);

// The diagnostics sheet's "Last synced: ..." line (local time, milliseconds, microseconds
// when not zero).
QString lastSyncedText(const std::optional<SyncStatus>& status);

// Whether the first-sync screen stands in place of the page.
bool showFirstSyncScreen(bool hasSession, const std::optional<SyncStatus>& status);

}  // namespace zanvo::ui
