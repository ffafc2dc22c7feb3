// The new-sale card of a product with a Latin name looks the same on an Urdu screen as on an
// English one: its name lines and brand sit as close as the Latin face has them, whole, while
// the card keeps the height every card of the grid has.
#include "features/counter/ProductGridModel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;

namespace {

struct Band {
  int top, bottom;
};

// The runs of rows holding text under the card's icon, within its inside.
std::vector<Band> textBands(const QImage& img) {
  const int left = SaleCardDelegate::kGap / 2 + 12, right = img.width() - left;
  const QColor ground = img.pixelColor(img.width() / 2, SaleCardDelegate::kGap / 2 + 4);
  std::vector<Band> bands;
  for (int y = SaleCardDelegate::kGap / 2 + 12 + 36 + 2; y < img.height() - SaleCardDelegate::kGap; ++y) {
    bool ink = false;
    for (int x = left; x < right && !ink; ++x) {
      const QColor c = img.pixelColor(x, y);
      ink =
          std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) >
          150;
    }
    if (!ink) continue;
    if (!bands.empty() && y - bands.back().bottom <= 2)
      bands.back().bottom = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}

// One card painted as the grid paints it, in the view font the theme gives `family`.
QImage card(const QString& family, Qt::LayoutDirection dir, const QString& name, const QString& brand) {
  ui::applyAppTheme(ui::ThemeMode::light, family);
  Product p;
  p.id = "p1";
  p.name = name;
  p.brand = brand;
  ProductVariant v;
  v.id = "v1";
  v.productId = p.id;
  v.sizeLabel = "5 kg";
  v.sellingPrice = 1650;
  v.stockQuantity = 24;
  VariantsByProduct sizes;
  sizes.byProduct[p.id] = {v};
  sizes.order << p.id;
  auto catalogue = std::make_shared<const SaleCatalogue>(std::vector<Product>{p}, std::move(sizes));
  ProductGridModel model;
  model.setRows(catalogue, {0}, false);
  SaleCardDelegate delegate([&model](const QModelIndex& i) { return model.cardView(i.row()); });
  QStyleOptionViewItem option;
  option.font = QApplication::font();
  option.direction = dir;
  option.rect = QRect(0, 0, 160, SaleCardDelegate::tileHeight(option.font));
  QImage img(option.rect.size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  delegate.paint(&painter, option, model.index(0));
  return img;
}

}  // namespace

TEST(SaleCard, ALatinNameOnAnUrduCardIsSpacedAsOnAnEnglishOne) {
  struct Case {
    const char* what;
    QString name;
    QString brand;
  };
  const Case cases[] = {
      {"two lines", "Basmati Rice Super Kernel", "Guard"},
      {"one line", "Pepsi", "PepsiCo"},
  };
  for (const Case& c : cases) {
    const QImage english = card(QString::fromLatin1(ui::kInterFamily), Qt::LeftToRight, c.name, c.brand);
    const QImage urdu = card(QString::fromLatin1(ui::kNastaliqFamily), Qt::RightToLeft, c.name, c.brand);
    const auto en = textBands(english), ur = textBands(urdu);
    // The name's lines and the brand, then the stock line and the price at the foot.
    ASSERT_GE(en.size(), 3u) << c.what;
    ASSERT_GE(ur.size(), 3u) << c.what;
    const size_t heads = en.size() - 2;  // name lines and brand
    ASSERT_GE(ur.size(), heads + 1) << c.what;
    for (size_t i = 0; i < heads; ++i) {
      EXPECT_NEAR(ur[i].top - ur[0].top, en[i].top - en[0].top, 3) << c.what << ": line " << i;
      EXPECT_NEAR(ur[i].bottom - ur[i].top, en[i].bottom - en[i].top, 2) << c.what << ": line " << i << " cut";
    }
  }
  ui::applyAppTheme(ui::ThemeMode::light);
}
