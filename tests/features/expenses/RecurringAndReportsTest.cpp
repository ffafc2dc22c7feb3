// The recurring expenses screen with its switches and form, and the expense reports.
#include "ExpenseScreensFixture.h"
#include "features/expenses/RecurringRowDelegate.h"
#include "support/gui/RowTexts.h"
#include "ui/models/LiveListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {
// Writes the row straight into the table, past the form's checks. The generation date is in the
// current month, so opening the screen finds this month's expense already made.
void recurring(const QString& id, double amount, int day, int active, QVariant note = {}) {
  RepoFixture::insert("recurring_expenses", {{"id", id}, {"shop_id", "shop1"}, {"amount", amount}, {"day_of_month", day},
                                             {"is_active", active}, {"description", note}, {"frequency", "monthly"},
                                             {"last_generated_at", "2026-05-01"}});
}
}  // namespace

namespace {
// The recurring list's painted rows, driven as the user does: clicks on a row's switch or
// card, Space and Enter on the current row.
class RecurringList : public ExpenseScreensTest {
protected:
  // Looked up anew on each call, and null until the recurring screen has been opened. The helpers
  // below use the result unchecked, so a test has to open that screen first.
  RecurringExpensesScreen* screen() const { return app->findChild<RecurringExpensesScreen*>(); }
  QListView* view() const { return screen()->list()->list(); }
  // Ids in model order, which is the order of the rows from top to bottom.
  QStringList ids() const {
    QStringList out;
    for (const auto& r : screen()->model()->rows()) out << r.id;
    return out;
  }
  int rowOf(const QString& id) const { return rowOfKey(view(), id, ui::LiveListModelBase::KeyRole); }
  // Asks the screen's own delegate for the row's geometry, with the view's current font and
  // direction, so clicks and pixel checks land where the row is painted. The result is in viewport
  // coordinates and goes stale as soon as the list scrolls or changes order.
  RecurringRowDelegate::Layout layoutOf(int row) const {
    return screen()->delegate()->layout(view()->visualRect(view()->model()->index(row, 0)), screen()->model()->at(row),
                                        view()->font(), view()->layoutDirection());
  }
  enum class Part { toggle, card };
  void tap(const QString& id, Part part) {
    const int row = rowOf(id);
    ASSERT_GE(row, 0) << id.toStdString();
    // Scrolling comes before the layout is read: it moves the row's rectangle, and a click on a
    // row outside the viewport would not reach it.
    view()->scrollTo(view()->model()->index(row, 0));
    settle();
    const auto l = layoutOf(row);
    // The centre of the title stands for the card, as it lies away from the switch.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, part == Part::toggle ? l.toggle.center() : l.title.center());
    settle();
  }
  void key(const QString& id, Qt::Key k) {
    const int row = rowOf(id);
    ASSERT_GE(row, 0) << id.toStdString();
    // The key goes to whichever row is current, so the wanted row is made current first.
    view()->setFocus();
    view()->setCurrentIndex(view()->model()->index(row, 0));
    QTest::keyClick(view(), k);
    settle();
  }
  // Reads the table and not the model, so a switch that only changed on screen does not pass.
  bool active(const QString& id) const {
    return localStore().get("SELECT is_active FROM recurring_expenses WHERE id = '" + id + "'").integer("is_active") == 1;
  }
  // The darkest grey of the row's title as painted: a faded row's text is far lighter.
  int titleInk(const QString& id) const {
    const QImage img = view()->viewport()->grab().toImage();
    // Cut to the image, so that a row partly outside the viewport is never read beyond its edge.
    // With nothing left to read the result is 255, the lightest grey.
    const QRect r = layoutOf(rowOf(id)).title & img.rect();
    int darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return darkest;
  }
};
}  // namespace

