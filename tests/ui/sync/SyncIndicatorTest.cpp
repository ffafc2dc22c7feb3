/*
 * Checks how a sync status becomes what the user sees: functions turn a SyncStatus into a chip's
 * label and colour or a banner's text, and the SyncChip widget shows the result for the status its
 * SyncFeed last received. Tests build statuses with st(), then compare exact texts, move time by
 * hand on a fake clock, or read painted pixels. The locale and the UI clock are shared by the
 * process, so a test that changes either puts it back at its end; the English expectations of
 * other tests rely on that.
 */
#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/sync/SyncRules.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Theme.h"
#include "platform/errors/Errors.h"

#include <QLabel>
#include <cerrno>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {
// Sets the four flags only; errors, progress and hasSynced keep their defaults until a test fills
// them in, so a status says just what its case is about.
SyncStatus st(bool connected, bool connecting = false, bool downloading = false, bool uploading = false) {
  SyncStatus s;
  s.connected = connected;
  s.connecting = connecting;
  s.downloading = downloading;
  s.uploading = uploading;
  return s;
}
}  // namespace

TEST(SyncChipRules, Table) {
  auto tooMany = std::make_shared<SyncResponseError>("slots full", 429);
  SyncStatus offline429 = st(false);
  offline429.downloadError = tooMany;
  SyncStatus uploadOnly429 = st(true);
  uploadOnly429.uploadError = tooMany;
  SyncStatus other429 = st(true);
  other429.downloadError = std::make_shared<SyncResponseError>("bad", 500);
  other429.uploadError = tooMany;  // only the download error counts while there is one
  SyncStatus oneOfThree = st(true, false, true);
  // The pair is total, then done: 1 of 3 is 33.3 and shows 33%, 2 of 3 is 66.7 and shows 67%, so
  // the figure is rounded, not cut. A total of 0 gives no percentage, as there is nothing to
  // divide by.
  oneOfThree.downloadProgress = DownloadProgress{3, 1};
  SyncStatus twoOfThree = st(true, false, true);
  twoOfThree.downloadProgress = DownloadProgress{3, 2};
  SyncStatus zeroTotal = st(true, false, true);
  zeroTotal.downloadProgress = DownloadProgress{0, 0};

  struct C { const char* name; std::optional<SyncStatus> s; bool silent; bool settled; ChipView want; };
  // The table fixes which fact wins. A 429 counts before the connection flags, but an upload's 429
  // counts only without a download error. Receiving beats saving, a status with no flag set means
  // offline, and settled changes the word from "Synced" to "Online".
  const std::vector<C> cases = {
      {"silent no status", std::nullopt, true, false, {SyncKind::connecting, "Sync not active", SyncColor::warning, false}},
      {"no status", std::nullopt, false, false, {SyncKind::connecting, "Connecting\u2026", SyncColor::warning, true}},
      {"429 beats offline", offline429, false, false,
       {SyncKind::connecting, "Waiting for a free slot\u2026", SyncColor::warning, true}},
      {"upload 429", uploadOnly429, false, false,
       {SyncKind::connecting, "Waiting for a free slot\u2026", SyncColor::warning, true}},
      {"download error wins", other429, false, false, {SyncKind::synced, "Synced", SyncColor::success, false}},
      {"offline", st(false), false, false, {SyncKind::offline, "Offline", SyncColor::warning, false}},
      {"connecting", st(false, true), false, false, {SyncKind::connecting, "Connecting\u2026", SyncColor::warning, true}},
      {"receiving no progress", st(true, false, true), false, false,
       {SyncKind::receiving, "Receiving updates\u2026", SyncColor::info, true}},
      {"receiving zero total", zeroTotal, false, false,
       {SyncKind::receiving, "Receiving updates\u2026", SyncColor::info, true}},
      {"receiving 33", oneOfThree, false, false, {SyncKind::receiving, "Receiving updates\u2026 33%", SyncColor::info, true}},
      {"receiving 67", twoOfThree, false, false, {SyncKind::receiving, "Receiving updates\u2026 67%", SyncColor::info, true}},
      {"receiving beats saving", st(true, false, true, true), false, false,
       {SyncKind::receiving, "Receiving updates\u2026", SyncColor::info, true}},
      {"saving", st(true, false, false, true), false, false,
       {SyncKind::saving, "Saving your changes\u2026", SyncColor::info, true}},
      {"synced", st(true), false, false, {SyncKind::synced, "Synced", SyncColor::success, false}},
      {"online", st(true), false, true, {SyncKind::synced, "Online", SyncColor::success, false}},
  };
  for (const C& c : cases) EXPECT_EQ(resolveSyncChip(c.s, c.silent, c.settled), c.want) << c.name;
}

