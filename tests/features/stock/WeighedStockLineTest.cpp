// The stock line of a weighed product as the morning rates list and the adjustment's product
// picker show it: one decimal in kg.
#include "features/stock/StockScreenFixture.h"

#include <QLabel>

using namespace zanvo;
using namespace zanvo::test;

namespace {
class WeighedStockLine : public StockScreenTest {
protected:
  void seed() {
    addWeighed("w-sugar", "Loose Sugar", "kg", 165, 1234);
    addWeighed("w-salt", "Loose Salt", "kg", 60, 500);
  }
  // The texts of the labels inside `box` that start with "Stock: ".
  static QStringList stockLines(const QWidget* box) {
    QStringList out;
    if (!box) return out;
    for (const auto* l : box->findChildren<QLabel*>()) {
      QString text = l->text();
      text.remove(QChar(0x2066)).remove(QChar(0x2069));
      if (text.startsWith("Stock: ")) out << text;
    }
    return out;
  }
};
}  // namespace

TEST_F(WeighedStockLine, MorningRatesShowsKgWithOneDecimalAndGramsBelowAKilo) {
  seed();
  start();
  go("/morning-rates");
  QWidget* page = app->currentView();
  ASSERT_NE(page, nullptr);
  const QStringList lines = stockLines(page);
  EXPECT_TRUE(lines.contains("Stock: 1.2 kg")) << lines.join(" | ").toStdString();
  EXPECT_TRUE(lines.contains("Stock: 500 g")) << lines.join(" | ").toStdString();
}

TEST_F(WeighedStockLine, AdjustPickerShowsEveryWeighedStockInKgWithOneDecimal) {
  seed();
  start();
  go("/stock");
  app->router().push("/stock/adjust");
  settle();
  auto* card = find<QWidget>("adjustProduct");
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
  settle();
  QTest::qWait(300);  // the sheet slides in
  settle();
  auto* sugar = find<QWidget>("pick_w-sugar");
  auto* salt = find<QWidget>("pick_w-salt");
  ASSERT_NE(sugar, nullptr);
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ(stockLines(sugar), QStringList{"Stock: 1.2 kg"});
  EXPECT_EQ(stockLines(salt), QStringList{"Stock: 0.5 kg"});
}
