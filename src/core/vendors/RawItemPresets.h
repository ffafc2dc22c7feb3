#pragma once
// The common raw items of a restaurant and of a bakery, grouped as the picker shows them, each
// with its unit and a suggested low-stock level; and the short examples the raw item screens
// quote.
#include <QString>
#include <vector>

namespace zanvo {

struct RawItemPreset {
  QString name;
  QString unit;  // "kg", "g", "litre", "ml" or "piece"
  double lowStock = 0;
  bool operator==(const RawItemPreset&) const = default;
};

struct RawItemPresetGroup {
  QString label;
  std::vector<RawItemPreset> presets;
};

// The groups for a business type ("restaurant", "bakery"); empty for any other.
const std::vector<RawItemPresetGroup>& rawItemPresetsFor(const QString& businessType);
// "chicken, rice, oil, takeaway boxes" / "maida, eggs, butter, cake boxes"; empty otherwise.
QString rawItemExampleFor(const QString& businessType);
// The text before the first comma of the examples ("chicken").
QString rawItemNameExampleFor(const QString& businessType);

}  // namespace zanvo
