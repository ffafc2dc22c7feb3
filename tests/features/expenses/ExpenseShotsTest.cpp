// The expense screens rendered offscreen as a shop sees them, written as PNG files into the
// build folder's screenshots/ to be looked at, and put through the layout check in each
// language at 1280x800 and 800x600.
#include "ExpenseScreensFixture.h"

#include "features/expenses/RecurringRowDelegate.h"
#include "support/gui/LayoutCheck.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/Theme.h"
#include "support/gui/CheckedShot.h"

#include <QDir>
#include <QLabel>
#include <QListView>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Each test seeds rows with shop() before open(), then walks the open app; shot() calls name the
// pictures by screen, language tag and size.
class ExpenseShots : public ExpenseScreensTest {
protected:
  // The rows are dated around the fixture's today, 20 May 2026. Four expenses fall on or near it,
  // and the older ones reach back to January so that the reports have earlier months to draw. e6
  // has no category and no note and e4 has no note, so the fallback texts get painted as well.
  void shop() {
    category("rent", "Rent", "rent", 1);
    category("bijli", "Electricity", "utilities", 2);
    category("staff", "Salaries", "salaries", 3);
    category("tea", "Chai & food", "food_tea", 4);
    category("fuel", "Generator fuel", "fuel", 5);
    expense("e1", 45000, "2026-05-01", "rent", "May rent");
    expense("e2", 12850.5, "2026-05-18", "bijli", "April electricity bill, K-Electric");
    expense("e3", 350, "2026-05-20", "tea", "Chai for the staff");
    expense("e4", 1200, "2026-05-20", "fuel");
    expense("e5", 25000, "2026-05-19", "staff", "Helper salary");
    expense("e6", 640, "2026-05-19");
    expense("e7", 2500, "2026-04-10", "fuel");
    expense("e8", 30000, "2026-03-05", "staff");
    expense("e9", 8000, "2026-01-12", "bijli");
    insert("recurring_expenses", {{"id", "r1"}, {"shop_id", "shop1"}, {"amount", 45000}, {"category_id", "rent"},
                                  {"description", "Shop rent"}, {"day_of_month", 1}, {"is_active", 1},
                                  {"last_generated_at", "2026-05-01"}});
    // Day 31 is still ahead on 20 May, r1 already carries a May generation date and r3 is switched
    // off, so opening the screen should not add a fourth kind of row to the pictures.
    insert("recurring_expenses", {{"id", "r2"}, {"shop_id", "shop1"}, {"amount", 25000}, {"category_id", "staff"},
                                  {"day_of_month", 31}, {"is_active", 1}});
    insert("recurring_expenses", {{"id", "r3"}, {"shop_id", "shop1"}, {"amount", 1800}, {"description", "Internet"},
                                  {"day_of_month", 22}, {"is_active", 0}});
  }
  // Needs open() first. The tag names the files and also picks the expected reading side: "ur"
  // alone expects text on the right, so "ur_Latn" is checked as left to right.
  void everyScreen(const QString& tag) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString sz = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
      app->resize(size);
      go("/expenses");
      shot("expenses-" + tag + sz);
      go("/expenses/recurring");
      shot("expenses-recurring-" + tag + sz);
      // Each painted title and day line starts at the reading start, Latin ones on an Urdu screen too.
      auto* recurring = app->findChild<RecurringExpensesScreen*>();
      ASSERT_NE(recurring, nullptr);
      QListView* view = recurring->list()->list();
      // The layout rectangles come from visualRect, which is in viewport coordinates, so the
      // viewport itself is grabbed and the same numbers index its pixels.
      const QImage img = view->viewport()->grab().toImage();
      ASSERT_EQ(view->model()->rowCount(), 3);
      for (int row = 0; row < view->model()->rowCount(); ++row) {
        const auto l = recurring->delegate()->layout(view->visualRect(view->model()->index(row, 0)),
                                                     recurring->model()->at(row), view->font(), view->layoutDirection());
        if (!img.rect().contains(l.card)) continue;  // below the fold at the small size
        // One pixel just inside the card's left edge, at mid-height, stands for the plain card
        // colour that ink is measured against.
        const QColor bg = img.pixelColor(l.card.left() + 4, l.card.center().y());
        for (const QRect& part : {l.title, l.subtitle}) {
          // The bounds start inverted, so the first ink pixel sets both. If none is found maxX
          // stays -1 and the assertion below stops the test.
          int minX = part.right() + 1, maxX = -1;
          for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
              const QColor p = img.pixelColor(x, y);
              // The three channel differences are summed: on a white card a grey of 225 gives 90
              // and is ignored, 224 gives 93 and counts. This leaves out the faintest edge
              // smoothing.
              if (std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue()) > 90) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
              }
            }
          ASSERT_GE(maxX, 0) << "row " << row << " paints nothing" << sz.toStdString();
          // Compares the middle of the ink with the middle of the rectangle, both doubled to stay
          // in integers. In a part from 100 to 299 the sum is 399: ink from 100 to 180 gives 280,
          // so left, and ink from 220 to 299 gives 519, so right.
          EXPECT_EQ(minX + maxX > part.left() + part.right(), tag == "ur") << "row " << row << sz.toStdString();
        }
      }
      go("/expenses/reports");
      shot("expenses-reports-" + tag + sz);
      // Category names (Latin here) start beside their icon on either reading side.
      const auto names = app->findChildren<QLabel*>("reportCategoryName");
      // Without this an empty list would let the loop below pass with nothing checked.
      EXPECT_FALSE(names.isEmpty());
      for (QLabel* name : names)
        EXPECT_EQ(zanvo::testing::inkInRightHalf(name), tag == "ur") << name->text().toStdString() << sz.toStdString();
    }
  }
};

}  // namespace

TEST_F(ExpenseShots, EnglishScreensAndSheets) {
  shop();
  open();
  everyScreen("en");
  app->resize(1280, 800);
  go("/expenses");
  click("addExpense");
  shot("expenses-form-add");
  // The add sheet has to be gone before the edit sheet opens, since both are the same type and
  // findChild below could return the old one.
  ui::BottomSheet::closeWith(app->findChild<ExpenseFormSheet*>());
  settle();
  screen()->openExpense(1);
  settle();
  shot("expenses-form-edit");
  click(app->findChild<ExpenseFormSheet*>()->findChild<QWidget*>("newCategory"));
  shot("expenses-category-sheet");
}

TEST_F(ExpenseShots, Urdu) {
  shop();
  // Set before open(), so the screens are built in Urdu from the start.
  setLanguage(AppLanguage::urdu);
  open();
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  everyScreen("ur");
  app->resize(1280, 800);
  go("/expenses");
  click("addExpense");
  shot("expenses-form-add-ur");
}

TEST_F(ExpenseShots, RomanUrdu) {
  shop();
  setLanguage(AppLanguage::romanUrdu);
  open();
  everyScreen("ur_Latn");
}

TEST_F(ExpenseShots, Dark) {
  shop();
  open();
  // Applied after open(), so these pictures also show that widgets already built take the new
  // colours.
  ui::applyAppTheme(ui::ThemeMode::dark);
  go("/expenses");
  shot("expenses-dark");
  go("/expenses/reports");
  shot("expenses-reports-dark");
  // The theme belongs to the whole application and outlives this test, so light is put back for
  // the tests that follow.
  ui::applyAppTheme(ui::ThemeMode::light);
}
