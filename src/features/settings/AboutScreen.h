#pragma once
// "/about": who made the program and which version runs, the update card, the built-in help
// guide in tiles that open one at a time, the support contact and the legal note.
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zanvo::ui {
class IconLabel;
}

namespace zanvo::features {

class UpdateCard;

// One help topic: its row, and its body under it while open.
class HelpTile : public QWidget {
  Q_OBJECT
public:
  HelpTile(const QString& icon, const QString& title, const QString& body, QWidget* parent = nullptr);
  bool isExpanded() const { return expanded_; }
  void toggle();

private:
  bool expanded_ = false;
  QLabel* body_ = nullptr;
  ui::IconLabel* arrow_ = nullptr;
};

class AboutScreen : public QWidget {
  Q_OBJECT
public:
  explicit AboutScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  UpdateCard* updateCard() const { return card_; }

private:
  void refreshHeader();
  void rebuildGuide();

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  UpdateCard* card_ = nullptr;
  QLabel* shopName_ = nullptr;
  QVBoxLayout* guide_ = nullptr;
  bool dealsShown_ = false;
};

// The support address: ZANVOPOS_SUPPORT_EMAIL when set, else the program's own.
QString supportEmail();

}  // namespace zanvo::features
