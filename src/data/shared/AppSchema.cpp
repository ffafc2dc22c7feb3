/*
 * Describes the local database as one Schema value: the tables with their columns and indexes,
 * then the indexes, statements and batch work that serve this device's own queries. buildSchema
 * fills the parts in turn, taking the day log's and the global search's statements from their own
 * modules, and appSchema hands out the single finished copy. Index names tie the parts together,
 * since the deferred list refers to indexes by name.
 */
#include "data/shared/AppSchema.h"

#include "data/search/GlobalSearch.h"
#include "data/shared/DayChangeLog.h"

namespace zanvo {

namespace {

// `using enum` lets the column lists say Text, Integer and Real without a prefix. Each Table gives
// its name, its columns, its indexes as a name with the indexed columns, and a flag that is true
// for the three archive tables alone.
Schema buildSchema() {
  using enum ColumnType;
  Schema s;
  // No column list names `id`, although the shop's settings are read and updated by it; the lists
  // hold the other columns only. ShopSettings::fromRow throws on a value of the wrong kind, so a
  // type changed here must be matched there.
  s.tables.push_back(Table{"shops",
    {{"owner_user_id", Text}, {"business_code", Text}, {"business_name", Text}, {"business_type", Text}, {"address_line", Text}, {"city", Text}, {"country", Text}, {"currency_code", Text}, {"timezone", Text}, {"avg_monthly_sales_pkr", Real}, {"tax_mode", Text}, {"default_tax_rate", Real}, {"tax_label", Text}, {"onboarded_at", Text}, {"created_at", Text}, {"updated_at", Text}, {"phone", Text}, {"refund_window_days", Integer}},
    {},
    false});
  s.tables.push_back(Table{"users",
    {{"shop_id", Text}, {"role", Text}, {"full_name", Text}, {"phone", Text}, {"email", Text}, {"cnic", Text}, {"is_active", Integer}, {"deleted_at", Text}, {"last_login_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"categories",
    {{"shop_id", Text}, {"name", Text}, {"display_order", Integer}, {"icon_key", Text}, {"is_system", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"vendors",
    {{"shop_id", Text}, {"name", Text}, {"contact_person", Text}, {"phone", Text}, {"address", Text}, {"notes", Text}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  // Yes/no columns are Integer and compared with 1, as the category counts do with is_active.
  // Those counts also need deleted_at to be NULL, so a product marked as deleted keeps its row.
  // Weighed stock is held here in whole grams, while counted stock is held per variant in
  // product_variants.
  s.tables.push_back(Table{"products",
    {{"shop_id", Text}, {"category_id", Text}, {"name", Text}, {"brand", Text}, {"generic_name", Text}, {"is_weighed", Integer}, {"weighed_unit", Text}, {"current_rate_per_unit", Real}, {"current_stock_grams", Integer}, {"low_stock_threshold_grams", Integer}, {"tax_rate_override", Real}, {"image_url", Text}, {"barcode", Text}, {"is_active", Integer}, {"track_stock", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"products_shop_id", {"shop_id"}}, {"products_category_id", {"category_id"}}},
    false});
  // The index on product_id is also named in the deferred list at the end of this function; rename
  // it in both places.
  s.tables.push_back(Table{"product_variants",
    {{"shop_id", Text}, {"product_id", Text}, {"size_label", Text}, {"selling_price", Real}, {"cost_price", Real}, {"barcode", Text}, {"sku_code", Text}, {"stock_quantity", Integer}, {"low_stock_threshold", Integer}, {"expiry_date", Text}, {"batch_no", Text}, {"display_order", Integer}, {"is_active", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"product_variants_product_id", {"product_id"}}, {"product_variants_shop_id", {"shop_id"}}},
    false});
  // A link table read from both sides: one index finds a product's vendors, the other a vendor's
  // products.
  s.tables.push_back(Table{"product_vendors",
    {{"product_id", Text}, {"vendor_id", Text}, {"shop_id", Text}, {"created_at", Text}},
    {{"product_vendors_product_id", {"product_id"}}, {"product_vendors_vendor_id", {"vendor_id"}}},
    false});
  s.tables.push_back(Table{"raw_items",
    {{"shop_id", Text}, {"name", Text}, {"unit", Text}, {"current_stock", Real}, {"unit_cost", Real}, {"low_stock_threshold", Real}, {"is_active", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"raw_item_vendors",
    {{"raw_item_id", Text}, {"vendor_id", Text}, {"shop_id", Text}, {"created_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"raw_receipt_items",
    {{"shop_id", Text}, {"stock_receipt_id", Text}, {"raw_item_id", Text}, {"quantity", Real}, {"unit_cost", Real}, {"line_total", Real}, {"created_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"deals",
    {{"shop_id", Text}, {"name", Text}, {"price", Real}, {"image_url", Text}, {"is_active", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  // A line points at a product variant, not at a product, so its quantity is a count of pieces and
  // there is no column for grams.
  s.tables.push_back(Table{"deal_items",
    {{"shop_id", Text}, {"deal_id", Text}, {"product_variant_id", Text}, {"quantity", Integer}, {"created_at", Text}},
    {{"deal_items_deal_id", {"deal_id"}}},
    false});
  s.tables.push_back(Table{"product_price_history",
    {{"shop_id", Text}, {"product_id", Text}, {"old_rate", Real}, {"new_rate", Real}, {"effective_from", Text}, {"changed_by_user_id", Text}, {"source", Text}, {"created_at", Text}},
    {},
    false});
  s.tables.push_back(Table{"customers",
    {{"shop_id", Text}, {"name", Text}, {"phone", Text}, {"address", Text}, {"cnic", Text}, {"notes", Text}, {"credit_limit", Real}, {"created_by_user_id", Text}, {"customer_type", Text}, {"business_name", Text}, {"vendor_id", Text}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"customers_shop_id", {"shop_id"}}},
    false});
  // receipt_number is the shop's own running slip number and an Integer, so its highest value
  // compares as a number: 10 comes after 9, which as text it would not. invoice_number is Text and
  // can hold letters.
  s.tables.push_back(Table{"stock_receipts",
    {{"shop_id", Text}, {"vendor_id", Text}, {"received_by_user_id", Text}, {"received_at", Text}, {"total_cost", Real}, {"payment_status", Text}, {"amount_paid", Real}, {"payment_method", Text}, {"invoice_number", Text}, {"receipt_number", Integer}, {"notes", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"stock_receipts_shop_id_received_at", {"shop_id", "received_at"}}},
    false});
  // A line can carry a count for a variant or grams for a weighed product, hence both pairs of
  // columns; sale_items has the same two pairs.
  s.tables.push_back(Table{"stock_receipt_items",
    {{"shop_id", Text}, {"stock_receipt_id", Text}, {"product_variant_id", Text}, {"product_id", Text}, {"quantity", Integer}, {"quantity_grams", Integer}, {"unit_cost", Real}, {"line_total", Real}, {"created_at", Text}},
    {{"stock_receipt_items_stock_receipt_id", {"stock_receipt_id"}}},
    false});
  // With shop_id first and sold_at second, one shop's sales in a span of time lie side by side in
  // the index. Times are Text, so they sort as text, and their written form must sort in time
  // order. The index on original_sale_id finds the rows that point back at a sale without reading
  // the whole table.
  s.tables.push_back(Table{"sales",
    {{"shop_id", Text}, {"salesperson_id", Text}, {"customer_id", Text}, {"receipt_number", Integer}, {"subtotal", Real}, {"discount_amount", Real}, {"tax_amount", Real}, {"tax_rate_applied", Real}, {"total_amount", Real}, {"amount_paid", Real}, {"payment_method", Text}, {"mixed_payment_details", Text}, {"is_return", Integer}, {"original_sale_id", Text}, {"refunded_at", Text}, {"refund_reason", Text}, {"refund_reason_note", Text}, {"sold_at", Text}, {"notes", Text}, {"client_generated_id", Text}, {"synced_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"sales_shop_id_sold_at", {"shop_id", "sold_at"}}, {"sales_original_sale_id", {"original_sale_id"}}, {"sales_customer_id", {"customer_id"}}, {"sales_salesperson_id", {"salesperson_id"}}},
    false});
  s.tables.push_back(Table{"sale_prints",
    {{"shop_id", Text}, {"sale_id", Text}, {"copy_number", Integer}, {"printed_by_user_id", Text}, {"printed_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"sale_prints_sale_id", {"sale_id"}}},
    false});
  // The name, variant label and cost are copied onto the line, so a report can take them from here
  // without looking up the product, whose own values may have changed since the sale.
  s.tables.push_back(Table{"sale_items",
    {{"shop_id", Text}, {"sale_id", Text}, {"salesperson_id", Text}, {"sale_deal_id", Text}, {"product_variant_id", Text}, {"product_id", Text}, {"product_name_snapshot", Text}, {"variant_label_snapshot", Text}, {"quantity", Integer}, {"quantity_grams", Integer}, {"unit_price", Real}, {"rate_at_sale", Real}, {"line_discount", Real}, {"tax_amount", Real}, {"line_total", Real}, {"cost_price_snapshot", Real}, {"created_at", Text}},
    {{"sale_items_sale_id", {"sale_id"}}, {"sale_items_product_variant_id", {"product_variant_id"}}, {"sale_items_product_id", {"product_id"}}},
    false});
  // The same columns as sales, in the same order; a column added to one is likely wanted in the
  // other. Of the four indexes of sales only those by time and by original sale are repeated, so a
  // search by customer or salesperson has no index here.
  s.tables.push_back(Table{"archived_sales",
    {{"shop_id", Text}, {"salesperson_id", Text}, {"customer_id", Text}, {"receipt_number", Integer}, {"subtotal", Real}, {"discount_amount", Real}, {"tax_amount", Real}, {"tax_rate_applied", Real}, {"total_amount", Real}, {"amount_paid", Real}, {"payment_method", Text}, {"mixed_payment_details", Text}, {"is_return", Integer}, {"original_sale_id", Text}, {"refunded_at", Text}, {"refund_reason", Text}, {"refund_reason_note", Text}, {"sold_at", Text}, {"notes", Text}, {"client_generated_id", Text}, {"synced_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"archived_sales_shop_id_sold_at", {"shop_id", "sold_at"}}, {"archived_sales_original_sale_id", {"original_sale_id"}}},
    true});
  // Mirrors the columns of sale_items. Its one index is by sale, so lines are reached quickly
  // through their archived sale but not through a product.
  s.tables.push_back(Table{"archived_sale_items",
    {{"shop_id", Text}, {"sale_id", Text}, {"salesperson_id", Text}, {"sale_deal_id", Text}, {"product_variant_id", Text}, {"product_id", Text}, {"product_name_snapshot", Text}, {"variant_label_snapshot", Text}, {"quantity", Integer}, {"quantity_grams", Integer}, {"unit_price", Real}, {"rate_at_sale", Real}, {"line_discount", Real}, {"tax_amount", Real}, {"line_total", Real}, {"cost_price_snapshot", Real}, {"created_at", Text}},
    {{"archived_sale_items_sale_id", {"sale_id"}}},
    true});
  // Holds spans of days, not sales: from_day and to_day bound a span and fetched_at goes with the
  // span as a whole.
  s.tables.push_back(Table{"archive_coverage",
    {{"shop_id", Text}, {"from_day", Text}, {"to_day", Text}, {"fetched_at", Text}},
    {},
    true});
  s.tables.push_back(Table{"sale_deals",
    {{"shop_id", Text}, {"sale_id", Text}, {"salesperson_id", Text}, {"deal_id", Text}, {"deal_name_snapshot", Text}, {"quantity", Integer}, {"unit_price", Real}, {"line_total", Real}, {"created_at", Text}},
    {{"sale_deals_sale_id", {"sale_id"}}},
    false});
  // The counterparty's kind is in a column of its own, so counterparty_id alone does not say which
  // table it refers to. The index covers the id only; the kind and direction are checked on the
  // rows it finds.
  s.tables.push_back(Table{"credit_accounts",
    {{"shop_id", Text}, {"counterparty_type", Text}, {"counterparty_id", Text}, {"direction", Text}, {"current_balance", Real}, {"last_activity_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"credit_accounts_counterparty_id", {"counterparty_id"}}},
    false});
  // Indexed by account for an account's history and by sale for the entries a sale caused;
  // stock_receipt_id has no index.
  s.tables.push_back(Table{"credit_transactions",
    {{"shop_id", Text}, {"credit_account_id", Text}, {"transaction_type", Text}, {"amount", Real}, {"sale_id", Text}, {"stock_receipt_id", Text}, {"payment_method", Text}, {"description", Text}, {"recorded_by_user_id", Text}, {"occurred_at", Text}, {"created_at", Text}},
    {{"credit_transactions_credit_account_id", {"credit_account_id"}}, {"credit_transactions_sale_id", {"sale_id"}}},
    false});
  // Keeps both the change and the stock after it: a delta of -3 on a stock of 10 goes with a
  // balance of 7. reference_table and reference_id together name the row a movement belongs to, so
  // the id means nothing without the table.
  s.tables.push_back(Table{"stock_movements",
    {{"shop_id", Text}, {"product_id", Text}, {"product_variant_id", Text}, {"movement_type", Text}, {"quantity_delta", Integer}, {"balance_after", Integer}, {"reference_table", Text}, {"reference_id", Text}, {"unit_cost_snapshot", Real}, {"notes", Text}, {"recorded_by_user_id", Text}, {"occurred_at", Text}, {"created_at", Text}},
    {},
    false});
  // Apart from shops itself, the only table without shop_id: its rows belong to a business type,
  // so a query filtered by shop does not fit it.
  s.tables.push_back(Table{"system_category_templates",
    {{"business_type", Text}, {"name", Text}, {"display_order", Integer}, {"icon_key", Text}},
    {},
    false});
  s.tables.push_back(Table{"expense_categories",
    {{"shop_id", Text}, {"name", Text}, {"key", Text}, {"icon_key", Text}, {"color", Text}, {"is_system", Integer}, {"sort_order", Integer}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  // This index finds a shop's expenses in no order of days; the local index on shop and
  // expense_date added below serves the queries by day.
  s.tables.push_back(Table{"expenses",
    {{"shop_id", Text}, {"amount", Real}, {"category_id", Text}, {"description", Text}, {"expense_date", Text}, {"receipt_image_url", Text}, {"created_by", Text}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {{"expenses_shop_id", {"shop_id"}}},
    false});
  s.tables.push_back(Table{"recurring_expenses",
    {{"shop_id", Text}, {"amount", Real}, {"category_id", Text}, {"description", Text}, {"frequency", Text}, {"day_of_month", Integer}, {"is_active", Integer}, {"last_generated_at", Text}, {"deleted_at", Text}, {"created_at", Text}, {"updated_at", Text}},
    {},
    false});
  // The top sellers read a week of sale lines; without this they scan every line ever sold.
  s.localIndexes.push_back({"sale_items", Index{"sale_items_shop_id_created_at", {"shop_id", "created_at"}}});
  // The reports read a period's lines by sale: holding the columns they sum, this index answers
  // them from its own pages in sale order instead of one table row lookup per line.
  s.localIndexes.push_back({"sale_items", Index{"sale_items_sale_id_figures",
                                                {"sale_id", "shop_id", "product_name_snapshot", "variant_label_snapshot", "quantity",
                                                 "quantity_grams", "line_total", "cost_price_snapshot", "product_variant_id"}}});
  // Each sale takes the next receipt number: the highest of the shop's sales and archived
  // sales. Without these every sale reads all of the shop's sales.
  s.localIndexes.push_back({"sales", Index{"sales_shop_id_receipt_number", {"shop_id", "receipt_number"}}});
  // The archive needs its own index because the highest number is sought in both tables: with 120
  // as the highest in sales and 95 in the archive, the next receipt is 121. As the last entry of
  // the shop's part of each index, the highest is found without reading the rest.
  s.localIndexes.push_back({"archived_sales", Index{"archived_sales_shop_id_receipt_number", {"shop_id", "receipt_number"}}});
  // Expense lists and sums read a range of days; without this they read every expense of the shop.
  s.localIndexes.push_back({"expenses", Index{"expenses_shop_id_expense_date", {"shop_id", "expense_date"}}});
  // Each receiving takes the next slip number, the highest of the shop's stock receipts; the
  // vendor list orders vendors by their latest receipt, which this second index answers from
  // its own pages (vendor by vendor, newest last) instead of reading every receipt's row.
  s.localIndexes.push_back({"stock_receipts", Index{"stock_receipts_shop_id_receipt_number", {"shop_id", "receipt_number"}}});
  // The column order matters: with received_at before vendor_id, one vendor's receipts would be
  // scattered over the shop's part of the index and their latest could not be read from the end of
  // a single run.
  s.localIndexes.push_back(
      {"stock_receipts", Index{"stock_receipts_shop_id_vendor_id_received_at", {"shop_id", "vendor_id", "received_at"}}});
  // The days whose sales figures moved, so the dashboard recomputes those days only.
  s.localStatements = dayChangeLogStatements();
  // The line above assigns localStatements while the ones below append to it, so a statement added
  // before that assignment would be lost.
  s.batchWork.push_back(dayChangeSizeBatchWork());
  // The global search's first five products by name, read from an index of live products.
  s.localStatements.push_back(QString::fromLatin1(kProductSearchIndexSql));
  // The global search's receipts by the first digits of their number.
  s.localStatements.push_back(QString::fromLatin1(kReceiptNumberIndexSql));
  // And the words of the products' texts, for a search the names hardly match.
  s.localStatements += productSearchWordStatements();
  // Belongs with the word statements just added. Downloaded rows skip the insert trigger, so
  // without this work their words would be missing and a search that goes through the words would
  // not find those products.
  s.batchWork.push_back(productSearchWordBatchWork());
  // A large catalogue's first sync: the global search's indexes (the products' live names, the
  // words written with each products batch) and the sizes by product are built once at the end.
  s.deferredIndexes.push_back({"products", {"products_shop_id_live_name", "product_search_words_word"}});
  // Deferred indexes are given by name and must match the names they are created with: this one is
  // declared with its table above, those of products come from the global search's statements. The
  // variants' index by shop is not deferred.
  s.deferredIndexes.push_back({"product_variants", {"product_variants_product_id"}});
  return s;
}

}  // namespace

// Built on the first call and shared by all later ones; the reference stays valid until the
// program ends. Initialisation of a local static is thread-safe in C++, so two threads asking
// first at the same time still get one schema.
const Schema& appSchema() {
  static const Schema schema = buildSchema();
  return schema;
}

}  // namespace zanvo
