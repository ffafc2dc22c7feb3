// The expenses screen, its form and the new-category sheet as an owner uses them.
#include "ExpenseScreensFixture.h"

#include "ui/models/RowDelegate.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QApplication>
#include <QListView>
#include <QTextDocument>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

// Today is 20 May, so the entry for day 10 is due and the one for day 25 is not. The posted
// expense is dated on its due day, which is why the heading reads 10 May and not Today, and the
// banner holds 2,500 without the 900.
TEST_F(ExpenseScreensTest, OpeningPostsDueRecurringOncePerMonth) {
  insert("recurring_expenses", {{"id", "r"}, {"shop_id", "shop1"}, {"amount", 2500}, {"description", "Shop rent"},
                                {"day_of_month", 10}, {"is_active", 1}, {"frequency", "monthly"}});
  insert("recurring_expenses", {{"id", "later"}, {"shop_id", "shop1"}, {"amount", 900}, {"day_of_month", 25},
                                {"is_active", 1}, {"frequency", "monthly"}});
  open();
  EXPECT_EQ(snackText(), "1 recurring expense added for this month");
  ASSERT_EQ(listedIds().size(), 1);
  EXPECT_EQ(headers(), QStringList{"10 May"});
  EXPECT_EQ(bannerTotal(), "Rs 2,500");

  // The first message is cleared so that a second posting would be noticed. Leaving and coming
  // back enters the screen again in the same month, and neither a message nor a second row may
  // appear.
  ui::SnackBarHost::instance()->clear();
  go("/home");
  go("/expenses");
  EXPECT_EQ(snackText(), "");
  EXPECT_EQ(listedIds().size(), 1);
}

