// Where the counter's snack bars land, as a cashier meets them: the "Added" bar after a scan and
// a stock shortage on checkout never cover a button of the screen (Charge, Complete Sale, the
// phone footer), in the three languages at a desktop and a small window; and what they show
// passes the layout check.
#include "features/counter/CounterFixture.h"
#include "support/gui/LayoutCheck.h"

#include <QAbstractButton>

using namespace zanvo;
using namespace zanvo::test;

namespace {

struct Case {
  AppLanguage language;
  QSize size;
};

class SnackPlacementTest : public CounterTest, public ::testing::WithParamInterface<Case> {
protected:
  // Every visible button of the window, the bar's own aside, that the bar lies over.
  QStringList coveredButtons() const {
    QStringList out;
    auto* host = ui::SnackBarHost::instance();
    if (!host || !host->isVisible()) return {QStringLiteral("no snack bar on show")};
    const QRect bar(host->mapTo(app.get(), QPoint(0, 0)), host->size());
    for (auto* b : app->findChildren<QAbstractButton*>()) {
      if (!b->isVisible() || host->isAncestorOf(b) || b->window() != app.get()) continue;
      const QRect r(b->mapTo(app.get(), QPoint(0, 0)), b->size());
      if (r.intersects(bar)) out << b->metaObject()->className() + QStringLiteral("#") + b->objectName();
    }
    return out;
  }
};

}  // namespace

TEST_P(SnackPlacementTest, CounterBarsStayClearOfTheScreensButtons) {
  const Case c = GetParam();
  const std::string at =
      QString("%1 %2x%3").arg(c.language.code()).arg(c.size.width()).arg(c.size.height()).toStdString();
  smallShop();
  setLanguage(c.language);
  start("owner", c.size);
  go("/sale/new");
  ASSERT_NE(saleScreen(), nullptr) << at;
  saleScreen()->addScannedBarcode("8964000123458");
  settle();
  ASSERT_FALSE(snackText().isEmpty()) << at;
  EXPECT_TRUE(coveredButtons().isEmpty()) << at << " new sale: " << coveredButtons().join(", ").toStdString();
  EXPECT_TRUE(zanvo::testing::layoutProblems(app.get()).isEmpty())
      << at << " new sale:\n"
      << zanvo::testing::layoutProblems(app.get()).join("\n").toStdString();

  // On checkout, more rice than the shelf holds (8): the shortage shows in a bar.
  ui::SnackBarHost::instance()->clear();
  saleScreen()->openCheckout();
  settle();
  ASSERT_NE(checkoutScreen(), nullptr) << at;
  ASSERT_EQ(cartState().items.size(), 1u) << at;
  ASSERT_TRUE(cart().setQuantity(cartState().items[0].lineId, 20).has_value()) << at;
  settle();
  ASSERT_FALSE(snackText().isEmpty()) << at;
  EXPECT_TRUE(coveredButtons().isEmpty()) << at << " checkout: " << coveredButtons().join(", ").toStdString();
  EXPECT_TRUE(zanvo::testing::layoutProblems(app.get()).isEmpty())
      << at << " checkout:\n"
      << zanvo::testing::layoutProblems(app.get()).join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, SnackPlacementTest,
                         ::testing::Values(Case{AppLanguage::english, {1280, 800}},
                                           Case{AppLanguage::urdu, {1280, 800}},
                                           Case{AppLanguage::romanUrdu, {1280, 800}},
                                           Case{AppLanguage::english, {800, 600}}, Case{AppLanguage::urdu, {800, 600}},
                                           Case{AppLanguage::romanUrdu, {800, 600}},
                                           Case{AppLanguage::english, {400, 720}}));
