#pragma once
// The vendors area over the real root view: a shop with two vendors, a small catalogue linked
// to the first, and helpers that receive lines, read the slip and take checked screenshots.
#include "data/vendors/ReceivingCart.h"
#include "features/counter/CounterFixture.h"
#include "features/vendors/ReceiveCartScreen.h"
#include "features/vendors/ReceiveEntrySheet.h"
#include "features/vendors/ReceivingSlipScreen.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/UrduFigures.h"
#include "ui/widgets/ReceiptPaperView.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace zanvo::test {

using namespace zanvo::features;

class VendorScreens : public CounterTest {
protected:
  void vendorShop() {
    insert("vendors", {{"id", "v1"},
                       {"shop_id", "shop1"},
                       {"name", "Ali Traders"},
                       {"contact_person", "Ali"},
                       {"phone", "03001234567"}});
    insert("vendors", {{"id", "v2"}, {"shop_id", "shop1"}, {"name", "Karachi Wholesale"}});
    smallShop();
    for (const char* p : {"p-rice", "p-sugar", "p-oil"})
      insert("product_vendors",
             {{"id", QString("l-") + p}, {"shop_id", "shop1"}, {"product_id", p}, {"vendor_id", "v1"}});
  }
  ReceiveCartScreen* receiveScreen() const { return app->findChild<ReceiveCartScreen*>(); }
  ReceivingCartController& rcart() { return c->read(receivingCartProvider); }
  ReceiveEntrySheet* openEntry(const QString& productId) {
    auto* s = receiveScreen();
    const auto& rows = s->shownProducts();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == productId) {
        s->openEntry(int(i));
        settle();
        const auto sheets = app->findChildren<ReceiveEntrySheet*>();
        return sheets.isEmpty() ? nullptr : sheets.last();
      }
    ADD_FAILURE() << "product not shown: " << productId.toStdString();
    return nullptr;
  }
  void addPackLine() {
    auto* sheet = openEntry("p-sugar");
    ASSERT_TRUE(sheet);
    sheet->selectPack(25);
    sheet->costField()->setText("3000");
    EXPECT_EQ(sheet->totalLine()->text(), "= 25 kg total");
    EXPECT_EQ(sheet->packCostLine()->text(), "= Rs 120 / kg cost");
    ASSERT_TRUE(sheet->add());
    settle();
  }
  void addSizeLine() {
    auto* sheet = openEntry("p-rice");
    ASSERT_TRUE(sheet);
    sheet->selectSize(0);
    sheet->qtyField()->setText("4");
    sheet->costField()->setText("1500");
    ASSERT_TRUE(sheet->add());
    settle();
  }
  QString paperText() {
    auto* slip = app->findChild<ReceivingSlipScreen*>();
    return slip ? slip->paper()->plainText() : QString();
  }
  // Runs `each` on a fresh app per language and window size, over the shop `fill` makes and
  // signed in as the owner. `look` names the pair for screenshots: "ur-800x600".
  void inEveryLanguageAndSize(const std::function<void()>& fill,
                              const std::function<void(const QString& look, QSize size)>& each) {
    for (AppLanguage lang : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu}) {
      const QString tag = lang == AppLanguage::urdu ? "ur" : lang == AppLanguage::romanUrdu ? "ur_Latn" : "en";
      for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        TearDown();
        SetUp();
        setLanguage(lang);
        fill();
        start("owner", size);
        each(tag + "-" + QString("%1x%2").arg(size.width()).arg(size.height()), size);
        if (HasFatalFailure()) return;
      }
    }
  }
  void shot(const QString& name) {
    QTest::qWait(250);  // the page's fade-in runs on real time
    settle();
    if (auto* h = ui::SnackBarHost::instance()) h->clear();
    checkedShot(app.get(), name);
    if (name.contains(QStringLiteral("-ur-"))) {
      EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << name.toStdString();
    }
  }
};

}  // namespace zanvo::test