// A paused row goes below the active ones and returns to its old place when switched on again.
// Rows are found by id each time because their positions change in between.
TEST_F(RecurringList, SwitchingARowOffFadesItAndMovesItLast) {
  recurring("rent", 2500.4, 1, 1, "Shop rent");
  recurring("bill", 900, 15, 1, "Bijli");
  open("/expenses/recurring");
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(ids(), (QStringList{"rent", "bill"}));
  // The first text is the icon's name. The list rounds 2500.4 to Rs 2,500, while the stored amount
  // keeps its fraction.
  EXPECT_EQ(rowTexts(view(), rowOf("rent")), (QStringList{"repeat", "Shop rent", "1st of each month", "Rs 2,500"}));
  EXPECT_EQ(rowTexts(view(), rowOf("bill")), (QStringList{"repeat", "Bijli", "15th of each month", "Rs 900"}));
  tap("rent", Part::toggle);
  EXPECT_FALSE(active("rent"));
  EXPECT_EQ(ids(), (QStringList{"bill", "rent"}));
  EXPECT_EQ(app->findChild<RecurringFormSheet*>(), nullptr);  // the switch does not open the row
  // The title of the active row must be darker by more than 60 grey levels: if it measures 20, the
  // paused one has to be above 80.
  EXPECT_LT(titleInk("bill") + 60, titleInk("rent")) << "the paused row is not faded";
  tap("rent", Part::toggle);
  EXPECT_TRUE(active("rent"));
  EXPECT_EQ(ids(), (QStringList{"rent", "bill"}));
  // Both rows are active again, so their ink should be nearly equal; a small difference is allowed
  // because different letters smooth differently.
  EXPECT_LT(std::abs(titleInk("bill") - titleInk("rent")), 30);
  // Space on the current row flips its switch too.
  key("bill", Qt::Key_Space);
  EXPECT_FALSE(active("bill"));
  EXPECT_EQ(app->findChild<RecurringFormSheet*>(), nullptr);
}

