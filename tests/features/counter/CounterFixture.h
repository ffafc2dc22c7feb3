#pragma once
// The counter as a cashier meets it: the real root view over a real database file with the
// program's schema, a signed-in user of a shop (owner or salesperson), an unlocked app lock,
// a completed first sync (the pieces of support/gui/AppFixture.h) and a fake clock for the
// scanner and the snack bars. Helpers add a
// small catalogue and a customer; `go` opens a location and lets the screen settle.
#include "data/counter/CartController.h"
#include "features/checkout/CheckoutScreen.h"
#include "features/counter/NewSaleScreen.h"
#include "i18n/LocaleSettings.h"
#include "platform/prefs/Preferences.h"
#include "support/RepoFixture.h"
#include "support/gui/AppFixture.h"
#include "support/gui/CheckedShot.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QApplication>
#include <QTest>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zanvo::test {

class CounterTest : public RepoFixture {
protected:
  void SetUp() override {
    RepoFixture::SetUp();
    prefs = std::make_shared<InMemoryPreferences>();
    setPreferences(prefs);
    ui::setUiClock(&clock);
    setLanguage(AppLanguage::english);
    insert("shops", {{"id", "shop1"}, {"business_name", "Karachi Kiryana"}, {"business_type", "grocery"}});
    insert("categories", {{"id", "cat1"}, {"shop_id", "shop1"}, {"name", "Grocery"}, {"display_order", 1}});
    insert("categories", {{"id", "cat2"}, {"shop_id", "shop1"}, {"name", "Dairy"}, {"display_order", 2}});
  }
  void TearDown() override {
    app.reset();
    pump();
    ui::setUiClock(nullptr);
    LocaleSettings::instance().setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    setPreferences(nullptr);
    RepoFixture::TearDown();
  }

  void setLanguage(AppLanguage language) {
    language_ = language;
    LocaleSettings::instance().setLocale(language.locale());
  }

  // Signs in and shows the root view at `size`.
  void start(const QString& role = QStringLiteral("owner"), QSize size = {1280, 800}) {
    signInToShop(QStringLiteral("u1"), QStringLiteral("shop1"), role);
    localStore().execute("UPDATE users SET full_name = 'Ali Raza' WHERE id = 'u1'");
    overrideLanguage(*c, language_);
    // A second start in the same test keeps the language the first one made: switch it.
    c->read(languageProvider).set(language_);
    overrideUnlockedAppLock(*c, prefs);
    feed.setStatus(syncedStatus());
    app = showPosApp(*c, feed, size);
    QApplication::setActiveWindow(app.get());
    settle();
  }

  void go(const QString& location) {
    app->router().go(location);
    settle();
    // A shell made anew (after a page outside it) shows its page on a later timer turn, which
    // settle's rounds, taking no time, can run ahead of on a busy machine.
    if (app->shell() && !app->shell()->page()) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return app->shell()->page() != nullptr; }, 5000)) << location.toStdString();
      settle();
    }
  }

  // Lets deliveries, queued rebuilds and deferred focus changes run.
  static void settle(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      awaitReadWorkers();
    }
  }

  // Waits out the page's fade-in (a shot taken earlier shows it half drawn) and clears the snack
  // bars, then saves the window as <name>.png and layout-checks it.
  void shot(const QString& name) {
    settle();
    QTest::qWait(250);
    settle();
    ui::SnackBarHost::instance()->clear();
    checkedShot(app.get(), name);
  }

  features::NewSaleScreen* saleScreen() const { return app->findChild<features::NewSaleScreen*>(); }
  features::CheckoutScreen* checkoutScreen() const { return app->findChild<features::CheckoutScreen*>(); }
  CartController& cart() { return c->read(cartProvider); }
  const CartState& cartState() { return cart().state(); }
  QString snackText() const {
    auto* h = ui::SnackBarHost::instance();
    return h ? h->currentText() : QString();
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return app->findChild<W*>(name);
  }

  // Types `text` into the focused widget, `gapMs` apart on the fake clock.
  void typeKeys(const QString& text, int gapMs = 5) {
    for (QChar ch : text) {
      clock.advanceMs(gapMs);
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
      QTest::keyClick(target, ch.toLatin1());
    }
  }
  void pressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    clock.advanceMs(5);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
    QTest::keyClick(target, key, mods);
    settle();
  }

  // ----- catalogue -----
  static void addProduct(const QString& id, const QString& name, const QString& category = "cat1",
                         QVariant barcode = {}, bool track = true, QVariant brand = {}) {
    insert("products", {{"id", id}, {"shop_id", "shop1"}, {"category_id", category}, {"name", name}, {"brand", brand},
                        {"is_weighed", 0}, {"is_active", 1}, {"track_stock", track ? 1 : 0}, {"barcode", barcode}});
  }
  static void addSize(const QString& id, const QString& productId, const QString& label, double price, qint64 stock,
                      QVariant barcode = {}, int order = 0) {
    insert("product_variants", {{"id", id}, {"shop_id", "shop1"}, {"product_id", productId}, {"size_label", label},
                                {"selling_price", price}, {"stock_quantity", stock}, {"is_active", 1},
                                {"barcode", barcode}, {"display_order", order}});
  }
  static void addWeighed(const QString& id, const QString& name, const QString& unit, double rate, qint64 stock,
                         QVariant barcode = {}) {
    insert("products", {{"id", id}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", name}, {"is_weighed", 1},
                        {"weighed_unit", unit}, {"current_rate_per_unit", rate}, {"current_stock_grams", stock},
                        {"is_active", 1}, {"track_stock", 1}, {"barcode", barcode}});
  }
  static void addCustomer(const QString& id, const QString& name, const QString& phone, QVariant limit = 5000,
                          const QString& type = "individual", QVariant business = {}, const QString& updated = {}) {
    insert("customers", {{"id", id}, {"shop_id", "shop1"}, {"name", name}, {"phone", phone}, {"credit_limit", limit},
                         {"customer_type", type}, {"business_name", business},
                         {"updated_at", updated.isEmpty() ? QVariant() : QVariant(updated)}});
  }
  static void addBalance(const QString& customerId, double amount) {
    insert("credit_accounts", {{"id", "acc-" + customerId}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                               {"counterparty_id", customerId}, {"direction", "receivable"}, {"current_balance", amount}});
  }
  // A small shop: sizes with barcodes, a kg product and a deal's sizes.
  void smallShop() {
    addProduct("p-rice", "Basmati Rice", "cat1", {}, true, "Guard");
    addSize("v-rice5", "p-rice", "5 kg", 1650, 24, "8964000123457", 0);
    addSize("v-rice1", "p-rice", "1 kg", 350, 8, "8964000123458", 1);
    addProduct("p-milk", "Fresh Milk", "cat2", "5000000000011");
    addSize("v-milk", "p-milk", "1 L", 220, 30, "8964000999990");
    addProduct("p-oil", "Cooking Oil", "cat1", {}, true, "Dalda");
    addSize("v-oil", "p-oil", "1 L", 560, 2);
    addWeighed("p-sugar", "Loose Sugar", "kg", 200, 5000, "2000000000017");
  }

  std::shared_ptr<InMemoryPreferences> prefs;
  ui::FakeUiClock clock;
  ui::SyncFeed feed;
  std::unique_ptr<app::PosApp> app;
  AppLanguage language_ = AppLanguage::english;
};

}  // namespace zanvo::test
