#pragma once
// The raw items a restaurant or bakery buys and uses up: the list (stock line, Low pill; a tap
// edits), the form that adds, edits or archives one, and the picker that adds common items
// of the shop's type in one go.
#include "core/vendors/RawItemPresets.h"
#include "data/vendors/RawItem.h"
#include "ui/screens/ScreenRegistry.h"

#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::features {

class RawItemPresetPicker;
class RawItemSheet;

class RawItemsList : public QWidget {
  Q_OBJECT
public:
  RawItemsList(ui::ScreenContext& ctx, QWidget* parent = nullptr);
  RawItemSheet* openForm(std::optional<RawItem> item = std::nullopt);
  RawItemPresetPicker* openPicker();

private:
  state::ProviderContainer& container_;
  QWidget* host_;
};

// Adding or editing a raw item: name, unit chips, low-stock level, cost and (new items) the
// opening stock. Editing also archives. Closes on save.
class RawItemSheet : public QWidget {
  Q_OBJECT
public:
  RawItemSheet(state::ProviderContainer& container, std::optional<RawItem> item = std::nullopt, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* lowField() const { return low_; }
  QLineEdit* costField() const { return cost_; }
  QLineEdit* openingField() const { return opening_; }  // null when editing
  QLabel* errorLine() const { return error_; }
  QPushButton* unitChip(const QString& unit) const;
  QPushButton* deleteButton() const { return delete_; }  // null for a new item
  const QString& unit() const { return unit_; }
  void selectUnit(const QString& unit);
  bool save();
  bool archive();

private:
  void showError(const QString& message);
  void refreshUnit();
  state::ProviderContainer& container_;
  std::optional<RawItem> item_;
  QString unit_ = QStringLiteral("kg");
  bool saving_ = false;
  QLineEdit* name_;
  std::vector<QPushButton*> unitChips_;
  QLabel* lowLabel_;
  QLabel* costLabel_;
  QLabel* openingLabel_ = nullptr;
  QLineEdit* low_;
  QLineEdit* cost_;
  QLineEdit* opening_ = nullptr;
  QLabel* error_;
  QPushButton* delete_ = nullptr;
  QPushButton* save_;
};

// The common raw items of the shop's type as chips in their groups; ticked ones are added in
// the order they were ticked. Names the shop has already are marked "Added" and cannot be ticked.
class RawItemPresetPicker : public QWidget {
  Q_OBJECT
public:
  RawItemPresetPicker(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~RawItemPresetPicker() override;
  QPushButton* chip(const QString& presetName) const;
  QPushButton* addButton() const { return add_; }
  void toggle(const RawItemPreset& preset);
  bool add();

private:
  void rebuild();
  void refresh();
  state::ProviderContainer& container_;
  std::vector<state::Subscription> subs_;
  QString businessType_;
  std::vector<RawItemPreset> selected_;
  QSet<QString> existing_;
  bool busy_ = false;
  QWidget* groups_;
  std::vector<std::pair<RawItemPreset, QPushButton*>> chips_;
  QPushButton* add_;
};

}  // namespace zanvo::features
