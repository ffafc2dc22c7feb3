// The sideways row of chips keeps its arrows inside it at every width the window takes, in
// both reading directions, and shows them only while the chips overflow.
#include "features/counter/ProductBrowser.h"
#include "support/gui/LayoutCheck.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zanvo::features;

namespace {
void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}
}  // namespace

TEST(ScrollRow, ArrowsStayInsideTheRowAtEveryWidth) {
  zanvo::ui::applyAppTheme(zanvo::ui::ThemeMode::light);
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QWidget page;
    page.setLayoutDirection(dir);
    auto* lay = new QVBoxLayout(&page);
    lay->setContentsMargins(16, 8, 16, 8);
    auto* row = new HScrollRow(&page);
    lay->addWidget(row);
    lay->addStretch(1);
    for (const char* name : {"All", "Grocery", "Dairy", "Beverages", "Snacks & biscuits", "Cleaning", "Frozen food"}) {
      auto* chip = new QPushButton(QString::fromLatin1(name));
      zanvo::ui::setVariant(chip, "chip");
      row->row()->insertWidget(row->row()->count() - 1, chip);
    }
    page.resize(1280, 200);
    page.show();
    settle();
    // From wide to narrow at once, then by steps, then back.
    for (int width : {640, 1280, 860, 800, 640, 520, 1280}) {
      page.resize(width, 200);
      settle();
      const std::string at = std::to_string(width) + (dir == Qt::RightToLeft ? " rtl" : " ltr");
      EXPECT_EQ(zanvo::testing::layoutProblems(&page).join("; ").toStdString(), "") << at;
      EXPECT_LE(row->geometry().right(), page.width() - 16) << at;
      int shown = 0;
      for (QPushButton* arrow : row->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!arrow->isVisible()) continue;
        ++shown;
        EXPECT_TRUE(row->rect().contains(arrow->geometry())) << at;
      }
      EXPECT_EQ(shown, width < 800 ? 2 : 0) << at;
    }
  }
}