// Follows one expense from typing to the stored row: the grouping comma is dropped from the
// amount, the note is trimmed, and the date and creator, which nobody typed, are filled in from
// the clock and the signed-in user.
TEST_F(ExpenseScreensTest, AddingAnExpenseShowsInTheBanner) {
  open();
  EXPECT_EQ(bannerLine(), "This month · 0 entries");
  EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No expenses yet");
  click("addExpense");
  auto* form = app->findChild<ExpenseFormSheet*>();
  ASSERT_NE(form, nullptr);
  typeInto(form->amountField(), "1,500");
  typeInto(form->noteField(), "  Bijli bill ");
  click(form->findChild<QPushButton*>("formSave"));
  EXPECT_EQ(app->findChild<ExpenseFormSheet*>(), nullptr);
  EXPECT_EQ(snackText(), "Saved");
  EXPECT_EQ(bannerTotal(), "Rs 1,500");
  EXPECT_EQ(bannerLine(), "This month · 1 entry");
  EXPECT_EQ(headers(), QStringList{"Today"});
  // No WHERE clause is needed, as the table was empty before this save.
  const Row r = localStore().get("SELECT * FROM expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 1500);
  EXPECT_EQ(r.text("description"), "Bijli bill");
  EXPECT_EQ(r.text("created_by"), "u1");
  EXPECT_EQ(r.text("expense_date"), "2026-05-20");
}

TEST_F(ExpenseScreensTest, BadAmountsAreRefusedAndKeepWhatWasTyped) {
  open();
  click("addExpense");
  auto* form = app->findChild<ExpenseFormSheet*>();
  ASSERT_NE(form, nullptr);
  // Only the digits 1, 5, 0, 0 count here, and the field groups them again as 1,500.
  typeInto(form->amountField(), "Rs -1,5a00");
  EXPECT_EQ(form->amountField()->text(), "1,500");  // letters and the minus never get in
  struct Case { const char* text; const char* message; };
  // A lone point holds no number and gets the same message as an empty field, while 0 is a number
  // and is refused for its value.
  for (const Case& k : {Case{".", "Enter an amount"}, Case{"0", "Must be more than zero"}, Case{"", "Enter an amount"}}) {
    form->amountField()->clear();
    typeInto(form->amountField(), k.text);
    typeInto(form->noteField(), "x");
    click(form->findChild<QPushButton*>("formSave"));
    // The same pointer must come back, meaning the sheet stayed open. It is an ASSERT because the
    // lines after it would otherwise use a closed form.
    ASSERT_EQ(app->findChild<ExpenseFormSheet*>(), form) << k.text;
    EXPECT_EQ(form->amountError()->text(), k.message);
    // Asks whether the label would show within the form, so the answer does not depend on the
    // state of the windows around it.
    EXPECT_TRUE(form->amountError()->isVisibleTo(form));
  }
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM expenses").integer("n"), 0);
  // The note is not cleared between rounds, so each round adds to it; what matters is that no
  // refused save wiped it.
  EXPECT_TRUE(form->noteField()->toPlainText().startsWith("x"));
}

// Both forms are built directly over a container without a shop and saved by calling save(), since
// the normal route through the screen has a shop. The refusal must show inside the form and leave
// the typed values in place, so the owner can simply try again.
TEST_F(ExpenseScreensTest, SavingBeforeTheShopHasLoadedWritesNothing) {
  // A form over a container whose shop is not known yet.
  ExpenseFormSheet form(container(std::nullopt), std::nullopt);
  form.show();
  typeInto(form.amountField(), "250");
  typeInto(form.noteField(), "Chai");
  form.save();
  EXPECT_EQ(form.errorBox()->text(), "Shop not loaded yet. Try again in a moment.");
  EXPECT_EQ(form.amountField()->text(), "250");
  EXPECT_EQ(form.noteField()->toPlainText(), "Chai");
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM expenses").integer("n"), 0);
  RecurringFormSheet recurring(container(std::nullopt), std::nullopt);
  typeInto(recurring.amountField(), "900");
  recurring.save();
  EXPECT_EQ(recurring.errorBox()->text(), "Shop not loaded yet. Try again in a moment.");
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM recurring_expenses").integer("n"), 0);
}

// The filter has to reach the list, the banner and the day headings together. The month holds 100
// + 40 + 10 = 150; the tea chip leaves only e2, dated the day before today.
TEST_F(ExpenseScreensTest, CategoryChipFiltersAndAllClears) {
  category("rent", "Rent", "rent", 1);
  category("tea", "Chai", "food_tea", 2);
  expense("e1", 100, "2026-05-19", "rent");
  expense("e2", 40, "2026-05-19", "tea");
  expense("e3", 10, "2026-05-02");
  open();
  EXPECT_EQ(bannerTotal(), "Rs 150");
  click("category:tea");
  EXPECT_EQ(listedIds(), QStringList{"e2"});
  EXPECT_EQ(bannerLine(), "This month · 1 entry");
  EXPECT_EQ(headers(), QStringList{"Yesterday"});
  click("category:tea");  // tapping the chosen chip keeps it
  EXPECT_EQ(screen()->categoryId(), QString("tea"));
  click("period0");  // Today: nothing of this category
  EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No expenses in this category");
  // Goes back to the month while the tea filter is still on, so the return to three rows below is
  // the work of the All chip alone. Those three include e3, which has no category and so matches
  // no category chip.
  click("period2");
  click("categoryAll");
  EXPECT_EQ(listedIds().size(), 3);
  EXPECT_EQ(bannerTotal(), "Rs 150");
}

TEST_F(ExpenseScreensTest, DeleteAsksFirst) {
  expense("e1", 1234.56, "2026-05-18", {}, "Generator fuel");
  open();
  // Index 1 opens the list's only expense.
  screen()->openExpense(1);
  settle();
  auto* form = app->findChild<ExpenseFormSheet*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->amountField()->text(), "1,234.56");  // the exact amount, not rounded
  click(form->findChild<QWidget*>("formDelete"));
  // Answering no must leave both the expense and the form as they were; the same form is used
  // again for the second attempt.
  click("confirmNo");
  EXPECT_EQ(listedIds(), QStringList{"e1"});
  click(form->findChild<QWidget*>("formDelete"));
  click("confirmYes");
  EXPECT_EQ(app->findChild<ExpenseFormSheet*>(), nullptr);
  EXPECT_EQ(snackText(), "Deleted");
  EXPECT_TRUE(listedIds().isEmpty());
  // Deleting only stamps deleted_at. The row stays in the table, so this query still finds it
  // although the list is empty.
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM expenses").isNull("deleted_at"));
}

