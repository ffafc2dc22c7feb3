/*
 * Draws a bottom sheet about one product and keeps it current. The constructor subscribes to four
 * data sources, and a change in one of them runs rebuild(), which drops the whole content and
 * draws it again from what the container holds at that moment. Because the content is never
 * patched, the id, the callback and the layout are enough to redraw it. The vendor chips and the
 * edit button leave the same way: the sheet closes first, then the callback gets the target
 * location. showProductDetailSheet() creates the widget and hands it to showSheet().
 */
#include "features/stock/ProductDetailSheet.h"

#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "core/navigation/Routes.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/VendorQueries.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

ProductDetailSheet::ProductDetailSheet(state::ProviderContainer& container, QString productId,
                                       std::function<void(const QString&)> go, QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(productId)), go_(std::move(go)) {
  setObjectName("productDetailSheet");
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(space::xl, space::md, space::xl, space::xl);
  body_->setSpacing(space::sm);
  auto again = [this] { rebuild(); };
  // The callbacks capture `this`, so their handles are kept in a member and not in locals. The ids
  // are fixed for the life of the sheet; another product needs another sheet.
  subs_.push_back(container_.listen(productByIdProvider(id_), again));
  subs_.push_back(container_.listen(variantsByProductIdProvider(id_), again));
  subs_.push_back(container_.listen(productVendorsProvider(id_), again));
  subs_.push_back(container_.listen(categoriesByIdProvider, again));
  // The first content is drawn here and does not wait for a source to change.
  rebuild();
}

// Kilograms and litres are stored in thousandths and shown with two decimals: 1500 with "kg" gives
// "1.50 kg", and 4 rounds to "0.00 kg". Other units are shown as stored, so 250 with "gram" gives
// "250 gram". An unset stock gives a dash, which keeps it apart from a real zero; an empty unit
// counts as kg.
QString ProductDetailSheet::weighedFigure(std::optional<qint64> stored, const QString& unit) {
  const QString u = unit.isEmpty() ? QStringLiteral("kg") : unit;
  if (!stored) return QStringLiteral("—");
  if (u == QLatin1String("kg") || u == QLatin1String("litre"))
    return QString::number(double(*stored) / 1000.0, 'f', 2) + QLatin1Char(' ') + u;
  return QString::number(*stored) + QLatin1Char(' ') + u;
}

