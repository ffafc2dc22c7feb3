/*
 * Holds two fixed catalogues of raw items and picks one by business type. The nested literals pass
 * through build, which copies them into Qt strings once; afterwards callers share the same
 * read-only vectors by reference. The example texts are separate literals, not drawn from the
 * catalogues, so a change to one does not reach the other. The catalogue and example lookups
 * compare the same type names, and a new business type needs a branch in both.
 */
#include "core/vendors/RawItemPresets.h"

namespace zanvo {

namespace {

using P = RawItemPreset;

// Flattens the braced literals into owned groups, keeping the written order of groups and items.
// Initializer lists don't own their elements, so the texts are copied into QStrings here and no
// pointer to the lists is kept. Each item is a name, a unit and a low-stock level, in that order;
// since name and unit have the same type, swapping them would still compile.
std::vector<RawItemPresetGroup> build(std::initializer_list<std::pair<const char*, std::initializer_list<std::tuple<const char*, const char*, double>>>> groups) {
  std::vector<RawItemPresetGroup> out;
  for (const auto& [label, presets] : groups) {
    RawItemPresetGroup g{QString::fromUtf8(label), {}};
    // Names go through UTF-8 and may hold any script, but units are read as Latin-1 and should
    // stay plain ASCII.
    for (const auto& [name, unit, low] : presets) g.presets.push_back(P{QString::fromUtf8(name), QString::fromLatin1(unit), low});
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace

// The tables are function-local statics: both are built on the first call, whichever type is asked
// for, and they live until the program ends, so the returned reference stays valid. A level is
// counted in the item's own unit: 0.25 beside "kg" means a quarter of a kilogram, and 30 beside
// "piece" means thirty pieces.
const std::vector<RawItemPresetGroup>& rawItemPresetsFor(const QString& businessType) {
  static const std::vector<RawItemPresetGroup> restaurant = build({
      {"Meat & dairy",
       {{"Chicken (Murgh)", "kg", 5},
        {"Beef (Gosht)", "kg", 3},
        {"Mutton", "kg", 2},
        {"Chicken boneless", "kg", 3},
        {"Mince (Qeema)", "kg", 2},
        {"Eggs (Anday)", "piece", 30},
        {"Milk (Doodh)", "litre", 5},
        {"Yogurt (Dahi)", "kg", 3},
        {"Cheese (Mozzarella)", "kg", 1},
        {"Butter (Makhan)", "kg", 1}}},
      {"Grains & flour",
       {{"Rice (Chawal) Basmati", "kg", 10},
        {"Flour (Atta)", "kg", 10},
        {"Maida", "kg", 5},
        {"Gram flour (Besan)", "kg", 2},
        {"Daal Chana", "kg", 2},
        {"Daal Masoor", "kg", 2},
        {"White chickpeas (Chanay)", "kg", 2}}},
      {"Oil, ghee & spices",
       {{"Cooking oil", "litre", 5},
        {"Ghee (Banaspati)", "kg", 3},
        {"Salt (Namak)", "kg", 2},
        {"Red chilli (Lal mirch)", "kg", 1},
        {"Turmeric (Haldi)", "kg", 0.5},
        {"Coriander powder (Dhania)", "kg", 0.5},
        {"Garam masala", "kg", 0.5},
        {"Cumin (Zeera)", "kg", 0.5},
        {"Biryani masala", "piece", 5},
        {"Ginger garlic paste", "kg", 1},
        {"Sugar (Cheeni)", "kg", 3}}},
      {"Vegetables",
       {{"Onion (Pyaz)", "kg", 5},
        {"Tomato (Tamatar)", "kg", 5},
        {"Potato (Aloo)", "kg", 5},
        {"Green chilli (Hari mirch)", "kg", 0.5},
        {"Ginger (Adrak)", "kg", 0.5},
        {"Garlic (Lehsan)", "kg", 0.5},
        {"Coriander leaves (Dhania)", "kg", 0.25},
        {"Lemon (Lemu)", "kg", 0.5},
        {"Cabbage (Band gobhi)", "kg", 1}}},
      {"Fast food",
       {{"Burger buns", "piece", 24},
        {"Pizza base", "piece", 10},
        {"Shawarma bread (Pita)", "piece", 24},
        {"Frozen fries", "kg", 5},
        {"Mayonnaise", "kg", 2},
        {"Ketchup", "kg", 2},
        {"Chicken nuggets", "kg", 2}}},
      {"Drinks",
       {{"Tea leaves (Patti)", "kg", 1},
        {"Soft drinks 1.5L", "piece", 12},
        {"Mineral water 500ml", "piece", 24}}},
      {"Packing & disposables",
       {{"Takeaway boxes", "piece", 100},
        {"Foil containers", "piece", 100},
        {"Aluminium foil roll", "piece", 2},
        {"Butter paper", "piece", 100},
        {"Shopper bags (Shopper)", "piece", 200},
        {"Paper bags (Lifafay)", "piece", 200},
        {"Disposable glasses", "piece", 100},
        {"Tissue paper", "piece", 10},
        {"Raita / sauce cups", "piece", 100},
        {"LPG cylinder (Gas)", "piece", 1}}}});
  // Items shared with the restaurant table are written out again with their own levels, for
  // example "Maida" at 20 here and 5 there, so an edit to one table leaves the other as it was.
  static const std::vector<RawItemPresetGroup> bakery = build({
      {"Flour & sugar",
       {{"Maida", "kg", 20},
        {"Flour (Atta)", "kg", 10},
        {"Sugar (Cheeni)", "kg", 10},
        {"Icing sugar", "kg", 2},
        {"Suji", "kg", 2},
        {"Corn flour", "kg", 1}}},
      {"Dairy & fats",
       {{"Eggs (Anday)", "piece", 60},
        {"Milk (Doodh)", "litre", 10},
        {"Butter (Makhan)", "kg", 2},
        {"Margarine", "kg", 2},
        {"Desi ghee", "kg", 1},
        {"Cooking oil", "litre", 5},
        {"Whipping cream", "litre", 2},
        {"Milk powder", "kg", 1},
        {"Khoya", "kg", 1}}},
      {"Baking supplies",
       {{"Yeast (Khameer)", "kg", 0.5},
        {"Baking powder", "kg", 0.5},
        {"Baking soda", "kg", 0.5},
        {"Cocoa powder", "kg", 0.5},
        {"Vanilla essence", "ml", 100},
        {"Food colour", "ml", 50},
        {"Salt (Namak)", "kg", 1},
        {"Chocolate (Cooking)", "kg", 1}}},
      {"Dry fruits & toppings",
       {{"Almonds (Badam)", "kg", 0.5},
        {"Pistachio (Pista)", "kg", 0.25},
        {"Cashew (Kaju)", "kg", 0.25},
        {"Raisins (Kishmish)", "kg", 0.5},
        {"Coconut powder (Khopra)", "kg", 0.5},
        {"Sprinkles", "kg", 0.25}}},
      {"Packing",
       {{"Cake boxes 1 lb", "piece", 20},
        {"Cake boxes 2 lb", "piece", 20},
        {"Mithai boxes", "piece", 50},
        {"Cake boards", "piece", 20},
        {"Bread bags", "piece", 100},
        {"Butter paper", "piece", 100},
        {"Paper bags (Lifafay)", "piece", 200},
        {"Shopper bags (Shopper)", "piece", 200},
        {"Candles", "piece", 20},
        {"LPG cylinder (Gas)", "piece", 1}}}});
  // This is static because the function returns a reference; a local vector would be gone by the
  // time the caller read it.
  static const std::vector<RawItemPresetGroup> none;
  // The match is exact and case-sensitive, so "Restaurant" falls through to the empty list.
  if (businessType == QLatin1String("restaurant")) return restaurant;
  if (businessType == QLatin1String("bakery")) return bakery;
  return none;
}

QString rawItemExampleFor(const QString& businessType) {
  if (businessType == QLatin1String("restaurant")) return QStringLiteral("chicken, rice, oil, takeaway boxes");
  if (businessType == QLatin1String("bakery")) return QStringLiteral("maida, eggs, butter, cake boxes");
  return QString();
}

// Fields 0 to 0 of the comma-separated text are its first item: "maida, eggs, butter, cake boxes"
// gives "maida". An empty example stays empty.
QString rawItemNameExampleFor(const QString& businessType) { return rawItemExampleFor(businessType).section(QLatin1Char(','), 0, 0); }

}  // namespace zanvo