// A save writes the whole form back, so the untouched fields are at risk: the amount could come
// back rounded to 1,235 and the date could jump to today.
TEST_F(ExpenseScreensTest, EditingOnlyTheNoteKeepsTheAmountAndTheCreator) {
  expense("e1", 1234.56, "2026-05-18", {}, "Generator fuel");
  open();
  screen()->openExpense(1);
  settle();
  auto* form = app->findChild<ExpenseFormSheet*>();
  form->noteField()->clear();
  click(form->findChild<QPushButton*>("formSave"));
  const Row r = localStore().get("SELECT * FROM expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 1234.56);
  EXPECT_TRUE(r.isNull("description"));  // a cleared note stores nothing
  EXPECT_EQ(r.text("created_by"), "u1");
  EXPECT_EQ(r.text("expense_date"), "2026-05-18");
}

// With no window to put it in, the category sheet is dropped: nothing is shown, nothing answers.
TEST_F(ExpenseScreensTest, CategorySheetWithoutAWindowIsDropped) {
  // The overlay root and an active window must both be absent, otherwise the sheet could find a
  // place to show and the test would prove nothing.
  ui::setOverlayRoot(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  int answers = 0;
  EXPECT_EQ(showCategoryFormSheet(container(), [&answers](std::optional<QString>) { ++answers; }), nullptr);
  settle();
  EXPECT_EQ(answers, 0);
}

// The category sheet opens over the expense form. Its saved category must come back selected in
// that form, and the expense saved next must point to it.
TEST_F(ExpenseScreensTest, NewCategoryFromTheFormIsChosen) {
  open();
  click("addExpense");
  auto* form = app->findChild<ExpenseFormSheet*>();
  click(form->findChild<QWidget*>("newCategory"));
  auto* sheet = app->findChild<CategoryFormSheet*>();
  ASSERT_NE(sheet, nullptr);
  // Spaces alone are trimmed to nothing and count as a missing name; the sheet stays open for
  // another try.
  typeInto(sheet->nameField(), "   ");
  sheet->save();
  EXPECT_EQ(sheet->nameError()->text(), "Required");
  ASSERT_EQ(app->findChild<CategoryFormSheet*>(), sheet);
  sheet->nameField()->clear();
  typeInto(sheet->nameField(), " Generator ");
  sheet->chooseIcon("fuel");
  sheet->save();
  settle();
  EXPECT_EQ(app->findChild<CategoryFormSheet*>(), nullptr);
  const Row cat = localStore().get("SELECT * FROM expense_categories");
  EXPECT_EQ(cat.text("name"), "Generator");
  EXPECT_EQ(cat.text("icon_key"), "fuel");
  EXPECT_EQ(form->categoryBox()->currentText(), "Generator");
  typeInto(form->amountField(), "800");
  click(form->findChild<QPushButton*>("formSave"));
  // Compares ids, as the box text above only proves that the right name is displayed.
  EXPECT_EQ(localStore().get("SELECT category_id FROM expenses").text("category_id"), cat.text("id"));
}

// The lower limit is the first day of the year three years back, not the same day: from 20 May
// 2026 it is 1 January 2023. The upper limit is today, so no expense can be picked for a future
// day.
TEST_F(ExpenseScreensTest, DatePickerStopsAtTodayAndThreeYearsBack) {
  open();
  click("addExpense");
  auto* form = app->findChild<ExpenseFormSheet*>();
  EXPECT_EQ(form->findChild<QLabel*>("dateText")->text(), "just now");
  form->pickDate();
  settle();
  auto* cal = app->findChild<QCalendarWidget*>("datePicker");
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->minimumDate(), QDate(2023, 1, 1));
  EXPECT_EQ(cal->maximumDate(), QDate(2026, 5, 20));
  // The signal is emitted directly, which avoids working out where the day's cell is painted. One
  // click on a day is the whole choice; no further button is pressed.
  emit cal->clicked(QDate(2026, 5, 3));
  settle();
  EXPECT_EQ(form->findChild<QLabel*>("dateText")->text(), "3 May");
  typeInto(form->amountField(), "70");
  click(form->findChild<QPushButton*>("formSave"));
  EXPECT_EQ(localStore().get("SELECT expense_date FROM expenses").text("expense_date"), "2026-05-03");
}

namespace zanvo::test {

TEST_F(ExpenseScreensTest, NoteFieldShowsTwoLinesAndKeepsALineBreak) {
  ExpenseFormSheet form(container(std::nullopt), std::nullopt);
  form.resize(560, 700);
  form.show();
  QApplication::processEvents();
  QPlainTextEdit* note = form.noteField();
  const int line = note->fontMetrics().lineSpacing();
  // The document margin lies above and below the text, so it is taken off twice to leave the
  // height for text. With a line spacing of 20 and a margin of 4, a viewport of 48 gives 40, which
  // fits; the accepted range is 40 to 59.
  const int inner = note->viewport()->height() - 2 * int(note->document()->documentMargin());
  EXPECT_GE(inner, 2 * line);
  EXPECT_LT(inner, 3 * line);
  typeInto(note, "Bijli");
  // Return has to add a line to the note and not save or close the form.
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, "K-Electric");
  EXPECT_EQ(note->toPlainText(), "Bijli\nK-Electric");
}

}  // namespace zanvo::test

