// The expense screens rendered offscreen as a shop sees them, written as PNG files into the
// build folder's screenshots/ to be looked at, and put through the layout check in each
// language at 1280x800 and 800x600.
#include "ExpenseScreensFixture.h"

#include "support/gui/LayoutCheck.h"
#include "ui/theme/Theme.h"
#include "support/gui/CheckedShot.h"

#include <QDir>
#include <QLabel>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class ExpenseShots : public ExpenseScreensTest {
protected:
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
    insert("recurring_expenses", {{"id", "r2"}, {"shop_id", "shop1"}, {"amount", 25000}, {"category_id", "staff"},
                                  {"day_of_month", 31}, {"is_active", 1}});
    insert("recurring_expenses", {{"id", "r3"}, {"shop_id", "shop1"}, {"amount", 1800}, {"description", "Internet"},
                                  {"day_of_month", 22}, {"is_active", 0}});
  }
  void everyScreen(const QString& tag) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString sz = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
      app->resize(size);
      go("/expenses");
      shot("expenses-" + tag + sz);
      go("/expenses/recurring");
      shot("expenses-recurring-" + tag + sz);
      for (const char* part : {"rowTitle", "rowSubtitle"})
        for (QLabel* l : app->findChildren<QLabel*>(part))
          if (l->isVisible()) {
            EXPECT_EQ(zanvo::testing::inkInRightHalf(l), tag == "ur") << l->text().toStdString() << sz.toStdString();
          }
      go("/expenses/reports");
      shot("expenses-reports-" + tag + sz);
      // Category names (Latin here) start beside their icon on either reading side.
      const auto names = app->findChildren<QLabel*>("reportCategoryName");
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
  ui::applyAppTheme(ui::ThemeMode::dark);
  go("/expenses");
  shot("expenses-dark");
  go("/expenses/reports");
  shot("expenses-reports-dark");
  ui::applyAppTheme(ui::ThemeMode::light);
}
