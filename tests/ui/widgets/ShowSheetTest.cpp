// Opening a sheet: its content is shown and its closing reported once with the result, or,
// with no window to show it in, the content is deleted and no closing is ever reported.
#include "ui/widgets/ShowSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace zanvo::ui;

TEST(ShowSheet, WithoutAWindowTheContentIsDeletedAndNothingWaits) {
  setOverlayRoot(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QPointer<QLabel> content = new QLabel("sheet");
  int closings = 0;
  EXPECT_EQ(showSheet(content, {}, [&closings](const QVariant&) { ++closings; }), nullptr);
  EXPECT_TRUE(content.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(closings, 0);
}

TEST(ShowSheet, ReportsTheResultOnceWhenClosed) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPointer<QLabel> content = new QLabel("sheet");
  std::vector<QVariant> results;
  BottomSheet* sheet = showSheet(content, {.maxWidth = 500}, [&results](const QVariant& r) { results.push_back(r); }, &window);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->content(), content.data());
  EXPECT_TRUE(content->isVisible());
  EXPECT_LE(sheet->panel()->width(), 500);
  BottomSheet::closeWith(content, 42);
  sheet->close(7);  // a second close changes nothing
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toInt(), 42);
  EXPECT_TRUE(content.isNull());
}
