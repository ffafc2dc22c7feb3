// The decisions of the shared widgets (stock card state and texts, picker filtering,
// missing-cost rules, infinite scroll) as plain tables, plus the few widget behaviours that
// matter: what a tap runs, what a dismissed sheet leaves, what the cost sheet writes.
#include "data/auth/Roles.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/shared/Session.h"
#include "i18n/LocaleSettings.h"
#include "support/TestUtil.h"
#include "ui/common/CatalogueTexts.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InfiniteScroll.h"
#include "ui/widgets/MissingCost.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/SearchablePickerField.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/StockProductCard.h"
#include "ui/widgets/Tappable.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

// The base product for the card tests. Its id "p1" is the productId that sizes() gives to its
// variants, so the two belong together. weighed() starts from it too, and tracked = false gives
// the case where stock is not followed at all.
Product sized(bool tracked = true) {
  Product p;
  p.id = "p1";
  p.categoryId = "c1";
  p.name = "Cooking Oil";
  p.trackStock = tracked;
  return p;
}

// Stock and threshold are in grams whatever the unit, so weighed(1500) is one and a half
// kilograms. A null stock stays null, which the state table tells apart from a number. An empty
// unit leaves weighedUnit as Product sets it, to test the fallback to kg.
Product weighed(std::optional<qint64> stock, std::optional<qint64> threshold = std::nullopt, QString unit = "kg",
                bool tracked = true) {
  Product p = sized(tracked);
  p.isWeighed = true;
  p.currentStockGrams = stock;
  p.lowStockThresholdGrams = threshold;
  if (!unit.isEmpty()) p.weighedUnit = unit;
  return p;
}

// Ids and labels are numbered in the given order: {{0, N()}, {3, N()}} gives v0 "S0" with stock 0
// and v1 "S1" with stock 3. The expected lists of finished sizes rely on these labels.
std::vector<ProductVariant> sizes(std::vector<std::pair<qint64, std::optional<qint64>>> stockAndThreshold) {
  std::vector<ProductVariant> out;
  int i = 0;
  for (auto [stock, threshold] : stockAndThreshold) {
    ProductVariant v;
    v.id = QString("v%1").arg(i);
    v.productId = "p1";
    // The increment belongs here, after the id has used i, so the id and the label of one variant
    // carry the same number.
    v.sizeLabel = QString("S%1").arg(i++);
    v.stockQuantity = stock;
    v.lowStockThreshold = threshold;
    out.push_back(v);
  }
  return out;
}

}  // namespace

TEST(StockCard, StateTable) {
  using N = std::optional<qint64>;
  // The expected state reads, in order: nothing left to sell, low, labels of the finished sizes,
  // add action offered. When no size has stock the first flag is set and the list stays empty,
  // because the card as a whole is finished.
  struct Case {
    const char* name;
    Product product;
    std::vector<ProductVariant> variants;
    StockCardState expected;
  };
  // Sizes without a threshold use 5, and the threshold itself counts as low: 5 is low and 6 is
  // not, just as 10 of 10 is low and 11 is not. Weighed goods have no such default, so 3 g without
  // a threshold is not low, but a null stock counts as finished. One finished size among others
  // with stock makes the card low.
  const std::vector<Case> cases = {
      {"no sizes", sized(), {}, {false, false, {}, false}},
      {"0 and 3, no thresholds", sized(), sizes({{0, N()}, {3, N()}}), {false, true, {"S0"}, true}},
      {"0, 0 and 7", sized(), sizes({{0, N()}, {0, N()}, {7, N()}}), {false, true, {"S0", "S1"}, true}},
      {"all at or below 0", sized(), sizes({{0, N()}, {-2, N()}}), {true, false, {}, true}},
      {"6 with default threshold", sized(), sizes({{6, N()}}), {false, false, {}, true}},
      {"5 with default threshold", sized(), sizes({{5, N()}}), {false, true, {}, true}},
      {"threshold 10, stock 10", sized(), sizes({{10, 10}}), {false, true, {}, true}},
      {"threshold 10, stock 11", sized(), sizes({{11, 10}}), {false, false, {}, true}},
      {"untracked sizes at 0", sized(false), sizes({{0, N()}}), {false, false, {}, false}},
      {"weighed, no stock value", weighed(N()), {}, {true, false, {}, false}},
      {"weighed, no threshold", weighed(3), {}, {false, false, {}, false}},
      {"weighed, at threshold", weighed(500, 500), {}, {false, true, {}, false}},
      {"weighed, above threshold", weighed(501, 500), {}, {false, false, {}, false}},
      {"weighed, untracked at 0", weighed(0, 500, "kg", false), {}, {false, false, {}, false}},
  };
  // The caller's switch is on for the whole table, so the addAction column depends on the product
  // alone: tracked, not weighed and with at least one size.
  for (const auto& c : cases) EXPECT_EQ(stockCardState(c.product, c.variants, true), c.expected) << c.name;
  // The add action needs the caller's switch.
  EXPECT_FALSE(stockCardState(sized(), sizes({{3, N()}}), false).addAction);
}

