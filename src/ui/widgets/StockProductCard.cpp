/*
 * Works out a product's stock state and texts in free functions, then builds a card from them
 * once, in the constructor. stockCardState runs before any child is made, and its stored result
 * decides the pill, the refill action, the line of finished sizes and later the border. The layout
 * then grows from top to bottom: header, status row, middle, footer, price. Painting reads the
 * stored state but fetches theme colours each time. The children are not rebuilt, so changed stock
 * needs a new card.
 */
#include "ui/widgets/StockProductCard.h"

#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "ui/common/CatalogueTexts.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zanvo::ui {

StockCardState stockCardState(const Product& product, const std::vector<ProductVariant>& variants, bool showAddStock) {
  StockCardState s;
  const bool tracked = product.trackStock;
  if (product.isWeighed) {
    // A weighed product is judged by its own amount and the variants are ignored. A missing amount
    // reads as 0, so a tracked product without one is finished. The early return leaves addAction
    // false and finishedSizes empty.
    const qint64 stock = product.currentStockGrams.value_or(0);
    s.finished = tracked && stock < 1;
    // The threshold itself counts as low: with 500 set, 500 is low and 501 is not. Without a
    // threshold a weighed product is never low, as the default of 5 is used for sizes only.
    s.low = tracked && !s.finished && product.lowStockThresholdGrams && *product.lowStockThresholdGrams >= stock;
    return s;
  }
  // False for an empty list, so a tracked product without sizes is neither finished nor low.
  bool allOut = !variants.empty();
  bool anyLow = false;
  for (const auto& v : variants) {
    if (v.stockQuantity >= 1) allOut = false;
    // A size that is out counts here too: stocks of 0 and 20 with default thresholds make the
    // product low, not finished, and the empty size is then listed below.
    if (v.stockQuantity <= v.lowStockThreshold.value_or(kDefaultLowStockThreshold)) anyLow = true;
  }
  s.finished = tracked && allOut;
  s.low = tracked && !s.finished && anyLow;
  if (tracked && !s.finished)
    for (const auto& v : variants)
      if (v.stockQuantity < 1) s.finishedSizes << v.sizeLabel;
  s.addAction = showAddStock && tracked && !variants.empty();
  return s;
}

QString finishedSizesText(const QStringList& sizes) {
  if (sizes.isEmpty()) return {};
  if (sizes.size() == 1) return t().stock.oneSizeOut({.name = sizes.first()});
  return t().stock.manySizesOut({.n = sizes.size()});
}

QString variantCountText(int count) {
  return count == 1 ? t().ui.variantOne({.n = count}) : t().ui.variantMany({.n = count});
}

// The larger unit is chosen before rounding, so 999 gives "999 g" while 1996 gives "2.00 kg". A
// negative amount stays in the small unit.
QString weighedStockText(const Product& product) {
  const qint64 n = product.currentStockGrams.value_or(0);
  const QString unit = product.weighedUnit.value_or(QString());
  const bool big = n >= 1000;
  if (unit.isEmpty() || unit == QLatin1String("kg"))
    return big ? QString::number(double(n) / 1000.0, 'f', 2) + QStringLiteral(" kg") : QString::number(n) + QStringLiteral(" g");
  if (unit == QLatin1String("litre"))
    return big ? QString::number(double(n) / 1000.0, 'f', 2) + QStringLiteral(" litre")
               : QString::number(n) + QStringLiteral(" ml");
  // Other units are not scaled: the number is shown as stored, even from 1000 up.
  return QString::number(n) + QLatin1Char(' ') + shortUnit(unit);
}

QString weighedRateText(const Product& product) {
  // A missing or empty unit means kg, as in weighedStockText, so the amount and the rate agree.
  const QString unit = product.weighedUnit && !product.weighedUnit->isEmpty() ? *product.weighedUnit : QStringLiteral("kg");
  return formatPkr(product.currentRatePerUnit.value_or(0)) + QStringLiteral(" / ") + shortUnit(unit);
}

