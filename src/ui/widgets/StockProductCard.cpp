#include "ui/widgets/StockProductCard.h"

#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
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
    const qint64 stock = product.currentStockGrams.value_or(0);
    s.finished = tracked && stock < 1;
    s.low = tracked && !s.finished && product.lowStockThresholdGrams && *product.lowStockThresholdGrams >= stock;
    return s;
  }
  bool allOut = !variants.empty();
  bool anyLow = false;
  for (const auto& v : variants) {
    if (v.stockQuantity >= 1) allOut = false;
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
  return QString::number(count) + QStringLiteral(" variant") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString weighedStockText(const Product& product) {
  const qint64 n = product.currentStockGrams.value_or(0);
  const QString unit = product.weighedUnit.value_or(QString());
  const bool big = n >= 1000;
  if (unit.isEmpty() || unit == QLatin1String("kg"))
    return big ? QString::number(double(n) / 1000.0, 'f', 2) + QStringLiteral(" kg") : QString::number(n) + QStringLiteral(" g");
  if (unit == QLatin1String("litre"))
    return big ? QString::number(double(n) / 1000.0, 'f', 2) + QStringLiteral(" litre")
               : QString::number(n) + QStringLiteral(" ml");
  return QString::number(n) + QLatin1Char(' ') + shortUnit(unit);
}

QString weighedRateText(const Product& product) {
  const QString unit = product.weighedUnit && !product.weighedUnit->isEmpty() ? *product.weighedUnit : QStringLiteral("kg");
  return formatPkr(product.currentRatePerUnit.value_or(0)) + QStringLiteral(" / ") + shortUnit(unit);
}

namespace {

QLabel* styledLabel(const QString& text, const QString& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(style);
  return l;
}

QWidget* iconSquare(const QString& icon, int side, int iconSize, QWidget* parent) {
  const auto& c = appColors();
  auto* box = new QFrame(parent);
  box->setObjectName("cardIcon");
  if (side > 0) box->setFixedSize(side, side);
  box->setStyleSheet(QString("QFrame#cardIcon { background: %1; border-radius: 10px; border: none; }").arg(c.surfaceAlt.name()));
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new IconLabel(icon, c.textSecondary, iconSize, box), 0, Qt::AlignCenter);
  return box;
}

}  // namespace

WeighedStockRow::WeighedStockRow(const Product& product, bool showAmount, QWidget* parent) : QWidget(parent) {
  setObjectName("weighedStockRow");
  const auto& c = appColors();
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(new IconLabel("scale", c.textSecondary, 16, this));
  lay->addSpacing(8);
  if (showAmount) {
    auto* amount = new ElidedLabel(weighedStockText(product), this);
    amount->setObjectName("weighedAmount");
    amount->setStyleSheet(QString("color: %1; font-size: 14px; font-weight: 600;").arg(c.text.name()));
    lay->addWidget(amount, 1);
  } else {
    lay->addStretch(1);
  }
  lay->addSpacing(8);
  auto* rate = styledLabel(weighedRateText(product), QString("color: %1; font-size: 13px;").arg(c.textSecondary.name()), this);
  rate->setObjectName("weighedRate");
  lay->addWidget(rate);
}