TEST(StockCard, Texts) {
  // The locale is one setting for the whole process and the strings below are English, so it is
  // set here instead of relying on what an earlier test left.
  LocaleSettings::instance().setLocale(AppLocale::en);
  struct Case {
    qint64 stock;
    QString unit;
    QString expected;
  };
  // Kilograms and litres are written with two decimals from 1000 upwards and in the small unit
  // below that: 999 gives "999 g" and 1000 gives "1.00 kg". A negative stock is below 1000, so
  // -1500 stays in grams. Gram and ml are not scaled up, and a unit with no short form, such as
  // "bag", is shown as it is.
  const std::vector<Case> cases = {
      {999, "kg", "999 g"},     {1000, "kg", "1.00 kg"},    {1500, "", "1.50 kg"},    {-1500, "kg", "-1500 g"},
      {1500, "litre", "1.50 litre"}, {500, "litre", "500 ml"}, {1500, "gram", "1500 g"}, {12, "dozen", "12 dz"},
      {3, "piece", "3 pc"},     {250, "ml", "250 ml"},      {7, "bag", "7 bag"},
  };
  for (const auto& c : cases) EXPECT_EQ(weighedStockText(weighed(c.stock, std::nullopt, c.unit)), c.expected);
  Product rate = weighed(0);
  rate.currentRatePerUnit = 1200;
  EXPECT_EQ(weighedRateText(rate), "Rs 1,200 / kg");
  // With neither unit nor rate the line still has its full form: the unit falls back to kg and the
  // amount to 0.
  rate.weighedUnit.reset();
  rate.currentRatePerUnit.reset();
  EXPECT_EQ(weighedRateText(rate), "Rs 0 / kg");
  EXPECT_EQ(variantCountText(1), "1 variant");
  EXPECT_EQ(variantCountText(2), "2 variants");
  EXPECT_EQ(finishedSizesText({"1 litre"}), "1 litre finished");
  EXPECT_EQ(finishedSizesText({"a", "b"}), "2 sizes finished");
  EXPECT_EQ(finishedSizesText({}), "");
}

// The card has two separate actions, and the counters show that a click on the button runs its own
// handler without also reaching the card's tap.
TEST(StockCard, AddStockOpensTheRefillSheetNotTheForm) {
  applyAppTheme(ThemeMode::light);
  int taps = 0, refills = 0;
  StockProductCardOptions o;
  o.showAddStock = true;
  o.onTap = [&] { ++taps; };
  o.onAddStock = [&](const Product& p, const std::vector<ProductVariant>& v) {
    ++refills;
    EXPECT_EQ(p.id, "p1");
    EXPECT_EQ(v.size(), 2u);
  };
  // S0 is finished and S1 has 3 left. The sum is 3, and the state is low and not finished, which
  // gives the warning border and the "Low stock" pill checked at the end.
  StockProductCard card(sized(), sizes({{0, std::nullopt}, {3, std::nullopt}}), std::nullopt, o);
  card.resize(260, 150);
  ASSERT_NE(card.addStockButton(), nullptr);
  QTest::mouseClick(card.addStockButton(), Qt::LeftButton);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(taps, 0);
  // A point near the top left corner, away from the button, so the card itself takes the click.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(card.borderColor(), appColors().warning);
  EXPECT_DOUBLE_EQ(card.borderWidth(), 1.5);
  EXPECT_EQ(card.findChild<QLabel*>("stockPill")->text(), "Low stock");
  EXPECT_EQ(card.findChild<QLabel*>("stockTotal")->text(), "3 in stock");
}

TEST(StockCard, NewSaleGridHidesTheStatusButKeepsTheBorder) {
  applyAppTheme(ThemeMode::light);
  StockProductCardOptions o;
  o.gridLayout = true;
  o.showStatus = false;
  o.priceLabel = QString("Rs 450");
  StockProductCard card(sized(), sizes({{0, std::nullopt}}), std::nullopt, o);
  // The only size is at 0, so the border has the error colour although showStatus = false leaves
  // out the pill. The border follows the stock state and not that option.
  EXPECT_EQ(card.borderColor(), appColors().error);
  EXPECT_EQ(card.findChild<QLabel*>("stockPill"), nullptr);
  EXPECT_EQ(card.addStockButton(), nullptr);
  EXPECT_EQ(card.findChild<QLabel*>("stockTotal"), nullptr);  // a price label replaces the sum
  // Untracked weighed: normal border and a rate line without an amount.
  StockProductCard w(weighed(0, std::nullopt, "kg", false), {}, std::nullopt, StockProductCardOptions{});
  // 0 g would count as finished on a tracked product. Without tracking the state stays normal, and
  // the amount label is not made at all.
  EXPECT_EQ(w.borderColor(), appColors().border);
  EXPECT_EQ(w.findChild<QLabel*>("weighedAmount"), nullptr);
  EXPECT_NE(w.findChild<QLabel*>("weighedRate"), nullptr);
}

