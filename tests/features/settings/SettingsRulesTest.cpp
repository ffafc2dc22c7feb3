// The refund limit choices (with a stored value none of them names) and the business type
// labels, as tables.
#include "features/settings/SettingsRules.h"
#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features::settings;

TEST(SettingsRules, RefundChoicesAndTheirStoredValues) {
  const struct {
    std::optional<int> stored;
    // The value -1 stands for the "No limit" choice, which is stored as no value at all.
    int selected;
    std::vector<int> values;
  } cases[] = {
      {std::nullopt, -1, {-1, 0, 1, 3, 7, 15, 30}},
      {0, 0, {-1, 0, 1, 3, 7, 15, 30}},
      {30, 30, {-1, 0, 1, 3, 7, 15, 30}},
      {10, 10, {-1, 0, 1, 3, 7, 10, 15, 30}},  // written by another client: shown as itself, in order
      {90, 90, {-1, 0, 1, 3, 7, 15, 30, 90}},
      {-4, -1, {-1, 0, 1, 3, 7, 15, 30}},  // a negative number means no limit
  };
  // A missing stored value is printed as -99, which no row of the table uses, so a failure message
  // cannot confuse it with a real one.
  for (const auto& k : cases) {
    EXPECT_EQ(refundChoiceValue(k.stored), k.selected);
    std::vector<int> values;
    for (const auto& ch : refundChoices(k.stored)) values.push_back(ch.value);
    EXPECT_EQ(values, k.values) << k.stored.value_or(-99);
  }
  // The stored 10 is put between 7 and 15, giving -1, 0, 1, 3, 7, 10, 15, 30, so its label sits at
  // index 5.
  const auto labels = refundChoices(10);
  EXPECT_EQ(labels[0].label, "No limit");
  EXPECT_EQ(labels[1].label, "Same day only");
  EXPECT_EQ(labels[2].label, "1 days");
  EXPECT_EQ(labels[5].label, "10 days");
  // The way back from a choice to the store: every negative tried here becomes no value, while 0
  // stays a real limit, meaning the same day.
  EXPECT_EQ(refundStoredValue(-1), std::nullopt);
  EXPECT_EQ(refundStoredValue(-7), std::nullopt);
  EXPECT_EQ(refundStoredValue(0), 0);
  EXPECT_EQ(refundStoredValue(15), 15);
}

TEST(SettingsRules, BusinessTypeLabels) {
  // Codes match by exact case: "pharmacy" has a label, while "Pharmacy" falls to "Not set", just
  // like an empty or a missing code.
  const struct {
    std::optional<QString> code;
    QString label;
  } cases[] = {{"restaurant", "Restaurant"}, {"general_store", "General Store"}, {"pharmacy", "Pharmacy"},
               {"bakery", "Bakery"},         {"kiryana", "Kiryana / Mini-mart"},    {"clothing", "Clothing"},
               {"wholesaler", "Wholesaler"}, {"other", "Other"},                   {"Pharmacy", "Not set"},
               {"", "Not set"},              {std::nullopt, "Not set"}};
  for (const auto& k : cases) EXPECT_EQ(businessTypeLabel(k.code), k.label) << k.code.value_or("<none>").toStdString();
}

// The stored code is shown in the screen's language; an unknown code is still "not set".
TEST(SettingsRules, BusinessTypeLabelsInUrduAndRomanUrdu) {
  // The "kiryana" row in Roman Urdu expects the same text as English, so the "clothing" and
  // unknown code rows are the ones that show this language being used.
  const struct {
    AppLocale locale;
    std::optional<QString> code;
    QString label;
  } cases[] = {{AppLocale::ur, "pharmacy", QString::fromUtf8("فارمیسی")},
               {AppLocale::ur, "restaurant", QString::fromUtf8("ریسٹورنٹ")},
               {AppLocale::ur, "kiryana", QString::fromUtf8("کریانہ / منی مارٹ")},
               {AppLocale::urLatn, "clothing", "Kapray"},
               {AppLocale::urLatn, "kiryana", "Kiryana / Mini-mart"},
               {AppLocale::urLatn, "Pharmacy", "Darj nahin"}};
  for (const auto& k : cases) {
    // The locale is one setting shared by the whole process, so each row sets its own before
    // asking for the label.
    LocaleSettings::instance().setLocale(k.locale);
    EXPECT_EQ(businessTypeLabel(k.code), k.label) << k.code.value_or("<none>").toStdString();
  }
  // Put back because other tests in the same process compare against English texts. The loop uses
  // EXPECT, which does not leave the test, so a failed row still reaches this line.
  LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST(SettingsRules, PrinterSpeeds) {
  EXPECT_EQ(printerSpeeds(), (std::vector<int>{9600, 19200, 38400, 57600, 115200}));
  // The default is marked in the label only; the list above holds plain numbers in rising order.
  EXPECT_EQ(printerSpeedLabel(9600), "9600 (default)");
  EXPECT_EQ(printerSpeedLabel(115200), "115200");
}