StockProductCard::StockProductCard(Product product, std::vector<ProductVariant> variants,
                                   std::optional<Category> category, StockProductCardOptions options, QWidget* parent)
    : Tappable(parent, 12), product_(std::move(product)), variants_(std::move(variants)), options_(std::move(options)) {
  setObjectName("stockProductCard");
  setAttribute(Qt::WA_StyledBackground, false);
  state_ = stockCardState(product_, variants_, options_.showAddStock);
  if (options_.onTap) setOnTap(options_.onTap);
  const auto& c = appColors();
  const QColor primary = primaryColor();
  const QString icon = category ? categoryIcon(category->iconKey.value_or(QString()), category->name, product_.isWeighed)
                                : categoryIcon(std::nullopt, product_.isWeighed);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(12, 12, 12, 10);
  lay->setSpacing(0);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  if (!options_.gridLayout) {
    header->addWidget(iconSquare(icon, 32, 18, this), 0, Qt::AlignTop);
    header->addSpacing(8);
  }
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  auto* name = new ElidedLabel(product_.name, this);
  name->setObjectName("cardName");
  name->setStyleSheet(QString("color: %1; font-size: 14px; font-weight: 700;").arg(c.text.name()));
  names->addWidget(name);
  if (product_.brand && !product_.brand->isEmpty()) {
    auto* brand = new ElidedLabel(*product_.brand, this);
    brand->setObjectName("cardBrand");
    brand->setStyleSheet(QString("color: %1; font-size: 11px;").arg(c.textSecondary.name()));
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
      const QColor col = state_.finished ? c.error : c.warning;
      auto* pill = new QLabel(state_.finished ? t().stock.finishedBadge : t().stock.lowStock, this);
      pill->setObjectName("stockPill");
      pill->setStyleSheet(QString("QLabel#stockPill { color: %1; background: %2; border-radius: 9px; padding: 0;"
                                  " font-size: 10px; font-weight: 700; }")
                              .arg(col.name(), withOpacity(col, 0.18).name(QColor::HexArgb)));
      // The pill is sized by its own small bold font.
      QFont pf = pill->font();
      pf.setPixelSize(10);
      pf.setWeight(QFont::Bold);
      pill->setAlignment(Qt::AlignCenter);
      pill->setFixedSize(QFontMetrics(pf).horizontalAdvance(pill->text()) + 18, QFontMetrics(pf).height() + 6);
      row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    if (state_.addAction) {
      addStock_ = new Tappable(this, 8);
      addStock_->setObjectName("addStock");
      auto* al = new QHBoxLayout(addStock_);
      al->setContentsMargins(6, 3, 6, 3);
      al->setSpacing(3);
      al->addWidget(new IconLabel("add", primary, 14, addStock_));
      al->addWidget(styledLabel(t().stock.refill, QString("color: %1; font-size: 10px; font-weight: 700;").arg(primary.name()),
                                addStock_));
      addStock_->setOnTap([this] {
        if (options_.onAddStock) options_.onAddStock(product_, variants_);
      });
      row->addWidget(addStock_, 0, Qt::AlignVCenter);
    }
    lay->addLayout(row);
    if (const QString out = finishedSizesText(state_.finishedSizes); !out.isEmpty()) {
      lay->addSpacing(4);
      auto* l = new ElidedLabel(out, this);
      l->setObjectName("finishedSizes");
      l->setStyleSheet(QString("color: %1; font-size: 10px; font-weight: 600;").arg(c.error.name()));
      lay->addWidget(l);
    }
  }

  if (options_.gridLayout) {
    lay->addSpacing(8);
    lay->addWidget(iconSquare(icon, 0, 34, this), 1);
    lay->addSpacing(8);
  } else {
    lay->addStretch(1);
    lay->addSpacing(8);
  }

  // Footer.
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QString("background: %1; border: none;").arg(c.border.name()));
  lay->addWidget(divider);
  lay->addSpacing(8);
  if (product_.isWeighed) {
    lay->addWidget(new WeighedStockRow(product_, product_.trackStock, this));
  } else if (variants_.empty()) {
    auto* l = styledLabel(t().stock.noVariantsTapAdd, QString("color: %1; font-size: 11px;").arg(c.textSecondary.name()), this);
    l->setObjectName("noVariants");
    lay->addWidget(l);
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new IconLabel("sell", c.textSecondary, 14, this));
    row->addSpacing(6);
    auto* count = styledLabel(variantCountText(int(variants_.size())),
                              QString("color: %1; font-size: 12px; font-weight: 500;").arg(c.textSecondary.name()), this);
    count->setObjectName("variantCount");
    row->addWidget(count);
    row->addStretch(1);
    if (!options_.priceLabel && product_.trackStock) {
      qint64 sum = 0;
      for (const auto& v : variants_) sum += v.stockQuantity;
      auto* total = styledLabel(QString::number(sum) + QStringLiteral(" in stock"),
                                QString("color: %1; font-size: 12px;").arg(c.text.name()), this);
      total->setObjectName("stockTotal");
      row->addWidget(total);
    }
    lay->addLayout(row);
  }
  if (options_.priceLabel) {
    lay->addSpacing(2);
    auto* price = new ElidedLabel(*options_.priceLabel, this);
    price->setObjectName("priceLabel");
    price->setStyleSheet(QString("color: %1; font-size: 14px; font-weight: 700;").arg(c.text.name()));
    lay->addWidget(price);
  }
}

double StockProductCard::borderWidth() const { return state_.finished || state_.low ? 1.5 : 1.0; }

QColor StockProductCard::borderColor() const {
  const auto& c = appColors();
  if (state_.finished) return c.error;
  if (state_.low) return c.warning;
  return c.border;
}

void StockProductCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double bw = borderWidth();
  const QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  p.fillPath(path, appColors().surface);
  if (const QColor h = currentHighlight(); h.isValid()) p.fillPath(path, h);
  p.setPen(QPen(borderColor(), bw));
  p.drawPath(path);
}

}  // namespace zanvo::ui