TEST(Picker, FilteringAndEnter) {
  const QStringList cities = {"Lahore", "Karachi", "Islamabad", "Larkana", "Kasur"};
  // Text that is empty or only spaces does not filter: the list comes back whole and in its order.
  EXPECT_EQ(pickerOptionsFor(cities, ""), cities);
  EXPECT_EQ(pickerOptionsFor(cities, "  "), cities);
  const QStringList la = pickerOptionsFor(cities, "la");
  ASSERT_FALSE(la.isEmpty());
  // "Lahore" and "Larkana" both begin with "la". The first stands earlier in the input and has to
  // stay ahead, since pressing Enter takes the first option.
  EXPECT_EQ(la.first(), "Lahore");  // equal scores keep the given order
  EXPECT_TRUE(la.contains("Larkana"));
  EXPECT_FALSE(la.contains("Kasur"));
  EXPECT_TRUE(pickerOptionsFor(cities, "zzzq").isEmpty());
  // Enter takes the first of the options shown. With no options there is nothing to take, so the
  // result is null and not an empty string.
  EXPECT_EQ(pickerSubmitChoice(cities), std::optional<QString>("Lahore"));
  EXPECT_EQ(pickerSubmitChoice({}), std::nullopt);
}

TEST(Picker, DismissChangesNothingAndChoosingTheSameValueStillCalls) {
  applyAppTheme(ThemeMode::light);
  QStringList calls;
  // The validator fails only on a null value, so the field is invalid until a choice has been
  // applied.
  SearchablePickerField::Args a;
  a.label = "City";
  a.required = true;
  a.options = {"Lahore", "Karachi"};
  a.onChanged = [&](const QString& v) { calls << v; };
  a.validator = [](const std::optional<QString>& v) -> std::optional<QString> {
    if (!v) return QString("Choose a city");
    return std::nullopt;
  };
  SearchablePickerField field(a);
  EXPECT_FALSE(field.errorText());  // no error before the form validates
  EXPECT_FALSE(field.validate());
  EXPECT_EQ(field.errorText(), std::optional<QString>("Choose a city"));
  // A null result is what a dismissed sheet gives. It must neither call onChanged nor clear the
  // error that validate() has put up.
  field.applyResult(std::nullopt);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(field.errorText(), std::optional<QString>("Choose a city"));
  field.applyResult(QString("Karachi"));
  // The same value again is still a choice by the user, so onChanged runs a second time and calls
  // holds "Karachi" twice.
  field.applyResult(QString("Karachi"));
  EXPECT_EQ(calls, (QStringList{"Karachi", "Karachi"}));
  EXPECT_TRUE(field.validate());

  // The sheet is driven directly, without a field or a window. The second argument is the current
  // value, Karachi, which does not change what Enter picks: the first option shown.
  PickerSheet sheet({"Lahore", "Karachi"}, QString("Karachi"), "Search", "No city found.");
  QStringList chosen;
  QObject::connect(&sheet, &PickerSheet::chosen, [&](const QString& s) { chosen << s; });
  sheet.searchBox()->setText("zzzq");
  EXPECT_TRUE(sheet.emptyMessageShown());
  // The signal is emitted by hand in place of a key press. While the filter matches nothing, Enter
  // must not choose anything, neither the typed text nor the current value.
  emit sheet.searchBox()->returnPressed();
  EXPECT_TRUE(chosen.isEmpty());
  // Clearing the search brings the full list back, so Enter now picks Lahore, the first in the
  // given order.
  sheet.searchBox()->clear();
  emit sheet.searchBox()->returnPressed();
  EXPECT_EQ(chosen, QStringList{"Lahore"});
}