TEST(SyncChipRules, SettleTimerOnFakeClock) {
  FakeUiClock clock;
  // The fake clock goes in before the chip is built, so that the chip's timer runs on it and time
  // moves only when the test says so.
  setUiClock(&clock);
  applyAppTheme(ThemeMode::light);
  SyncFeed feed;
  feed.setStatus(st(true));
  {
    // The inner block destroys the chip first, so the count of pending timers below shows whether
    // it left one behind, and the clock is taken out only when no chip uses it.
    SyncChip chip(feed);
    EXPECT_EQ(chip.label(), "Synced");
    // 1499 ms is one short of the 1.5 s wait and the next single millisecond completes it, which
    // pins the limit exactly.
    clock.advanceMs(1499);
    EXPECT_EQ(chip.label(), "Synced");
    clock.advanceMs(1);
    EXPECT_EQ(chip.label(), "Online");
    // Half a second of uploading, then synced again: a fresh 1.5 s of "Synced".
    feed.setStatus(st(true, false, false, true));
    EXPECT_EQ(chip.label(), "Saving your changes\u2026");
    EXPECT_TRUE(chip.pulsing());
    clock.advanceMs(500);
    feed.setStatus(st(true));
    EXPECT_EQ(chip.label(), "Synced");
    EXPECT_FALSE(chip.pulsing());
    // Counted from the second "Synced", 1000 ms is too early and 500 more make 1500. Were the
    // first wait still in force, the chip would say "Online" at once.
    clock.advanceMs(1000);
    EXPECT_EQ(chip.label(), "Synced");
    clock.advanceMs(500);
    EXPECT_EQ(chip.label(), "Online");
    feed.setStatus(st(false));
    EXPECT_EQ(chip.label(), "Offline");
  }
  EXPECT_EQ(clock.pendingTimers(), 0);
  setUiClock(nullptr);
}

// A chip left connecting draws its ring only while it is on screen: on a page kept hidden, or a
// window minimised for hours, it wakes nothing.
TEST(SyncChipRules, ThePulseRunsOnlyWhileTheChipIsShown) {
  applyAppTheme(ThemeMode::light);
  SyncFeed feed;
  feed.setStatus(st(false, true));
  QWidget page;
  // The page owns the chip and deletes it. The feed is declared before the page, so it is still
  // there when the chip goes.
  auto* chip = new SyncChip(feed, &page);
  // pulsing() tells what the status calls for and animating() whether it is really running: a
  // connecting chip not yet shown has the first without the second.
  EXPECT_TRUE(chip->pulsing());
  EXPECT_FALSE(chip->animating());
  page.show();
  EXPECT_TRUE(chip->animating());
  page.hide();
  EXPECT_FALSE(chip->animating()) << "a hidden page's chip keeps waking the UI thread";
  page.show();
  EXPECT_TRUE(chip->animating());
  feed.setStatus(st(true));
  EXPECT_FALSE(chip->pulsing());
  EXPECT_FALSE(chip->animating());
  feed.setStatus(st(false, true));
  EXPECT_TRUE(chip->animating());
}

