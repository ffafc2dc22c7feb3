// The vendor list's and the receiving browser's rules on plain values.
#include "features/vendors/ReceiveBrowserRules.h"
#include "features/vendors/VendorListRules.h"
#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features::vendors;

namespace {
// The phone comes before the contact here, while Vendor's braces take the contact before the
// phone, so the two moves are crossed on purpose. Swapping them would still compile, since both
// are optional strings. Left out, each stays empty rather than becoming an empty string.
Vendor vendor(const char* id, const char* name, std::optional<QString> phone = {}, std::optional<QString> contact = {}) {
  return Vendor{id, name, std::move(contact), std::move(phone)};
}
QStringList ids(const std::vector<Vendor>& vs) {
  QStringList out;
  for (const auto& v : vs) out << v.id;
  return out;
}
}  // namespace

TEST(VendorListRules, BazaarHasItsOwnEntryAndSearchIsNameOrPhone) {
  // The list starts out of order and every expected result follows the names, so the cases check
  // sorting as well as filtering. The bazaar entry appears in no result, not even for an empty
  // query.
  const std::vector<Vendor> all = {vendor("b", "CASH / BAZAAR"), vendor("a", "Ali Traders", "03001234567", "Zahid"),
                                   vendor("k", "Karachi Wholesale"), vendor("m", "Madina 03 Foods")};
  struct Case {
    const char* query;
    QStringList shown;
  };
  // A query of spaces counts as no query. "03" finds "a" by its phone and "m" by its name, while
  // "zahid" finds nothing because the contact person is not searched.
  const Case cases[] = {{"", {"a", "k", "m"}},   {"   ", {"a", "k", "m"}}, {"03", {"a", "m"}},
                        {"zahid", {}},           {"whole", {"k"}},          {"traders", {"a"}}};
  for (const auto& c : cases) EXPECT_EQ(ids(listedVendors(all, c.query)), c.shown) << c.query;
  // The contact stands before the phone, and the dot between them appears only when both are
  // there.
  EXPECT_EQ(vendorSubtitle(vendor("x", "X", "0300", "Ali")), "Ali · 0300");
  EXPECT_EQ(vendorSubtitle(vendor("x", "X", "0300")), "0300");
  EXPECT_EQ(vendorSubtitle(vendor("x", "X")), "");
  EXPECT_EQ(payablesCountLine(1), "1 vendor to pay");
  EXPECT_EQ(payablesCountLine(2), "2 vendors to pay");
}

TEST(ReceiveBrowserRules, SubstringOfNameOrBrandAndStockTexts) {
  Product rice;
  rice.id = "r";
  rice.name = "Basmati Rice";
  rice.brand = "Guard";
  EXPECT_TRUE(receiveBrowserMatches(rice, "smat"));  // inside a word, unlike the prefix matcher
  EXPECT_TRUE(receiveBrowserMatches(rice, "UAR"));
  EXPECT_FALSE(receiveBrowserMatches(rice, "oil"));
  EXPECT_EQ(receiveStockText(rice, {}), "0 in stock");
  ProductVariant a, b;
  a.stockQuantity = 10;
  b.stockQuantity = 14;
  EXPECT_EQ(receiveStockText(rice, {a, b}), "24 in stock");
  struct Case {
    const char* unit;
    std::optional<qint64> stock;
    const char* text;
  };
  // Weighed stock is held in the small unit and switches at a thousand: 999 stays "999 g", 1000
  // becomes "1 kg". A dozen is not divided, so 4 gives "4 dz". Missing stock reads as zero.
  const Case cases[] = {{"kg", std::nullopt, "0 g"}, {"kg", 999, "999 g"}, {"kg", 1000, "1 kg"},
                        {"kg", 1500, "1.5 kg"},      {"litre", 2500, "2.5 L"}, {"dozen", 4, "4 dz"}};
  for (const auto& c : cases) {
    Product p;
    p.isWeighed = true;
    p.weighedUnit = QString::fromLatin1(c.unit);
    p.currentStockGrams = c.stock;
    EXPECT_EQ(receiveStockText(p, {}), QString::fromLatin1(c.text)) << c.unit;
  }
}

TEST(ReceiveBrowserRules, LinkedProductTileIsLowOnlyWhenEverySizeIsLow) {
  auto size = [](qint64 stock, std::optional<qint64> low = {}) {
    ProductVariant v;
    v.stockQuantity = stock;
    v.lowStockThreshold = low;
    return v;
  };
  Product sized;
  struct SizeCase {
    std::vector<ProductVariant> sizes;
    bool low;
  };
  // A product with no sizes is not low, though "every size" would hold for an empty list. A size
  // is low at or below its threshold: in the fourth case 0 is low against 0, but 2 is above 1, so
  // the whole product is not.
  const SizeCase sizeCases[] = {{{}, false},
                                {{size(3), size(10)}, false},  // one size still stocked
                                {{size(5), size(5)}, true},    // 5 when no threshold is set
                                {{size(0, 0), size(2, 1)}, false},
                                {{size(0, 0), size(1, 1)}, true}};
  for (const auto& c : sizeCases) EXPECT_EQ(linkedProductLow(sized, c.sizes), c.low) << c.sizes.size();

  struct WeighedCase {
    std::optional<qint64> stock, threshold;
    bool low;
  };
  // Missing stock counts as 0, which is low against a threshold of 0. Unlike sizes, weighed goods
  // have no fallback threshold, so without one even 0 is not low.
  const WeighedCase weighedCases[] = {{std::nullopt, 0, true}, {std::nullopt, std::nullopt, false},
                                      {1000, 1000, true},      {1001, 1000, false}, {0, std::nullopt, false}};
  for (const auto& c : weighedCases) {
    Product p;
    p.isWeighed = true;
    p.weighedUnit = "kg";
    p.currentStockGrams = c.stock;
    p.lowStockThresholdGrams = c.threshold;
    EXPECT_EQ(linkedProductLow(p, {}), c.low) << c.stock.value_or(-1) << " / " << c.threshold.value_or(-1);
  }
}

TEST(VendorListRules, AvatarLetter) {
  EXPECT_EQ(vendorInitial("ali traders"), "A");
  EXPECT_EQ(vendorInitial(""), "?");
  // A letter without upper case comes back as it is.
  EXPECT_EQ(vendorInitial("کراچی"), "ک");
}

// The receive browser's count of pieces speaks the shop's language.
TEST(ReceiveBrowserRules, StockCountInEachLanguage) {
  Product rice;
  rice.name = "Basmati Rice";
  ProductVariant a;
  a.stockQuantity = 24;
  const struct {
    AppLocale locale;
    // The two escapes are Unicode's left-to-right isolate and its end; they keep the number from
    // being reordered within the right-to-left text.
    QString text;
  } cases[] = {{AppLocale::ur, QString::fromUtf8("\u206624\u2069 اسٹاک میں")},
               {AppLocale::urLatn, "24 stock mein"},
               {AppLocale::en, "24 in stock"}};
  for (const auto& c : cases) {
    // The locale is set on the shared instance and outlasts the loop. English comes last, which
    // leaves the wording the English expectations above rely on.
    LocaleSettings::instance().setLocale(c.locale);
    EXPECT_EQ(receiveStockText(rice, {a}), c.text) << languageCode(c.locale).toStdString();
  }
}