// A click anywhere on the box opens the sheet: on the empty field's label (required, so rich
// text), on a chosen value, on the icon.
TEST(Picker, AClickOnTheWholeBoxOpensTheSheet) {
  applyAppTheme(ThemeMode::light);
  QWidget window;
  window.resize(480, 640);
  // Sheets open inside the overlay root, so the search for a BottomSheet among the window's
  // children finds them. The root is a plain global setting and window lives on the stack, so it
  // is set back to null before the test ends.
  setOverlayRoot(&window);
  SearchablePickerField::Args a;
  a.label = "City";
  a.required = true;
  a.options = {"Lahore", "Karachi"};
  auto* field = new SearchablePickerField(a, &window);
  field->setGeometry(16, 16, 440, 80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* box = field->findChild<QWidget*>("pickerBox");
  ASSERT_NE(box, nullptr);
  // One round of click, check and close. A missing sheet is reported with the name of the spot and
  // the remaining spots are still tried. The deferred deletes are run at the end so that the next
  // round does not find the sheet of this one.
  const auto clickAndClose = [&](QWidget* target, QPoint at, const char* what) {
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    auto* sheet = window.findChild<BottomSheet*>();
    EXPECT_TRUE(sheet && sheet->isVisible()) << what;
    if (sheet) sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // The widget under the label's words, as the window finds it for a real click.
  const QPoint onLabel = box->mapTo(&window, QPoint(60, box->height() / 2));
  // QTest::mouseClick sends the event straight to the widget it is given. Clicking the box itself
  // would pass even if a label on top of it swallowed real clicks, so the topmost child at that
  // point is looked up and clicked.
  QWidget* under = window.childAt(onLabel);
  ASSERT_NE(under, nullptr);
  clickAndClose(under, under->mapFrom(&window, onLabel), "the label");
  const QPoint nearEnd = box->mapTo(&window, QPoint(box->width() - 20, box->height() / 2));
  under = window.childAt(nearEnd);
  clickAndClose(under, under->mapFrom(&window, nearEnd), "the icon");
  // The field now shows a value, so the widget under the pointer is looked up afresh below, at a
  // point a little under the middle of the box.
  field->applyResult(QString("Karachi"));
  const QPoint onValue = box->mapTo(&window, QPoint(60, box->height() / 2 + 8));
  under = window.childAt(onValue);
  clickAndClose(under, under->mapFrom(&window, onValue), "the value");
  setOverlayRoot(nullptr);
}

// A sheet sizes itself again whenever its content's layout changes after it was shown (a part
// appearing, a form filled in late), up to its maximum height; its fields are never squeezed.
TEST(BottomSheetFit, FollowsItsContentAfterShowing) {
  applyAppTheme(ThemeMode::light);
  QWidget window;
  window.resize(600, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The content starts with one line edit and a hidden part. A hidden widget takes no room in a
  // layout, so the sheet first opens without the 300 px that late needs.
  auto* content = new QWidget;
  auto* lay = new QVBoxLayout(content);
  auto* field = new QLineEdit(content);
  lay->addWidget(field);
  auto* late = new QWidget(content);
  late->setMinimumHeight(300);
  late->hide();
  lay->addWidget(late);
  SheetOptions options;
  // With the window 800 px high, the sheet may grow to 720 px at most.
  options.maxHeightFraction = 0.9;
  auto* sheet = BottomSheet::show(content, options, &window);
  ASSERT_NE(sheet, nullptr);
  // A layout change is passed on through posted events, and handling one can post the next, from
  // the content to the panel and back. A few rounds let the height come to rest before it is
  // measured.
  const auto settleSheet = [] {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  };
  settleSheet();
  const int before = sheet->panel()->height();
  late->show();
  settleSheet();
  // Showing late adds at least its minimum height of 300 px to the panel. The two checks after it
  // make sure that the growth stops at the maximum and that the line edit did not pay for it by
  // shrinking.
  EXPECT_GE(sheet->panel()->height(), before + 300);
  EXPECT_LE(sheet->panel()->height(), int(800 * 0.9));
  EXPECT_GE(field->height(), field->minimumSizeHint().height());
  sheet->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RequiredLabel, MarksTheTextWithARedStar) {
  applyAppTheme(ThemeMode::light);
  // The label is made without a parent, so the test has to own it.
  std::unique_ptr<QLabel> l(requiredLabel("Shop name"));
  EXPECT_TRUE(l->text().startsWith("Shop name<span"));
  EXPECT_TRUE(l->text().contains(appColors().error.name()));
  EXPECT_TRUE(l->text().contains(" *</span>"));
}

TEST(MissingCost, NoticeAndRoleRules) {
  // The limit is exclusive: exactly 0.5 shows nothing, and the notice starts just above it.
  EXPECT_FALSE(missingCostNoticeShown(0.5));
  EXPECT_TRUE(missingCostNoticeShown(0.51));
  EXPECT_EQ(missingCostNoticeText(1250), "Rs 1,250 of sales have no cost price, so their profit is not counted.");
  EXPECT_TRUE(missingCostCanAddCosts(AppRole::owner));
  EXPECT_TRUE(missingCostCanAddCosts(AppRole::admin));
  EXPECT_FALSE(missingCostCanAddCosts(AppRole::accountant));
  EXPECT_FALSE(missingCostCanAddCosts(AppRole::salesperson));
  // "Default", an empty size and a missing size all mean that there is no size worth naming, so
  // the name stands alone. A missing name counts as empty text, which is why the space before the
  // bracket remains in " (1 L)".
  EXPECT_EQ(missingCostRowLabel(QString("Oil"), QString("Default")), "Oil");
  EXPECT_EQ(missingCostRowLabel(QString("Oil"), QString("")), "Oil");
  EXPECT_EQ(missingCostRowLabel(QString("Oil"), std::nullopt), "Oil");
  EXPECT_EQ(missingCostRowLabel(std::nullopt, QString("1 L")), " (1 L)");
  EXPECT_EQ(missingCostRowLabel(QString("Oil"), QString("1 L")), "Oil (1 L)");
}

// Offscreen the chip's selection changes at once: nothing is left fading, and the chip looks
// exactly like one made in the new state.
TEST(AppChip, SelectionChangesAtOnceOffscreen) {
  // Both directions are tried. chip starts in the opposite state and is switched, while made is
  // built in the final state and serves as the reference picture.
  for (const bool to : {true, false}) {
    QWidget host;
    auto* chip = new AppChip("7 days", !to, [](bool) {}, &host);
    auto* made = new AppChip("7 days", to, [](bool) {}, &host);
    made->move(0, 80);
    host.resize(200, 160);
    host.show();
    chip->setSelectedAnimated(to);
    EXPECT_EQ(chip->selectedState(), to);
    EXPECT_EQ(chip->property("selected").toBool(), to);
    EXPECT_FALSE(chip->fading());
    // The images are compared pixel by pixel, so a colour, border or text style left over from the
    // old state would show up even though the flags above are right.
    EXPECT_EQ(chip->grab().toImage(), made->grab().toImage()) << "to " << to;
  }
}

// The notice and the sheet's messages follow the language: no English left on an Urdu screen.
TEST(MissingCost, TextsFollowTheLanguage) {
  // One row is enough: "abc" is not a number, so parsing always ends in the error that names this
  // row's label.
  const std::vector<MissingCostRow> rows = {{"a", "Oil (1 L)", 500}};
  struct Case {
    AppLocale locale;
    QString notice;
    QString error;
  };
  const std::vector<Case> cases = {
      {AppLocale::en, "Rs 1,250 of sales have no cost price, so their profit is not counted.",
       "Check the cost for Oil (1 L)."},
      {AppLocale::urLatn, "Rs 1,250 ki farokht ki khareed qeemat darj nahin, is liye us ka munafa shamil nahin.",
       "Oil (1 L) ki khareed qeemat dekhein."},
      // Opened by a Latin value, the Urdu sentences carry a right-to-left mark so they read
      // right to left; the value is isolated so it keeps its own order.
      {AppLocale::ur,
       QChar(0x200F) + (QChar(0x2066) + QString("Rs 1,250") + QChar(0x2069)) +
           QString::fromUtf8(" کی فروخت کی خرید قیمت درج نہیں، اس لیے اس کا منافع شامل نہیں۔"),
       QChar(0x200F) + (QChar(0x2066) + QString("Oil (1 L)") + QChar(0x2069)) +
           QString::fromUtf8(" کی خرید قیمت دیکھیں۔")},
  };
  for (const Case& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    SCOPED_TRACE(toString(c.locale).toStdString());
    EXPECT_EQ(missingCostNoticeText(1250), c.notice);
    EXPECT_EQ(parseMissingCosts(rows, {"abc"}).error, std::optional<QString>(c.error));
  }
  // The locale outlives the test, and other tests compare English texts, so it is put back.
  LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST(MissingCost, ParsingCosts) {
  const std::vector<MissingCostRow> rows = {{"a", "Oil (1 L)", 500}, {"b", "Rice", std::nullopt}};
  struct Case {
    QStringList texts;
    std::vector<std::pair<QString, double>> costs;
    std::optional<QString> error;
  };
  // Texts belong to rows by position. A blank box is skipped and spaces around a number are
  // ignored. Zero, negative numbers, text and anything above 10,000,000 are refused, while the
  // limit itself passes. One bad box drops the good ones as well: "120" with "-1" gives no costs,
  // and the error names Rice.
  const std::vector<Case> cases = {
      {{"", "  "}, {}, std::nullopt},
      {{" 450 ", ""}, {{"a", 450}}, std::nullopt},
      {{"0", "120"}, {}, QString("Check the cost for Oil (1 L).")},
      {{"120", "-1"}, {}, QString("Check the cost for Rice.")},
      {{"abc", ""}, {}, QString("Check the cost for Oil (1 L).")},
      {{"10000000", ""}, {{"a", 10000000}}, std::nullopt},
      {{"10000000.01", ""}, {}, QString("Check the cost for Oil (1 L).")},
      {{"12.5", "3"}, {{"a", 12.5}, {"b", 3}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto e = parseMissingCosts(rows, c.texts);
    EXPECT_EQ(e.costs, c.costs) << c.texts.join("|").toStdString();
    EXPECT_EQ(e.error, c.error) << c.texts.join("|").toStdString();
  }
}

namespace {
// GoogleTest makes a new fixture object for each test, so each one starts with an empty database
// in a folder of its own. TearDown clears the store while dir still exists; the folder is removed
// afterwards, when dir is destroyed.
class MissingCostDb : public ::testing::Test {
protected:
  void SetUp() override { setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema())); }
  void TearDown() override { setLocalStore(nullptr); }
  // Adds an active product. An empty QVariant stands for NULL, so by default the product is not
  // deleted.
  void product(const QString& id, const QString& name, int weighed = 0, QVariant deletedAt = {}, const QString& shop = "s1") {
    localStore().execute("INSERT INTO products(id, shop_id, category_id, name, is_weighed, is_active, deleted_at) "
                        "VALUES (?, ?, 'c1', ?, ?, 1, ?)",
                        {id, shop, name, weighed, deletedAt});
  }
  // The selling price is fixed at 250, which is the last value of the rows expected below. Label,
  // cost and active are QVariants so that a test can leave them NULL.
  void size(const QString& id, const QString& productId, QVariant label, QVariant cost, QVariant active = 1,
            QVariant deletedAt = {}, const QString& shop = "s1") {
    localStore().execute("INSERT INTO product_variants(id, shop_id, product_id, size_label, selling_price, cost_price, "
                        "is_active, deleted_at) VALUES (?, ?, ?, ?, 250, ?, ?, ?)",
                        {id, shop, productId, label, cost, active, deletedAt});
  }
  // Adds one sale line of quantity 1 for each time. The line ids are built from the variant and a
  // counter, such as "v2-0" and "v2-1", so a second call for the same variant would use the same
  // ids again.
  void sold(const QString& variantId, int times) {
    for (int i = 0; i < times; ++i)
      localStore().execute("INSERT INTO sale_items(id, shop_id, sale_id, product_variant_id, quantity) VALUES (?, 's1', 'x', ?, 1)",
                          {QString("%1-%2").arg(variantId).arg(i), variantId});
  }
  QTemporaryDir dir;
};
}  // namespace

TEST_F(MissingCostDb, ListsOnlyLiveSizesWithoutACostMostSoldFirst) {
  product("p1", "Oil");
  product("p2", "Atta");
  product("p3", "Loose Sugar", 1);
  product("p4", "Old", 0, "2025-01-01T00:00:00Z");
  product("p5", "Other Shop", 0, {}, "s2");
  size("v1", "p1", "1 L", QVariant());
  size("v2", "p1", "Default", 0);
  size("v3", "p1", "5 L", 900);                                  // has a cost
  size("v4", "p1", "2 L", QVariant(), 0);                        // inactive
  size("v5", "p1", "3 L", QVariant(), 1, "2025-01-01T00:00:00Z");  // deleted
  size("v6", "p2", "10 kg", QVariant(), QVariant());             // missing is_active counts as active
  size("v7", "p3", "Default", QVariant());                       // weighed product
  size("v8", "p4", "Default", QVariant());                       // deleted product
  size("v9", "p5", "Default", QVariant(), 1, {}, "s2");
  sold("v2", 3);
  sold("v6", 1);
  const auto rows = loadMissingCostRows(localStore(), "s1");
  // Three sizes remain, ordered by sales: v2 with 3, v6 with 1 and v1 with none. v2 is listed
  // because a cost of 0 counts as missing, and its size "Default" is left out of the label.
  std::vector<MissingCostRow> expected = {{"v2", "Oil", 250}, {"v6", "Atta (10 kg)", 250}, {"v1", "Oil (1 L)", 250}};
  EXPECT_EQ(rows, expected);
}

TEST_F(MissingCostDb, AtMostThreeHundredRows) {
  product("p1", "Item");
  // One transaction for the 301 inserts, one more than the limit. The labels are padded to three
  // digits, S000 to S300, so that their text order is also their number order.
  localStore().writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 301; ++i)
      tx.execute("INSERT INTO product_variants(id, shop_id, product_id, size_label, selling_price, is_active) "
                 "VALUES (?, 's1', 'p1', ?, 10, 1)",
                 {QString("v%1").arg(i), QString("S%1").arg(i, 3, 10, QChar('0'))});
  });
  // v300 is inserted last and has the last label. Finding it first in the result shows that the
  // rows are ordered by sales before the list is cut at 300.
  sold("v300", 1);
  const auto rows = loadMissingCostRows(localStore(), "s1");
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_EQ(rows.front().variantId, "v300");
}

TEST_F(MissingCostDb, SheetWritesBothCostsInOneTransactionWithOneTime) {
  applyAppTheme(ThemeMode::light);
  product("p1", "Oil");
  size("v1", "p1", "1 L", QVariant());
  size("v2", "p1", "5 L", 0);
  state::ProviderContainer c;
  // Replaces the signed-in user's shop with a fixed "s1", the shop that the fixture's rows belong
  // to.
  c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                            [](state::Ref&, auto sink) { sink.data(QString("s1")); }));
  MissingCostSheet sheet(c);
  // The sheet is checked right after it is made, with no event loop in between, so its rows have
  // to be loaded by the time the constructor returns.
  ASSERT_TRUE(sheet.loaded());
  ASSERT_EQ(sheet.rows().size(), 2u);
  EXPECT_TRUE(sheet.saveButton()->isEnabled());
  // Counted after the setup, so that the check at the end measures what the sheet itself queued
  // and not the rows inserted above.
  const qint64 queued = localStore().pendingUploadCount();
  // A zero in one box refuses the whole save.
  sheet.costField(0)->setText("0");
  sheet.costField(1)->setText("700");
  sheet.save();
  EXPECT_EQ(sheet.errorText(), std::optional<QString>("Check the cost for Oil (1 L)."));
  // v1 has no cost and v2 has 0, so a count of 0 proves that the valid 700 was not written on its
  // own either.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM product_variants WHERE cost_price > 0").integer("n"), 0);
  // Only the first box is corrected. The second still holds 700, since a refused save keeps what
  // was typed.
  sheet.costField(0)->setText("150.5");
  bool finished = false;
  // Connected before save(), because the signal is sent during that call and would be missed
  // afterwards.
  QObject::connect(&sheet, &MissingCostSheet::finished, [&] { finished = true; });
  sheet.save();
  EXPECT_TRUE(finished);
  const auto rows = localStore().getAll("SELECT id, cost_price, updated_at FROM product_variants ORDER BY id");
  EXPECT_DOUBLE_EQ(rows[0].real("cost_price"), 150.5);
  EXPECT_DOUBLE_EQ(rows[1].real("cost_price"), 700);
  EXPECT_FALSE(rows[0].text("updated_at").isEmpty());
  // Both rows must carry the very same time, so it has to be taken once for the save and not once
  // for each row.
  EXPECT_EQ(rows[0].text("updated_at"), rows[1].text("updated_at"));
  // The two updates were queued as one transaction.
  const auto last = localStore().getAll("SELECT tx_id FROM ps_crud ORDER BY id DESC LIMIT 2");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].integer("tx_id"), last[1].integer("tx_id"));
  EXPECT_EQ(localStore().pendingUploadCount(), queued + 2);
}

