// Typing many different searches into the global search keeps one search alive, not one per
// text typed: what the sheet no longer shows is let go with its provider.
#include "data/search/GlobalSearch.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "features/search/GlobalSearchSheet.h"
#include "support/TestUtil.h"
#include "ui/common/UiClock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

TEST(GlobalSearchMemory, TwoHundredSearchesHoldWhatTheFirstHeld) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema()));
  for (int i = 0; i < 300; ++i)
    localStore().execute("INSERT INTO products(id, shop_id, category_id, name, is_weighed, is_active, track_stock) "
                         "VALUES (?, 's1', 'c1', ?, 0, 1, 1)",
                         {QString("p%1").arg(i), QString("Item %1 Tea").arg(i)});
  state::ProviderContainer container;
  container.overrideWith(currentShopIdProvider,
                         std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                             [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(QString("s1")); }));
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  {
    features::GlobalSearchSheet sheet(container, [](const QString&) {});
    auto type = [&](const QString& text) {
      sheet.field()->setText(text);
      emit sheet.field()->textEdited(text);
      clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
      // The read worker answers on a later turn.
      ASSERT_TRUE(test::waitUntil([&] { return !sheet.loading(); }));
      QCoreApplication::processEvents();  // the turn after which unused providers go
    };
    type("item 1");
    ASSERT_FALSE(sheet.hits().empty());
    const std::size_t nodes = container.nodeCount();
    const std::size_t members = globalSearchProvider.memberCount();
    EXPECT_EQ(members, 1u);
    for (int i = 0; i < 200; ++i) type(QString("item %1").arg(i * 7 % 300));
    EXPECT_EQ(container.nodeCount(), nodes);
    EXPECT_EQ(globalSearchProvider.memberCount(), members);
    EXPECT_FALSE(sheet.hits().empty());
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(globalSearchProvider.memberCount(), 0u);
  ui::setUiClock(nullptr);
  setLocalStore(nullptr);
}
