#pragma once
// Which Material icon stands for a product's category. Pure data: the widgets turn the
// icon name into a glyph.
#include <QString>
#include <optional>

namespace zanvo {

// The two fields of a category that choose its icon.
struct CategoryIconFields {
  QString iconKey;  // null or empty when the category was made without one
  QString name;
};

// The Material icon name for a category: its icon key when the key table knows it (trimmed,
// lower-cased), else a keyword found in its name, else "scale" for goods sold by weight
// and "inventory_2_outlined" otherwise. Never empty.
QString categoryIcon(const std::optional<CategoryIconFields>& category, bool isWeighed = false);
QString categoryIcon(const QString& iconKey, const QString& name, bool isWeighed = false);

// The icon of the key table for a key as stored (matched after trimming and lower-casing).
std::optional<QString> categoryIconForKey(const QString& iconKey);

// The icon of the first keyword group that occurs anywhere in the lower-cased name.
std::optional<QString> inferCategoryIconFromName(const QString& name);

// Icons for goods without a category.
inline constexpr const char* kWeighedFallbackIcon = "scale";
inline constexpr const char* kPieceFallbackIcon = "inventory_2_outlined";

}  // namespace zanvo