namespace zanvo::test {

// An expense row: the note wraps onto at most two lines and the creator sits under the note,
// in the text column, never under the amount.
TEST(ExpenseRowLook, NoteWrapsToTwoLinesAndTheCreatorSitsUnderIt) {
  struct Case {
    const char* name;
    QString note;
    // The number of note lines expected to be painted, 0 when there is no note.
    int lines;
    Qt::LayoutDirection dir;
  };
  // 294 characters, far more than two lines can hold beside the amount in a 600 pixel row.
  const QString longNote = QString("August electricity bill paid at the bank counter ").repeated(6);
  const Case cases[] = {
      {"no note", QString(), 0, Qt::LeftToRight},
      {"short note", "Chai", 1, Qt::LeftToRight},
      {"long note", longNote, 2, Qt::LeftToRight},
      {"long note, right to left", longNote, 2, Qt::RightToLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::RowView v;
    v.icon = "bolt";
    v.title = "Electricity";
    v.subtitle = c.note;
    // An upper limit, not a fixed count: a short note still takes one line and a missing one takes
    // none.
    v.subtitleLines = 2;
    v.amount = "Rs 12,851";
    v.footnote = "Ali Raza";
    ui::RowDelegate d([v](const QModelIndex&) { return v; }, ui::RowStyle{.card = true, .fitTexts = true});
    QFont font;
    font.setPixelSize(14);
    const QRect rect(0, 0, 600, 200);
    const auto l = d.layout(rect, v, font, c.dir);
    EXPECT_EQ(l.subtitleParts.size(), c.lines);
    // The slot under the amount must stay empty, as the creator is passed as the footnote.
    EXPECT_TRUE(l.amountNote.isNull());
    ASSERT_FALSE(l.footnote.isNull());
    // Without a note the creator moves up and sits directly under the title.
    EXPECT_GE(l.footnote.top(), c.lines ? l.subtitle.bottom() : l.title.bottom());
    EXPECT_FALSE(l.footnote.intersects(l.amount));
    EXPECT_EQ(l.footnote.left(), (c.lines ? l.subtitle : l.title).left());
    if (c.lines == 2) {
      // The first line must hold less than the whole note, which proves that it was really broken.
      // The note is trimmed because repeating it leaves a space at the end.
      EXPECT_TRUE(l.subtitleParts[0].size() < c.note.trimmed().size());
    }
    // The row is tall enough for every text line it shows.
    QStyleOptionViewItem opt;
    opt.rect = rect;
    opt.font = font;
    opt.direction = c.dir;
    EXPECT_GE(d.sizeHint(opt, QModelIndex()).height(), l.contentHeight + 20);
  }
}

}  // namespace zanvo::test
