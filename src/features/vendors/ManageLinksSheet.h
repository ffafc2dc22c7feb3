#pragma once
// Which products this vendor supplies: every product of the shop with a tick box, a search
// (name, brand or barcode, a size's barcode too) that a barcode scan fills. Each tick links
// or unlinks at once.
#include "data/stock/Product.h"
#include "platform/state/State.h"
#include "ui/models/LiveListModel.h"

#include <QSet>
#include <QWidget>
#include <vector>

class QLineEdit;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

// One product of the sheet: its name (and brand), whether this vendor supplies it, and the
// line naming the other vendors who do (empty when none).
struct LinkRow {
  QString id;
  QString label;
  QString alsoSupplied;
  bool linked = false;
  bool operator==(const LinkRow&) const = default;
};

// The rows with a tick each: the tick reads `linked`, and ticking asks `onToggle` to write the
// link (the row changes when the store does).
class LinkListModel : public ui::LiveListModel<LinkRow> {
public:
  static constexpr int AlsoSuppliedRole = Qt::UserRole + 2;
  using LiveListModel<LinkRow>::LiveListModel;
  void onToggle(std::function<void(const QString& productId, bool linked)> fn) { onToggle_ = std::move(fn); }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
  std::function<void(const QString&, bool)> onToggle_;
};

class ManageLinksSheet : public QWidget {
  Q_OBJECT
public:
  ManageLinksSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  ui::LiveListView* list() const { return list_; }
  const LinkListModel* model() const { return model_; }
  void onScan(const QString& code);
  void toggle(const QString& productId, bool linked);

private:
  void refresh();
  state::ProviderContainer& container_;
  QString vendorId_;
  std::vector<state::Subscription> subs_;
  QLineEdit* search_;
  LinkListModel* model_;
  ui::LiveListView* list_;
};

}  // namespace zanvo::features
