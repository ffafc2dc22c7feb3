#pragma once
// The sheet that asks for a product the templates lack: name, selling price and category.
// It closes with {"name", "price", "category"} (a QVariantMap), or with nothing when dismissed.
#include "core/onboarding/StarterRules.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>

class QComboBox;
class QPushButton;

namespace zanvo::features {

class FormField;

class AddOwnProductSheet : public QWidget {
  Q_OBJECT
public:
  AddOwnProductSheet(const QString& initialName, const QStringList& categoryNames, QWidget* parent = nullptr);
  FormField* nameField() const { return name_; }
  FormField* priceField() const { return price_; }
  QComboBox* categoryBox() const { return category_; }
  // Validates and closes the sheet with the product; false when a field is wrong.
  bool submit();
  static std::optional<onboarding::CustomProduct> productFrom(const QVariant& result);

private:
  FormField* name_;
  FormField* price_;
  QComboBox* category_ = nullptr;
};

}  // namespace zanvo::features
