#pragma once
// What a restaurant or bakery buys from one vendor: the block on the vendor page listing the
// linked raw items and products, and the sheet that ticks them (every raw item and every
// product that tracks stock). Each tick links or unlinks at once.
#include "platform/state/State.h"
#include "ui/models/LiveListModel.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

struct LinkedItemRow {
  QString id;
  QString name;
  bool raw = false;
  bool operator==(const LinkedItemRow&) const = default;
};

class RestaurantLinksBlock : public QWidget {
  Q_OBJECT
public:
  RestaurantLinksBlock(state::ProviderContainer& container, QString vendorId, QWidget* parent = nullptr);
  ~RestaurantLinksBlock() override;
  QPushButton* manageButton() const { return manage_; }
  const std::vector<LinkedItemRow>& rows() const { return model_->rows(); }
  QLabel* emptyLine() const { return empty_; }
  void openSheet();

private:
  void refresh();
  state::ProviderContainer& container_;
  QString vendorId_;
  std::vector<state::Subscription> subs_;
  QPushButton* manage_;
  QLabel* empty_;
  ui::LiveListModel<LinkedItemRow>* model_;
  ui::LiveListView* list_;
};

class RestaurantLinksSheet : public QWidget {
  Q_OBJECT
public:
  RestaurantLinksSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }
  // The row of a raw item or a product by its id (null when not offered).
  int rowOf(const QString& id) const;
  void toggle(const QString& id, bool raw, bool linked);

private:
  void refresh();
  state::ProviderContainer& container_;
  QString vendorId_;
  std::vector<state::Subscription> subs_;
  QListWidget* list_;
  bool filling_ = false;
};

}  // namespace zanvo::features
