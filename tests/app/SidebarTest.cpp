// The owner's sidebar: it keeps its scroll position across clicks, shows section headings whole,
// ends a long name in an ellipsis, and the collapsed rail's icons sit centred under the buttons
// above them.
#include <QTextDocumentFragment>
#include "support/gui/AppFixture.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Tappable.h"
#include "data/sync/SyncStatusProviders.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;
using zanvo::ui::Tappable;
using zanvo::ui::sidebarCollapsedProvider;

TEST(Sidebar, ClickingAnEntryKeepsTheListWhereItWasScrolled) {
  Fixture f(true, AppLanguage::english);
  auto app = makeApp(f, {1280, 600});
  auto* scroll = app->shell()->findChild<QScrollArea*>("navScroll");
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the list must be longer than the window for this test";
  bar->setValue(bar->maximum());
  settle();
  // The last entry of the list, now in view.
  const auto rows = scroll->widget()->findChildren<Tappable*>("navRow");
  ASSERT_FALSE(rows.isEmpty());
  QTest::mouseClick(rows.last(), Qt::LeftButton);
  settle();
  auto* after = app->shell()->findChild<QScrollArea*>("navScroll");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->verticalScrollBar()->value(), after->verticalScrollBar()->maximum());
  EXPECT_GT(after->verticalScrollBar()->value(), 0);
}

TEST(Sidebar, LongUserNameEndsInAnEllipsis) {
  Fixture f(true, AppLanguage::english);
  auto app = makeApp(f, {1280, 800});
  auto* name = app->shell()->findChild<QLabel*>("badgeName");
  ASSERT_NE(name, nullptr);
  const QString shown = name->text();
  if (name->fontMetrics().horizontalAdvance("Muhammad Usman Chaudhry") > name->width()) {
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The tooltip carries the name as escaped text, never as markup of its own.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(name->toolTip()).toPlainText(), "Muhammad Usman Chaudhry");
  }
  EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->width());
}

TEST(Sidebar, CollapsedRailIconsAreCentredUnderTheButtonsAbove) {
  Fixture f(true, AppLanguage::english);
  auto app = makeApp(f, {1280, 800});
  f.container.read(sidebarCollapsedProvider).toggle();
  settle();
  auto* sale = app->shell()->findChild<QPushButton*>("newSaleButton");
  const auto tiles = app->shell()->findChildren<QToolButton*>("railTile");
  ASSERT_NE(sale, nullptr);
  ASSERT_FALSE(tiles.isEmpty());
  const int saleCentre = sale->mapTo(app.get(), sale->rect().center()).x();
  for (QToolButton* tile : tiles)
    EXPECT_NEAR(tile->mapTo(app.get(), tile->rect().center()).x(), saleCentre, 1) << tile->toolTip().toStdString();
}

// The end of a first sync re-delivers the user's row and the shop (and flips the status): the
// sidebar keeps its widgets and shows the new texts in them, rather than being made again.
TEST(Sidebar, SyncDeliveriesUpdateTheSidebarInPlace) {
  Fixture f(true, AppLanguage::english);
  state::StreamSink<std::optional<QVariantMap>> rowSink;
  state::StreamSink<std::optional<ShopSettings>> shopSink;
  state::StreamSink<SyncStatus> statusSink;
  QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", "owner"}, {"full_name", "Ali"}, {"is_active", 1},
                  {"deleted_at", QVariant()}};
  ShopSettings shop;
  shop.id = "s1";
  shop.businessName = "Ali Kiryana Store";
  shop.businessType = QString("grocery");
  f.container.overrideWith(currentUserRowProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                               [&, row](state::Ref&, auto sink) {
                                 rowSink = sink;
                                 sink.data(row);
                               }));
  f.container.overrideWith(shopSettingsProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<ShopSettings>>)>(
                               [&, shop](state::Ref&, auto sink) {
                                 shopSink = sink;
                                 sink.data(shop);
                               }));
  f.container.overrideWith(syncStatusProvider, std::function<void(state::Ref&, state::StreamSink<SyncStatus>)>(
                                                   [&](state::Ref&, auto sink) {
                                                     statusSink = sink;
                                                     SyncStatus s;
                                                     s.connected = true;
                                                     s.downloading = true;
                                                     sink.data(s);
                                                   }));
  auto app = makeApp(f, {1280, 800});
  QWidget* shell = app->shell();
  const QPointer<QWidget> sidebar = shell->findChild<QWidget*>("sidebar");
  const QPointer<QLabel> name = shell->findChild<QLabel*>("badgeName");
  const QPointer<QLabel> role = shell->findChild<QLabel*>("badgeRole");
  const QPointer<QScrollArea> list = shell->findChild<QScrollArea*>("navScroll");
  const QPointer<QPushButton> sale = shell->findChild<QPushButton*>("newSaleButton");
  ASSERT_TRUE(sidebar && name && role && list && sale);
  ASSERT_TRUE(statusSink.alive() && rowSink.alive() && shopSink.alive());
  const QStringList labels = app->shell()->visibleLabels();

  // The first sync ends: the status, the user's row and the shop arrive together.
  statusSink.data(syncedStatus());
  f.feed.setStatus(syncedStatus());
  row["full_name"] = "Ali Raza";
  rowSink.data(row);
  shop.businessName = "Raza General Store";
  shopSink.data(shop);
  settle();

  ASSERT_TRUE(name && role && list && sale) << "the sidebar was made again";
  EXPECT_EQ(shell->findChild<QLabel*>("badgeName"), name.data());
  EXPECT_EQ(static_cast<ui::ElidedLabel*>(name.data())->fullText(), "Ali Raza");
  EXPECT_TRUE(static_cast<ui::ElidedLabel*>(role.data())->fullText().endsWith("Raza General Store"))
      << role->text().toStdString();
  EXPECT_EQ(app->shell()->visibleLabels(), labels);

  // A change that alters the entries still makes them again: a pharmacy's list differs.
  shop.businessType = QString("pharmacy");
  shopSink.data(shop);
  settle();
  ASSERT_NE(app->shell(), nullptr);
  EXPECT_NE(app->shell()->visibleLabels(), labels);
  EXPECT_FALSE(list) << "the old list stayed";
}

// A section's heading is read whole in every language: "SALES MANAGEMENT" is wider than the
// room beside its icon and chevron, so it takes a second line rather than an ellipsis.
TEST(Sidebar, SectionHeadingsAreShownWhole) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu}) {
    Fixture f(true, language);
    auto app = makeApp(f, {1280, 800});
    const std::string lang = language.code().toStdString();
    auto* sidebar = app->shell()->findChild<QWidget*>("sidebar");
    ASSERT_NE(sidebar, nullptr);
    const auto heads = sidebar->findChildren<QLabel*>("sectionLabel");
    ASSERT_FALSE(heads.isEmpty()) << lang;
    for (QLabel* head : heads) {
      EXPECT_FALSE(head->text().endsWith(QChar(0x2026))) << lang << " " << head->text().toStdString();
      EXPECT_GE(head->height(), head->heightForWidth(head->width())) << lang << " " << head->text().toStdString();
    }
    const QStringList problems = zanvo::testing::layoutProblems(sidebar);
    EXPECT_TRUE(problems.isEmpty()) << lang << "\n" << problems.join("\n").toStdString();
  }
}
