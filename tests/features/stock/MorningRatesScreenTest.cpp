// The morning rates screen: fields filled once from the stored rates, and one save that
// writes only the rates that changed.
#include "features/stock/MorningRatesScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "i18n/Strings.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
// Seeds weighed products, opens the screen, types into the fields found by product id and saves
// them all in one call. What was written is judged by the stored rate and by the rows in ps_crud,
// PowerSync's queue of local changes waiting for upload, where an unneeded write would show up.
// Products have to be stored before start() and the page opened before rateField() is used.
class MorningRatesTest : public StockScreenTest {
protected:
  // The first three get a rate, one of them with three decimals, while w-dal is inserted without
  // one, so the layout is also tried with an empty field.
  void loose() {
    addWeighed("w-sugar", "Loose Sugar", "kg", 165, 12500);
    addWeighed("w-rice", "Loose Rice", "kg", 250.555, 750);
    addWeighed("w-oil", "Loose Oil", "litre", 480, 3000);
    insert("products", {{"id", "w-dal"}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", "Masoor Dal"},
                        {"is_weighed", 1}, {"is_active", 1}, {"track_stock", 1}});
  }
  MorningRatesScreen* screen() const { return app->findChild<MorningRatesScreen*>(); }
  // Reads the database and not the field, so a test can tell what was saved from what is merely
  // shown.
  double rateOf(const QString& id) {
    return localStore().get("SELECT current_rate_per_unit FROM products WHERE id = ?", {id}).real("current_rate_per_unit", -1);
  }
};
}  // namespace

TEST_F(MorningRatesTest, FieldsStartFromTheStoredRatesAndUntouchedOnesWriteNothing) {
  addWeighed("w-sugar", "Loose Sugar", "kg", 165, 12500);
  start();
  go("/morning-rates");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rateField("w-sugar")->text(), "165.00");
  // Seeding and starting may have queued changes already, so the count before saving is the
  // measure, not zero.
  const int queued = int(rows("SELECT id FROM ps_crud").size());
  EXPECT_TRUE(s->saveAll());
  EXPECT_EQ(snackText(), t().morningRates.noChanges);
  EXPECT_EQ(int(rows("SELECT id FROM ps_crud").size()), queued);
}

// An untouched field can still be saved: 250.555 is shown as 250.56, which differs from the stored
// rate and so counts as a change. A stored 165 shown as 165.00 is equal and does not.
TEST_F(MorningRatesTest, ARateWithMoreThanTwoDecimalsIsShownRoundedAndSavedAsShown) {
  addWeighed("w-rice", "Loose Rice", "kg", 250.555, 750);
  start();
  go("/morning-rates");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rateField("w-rice")->text(), "250.56");
  EXPECT_TRUE(s->saveAll());
  EXPECT_EQ(snackText(), "1 rate updated.");
  EXPECT_DOUBLE_EQ(rateOf("w-rice"), 250.56);
}

// Puts a changed rate, a first rate and an emptied field into one save, while two of the stored
// rates change behind the open screen.
TEST_F(MorningRatesTest, TwoChangedRatesAreOneTransactionOfTwoUpdates) {
  addWeighed("w-sugar", "Loose Sugar", "kg", 165, 12500);
  addWeighed("w-oil", "Loose Oil", "litre", 480, 3000);
  insert("products", {{"id", "w-dal"}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", "Masoor Dal"},
                      {"is_weighed", 1}, {"is_active", 1}, {"track_stock", 1}});
  start();
  go("/morning-rates");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rateField("w-dal")->text(), "");  // no rate yet
  s->rateField("w-sugar")->setText("170");
  s->rateField("w-dal")->setText("180");
  s->rateField("w-oil")->setText("");  // emptied: skipped, keeps its rate
  // A rate changed elsewhere does not replace what the fields show.
  localStore().execute("UPDATE products SET current_rate_per_unit = 999 WHERE id = 'w-oil'");
  localStore().execute("UPDATE products SET current_rate_per_unit = 1 WHERE id = 'w-sugar'");
  settle();
  EXPECT_EQ(s->rateField("w-oil")->text(), "");
  EXPECT_EQ(s->rateField("w-sugar")->text(), "170");
  // Counted after the two updates above, so that their own queue entries are not taken for the
  // save's.
  const int queued = int(rows("SELECT id FROM ps_crud").size());
  EXPECT_TRUE(s->saveAll());
  settle();
  EXPECT_EQ(snackText(), "2 rates updated.");
  EXPECT_DOUBLE_EQ(rateOf("w-sugar"), 170);
  EXPECT_DOUBLE_EQ(rateOf("w-dal"), 180);
  // The emptied field wrote nothing, neither a zero nor the old 480, so the 999 from elsewhere
  // stands. The sugar's typed 170, in contrast, replaced the 1.
  EXPECT_DOUBLE_EQ(rateOf("w-oil"), 999);
  const auto entries = rows("SELECT tx_id FROM ps_crud ORDER BY id");
  ASSERT_EQ(int(entries.size()), queued + 2);
  // The entries are in order of id, so the two at positions queued and queued + 1 are those of the
  // save; the same tx_id shows that they were written in one transaction.
  EXPECT_EQ(entries[size_t(queued)].value("tx_id"), entries[size_t(queued + 1)].value("tx_id"));
  // Saved again: the fields now equal the stored rates.
  EXPECT_TRUE(s->saveAll());
  EXPECT_EQ(snackText(), t().morningRates.noChanges);
}

TEST_F(MorningRatesTest, FieldsTakeDigitsAndPointsOnly) {
  addWeighed("w-sugar", "Loose Sugar", "kg", 165, 12500);
  start();
  go("/morning-rates");
  auto* field = screen()->rateField("w-sugar");
  field->clear();
  field->setFocus();
  // Typed key by key because setText() would bypass a validator or key filter. The letter and the
  // minus are dropped and the rest is kept in order, giving 12.5; the field is cleared first so
  // that the stored 165.00 does not mix in.
  QTest::keyClicks(field, "1a2-.5");
  EXPECT_EQ(field->text(), "12.5");
}

// Without a weighed product there is nothing to save, so the button must be hidden and not merely
// disabled.
TEST_F(MorningRatesTest, NoWeighedProductsShowsTheEmptyStateWithoutASaveButton) {
  start();
  go("/morning-rates");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->showsEmptyState());
  EXPECT_FALSE(s->saveButton()->isVisible());
  shot("morning-rates-empty");
}

TEST_F(MorningRatesTest, LayoutInEveryLanguage) {
  sweep("morning-rates", [this] { loose(); }, "/morning-rates");
}
