// The shell's kept pages: the least recently used goes beyond the capacity, a new epoch (user,
// role, shop kind, day) drops them all, and the page on show is never deleted under it.
#include "ui/shell/KeptPages.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using zanvo::ui::KeptPages;

namespace {
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

TEST(KeptPages, KeepsTheMostRecentlyUsedWithinItsCapacity) {
  KeptPages kept(2);
  QPointer<QWidget> a = new QWidget, b = new QWidget, c = new QWidget;
  kept.keep("/a", a, "e", a);
  kept.keep("/b", b, "e", b);
  EXPECT_EQ(kept.find("/a", "e"), a.data());
  kept.keep("/a", a, "e", a);  // used again: /b is now the oldest
  kept.keep("/c", c, "e", c);
  runDeferredDeletes();
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
  EXPECT_EQ(kept.find("/b", "e"), nullptr);
  EXPECT_EQ(kept.find("/c", "e"), c.data());
  EXPECT_EQ(kept.size(), 2);
  kept.dropAll(nullptr);
  runDeferredDeletes();
  EXPECT_FALSE(a);
  EXPECT_FALSE(c);
}

TEST(KeptPages, AnotherEpochDropsEveryPageButTheOneOnShow) {
  struct Case {
    const char* name;
    bool throughFind;  // the epoch met first by a look-up, else by keeping the next page
  };
  for (const Case& tc : {Case{"look-up", true}, Case{"keep", false}}) {
    KeptPages kept(4);
    QPointer<QWidget> home = new QWidget, stock = new QWidget, next = new QWidget;
    kept.keep("/home", home, "owner|31 Oct", home);
    kept.keep("/stock", stock, "owner|31 Oct", stock);
    if (tc.throughFind) {
      EXPECT_EQ(kept.find("/home", "owner|1 Nov"), nullptr) << tc.name;
      kept.keep("/sales", next, "owner|1 Nov", next);
    } else {
      kept.keep("/sales", next, "admin|31 Oct", stock);  // /stock still on show
    }
    runDeferredDeletes();
    EXPECT_FALSE(home) << tc.name;
    EXPECT_EQ(bool(stock), !tc.throughFind) << tc.name;
    EXPECT_FALSE(kept.holds(stock)) << tc.name;
    EXPECT_TRUE(next) << tc.name;
    EXPECT_EQ(kept.size(), 1) << tc.name;
    delete stock;
    kept.dropAll(nullptr);
    runDeferredDeletes();
  }
}

TEST(KeptPages, APageDeletedElsewhereIsNotGivenBack) {
  KeptPages kept(3);
  auto* page = new QWidget;
  kept.keep("/home", page, "e", page);
  delete page;
  EXPECT_EQ(kept.find("/home", "e"), nullptr);
  EXPECT_EQ(kept.size(), 0);
}
