#pragma once
// "/salespersons": every user of the shop, the owner included, for the owner to switch staff
// off and on, delete them for good, add new ones and edit them. Who may open it is the
// router's matter. Rows are kept by user id and rebuilt only when their user changed.
#include "data/staff/StaffQueries.h"
#include "ui/screens/ScreenRegistry.h"

#include <QHash>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zanvo::ui {
class IconTextButton;
class Switch;
}

namespace zanvo::features {

class SalespersonsScreen : public QWidget {
  Q_OBJECT
public:
  explicit SalespersonsScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  int rowCount() const { return int(staff_.size()); }
  // The row of a user, or null.
  QWidget* rowFor(const QString& userId) const;
  const std::vector<Salesperson>& staff() const { return staff_; }
  void openAdd();
  void openEdit(const Salesperson& member);
  // Asks, then deletes the user for good.
  void confirmDelete(const Salesperson& member);

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  struct Entry {
    QWidget* row = nullptr;
    Salesperson member;
    bool own = false;
  };
  void refresh();
  QWidget* makeRow(const Salesperson& member, bool own);
  void setActive(const Salesperson& member, bool active, ui::Switch* toggle);

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  std::vector<Salesperson> staff_;
  QHash<QString, Entry> rows_;
  QWidget* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  ui::IconTextButton* fab_ = nullptr;
};

}  // namespace zanvo::features
