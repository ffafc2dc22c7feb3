// The owner's sidebar: it keeps its scroll position across clicks, ends a long name in an
// ellipsis, and the collapsed rail's icons sit centred under the buttons above them.
#include <QTextDocumentFragment>
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/widgets/Tappable.h"

#include <QLabel>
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
