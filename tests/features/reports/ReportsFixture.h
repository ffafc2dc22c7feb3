#pragma once
// The reports screen over a real database as the owner meets it: the counter's root-view
// fixture (signed-in owner, unlocked lock, the real root view) with a sync status the test
// chooses (first sync done; online or not), the program's clock on the real time (the report
// conditions ask SQLite for 'now'), and helpers that place sales relative to local midnight.
#include "data/reports/ReportQueries.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/reports/ReportsScreen.h"
#include "features/counter/SalesHistoryFixture.h"
#include "support/TimeZoneGuard.h"

#include <QLabel>

namespace zanvo::test {

class ReportsTest : public SalesHistoryTest {
protected:
  void open(QSize size = {1280, 800}) {
    const bool online = online_;
    const bool synced = synced_;
    c->overrideWith(syncStatusProvider,
                    std::function<void(state::Ref&, state::StreamSink<SyncStatus>)>(
                        [online, synced](state::Ref&, state::StreamSink<SyncStatus> sink) {
                          SyncStatus s;
                          s.connected = online;
                          s.hasSynced = synced;
                          sink.data(s);
                        }));
    start("owner", size);
    go("/reports");
    waitForFigures();
  }
  features::reports::ReportsScreen* screen() const { return app->findChild<features::reports::ReportsScreen*>(); }

  // Lets the worker connection's results arrive and the screen redraw.
  void waitForFigures() {
    for (int i = 0; i < 20; ++i) {
      settle(2);
      QTest::qWait(15);
    }
  }

  QString text(const QString& name) const {
    auto* l = find<QLabel>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
  }
  bool shown(const QString& name) const {
    auto* w = find<QWidget>(name);
    return w && screen() && w->isVisibleTo(screen());
  }

  bool online_ = true;
  bool synced_ = true;
  TimeZoneGuard zone_{"Asia/Karachi"};
};

}  // namespace zanvo::test