TEST(SyncBanners, OfflineAndDropped) {
  // Connected yet never synced still gets a banner, as no data has arrived; once hasSynced is set,
  // neither the connected nor the connecting status does.
  SyncStatus neverSynced = st(true);
  neverSynced.hasSynced = false;
  SyncStatus synced = st(true);
  synced.hasSynced = true;
  SyncStatus connectingSynced = st(false, true);
  connectingSynced.hasSynced = true;
  EXPECT_EQ(offlineBannerFor(std::nullopt, false)->text, "You're offline - changes will sync when reconnected.");
  EXPECT_EQ(offlineBannerFor(std::nullopt, true)->icon, "sync");
  EXPECT_EQ(offlineBannerFor(neverSynced, false)->text, "Data abhi tak nahi aaya - sync chal raha hai\u2026");
  EXPECT_FALSE(offlineBannerFor(synced, false));
  EXPECT_FALSE(offlineBannerFor(connectingSynced, false));

  EXPECT_FALSE(droppedWritesBannerText({}));
  // The list holds one table name per lost record, repeats included. Three entries with two
  // distinct names give "3 records (2 tables)"; when all entries name one table, it is named
  // instead of counted, and a single entry takes the singular.
  EXPECT_EQ(*droppedWritesBannerText({"sales", "sales", "sale_items"}),
            "3 records (2 tables) could not be saved to the server. Tap for details.");
  EXPECT_EQ(*droppedWritesBannerText({"customers"}),
            "1 record (customers) could not be saved to the server. Tap for details.");
  EXPECT_EQ(*droppedWritesBannerText({"sales", "sales"}),
            "2 records (sales) could not be saved to the server. Tap for details.");
}

TEST(SyncBanners, PristineStatus) {
  SyncStatus s;
  EXPECT_TRUE(isPristineSyncStatus(s));
  s.uploadError = std::make_shared<SyncResponseError>("x", 500);
  EXPECT_FALSE(isPristineSyncStatus(s));
  SyncStatus h;
  h.hasSynced = true;
  EXPECT_FALSE(isPristineSyncStatus(h));
  EXPECT_EQ(lastSyncedText(std::nullopt), "Last synced: never");
}

