// The stock line of a weighed product as the morning rates list and the adjustment's product
// picker show it: one decimal in kg.
#include "features/stock/StockScreenFixture.h"

#include "support/gui/RowTexts.h"
#include "ui/models/LiveListView.h"

#include <QLabel>
#include <QListView>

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
  addProduct("p-soap", "Soap Bar");  // counted in pieces: no stock line under its name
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
  auto* list = find<ui::LiveListView>("adjustPickerList");
  ASSERT_NE(list, nullptr);
  QListView* view = list->list();
  const struct {
    const char* id;
    QStringList shown;
  } cases[] = {
      {"w-sugar", {"Loose Sugar", "Stock: 1.2 kg"}},
      {"w-salt", {"Loose Salt", "Stock: 0.5 kg"}},
      {"p-soap", {"Soap Bar"}},
  };
  for (const auto& c : cases) {
    const int row = rowOfKey(view, c.id, ui::LiveListModelBase::KeyRole);
    ASSERT_GE(row, 0) << c.id;
    EXPECT_EQ(rowTexts(view, row), c.shown) << c.id;
  }
}
