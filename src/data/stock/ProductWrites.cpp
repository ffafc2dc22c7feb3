/*
 * Converts a product and its sizes to form text, checks the form and writes it back.
 * ProductFormValue::fromProduct fills the form, productFormRefusal is meant to run before saving,
 * and saveProduct parses the texts and writes everything in one transaction. Weighed products keep
 * rate and stock on the product row, while others keep them on size rows. Changes to existing
 * stock also add a stock_movements row, so the quantity and its history move together.
 */
#include "data/stock/ProductWrites.h"

#include "core/stock/StockNumbers.h"
#include "data/stock/CatalogueQueries.h"
#include "data/shared/Clock.h"
#include "data/stock/StockAdjust.h"
#include "data/stock/StockRefusal.h"
#include "data/shared/Store.h"
#include "i18n/Strings.h"

#include <QSet>

namespace zanvo {

using stock::parseDecimal;
using stock::parseWhole;

namespace {
// An empty QVariant is bound as SQL NULL, which keeps a blank field distinct from a typed 0.
QVariant orNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
// Text of spaces alone also becomes NULL, and other text is stored trimmed.
QVariant textOrNull(const QString& s) {
  const QString t = s.trimmed();
  return t.isEmpty() ? QVariant() : QVariant(t);
}
QString wholeText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); }
}  // namespace

// Missing optional values become blank text, which saveProduct turns back into NULL, so an
// untouched blank field stays unset.
SizeDraft SizeDraft::fromVariant(const ProductVariant& v) {
  SizeDraft d;
  d.id = v.id;
  d.archived = v.deletedAt.has_value();
  d.label = v.sizeLabel;
  d.sellingPrice = stock::decimalFieldText(v.sellingPrice);
  d.costPrice = v.costPrice ? stock::decimalFieldText(*v.costPrice) : QString();
  d.stock = QString::number(v.stockQuantity);
  d.lowStock = wholeText(v.lowStockThreshold);
  d.barcode = v.barcode.value_or(QString());
  return d;
}

// The order of variants matters: a size's position in the form becomes its display_order on save.
ProductFormValue ProductFormValue::fromProduct(const Product& p, const std::vector<ProductVariant>& variants) {
  ProductFormValue f;
  f.id = p.id;
  f.name = p.name;
  f.brand = p.brand.value_or(QString());
  f.productBarcode = p.barcode.value_or(QString());
  f.categoryId = p.categoryId;
  f.soldByWeight = p.isWeighed;
  f.weighedUnit = p.weighedUnit.value_or(QStringLiteral("kg"));
  f.rate = p.currentRatePerUnit ? stock::decimalFieldText(*p.currentRatePerUnit) : QString();
  f.weighedStock = wholeText(p.currentStockGrams);
  f.weighedLowStock = wholeText(p.lowStockThresholdGrams);
  f.trackStock = p.trackStock;
  for (const auto& v : variants) f.sizes.push_back(SizeDraft::fromVariant(v));
  return f;
}

// True when a field holds something other than its plain starting state, so that existing details
// are not overlooked.
bool ProductFormValue::startsWithMoreDetails() const {
  if (!trackStock || !brand.isEmpty()) return true;
  for (const auto& s : sizes)
    if (!s.barcode.isEmpty() || !s.costPrice.isEmpty() || !s.lowStock.isEmpty()) return true;
  return false;
}

// Returns the first problem found, in the order category, sizes, barcodes. Without a shop the
// barcode checks are skipped, since ownership is looked up per shop.
std::optional<QString> productFormRefusal(const ProductFormValue& form, const std::optional<QString>& shopId) {
  if (!form.categoryId || form.categoryId->isEmpty()) return t().stock.pickCategory;
  if (!form.soldByWeight && form.sizes.empty()) return t().stock.addAtLeastOneVariant;
  if (!shopId) return std::nullopt;
  // Every card takes part, archived and hidden ones too: a save must not leave two sizes
  // of the shop answering to one scan.
  QSet<QString> seen;
  for (const auto& s : form.sizes) {
    // Codes are compared trimmed, as they are stored: "123" and " 123 " are duplicates. Blank
    // codes never clash.
    const QString code = s.barcode.trimmed();
    if (code.isEmpty()) continue;
    if (seen.contains(code)) return t().stock.barcodeDuplicateInForm({.code = code});
    seen.insert(code);
    if (auto owner = barcodeOwner(*shopId, code, form.id))
      return t().stock.barcodeTaken({.code = code, .name = *owner});
  }
  return std::nullopt;
}