TEST(MissingCostNotice, ButtonFollowsTheRole) {
  applyAppTheme(ThemeMode::light);
  // The amount of 900 used below is well above the notice's limit, so only the role decides
  // whether the button is there.
  for (auto [role, shown] : {std::pair{"owner", true}, {"admin", true}, {"accountant", false}, {"salesperson", false}}) {
    state::ProviderContainer c;
    QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", role}, {"is_active", 1}};
    // Supplies the user's row directly, and the notice reads the role from it.
    c.overrideWith(currentUserRowProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                                               [row](state::Ref&, auto sink) { sink.data(row); }));
    MissingCostNotice notice(c, 900);
    EXPECT_EQ(notice.buttonShown(), shown) << role;
  }
  // An amount of 0.5 is still within the limit, so the whole notice is hidden and not just its
  // button.
  state::ProviderContainer c;
  MissingCostNotice none(c, 0.5);
  EXPECT_TRUE(none.isHidden());
}

TEST(InfiniteScroll, DecisionTable) {
  struct Case {
    bool asked, more;
    double maxExtent, offset;
    bool expected;
  };
  // The last argument, 400, is the distance from the end at which more is asked for. With an
  // extent of 1000 that starts at offset 600, and 599 is too early. Nothing is asked when a
  // request was already made, when there is no more, or when the extent is 0 or negative because
  // the content does not scroll.
  const std::vector<Case> cases = {
      {false, true, 1000, 600, true},  {false, true, 1000, 599, false}, {true, true, 1000, 1000, false},
      {false, false, 1000, 1000, false}, {false, true, 0, 0, false},   {false, true, -5, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(infiniteScrollShouldAsk(c.asked, c.more, c.maxExtent, c.offset, 400), c.expected)
        << c.maxExtent << " " << c.offset;
}

TEST(InfiniteScroll, AsksOncePerConfiguration) {
  QListWidget list;
  for (int i = 0; i < 200; ++i) list.addItem(QString("Row %1").arg(i));
  // By default a list widget scrolls by items and its bar counts rows. Per-pixel mode makes the
  // bar's values comparable with a distance in pixels.
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list.resize(300, 200);
  list.show();
  test::drainEvents();
  int asks = 0;
  auto* inf = new InfiniteScroll(&list, true, [&] { ++asks; });
  QScrollBar* bar = list.verticalScrollBar();
  // The steps below need room: with a maximum above 800, the value 100 is more than 400 px from
  // the end, while maximum - 300 is inside that distance.
  ASSERT_GT(bar->maximum(), 800);
  bar->setValue(100);
  EXPECT_EQ(asks, 0);
  bar->setValue(bar->maximum() - 300);
  // Moving further inside the distance does not ask again. The one request stands until
  // setHasMore() is called.
  bar->setValue(bar->maximum() - 200);
  EXPECT_EQ(asks, 1);
  // Stands for a page that has arrived with more to follow. This arms the scroller again, so the
  // next move near the end asks a second time.
  inf->setHasMore(true);
  bar->setValue(bar->maximum() - 100);
  EXPECT_EQ(asks, 2);
  inf->setHasMore(false);
  bar->setValue(bar->maximum());
  EXPECT_EQ(asks, 2);
}

TEST(Skeletons, ListRowsAndDividers) {
  applyAppTheme(ThemeMode::light);
  SkeletonList list(7, true);
  // Dividers stand between rows and not after the last one, so 7 rows have 6. Each row is made of
  // 4 boxes.
  EXPECT_EQ(list.findChildren<QFrame*>("skeletonDivider").size(), 6);
  EXPECT_EQ(list.findChildren<SkeletonBox*>().size(), 7 * 4);
  EXPECT_EQ(skeletonListBarWidths(0), (std::pair{150, 92}));
  EXPECT_EQ(skeletonListBarWidths(1), (std::pair{118, 116}));
  // The widths come from a repeating pattern: row 6 has the same pair as row 0.
  EXPECT_EQ(skeletonListBarWidths(6), (std::pair{150, 92}));
  const QColor text(10, 20, 30);
  // The second argument runs from 0 to 1 and moves the opacity of the text colour from about 0.09
  // to about 0.20. The tolerance allows for the rounding of a stored alpha value.
  EXPECT_NEAR(skeletonColor(text, 0).alphaF(), 0.09, 0.01);
  EXPECT_NEAR(skeletonColor(text, 1).alphaF(), 0.20, 0.01);
  SkeletonGrid grid(4, 128);
  // Shown before it is resized, because Qt holds back the resize event of a hidden widget and the
  // columns would not be worked out yet.
  grid.show();
  grid.resize(1232, 700);  // 1200 px inside the margins: five columns
  EXPECT_EQ(grid.columns(), 5);
  // The margins take 32 px in all, so 632 leaves 600 px, which gives three columns.
  grid.resize(632, 700);
  EXPECT_EQ(grid.columns(), 3);
}

// The stock total of a card and the role of the shell's identity line come from the catalogue,
// so Urdu and Roman Urdu show no English words.
TEST(StockCard, StockTotalAndRoleFollowTheLanguage) {
  struct Case {
    AppLocale locale;
    QString stock;
    QString owner;
  };
  const std::vector<Case> cases = {
      {AppLocale::en, "60 in stock", "Owner"},
      {AppLocale::urLatn, "60 stock mein", "Maalik"},
      {AppLocale::ur, QChar(0x2066) + QString("60") + QChar(0x2069) + QString::fromUtf8(" اسٹاک میں"),
       QString::fromUtf8("مالک")}};
  for (const Case& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    // The total is the sum over the sizes, 25 + 35 = 60. Both are well above the default
    // threshold.
    StockProductCard card(sized(), sizes({{25, std::nullopt}, {35, std::nullopt}}), std::nullopt, StockProductCardOptions{});
    auto* total = card.findChild<QLabel*>("stockTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), c.stock);
    EXPECT_EQ(roleText(AppRole::owner), c.owner);
  }
  // Back to English for the tests that run after this one, since the locale is shared by the whole
  // process.
  LocaleSettings::instance().setLocale(AppLocale::en);
}