namespace {

QWidget* iconSquare(const QString& icon, int side, int iconSize, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName("cardIcon");
  // With a side of 0 no size is fixed and the box takes the space its layout gives.
  if (side > 0) box->setFixedSize(side, side);
  setSurface(box, Surface::sunken);
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new IconLabel(icon, ColorRole::secondary, iconSize, box), 0, Qt::AlignCenter);
  return box;
}

}  // namespace

WeighedStockRow::WeighedStockRow(const Product& product, bool showAmount, QWidget* parent) : QWidget(parent) {
  setObjectName("weighedStockRow");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(new IconLabel("scale", ColorRole::secondary, 16, this));
  lay->addSpacing(8);
  if (showAmount) {
    auto* amount = new ElidedLabel(weighedStockText(product), this);
    amount->setObjectName("weighedAmount");
    setTextRole(amount, TextRole::bodyLarge);
    setTextWeight(amount, 600);
    // The amount takes the spare width and can be elided; in the other branch the stretch takes
    // its place, so the rate stays at the right edge either way.
    lay->addWidget(amount, 1);
  } else {
    lay->addStretch(1);
  }
  lay->addSpacing(8);
  auto* rate = makeLabel(weighedRateText(product), TextRole::bodyMedium, this);
  setTextColor(rate, ColorRole::secondary);
  rate->setObjectName("weighedRate");
  lay->addWidget(rate);
}

