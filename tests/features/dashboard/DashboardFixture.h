#pragma once
// The home dashboard over a real database as an owner or a colleague meets it: the counter's
// root-view fixture (signed-in user, unlocked lock, synced feed) with the store marked as having
// finished its first sync, and helpers that place sales relative to the real clock (the day
// conditions ask SQLite for 'now').
#include "features/dashboard/DashboardScreen.h"
#include "features/counter/SalesHistoryFixture.h"
#include "support/TestUtil.h"

namespace zanvo::test {

class DashboardTest : public SalesHistoryTest {
protected:
  void open(const QString& role = QStringLiteral("owner"), QSize size = {1280, 800}, bool synced = true) {
    if (synced) localStore().markSynced(QDateTime::currentDateTimeUtc());
    start(role, size);
    go("/home");
    // The figures come from the read worker: wait for the screen to leave its placeholders.
    if (synced) {
      EXPECT_TRUE(waitUntil([&] { return screen() && !screen()->isLoading(); }));
    }
    settle();
  }
  // Waits (at most 5 s) for what the read worker delivers to reach the screen.
  static bool eventually(const std::function<bool()>& done) { return waitUntil(done); }
  features::dashboard::DashboardScreen* screen() const { return app->findChild<features::dashboard::DashboardScreen*>(); }
};

}  // namespace zanvo::test
