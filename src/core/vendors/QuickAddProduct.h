#pragma once
// The product made on the spot while receiving: what was typed into the quick-add sheet, the
// first reason it cannot be saved, and the values it is saved with.
#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo {

struct QuickAddInput {
  QString name;
  QString sizeLabel = QStringLiteral("Default");
  QString cost;
  QString sell;
  std::optional<QString> categoryId;
  bool weighed = false;
  QString unit = QStringLiteral("kg");
};

// The units a product sold by weight may take, in the order the sheet offers them.
const QStringList& quickAddUnits();

// The first reason the product cannot be saved, in the user's language: a blank name, no
// category, a selling price that is not a number or below 0, no shop. None when it can.
std::optional<QString> quickAddRefusal(const QuickAddInput& in, bool hasShop);

// The size's label: the typed one trimmed, or "Default" when that is blank.
QString quickAddSizeLabel(const QuickAddInput& in);
// The size's cost price: none when blank or not a number (a weighed product keeps no cost).
std::optional<double> quickAddCost(const QuickAddInput& in);

}  // namespace zanvo