StockProductCard::StockProductCard(Product product, std::vector<ProductVariant> variants,
                                   std::optional<Category> category, StockProductCardOptions options, QWidget* parent)
    : Tappable(parent, 12), product_(std::move(product)), variants_(std::move(variants)), options_(std::move(options)) {
  setObjectName("stockProductCard");
  setAttribute(Qt::WA_StyledBackground, false);
  // Uses the members, since the parameters were already moved from in the initialiser list.
  state_ = stockCardState(product_, variants_, options_.showAddStock);
  if (options_.onTap) setOnTap(options_.onTap);
  const QString icon = category ? categoryIcon(category->iconKey.value_or(QString()), category->name, product_.isWeighed)
                                : categoryIcon(std::nullopt, product_.isWeighed);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(12, 12, 12, 10);
  lay->setSpacing(0);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  // The grid layout has its icon in the middle of the card instead, so the names start at the left
  // edge.
  if (!options_.gridLayout) {
    header->addWidget(iconSquare(icon, 32, 18, this), 0, Qt::AlignTop);
    header->addSpacing(8);
  }
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  auto* name = new ElidedLabel(product_.name, this);
  name->setObjectName("cardName");
  setTextRole(name, TextRole::bodyLarge);
  setTextWeight(name, 700);
  names->addWidget(name);
  if (product_.brand && !product_.brand->isEmpty()) {
    auto* brand = new ElidedLabel(*product_.brand, this);
    brand->setObjectName("cardBrand");
    setTextRole(brand, TextRole::labelSmall);
    setTextWeight(brand, 400);
    names->addWidget(brand);
  }
  header->addLayout(names, 1);
  lay->addLayout(header);

  // Status row.
  if (options_.showStatus && (state_.finished || state_.low || state_.addAction)) {
    lay->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    if (state_.finished || state_.low) {
      auto* pill = plainLabel(state_.finished ? t().stock.finishedBadge : t().stock.lowStock, this);
      pill->setObjectName("stockPill");
      setSurface(pill, Surface::chip, state_.finished ? ColorRole::error : ColorRole::warning);
      ui::setRadius(pill, 9);
      // The pill is sized by its own small bold font.
      QFont pf = pill->font();
      pf.setPixelSize(10);
      pf.setWeight(QFont::Bold);
      pill->setAlignment(Qt::AlignCenter);
      // Leaves 9 pixels at each side of the centred text and 3 above and below: text 40 wide and
      // 12 high gives 58 by 18.
      pill->setFixedSize(QFontMetrics(pf).horizontalAdvance(pill->text()) + 18, QFontMetrics(pf).height() + 6);
      row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // Added with or without a pill, which keeps the refill action at the right.
    row->addStretch(1);
    if (state_.addAction) {
      addStock_ = new Tappable(this, 8);
      addStock_->setObjectName("addStock");
      auto* al = new QHBoxLayout(addStock_);
      al->setContentsMargins(6, 3, 6, 3);
      al->setSpacing(3);
      al->addWidget(new IconLabel("add", ColorRole::primary, 14, addStock_));
      auto* refill = makeLabel(t().stock.refill, TextRole::labelSmall, addStock_);
      setTextColor(refill, ColorRole::primary);
      setTextWeight(refill, 700);
      al->addWidget(refill);
      // Passes the card's own copies, so the callback gets the product and sizes the card was
      // built with. Without a callback a tap does nothing.
      addStock_->setOnTap([this] {
        if (options_.onAddStock) options_.onAddStock(product_, variants_);
      });
      row->addWidget(addStock_, 0, Qt::AlignVCenter);
    }
    lay->addLayout(row);
    // Has text only when some sizes are out but not all, so it does not appear under a finished
    // pill.
    if (const QString out = finishedSizesText(state_.finishedSizes); !out.isEmpty()) {
      lay->addSpacing(4);
      auto* l = new ElidedLabel(out, this);
      l->setObjectName("finishedSizes");
      setTextRole(l, TextRole::labelSmall);
      setTextColor(l, ColorRole::error);
      setTextWeight(l, 600);
      lay->addWidget(l);
    }
  }

  if (options_.gridLayout) {
    lay->addSpacing(8);
    // The icon block takes the spare height here; in the other layout a blank stretch does, which
    // keeps the footer at the bottom.
    lay->addWidget(iconSquare(icon, 0, 34, this), 1);
    lay->addSpacing(8);
  } else {
    lay->addStretch(1);
    lay->addSpacing(8);
  }

  // Footer.
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  setSurface(divider, Surface::divider);
  lay->addWidget(divider);
  lay->addSpacing(8);
  if (product_.isWeighed) {
    // Untracked stock shows the rate alone.
    lay->addWidget(new WeighedStockRow(product_, product_.trackStock, this));
  } else if (variants_.empty()) {
    auto* l = makeLabel(t().stock.noVariantsTapAdd, TextRole::labelSmall, this);
    setTextWeight(l, 400);
    l->setObjectName("noVariants");
    lay->addWidget(l);
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new IconLabel("sell", ColorRole::secondary, 14, this));
    row->addSpacing(6);
    auto* count = makeLabel(variantCountText(int(variants_.size())), TextRole::bodySmall, this);
    setTextWeight(count, 500);
    count->setObjectName("variantCount");
    row->addWidget(count);
    row->addStretch(1);
    // A price label replaces the total, and untracked stock has none to show.
    if (!options_.priceLabel && product_.trackStock) {
      qint64 sum = 0;
      for (const auto& v : variants_) sum += v.stockQuantity;
      auto* total = makeLabel(inStockText(sum), TextRole::bodySmall, this);
      setTextColor(total, ColorRole::primary);
      total->setObjectName("stockTotal");
      row->addWidget(total);
    }
    lay->addLayout(row);
  }
  // Outside the branches above, so weighed products and those without sizes get their price line
  // too.
  if (options_.priceLabel) {
    lay->addSpacing(2);
    auto* price = new ElidedLabel(*options_.priceLabel, this);
    price->setObjectName("priceLabel");
    setTextRole(price, TextRole::bodyLarge);
    setTextColor(price, ColorRole::money);
    setTextWeight(price, 700);
    lay->addWidget(price);
  }
}

double StockProductCard::borderWidth() const { return state_.finished || state_.low ? 1.5 : 1.0; }

QColor StockProductCard::borderColor() const {
  const auto& c = appColors();
  // The order of these tests does not matter, because stockCardState never sets finished and low
  // together.
  if (state_.finished) return c.error;
  if (state_.low) return c.warning;
  return c.border;
}

void StockProductCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double bw = borderWidth();
  // The pen is centred on the path, so the path moves in by half its width to keep the border
  // inside the widget: at 1.5 on a 100 wide card it runs from 0.75 to 99.25.
  const QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  p.fillPath(path, appColors().surface);
  // Laid over the surface but under the border, which would otherwise have its inner half tinted.
  if (const QColor h = currentHighlight(); h.isValid()) p.fillPath(path, h);
  p.setPen(QPen(borderColor(), bw));
  p.drawPath(path);
}

}  // namespace zanvo::ui