// The chip, the banners and the diagnostics line speak the screen's language: in Urdu every
// one is in Urdu script, in Roman Urdu none is the English text, and the numbers stay in.
TEST(SyncTexts, FollowTheLanguage) {
  SyncStatus oneOfThree = st(true, false, true);
  oneOfThree.downloadProgress = DownloadProgress{3, 1};
  SyncStatus neverSynced = st(true);
  neverSynced.hasSynced = false;
  // The order is fixed, as the checks below pick texts by position: 0 is "Synced", 1 "Online", 3
  // "Offline", 5 the one with 33%, 9 the never-synced banner and 10 the dropped writes.
  auto texts = [&] {
    std::vector<QString> all;
    for (bool settled : {false, true}) all.push_back(resolveSyncChip(st(true), false, settled).label);
    for (const auto& s : {std::optional<SyncStatus>(), std::optional(st(false)), std::optional(st(false, true)),
                          std::optional(oneOfThree), std::optional(st(true, false, false, true))})
      all.push_back(resolveSyncChip(s, false, false).label);
    all.push_back(resolveSyncChip(std::nullopt, true, false).label);
    all.push_back(offlineBannerFor(std::nullopt, false)->text);
    all.push_back(offlineBannerFor(neverSynced, false)->text);
    all.push_back(*droppedWritesBannerText({"sales", "sales", "sale_items"}));
    all.push_back(lastSyncedText(std::nullopt));
    return all;
  };
  // Taken before this test sets a locale, so it relies on the process being in English at this
  // point.
  const std::vector<QString> english = texts();
  auto urduScript = [](const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
  };
  for (AppLocale locale : {AppLocale::ur, AppLocale::urLatn}) {
    LocaleSettings::instance().setLocale(locale);
    SCOPED_TRACE(toString(locale).toStdString());
    const std::vector<QString> shown = texts();
    ASSERT_EQ(shown.size(), english.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      if (locale == AppLocale::ur) {
        EXPECT_TRUE(urduScript(shown[i])) << shown[i].toStdString();
      } else if (i != 1 && i != 3 && i != 9) {  // "Online", "Offline" and the waiting banner read the same
        EXPECT_NE(shown[i], english[i]) << i;
      }
    }
    EXPECT_TRUE(shown[5].contains("33%")) << shown[5].toStdString();
    EXPECT_TRUE(shown[10].contains('3') && shown[10].contains('2')) << shown[10].toStdString();
    FakeUiClock clock;
    setUiClock(&clock);
    SyncFeed feed;
    feed.setStatus(st(true));
    {
      SyncChip chip(feed);
      EXPECT_EQ(chip.label(), shown[0]);
      EXPECT_NE(chip.toolTip(), "Sync diagnostics");
    }
    setUiClock(nullptr);
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
}

// Downloaded data that found the disk full is told as the disk, whatever the connection does
// meanwhile, in every language; any other storage or network error is not.
TEST(SyncChipRules, AFullDiskIsNamedNotTheNetwork) {
  // SQLite's code 13 means full and 5 means busy. Extended codes keep the primary one in the low
  // byte: 13 | 256 is 269, and 269 & 255 is 13 again, so both forms have to be recognised. ENOSPC
  // is the file system's way to say the same.
  const auto full = std::make_shared<SqliteError>("database or disk is full", 13);
  const auto fullExtended = std::make_shared<SqliteError>("database or disk is full", 13 | (1 << 8));
  const auto noSpace = std::make_shared<FileSystemError>("write failed", "/x", ENOSPC);
  const auto busy = std::make_shared<SqliteError>("database is locked", 5);
  const auto silent = std::make_shared<TimeoutError>("The sync stream went silent");
  auto with = [](SyncStatus s, std::shared_ptr<const AppError> e) {
    s.downloadError = std::move(e);
    return s;
  };
  struct C { const char* name; SyncStatus s; bool disk; };
  const std::vector<C> cases = {
      {"connected", with(st(true), full), true},
      {"reconnecting", with(st(false, true), full), true},
      {"not connected", with(st(false), fullExtended), true},
      {"receiving", with(st(true, false, true), noSpace), true},
      {"locked file", with(st(false), busy), false},
      {"silent stream", with(st(false), silent), false},
  };
  for (AppLocale locale : {AppLocale::en, AppLocale::ur, AppLocale::urLatn}) {
    LocaleSettings::instance().setLocale(locale);
    for (const C& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + toString(locale).toStdString());
      const ChipView chip = resolveSyncChip(c.s, false, false);
      const auto banner = offlineBannerFor(c.s, false);
      // Comparing two booleans checks both directions: the disk text must appear for the first
      // four cases and be absent for the last two, where a missing banner counts as absent.
      EXPECT_EQ(chip.label == t().sync.diskFull, c.disk) << chip.label.toStdString();
      EXPECT_EQ(banner && banner->text == t().sync.diskFullBanner, c.disk);
      if (c.disk) {
        EXPECT_NE(chip.label, t().sync.offline);
      }
    }
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(resolveSyncChip(cases[0].s, false, false).label, "Disk full");
  EXPECT_EQ(offlineBannerFor(cases[2].s, false)->text,
            "This computer's disk is full, so new data cannot be saved. Free some space - receiving goes on by itself.");
}

// The chip's dot leads its label: at the left, or at the right on a right-to-left page.
TEST(SyncChipLook, DotLeadsTheLabelInEitherDirection) {
  applyAppTheme(ThemeMode::light);
  SyncFeed feed;
  feed.setStatus(st(false));
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QWidget host;
    host.setLayoutDirection(dir);
    auto* chip = new SyncChip(feed, &host);
    chip->resize(chip->sizeHint());
    host.resize(chip->size());
    host.show();
    QCoreApplication::processEvents();
    const QImage img = chip->grab().toImage();
    // The dot is the only warning-coloured ink; its columns lie before the label's.
    const QColor dot = appColors().warning;
    // Scans the middle row from the left and stops at the first exact match; -1 means none, which
    // the assertion catches. On a right-to-left page this finds the dot's left edge, so the whole
    // dot lies beyond the label.
    int dotX = -1;
    for (int x = 0; x < img.width() && dotX < 0; ++x)
      if (img.pixelColor(x, img.height() / 2) == dot) dotX = x;
    ASSERT_GE(dotX, 0);
    auto* label = chip->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    if (dir == Qt::LeftToRight) {
      EXPECT_LT(dotX, label->geometry().left());
    } else {
      EXPECT_GT(dotX, label->geometry().right());
    }
    EXPECT_GE(chip->width() - label->geometry().width(), 20);
  }
}
