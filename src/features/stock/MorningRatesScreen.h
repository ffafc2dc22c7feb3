#pragma once
// The day's rates of loose goods ("/morning-rates"): one rate field per weighed product and
// one "Save all" that writes only the rates that changed. A field keeps what was typed: it
// is filled once, from the stored rate, and never refreshed while the screen is open.
#include "data/stock/Product.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/widgets/IconTextButton.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zanvo::features::stock {

class MorningRatesScreen : public QWidget {
  Q_OBJECT
public:
  explicit MorningRatesScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  // The rate field of a listed product (null when it is not listed).
  QLineEdit* rateField(const QString& productId) const;
  // Saves every changed rate in one transaction; false when the save failed.
  bool saveAll();
  bool showsEmptyState() const;
  QPushButton* saveButton() const { return save_; }

private:
  void rebuild();
  QLineEdit* fieldFor(const Product& p);

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  std::vector<Product> products_;
  QHash<QString, QPointer<QLineEdit>> fields_;
  bool saving_ = false;

  QStackedWidget* body_;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_;
  QWidget* footer_;
  ui::IconTextButton* save_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features::stock