void ProductDetailSheet::rebuild() {
  // Must come before the early return below, or the loading line would be added under the old
  // rows.
  clearLayout(body_);
  const auto& pv = container_.read(productByIdProvider(id_));
  // A row that has not arrived and a row that does not exist both end in the loading line.
  // Everything after this block may dereference the product.
  if (!pv.hasValue() || !pv.value()) {
    body_->addWidget(makeLabel(t().common.loading, TextRole::bodyMedium, this), 0, Qt::AlignCenter);
    return;
  }
  const Product& p = *pv.value();
  const auto& catMap = container_.read(categoriesByIdProvider);
  std::optional<Category> category;
  // An unknown category id leaves this empty: the icon is then chosen with isWeighed alone, and
  // the line under the name leaves the category out.
  if (catMap.contains(p.categoryId)) category = catMap.value(p.categoryId);

  auto* header = new QHBoxLayout;
  header->setSpacing(space::md);
  auto* iconBox = plainLabel({}, this);
  iconBox->setFixedSize(44, 44);
  iconBox->setAlignment(Qt::AlignCenter);
  setSurface(iconBox, Surface::sunken);
  setRadius(iconBox, 10);
  const QString icon = categoryIcon(category ? std::optional(CategoryIconFields{category->iconKey.value_or(QString()),
                                                                               category->name})
                                             : std::nullopt,
                                    p.isWeighed);
  iconBox->setPixmap(iconPixmap(icon, roleColor(ColorRole::secondary), 24, devicePixelRatioF()));
  header->addWidget(iconBox);
  auto* names = new QVBoxLayout;
  auto* name = makeLabel(p.name, TextRole::titleMedium, this);
  name->setObjectName("detailName");
  setTextWeight(name, 700);
  name->setWordWrap(true);
  names->addWidget(name);
  QStringList sub;
  if (p.brand && !p.brand->isEmpty()) sub << *p.brand;
  if (category) sub << category->name;
  // Joining a list puts the dot only between two parts: brand and category give "A · B", one of
  // them alone gives "A", and with neither no empty label is added.
  if (!sub.isEmpty()) {
    auto* line = makeLabel(sub.join(QStringLiteral(" · ")), TextRole::bodySmall, this);
    setTextColor(line, ColorRole::secondary);
    names->addWidget(line);
  }
  header->addLayout(names, 1);
  body_->addLayout(header);

  auto caption = [this](const QString& text) {
    auto* c = makeLabel(text, TextRole::labelLarge, this);
    setTextWeight(c, 700);
    body_->addSpacing(space::sm);
    body_->addWidget(c);
  };
  // Adds one line to the body: label, subtitle and barcode stacked on the left, the value on the
  // right. An empty subtitle, value or barcode adds no widget, so callers pass {} for what does
  // not apply.
  auto row = [this](const QString& label, const QString& subtitle, const QString& value, const QString& barcode, bool low) {
    auto* box = new QFrame(this);
    box->setObjectName("detailRow");
    auto* rl = new QHBoxLayout(box);
    rl->setContentsMargins(0, space::xs, 0, space::xs);
    auto* left = new QVBoxLayout;
    auto* l = makeLabel(label, TextRole::bodyLarge, box);
    setTextWeight(l, 600);
    left->addWidget(l);
    if (!subtitle.isEmpty()) left->addWidget(makeLabel(subtitle, TextRole::bodySmall, box));
    if (!barcode.isEmpty()) left->addWidget(makeLabel(barcode, TextRole::code, box));
    rl->addLayout(left, 1);
    if (!value.isEmpty()) {
      auto* v = makeLabel(value, TextRole::bodyMedium, box);
      v->setObjectName(low ? "detailValueLow" : "detailValue");
      setTextColor(v, low ? ColorRole::warning : ColorRole::secondary);
      if (low) setTextWeight(v, 700);
      rl->addWidget(v, 0, Qt::AlignVCenter);
    }
    body_->addWidget(box);
  };

  caption(t().stock.variants);
  if (p.isWeighed) {
    // A missing unit must read as kg on both sides of the row: here by the fallback, and in
    // weighedFigure() because it gets an empty string. A missing rate is shown as zero.
    const QString unit = p.weighedUnit.value_or(QStringLiteral("kg"));
    row(formatPkr(p.currentRatePerUnit.value_or(0)) + QStringLiteral(" / ") + unit, {},
        weighedFigure(p.currentStockGrams, p.weighedUnit.value_or(QString())), {}, false);
  } else {
    const auto& sv = container_.read(variantsByProductIdProvider(id_));
    // Sizes that have not loaded count as an empty list, so the "no sizes" text stands until the
    // subscription triggers the next rebuild.
    const auto sizes = sv.hasValue() ? sv.value() : std::vector<ProductVariant>{};
    if (sizes.empty()) {
      auto* none = makeLabel(t().stock.noVariantsTapAdd, TextRole::bodyMedium, this);
      setTextColor(none, ColorRole::secondary);
      body_->addWidget(none);
    }
    for (const auto& s : sizes) {
      // The threshold itself already counts as low: with a threshold of 5, a stock of 5 is marked
      // and 6 is not. Without a threshold, or with tracking off, a size is never low; with
      // tracking off the row also gets no stock text.
      const bool low = p.trackStock && s.lowStockThreshold && s.stockQuantity <= *s.lowStockThreshold;
      row(s.sizeLabel, formatPkr(s.sellingPrice),
          p.trackStock ? t().stock.stockLabel({.available = QString::number(s.stockQuantity)}) : QString(),
          s.barcode.value_or(QString()), low);
    }
  }

  caption(t().stock.linkedVendors);
  const auto& vv = container_.read(productVendorsProvider(id_));
  const auto vendors = vv.hasValue() ? vv.value() : std::vector<Vendor>{};
  if (vendors.empty()) {
    auto* none = makeLabel(t().stock.noLinkedVendor, TextRole::bodyMedium, this);
    setTextColor(none, ColorRole::secondary);
    body_->addWidget(none);
  } else {
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, 0, space::sm, space::sm);
    for (const auto& v : vendors) {
      auto* chip = new QPushButton(materialIcon("local_shipping_outlined", ColorRole::secondary, 16), v.name, chips);
      setVariant(chip, "chip");
      // The location is worked out now and captured by value, since `v` belongs to a local list
      // that is gone when the chip is clicked.
      const QString target = routes::vendorDetail(v.id);
      connect(chip, &QPushButton::clicked, this, [this, target] {
        // The callback is copied out before the sheet closes, so the call below does not go
        // through a member of a closing widget. With no callback the click just closes the sheet.
        auto go = go_;
        BottomSheet::closeWith(this);
        if (go) go(target);
      });
      flow->addWidget(chip);
    }
    body_->addWidget(chips);
  }

  // Icon and text held together: a full-width styled button draws them apart in Urdu.
  auto* edit = new IconTextButton(QStringLiteral("edit"), ColorRole::onPrimary, this);
  edit->setContent(t().stock.editProduct);
  edit->setObjectName("detailEdit");
  setVariant(edit, "filled");
  const QString target = routes::productEdit(id_);
  connect(edit, &QPushButton::clicked, this, [this, target] {
    // Same order as for the chips: copy, close, then navigate, so the form is opened on the route
    // under the sheet.
    auto go = go_;
    BottomSheet::closeWith(this);
    if (go) go(target);
  });
  body_->addSpacing(space::sm);
  body_->addWidget(edit);
  // The new content may have another height, so the surrounding sheet has to measure again. During
  // the constructor's run the widget has not been handed to showSheet() yet, hence the null check.
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

// Returns null when showSheet() reports that the sheet was not shown, so callers must check before
// using the pointer. The sheet's result value is ignored; `closed` only learns that it closed.
ProductDetailSheet* showProductDetailSheet(state::ProviderContainer& container, const QString& productId,
                                           std::function<void(const QString&)> go, std::function<void()> closed) {
  auto* sheet = new ProductDetailSheet(container, productId, std::move(go));
  const bool shown = showSheet(sheet, {.maxWidth = 560, .maxHeightFraction = 0.85},
                               [closed = std::move(closed)](const QVariant&) {
                                 if (closed) closed();
                               });
  return shown ? sheet : nullptr;
}

}  // namespace zanvo::features::stock