// The form must have a category, because categoryId is dereferenced here without a test;
// productFormRefusal is what checks it. Returns the product's id, new or existing.
QString saveProduct(const ProductFormValue& form, const QString& shopId, const std::optional<QString>& userId) {
  // Without a user no stock correction can be recorded; saving the rest would drop the
  // typed stock while reporting success.
  if (!userId || userId->isEmpty()) throw StockRefusal(QString::fromLatin1(kNoActiveSession));
  const bool isNew = !form.id;
  const QString productId = isNew ? newId() : *form.id;
  const QString now = nowTimestamp();
  const bool weighed = form.soldByWeight;
  // For a product sold in sizes, unit, rate and low-stock limit are all NULL, so switching an
  // existing product away from weighing clears them.
  const QVariant unit = weighed ? QVariant(form.weighedUnit.isEmpty() ? QStringLiteral("kg") : form.weighedUnit) : QVariant();
  const QVariant rate = weighed ? orNull(parseDecimal(form.rate)) : QVariant();
  const QVariant lowGrams = weighed ? orNull(parseWhole(form.weighedLowStock)) : QVariant();

  localStore().writeTransaction([&](SqlExecutor& tx) {
    if (isNew) {
      tx.execute(QStringLiteral("INSERT INTO products (id, shop_id, category_id, name, brand, is_weighed, weighed_unit, "
                                "current_rate_per_unit, current_stock_grams, low_stock_threshold_grams, is_active, "
                                "track_stock, barcode, created_at, updated_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                 {productId, shopId, *form.categoryId, form.name.trimmed(), textOrNull(form.brand), weighed ? 1 : 0,
                  unit, rate, weighed ? orNull(parseWhole(form.weighedStock)) : QVariant(), lowGrams,
                  form.trackStock ? 1 : 0, textOrNull(form.productBarcode), now, now});
    } else {
      // An edit of a product that is not there would leave sizes without their product.
      if (!tx.getOptional(QStringLiteral("SELECT id FROM products WHERE id = ?"), {productId}))
        throw StockRefusal(t().stock.productNotFound);
      // current_stock_grams is left out on purpose of this statement: weighed stock is written
      // further down, where the old value is read and the difference recorded.
      tx.execute(QStringLiteral("UPDATE products SET category_id = ?, name = ?, brand = ?, is_weighed = ?, weighed_unit = ?, "
                                "current_rate_per_unit = ?, low_stock_threshold_grams = ?, track_stock = ?, barcode = ?, "
                                "updated_at = ? WHERE id = ?"),
                 {*form.categoryId, form.name.trimmed(), textOrNull(form.brand), weighed ? 1 : 0, unit, rate, lowGrams,
                  form.trackStock ? 1 : 0, textOrNull(form.productBarcode), now, productId});
    }

    // Exactly one of product and size is set, depending on where the stock is kept. Callers pass a
    // delta other than 0, because 0 would be labelled a decrease.
    auto movement = [&](const QVariant& product, const QVariant& size, qint64 delta, qint64 balance) {
      tx.execute(QStringLiteral("INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, "
                                "quantity_delta, balance_after, notes, recorded_by_user_id, occurred_at, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {newId(), shopId, product, size,
                  delta > 0 ? QStringLiteral("adjustment_increase") : QStringLiteral("adjustment_decrease"), delta,
                  balance, QString::fromLatin1(kProductFormStockNote), *userId, now, now});
    };

    if (!isNew && weighed) {
      // Blank or unreadable text leaves the stored stock alone. Otherwise stored 5000 and typed
      // 4500 records a delta of -500 with a balance of 4500.
      if (const auto typed = parseWhole(form.weighedStock)) {
        const qint64 old = tx.get(QStringLiteral("SELECT current_stock_grams FROM products WHERE id = ?"), {productId})
                               .integer(QStringLiteral("current_stock_grams"), 0);
        if (*typed != old) {
          tx.execute(QStringLiteral("UPDATE products SET current_stock_grams = ?, updated_at = ? WHERE id = ?"),
                     {*typed, now, productId});
          movement(productId, QVariant(), *typed - old, *typed);
        }
      }
    }

    if (weighed) {
      // A weighed product has no live sizes, so any left from before are archived. The return
      // leaves only the transaction's function; the product id is still returned to the caller.
      if (!isNew)
        tx.execute(QStringLiteral("UPDATE product_variants SET deleted_at = ?, is_active = 0, updated_at = ? "
                                  "WHERE product_id = ? AND deleted_at IS NULL"),
                   {now, now, productId});
      return;
    }

    // Together these hold the ids that the closing update must not archive. An id missing from
    // both is treated as removed from the form.
    QStringList kept, archivedIds;
    for (int position = 0; position < int(form.sizes.size()); ++position) {
      const SizeDraft& d = form.sizes[position];
      if (d.archived) {
        if (d.id) archivedIds << *d.id;
        continue;
      }
      const QString label = d.label.trimmed();
      // A card without a label is neither written nor kept, so if it belongs to a live size, the
      // closing update archives that size.
      if (label.isEmpty()) continue;
      const QVariant selling = parseDecimal(d.sellingPrice).value_or(0);
      const QVariant cost = orNull(parseDecimal(d.costPrice));
      const QVariant low = orNull(parseWhole(d.lowStock));
      const qint64 typedStock = parseWhole(d.stock).value_or(0);
      // A new size gets its typed stock directly in the insert, with no movement row. Its position
      // counts skipped cards too, so display_order can have gaps: a blank card between two sizes
      // leaves them at 0 and 2.
      if (!d.id) {
        const QString sizeId = newId();
        tx.execute(QStringLiteral("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, "
                                  "cost_price, stock_quantity, low_stock_threshold, display_order, is_active, barcode, "
                                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                   {sizeId, shopId, productId, label, selling, cost, typedStock, low, position, textOrNull(d.barcode),
                    now, now});
        kept << sizeId;
        continue;
      }
      kept << *d.id;
      const qint64 old = tx.get(QStringLiteral("SELECT stock_quantity FROM product_variants WHERE id = ?"), {*d.id})
                             .integer(QStringLiteral("stock_quantity"), 0);
      // A correction is added to the value read here, so a sale recorded since the form
      // loaded still counts; the size's fields and its stock go in one statement.
      tx.execute(QStringLiteral("UPDATE product_variants SET size_label = ?, selling_price = ?, cost_price = ?, "
                                "low_stock_threshold = ?, display_order = ?, barcode = ?, "
                                "stock_quantity = COALESCE(stock_quantity, 0) + ?, updated_at = ? WHERE id = ?"),
                 {label, selling, cost, low, position, textOrNull(d.barcode), typedStock - old, now, *d.id});
      // With 10 stored and 7 typed, the update adds -3 and the movement records -3 with a balance
      // of 7. An unchanged stock adds no movement.
      if (typedStock != old) movement(QVariant(), *d.id, typedStock - old, typedStock);
    }

    // Archives the live sizes that no longer have a card. It runs after the loop because only then
    // are all kept ids known, including those just created. A new product has no earlier sizes to
    // archive.
    if (!isNew) {
      const QStringList ids = kept + archivedIds;
      QStringList marks;
      // The order must follow the placeholders: two timestamps and the product id, then one
      // argument per mark. Two ids give "?, ?" and five arguments; only the marks go into the SQL
      // text, the ids are bound.
      SqlArgs args{now, now, productId};
      if (ids.isEmpty()) {
        marks << QStringLiteral("?");
        args << QString();
      }
      for (const auto& id : ids) {
        marks << QStringLiteral("?");
        args << id;
      }
      tx.execute(QStringLiteral("UPDATE product_variants SET deleted_at = ?, is_active = 0, updated_at = ? "
                                "WHERE product_id = ? AND deleted_at IS NULL AND id NOT IN (%1)")
                     .arg(marks.join(QStringLiteral(", "))),
                 args);
    }
  });
  return productId;
}

}  // namespace zanvo
