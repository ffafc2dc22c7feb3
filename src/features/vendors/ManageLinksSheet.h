#pragma once
// Which products this vendor supplies: every product of the shop with a tick box, a search
// (name, brand or barcode, a size's barcode too) that a barcode scan fills. Each tick links
// or unlinks at once.
#include "data/models/Product.h"
#include "platform/state/State.h"

#include <QSet>
#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace zanvo::features {

class ManageLinksSheet : public QWidget {
  Q_OBJECT
public:
  ManageLinksSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  QListWidget* list() const { return list_; }
  void onScan(const QString& code);
  void toggle(const QString& productId, bool linked);

private:
  void refresh();
  state::ProviderContainer& container_;
  QString vendorId_;
  std::vector<state::Subscription> subs_;
  QLineEdit* search_;
  QListWidget* list_;
  bool filling_ = false;
};

}  // namespace zanvo::features
