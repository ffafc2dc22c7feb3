// The report cards as plain views: what each shows for the figures handed to it, in English.
#include "ReportsFixture.h"

#include "features/reports/ReportCards.h"
#include "i18n/LocaleSettings.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features::reports;

namespace {

// The cards are made in the running program (its theme and fonts in force), as the screen
// makes them.
class ReportCards : public test::ReportsTest {
protected:
  void SetUp() override {
    ReportsTest::SetUp();
    open();
  }
  template <class W = QLabel>
  static W* part(QWidget* card, const char* name) {
    return card->findChild<W*>(QString::fromLatin1(name));
  }
  static QString text(QWidget* card, const char* name) {
    auto* l = part(card, name);
    return l ? l->text() : QStringLiteral("<none>");
  }
  static QStringList texts(QWidget* card, const char* name) {
    QStringList out;
    for (QLabel* l : card->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
  }
};

TEST_F(ReportCards, ProfitFollowsWhetherTheShopRecordsExpenses) {
  ReportProfit p;
  p.revenue = 1000;
  p.grossRevenue = 1000;
  p.grossProfit = 300;
  HeadlineCard head;
  ProfitBreakdown breakdown;
  // An expense in another month: "Profit", equal to the gross profit, and an expense row of 0.
  head.setValues(p, {1000, 0}, 0, true);
  breakdown.setValues(p.grossProfit, 0, true);
  EXPECT_EQ(text(&head, "statProfitCaption"), "Profit");
  EXPECT_EQ(text(&head, "statProfit"), "Rs 300");
  EXPECT_FALSE(part(&breakdown, "breakdownExpenses")->isHidden());
  EXPECT_EQ(text(&breakdown, "breakdownExpenses"), "-Rs 0");
  EXPECT_EQ(text(&breakdown, "breakdownNet"), "Rs 300");
  EXPECT_TRUE(part(&breakdown, "breakdownNote")->isHidden());
  // Expenses above the gross profit: a net loss in the error colour.
  breakdown.setValues(p.grossProfit, 500, true);
  EXPECT_EQ(text(&breakdown, "breakdownNet"), "Rs -200");
  EXPECT_EQ(part(&breakdown, "breakdownNet")->property("textColor").toString(), "error");
  // No expense at all: "Gross profit" and the note instead of the rows.
  head.setValues(p, {1000, 0}, 0, false);
  breakdown.setValues(p.grossProfit, 0, false);
  EXPECT_EQ(text(&head, "statProfitCaption"), "Gross profit");
  EXPECT_TRUE(part<QWidget>(&breakdown, "breakdownExpenses")->isHidden() ||
              part<QWidget>(&breakdown, "breakdownExpenses")->parentWidget()->isHidden());
  EXPECT_FALSE(part(&breakdown, "breakdownNote")->isHidden());
}

TEST_F(ReportCards, HeadlineShowsDiscountAndComparisonOnlyWhenThereIsOne) {
  HeadlineCard head;
  ReportProfit p;
  head.setValues(p, {0, 0}, 0, false);
  EXPECT_TRUE(part(&head, "headlineDiscount")->isHidden());
  EXPECT_TRUE(part<QWidget>(&head, "changePill")->parentWidget()->isHidden());
  EXPECT_EQ(text(&head, "statMargin"), "0.0%");
  p.revenue = 950;
  p.grossRevenue = 1000;
  p.saleCount = 3;
  head.setValues(p, {950, 0}, 0, false);
  EXPECT_FALSE(part(&head, "headlineDiscount")->isHidden());
  EXPECT_EQ(text(&head, "headlineDiscount"), "after Rs 50 discount");
  EXPECT_FALSE(part<QWidget>(&head, "changePill")->parentWidget()->isHidden());
  EXPECT_EQ(text(&head, "changeText"), "+100.0%");
  EXPECT_EQ(text(&head, "statSales"), "3");
}

TEST_F(ReportCards, PaymentBarAndLegendFollowTheParts) {
  PaymentBreakdown payments;
  EXPECT_FALSE(part<QWidget>(&payments, "paymentEmpty")->isHidden());
  EXPECT_TRUE(part<QWidget>(&payments, "paymentCard")->isHidden());
  payments.setSummary({100001, 0, 100000, 1, 0});  // cash and a rupee by card
  EXPECT_TRUE(part<QWidget>(&payments, "paymentEmpty")->isHidden());
  EXPECT_EQ(texts(&payments, "paymentShare"), (QStringList{"100%", "0%"}));
  EXPECT_EQ(texts(&payments, "paymentAmount"), (QStringList{"Rs 100,000", "Rs 1"}));
  QList<QVariant> bars;  // the bar shown now (a replaced one is hidden until it is deleted)
  for (QWidget* bar : payments.findChildren<QWidget*>("weightedBar"))
    if (!bar->isHidden()) bars << bar->property("weights");
  EXPECT_EQ(bars, (QList<QVariant>{QVariantList{1000, 1}}));
  payments.setSummary({-50, 0, -50, 0, 0});  // refunds only
  EXPECT_FALSE(part<QWidget>(&payments, "paymentEmpty")->isHidden());
}

TEST_F(ReportCards, TopProductsRankAndShareOfTheBest) {
  TopProducts products;
  EXPECT_FALSE(part<QWidget>(&products, "topProductsEmpty")->isHidden());
  products.setProducts({{"Basmati Rice", QString("5 kg"), 8, 0, 4000},
                        {"Loose Sugar", std::nullopt, 0, 2.4, 1000},
                        {"Matches", std::nullopt, 12, 0, 1}});
  EXPECT_TRUE(part<QWidget>(&products, "topProductsEmpty")->isHidden());
  EXPECT_EQ(texts(&products, "productQuantity"), (QStringList{"8", "2.4 kg", "12"}));
  EXPECT_EQ(texts(&products, "productVariant"), QStringList{"5 kg"});
  QList<QVariant> weights;
  for (QWidget* bar : products.findChildren<QWidget*>("productBar")) weights << bar->property("weights");
  EXPECT_EQ(weights, (QList<QVariant>{QVariantList{1000}, QVariantList{250, 750}, QVariantList{1, 1000}}));
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  auto lum = [](const QColor& c) {
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The change pill's figure must be readable on what the pill is painted with, rising (success
// colour) or falling (error colour), in the light and the dark theme: a tint of those colours on
// the filled headline card was not (about 2:1 for a rise in the dark theme).
TEST_F(ReportCards, ChangePillIsReadableInBothThemes) {
  for (ui::ThemeMode mode : {ui::ThemeMode::light, ui::ThemeMode::dark}) {
    c->read(ui::themeModeProvider).set(mode);
    settle();
    for (double current : {1500.0, 500.0}) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(mode)).arg(current).toStdString());
      HeadlineCard head;
      ReportProfit p;
      p.revenue = p.grossRevenue = current;
      head.setValues(p, {current, 1000}, 0, false);
      head.resize(640, 260);
      head.show();
      settle();
      auto* pill = part<QWidget>(&head, "changePill");
      auto* figure = part(&head, "changeText");
      const QImage img = head.grab().toImage();
      const QPoint inside = pill->mapTo(&head, QPoint(pill->width() / 2, 2));
      const QColor ground = img.pixelColor(inside);
      const QColor ink = ui::roleColor(current > 1000 ? ui::ColorRole::success : ui::ColorRole::error);
      EXPECT_EQ(figure->property("textColor").toString(), current > 1000 ? "success" : "error");
      EXPECT_GE(contrast(ink, ground), 3.0) << ground.name().toStdString() << " under " << ink.name().toStdString();
    }
  }
  c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
}

// Each legend row's colour swatch stands apart from its label instead of touching it.
TEST_F(ReportCards, LegendSwatchKeepsItsDistanceFromTheLabel) {
  PaymentBreakdown payments;
  payments.setSummary({1000, 0, 600, 400, 0});
  payments.resize(600, 200);
  payments.show();
  settle();
  const auto rows = payments.findChildren<QWidget*>("paymentRow");
  ASSERT_EQ(rows.size(), 2);
  for (QWidget* row : rows) {
    QWidget* swatch = nullptr;
    QLabel* label = nullptr;
    for (QWidget* w : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!swatch && !qobject_cast<QLabel*>(w)) swatch = w;
      if (!label) label = qobject_cast<QLabel*>(w);
    }
    ASSERT_TRUE(swatch && label);
    EXPECT_EQ(swatch->size(), QSize(10, 10));
    EXPECT_GE(label->geometry().left() - swatch->geometry().right() - 1, 6) << label->text().toStdString();
  }
}

}  // namespace
