#pragma once
// The vendor list: what the shop owes its vendors (the payables card), a search, the fixed
// "Cash / Bazaar" entry for one-off market buys, the vendors with a "You owe" badge, and the
// button that adds a vendor. The hub shows it as its first tab (embedded: no header).
#include "data/vendors/Vendor.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/RowDelegate.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

class VendorsScreen : public QWidget {
  Q_OBJECT
public:
  VendorsScreen(ui::ScreenContext ctx, bool embedded, QWidget* parent = nullptr);
  ~VendorsScreen() override;

  QLineEdit* searchField() const { return search_; }
  ui::LiveListView* list() const { return list_; }
  QFrame* payablesCard() const { return payables_; }
  const std::vector<Vendor>& shownVendors() const { return model_->rows(); }
  // What the list draws for a vendor: its name, second line and "You owe" badge.
  ui::RowView rowView(const Vendor& vendor) const;
  void openCashBazaar();
  void showAddSheet();

private:
  void refresh();
  void openVendor(const QString& id);

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  ui::LiveListModel<Vendor>* model_;
  ui::LiveListView* list_;
  QLineEdit* search_;
  QFrame* payables_;
  QLabel* payablesCount_;
  QLabel* payablesTotal_;
  QLabel* emptyText_;
  QMap<QString, double> owed_;
};

// The add-vendor sheet: name, contact person, phone; closes itself once the vendor is saved.
class VendorSheet : public QWidget {
  Q_OBJECT
public:
  VendorSheet(state::ProviderContainer& container, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* contactField() const { return contact_; }
  QLineEdit* phoneField() const { return phone_; }
  QLabel* errorLine() const { return error_; }
  QPushButton* saveButton() const { return save_; }
  void save();

private:
  void showError(const QString& message);
  state::ProviderContainer& container_;
  QLineEdit* name_;
  QLineEdit* contact_;
  QLineEdit* phone_;
  QLabel* error_;
  QPushButton* save_;
};

}  // namespace zanvo::features
