// The product form as the owner meets it in the running program.
#include "features/stock/ProductFormScreen.h"
#include "features/stock/SizeCard.h"
#include "features/stock/StockScreenFixture.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/widgets/ModalOverlay.h"

#include <QDir>
#include <QTest>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
// Drives the product form through the router in the running program and checks both what the form
// shows and what reaches the local store. Data the form must find on opening is written before
// start(); the test then navigates and only afterwards calls form(), which searches the live
// widget tree and gives null when no form is open. Saves and refusals are confirmed by querying
// the store, so a message on screen alone does not pass.
class ProductFormTest : public StockScreenTest {
protected:
  ProductFormScreen* form() const { return app->findChild<ProductFormScreen*>(); }
};
}  // namespace

TEST_F(ProductFormTest, ScannedCodeIsSavedOnTheFirstSize) {
  start();
  // The scanned code travels as a route parameter and lands in the first card's barcode field,
  // which is saved even though it stays hidden.
  app->router().push("/stock/new", {{"barcode", "8964000555001"}});
  settle();
  auto* f = form();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->cards().size(), 1u);
  EXPECT_TRUE(f->trackStock());
  EXPECT_FALSE(f->cards()[0]->barcodeField()->isVisible());  // shown only with more details
  f->findChild<LabeledField*>("productName")->edit()->setText("Cola Next");
  f->chooseCategory(QString("cat1"));
  f->cards()[0]->labelField()->edit()->setText("1.5L");
  f->cards()[0]->priceField()->edit()->setText("180");
  EXPECT_TRUE(f->save());
  settle();
  // No WHERE is needed, because the size just saved is the only one in the store.
  auto size = localStore().get("SELECT v.barcode, p.name FROM product_variants v JOIN products p ON p.id = v.product_id");
  EXPECT_EQ(size.text("barcode"), "8964000555001");
  EXPECT_EQ(size.text("name"), "Cola Next");
  EXPECT_EQ(snackText(), t().common.feedback.saved);
}

TEST_F(ProductFormTest, FieldErrorsAndRefusalsKeepEveryValue) {
  start();
  go("/stock/new");
  auto* f = form();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->save());  // name, category, label and price are required
  EXPECT_EQ(f->findChild<LabeledField*>("productName")->error(), t().stock.requiredField);
  EXPECT_EQ(f->cards()[0]->priceField()->error(), t().stock.enterANumber);
  f->findChild<LabeledField*>("productName")->edit()->setText("Cola");
  f->chooseCategory(QString("cat1"));
  f->cards()[0]->labelField()->edit()->setText("1L");
  f->cards()[0]->priceField()->edit()->setText("0");
  // A barcode another product's live size carries stops the save with its owner's name.
  addProduct("p9", "Cola");
  // Written after the form opened, so the save has to notice a size that was not there when the
  // form loaded.
  addSize("v9", "p9", "1.5L", 180, 5, "8964000123");
  f->setMoreDetails(true);
  f->cards()[0]->barcodeField()->edit()->setText("8964000123");
  EXPECT_FALSE(f->save());
  EXPECT_EQ(f->errorText(), "Barcode 8964000123 is already used by Cola (1.5L).");
  // The one product is p9 added above, so the refused form wrote nothing.
  EXPECT_EQ(rows("SELECT id FROM products").size(), 1u);
  EXPECT_EQ(f->cards()[0]->labelField()->edit()->text(), "1L");
}

TEST_F(ProductFormTest, BakeryStartsUntracked) {
  localStore().execute("UPDATE shops SET business_type = 'bakery'");
  start();
  go("/stock/new");
  ASSERT_NE(form(), nullptr);
  EXPECT_FALSE(form()->trackStock());
  EXPECT_FALSE(form()->cards()[0]->stockField()->isVisible());
}

TEST_F(ProductFormTest, BringingBackASizeWhoseLabelIsTakenIsRefused) {
  addProduct("p1", "Pepsi");
  addSize("v1", "p1", "1.5L", 180, 10);
  // The archived label "1.5l" differs from the live "1.5L" only in case, so the refusal below
  // shows that labels are compared without regard to case.
  insert("product_variants", {{"id", "v2"}, {"shop_id", "shop1"}, {"product_id", "p1"}, {"size_label", "1.5l"},
                              {"selling_price", 170}, {"stock_quantity", 0}, {"is_active", 0},
                              {"deleted_at", "2024-01-01T00:00:00.000Z"}});
  start();
  go("/stock/p1/edit");
  auto* f = form();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->loaded());
  ASSERT_EQ(f->cards().size(), 2u);
  ASSERT_TRUE(f->cards()[1]->archived());
  shot("stock-product-form-archived-card");
  // Index 1 is the archived card. The restore asks first, and the refusal comes only after the
  // answer is yes.
  f->restoreSize(1);
  answer(true);
  EXPECT_TRUE(f->cards()[1]->archived());
  EXPECT_EQ(snackText(), t().stock.restoreNameTaken({.name = "1.5l"}));
  // The stored row must still be marked deleted, not just the card.
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v2'").isNull("deleted_at"));
}

TEST_F(ProductFormTest, AMissingProductShowsNotFoundAndNeverSaves) {
  start();
  go("/stock/nope/edit");
  auto* f = form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->notFound());
  // Saving under an unknown id must not turn into creating a product.
  EXPECT_FALSE(f->save());
  EXPECT_EQ(rows("SELECT id FROM products").size(), 0u);
}

TEST_F(ProductFormTest, WeighedForm) {
  addWeighed("w1", "Loose Sugar", "kg", 165, 12500);
  start();
  go("/stock/w1/edit");
  ASSERT_NE(form(), nullptr);
  EXPECT_TRUE(form()->soldByWeight());
  // The seeded 12500 comes back as plain digits, neither scaled to the kg unit nor grouped as
  // "12,500".
  EXPECT_EQ(form()->value().weighedStock, "12500");
  shot("stock-product-form-weighed");
}

TEST_F(ProductFormTest, UrduRightToLeft) {
  setLanguage(AppLanguage::urdu);
  start();
  go("/stock/new");
  ASSERT_NE(form(), nullptr);
  // Opens the fields hidden by default, so the layout check in both shots covers them too.
  form()->setMoreDetails(true);
  shot("stock-product-form-ur");
  app->resize(800, 600);
  shot("stock-product-form-ur-800x600");
}