// Changes only the day of a paused entry. The save must not switch the entry on, drop its
// generation date or round its amount.
TEST_F(RecurringList, RecurringFormKeepsPaisaAndThePausedState) {
  recurring("rent", 2500.4, 1, 0, "Shop rent");
  open("/expenses/recurring");
  tap("rent", Part::card);
  auto* form = app->findChild<RecurringFormSheet*>();
  ASSERT_NE(form, nullptr);
  // The form shows the exact amount, unlike the list's Rs 2,500. Filled from the rounded text, it
  // would lose the 0.40 on save.
  EXPECT_EQ(form->amountField()->text(), "2,500.40");
  // Picks the entry by the day stored with it and not by its position in the box.
  form->dayBox()->setCurrentIndex(form->dayBox()->findData(28));
  EXPECT_EQ(form->dayBox()->currentText(), "28th");
  click(form->findChild<QPushButton*>("formSave"));
  const Row r = localStore().get("SELECT * FROM recurring_expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 2500.4);
  EXPECT_EQ(r.integer("day_of_month"), 28);
  EXPECT_EQ(r.integer("is_active"), 0);
  EXPECT_EQ(r.text("last_generated_at"), "2026-05-01");
  // Entry 2 is the day line. value() gives an empty string if the row has fewer texts, so the
  // check fails without crashing.
  EXPECT_EQ(rowTexts(view(), rowOf("rent")).value(2), "28th of each month");
}

// Follows one entry from the empty screen to the empty screen again: refused at zero, saved,
// opened with the keyboard and deleted. The placeholder must vanish with the first row and return
// after the last.
TEST_F(RecurringList, NewRecurringStartsOnTheFirstAndDeleteAsksNothing) {
  open("/expenses/recurring");
  EXPECT_TRUE(find<QWidget>("recurringEmpty")->isVisible());
  click("addRecurring");
  auto* form = app->findChild<RecurringFormSheet*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->day(), 1);
  EXPECT_EQ(form->dayBox()->count(), 31);
  typeInto(form->amountField(), "0");
  click(form->findChild<QPushButton*>("formSave"));
  EXPECT_EQ(form->amountError()->text(), "Must be more than zero");
  form->amountField()->clear();
  typeInto(form->amountField(), "1,500");
  click(form->findChild<QPushButton*>("formSave"));
  const Row r = localStore().get("SELECT * FROM recurring_expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 1500);
  EXPECT_EQ(r.integer("is_active"), 1);
  ASSERT_EQ(screen()->model()->rows().size(), 1u);
  EXPECT_FALSE(find<QWidget>("recurringEmpty")->isVisible());
  // The id was made during the save, so it is read back from the model.
  const QString id = screen()->model()->at(0).id;
  // Nothing was typed as a note, so the title falls back to a general text.
  EXPECT_EQ(rowTexts(view(), 0).value(1), "Recurring expense");
  key(id, Qt::Key_Return);  // Enter opens the current row
  ASSERT_NE(app->findChild<RecurringFormSheet*>(), nullptr);
  // One click deletes; no confirmation is answered here, unlike in the expense form.
  click(app->findChild<RecurringFormSheet*>()->findChild<QWidget*>("formDelete"));
  EXPECT_EQ(snackText(), "Deleted");
  EXPECT_TRUE(screen()->model()->rows().empty());
  EXPECT_TRUE(find<QWidget>("recurringEmpty")->isVisible());
}

// The add button floats over the list: the last card stops above it, however many rows.
TEST_F(RecurringList, TheLastCardClearsTheAddButton) {
  // Makes r00 to r11 on days 1 to 12, padded to two digits so the ids have equal length. Twelve
  // cards are meant to overflow the 600 pixel window.
  for (int i = 0; i < 12; ++i) recurring(QString("r%1").arg(i, 2, 10, QChar('0')), 100 + i, 1 + i, 1, QString("Bill %1").arg(i));
  open("/expenses/recurring", {800, 600});
  ASSERT_EQ(screen()->model()->rows().size(), 12u);
  // At the end of the scroll range the last card is as high as it can get, so if the button covers
  // it here, it cannot be uncovered.
  view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
  settle();
  const int last = int(screen()->model()->rows().size()) - 1;
  const QRect card = layoutOf(last).card;
  auto* add = find<QWidget>("addRecurring");
  // The button's geometry is relative to its own parent, so its corner is converted to viewport
  // coordinates before it is compared with the card.
  const QRect addInView(view()->viewport()->mapFrom(add->parentWidget(), add->geometry().topLeft()), add->size());
  EXPECT_LT(card.bottom(), addInView.top()) << "the add button covers the last card";
}

// May adds up to 600 + 300 + 225 = 1,125. Against the 1,000 before it that is 12.5% more, shown as
// 13%, and the shares are 53.3%, 26.7% and 20%, rounded to whole numbers. e3 has no category and
// still gets a share of its own.
TEST_F(ExpenseScreensTest, ReportsSwitchSpanAndRecompute) {
  category("rent", "Rent", "rent", 1);
  category("tea", "Chai", "food_tea", 2);
  expense("e1", 600, "2026-05-02", "rent");
  expense("e2", 300, "2026-05-19", "tea");
  expense("e3", 225, "2026-05-20");
  expense("prev", 1000, "2026-04-15", "rent");   // in the 31 days before this month
  expense("old", 500, "2026-03-01", "tea");      // inside 90 days only
  open("/expenses/reports");
  auto* s = app->findChild<ExpenseReportsScreen*>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->headlineText(), "Rs 1,125");
  EXPECT_EQ(s->changeText(), "13% more than previous This month");
  EXPECT_EQ(s->categoryShares(), (QStringList{"53%", "27%", "20%"}));
  click("span2");
  // The longer span adds 1,000 and 500 to reach 2,625. Nothing was spent before it, so no
  // percentage can be worked out and a sentence is shown.
  EXPECT_EQ(s->headlineText(), "Rs 2,625");
  EXPECT_EQ(s->changeText(), "No spending in the previous period to compare with");
  EXPECT_EQ(s->categoryShares().size(), 3);
  // A new expense shows while the screen is open.
  saveExpense({.shopId = "shop1", .amount = 375, .date = clock_->now()});
  settle();
  // 2,625 + 375, still in the span chosen above and without leaving the screen.
  EXPECT_EQ(s->headlineText(), "Rs 3,000");
}

// With no expenses both totals are zero, so the change line must use its sentence and not divide
// by zero, and both charts give way to their placeholders.
TEST_F(ExpenseScreensTest, ReportsOfAShopWithoutExpenses) {
  open("/expenses/reports");
  auto* s = app->findChild<ExpenseReportsScreen*>();
  EXPECT_EQ(s->headlineText(), "Rs 0");
  EXPECT_EQ(s->changeText(), "No spending in the previous period to compare with");
  EXPECT_TRUE(find<QWidget>("categoriesEmpty")->isVisible());
  EXPECT_TRUE(find<QWidget>("barsEmpty")->isVisible());
}
