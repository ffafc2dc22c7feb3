#pragma once
// The warning shown under profit figures when part of the period's sales was of sizes without
// a cost price, and the sheet in which the people who may edit products fill those prices in.
#include "data/auth/Roles.h"
#include "data/stock/MissingCostQueries.h"
#include "platform/state/State.h"

#include <QFrame>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::ui {

// The highest cost the sheet accepts.
inline constexpr double kMaxCostPrice = 10'000'000.0;

// The notice shows only above half a rupee.
bool missingCostNoticeShown(double amount);
// "Rs 1,250 of sales have no cost price, so their profit is not counted." in the current language.
QString missingCostNoticeText(double amount);
// Only roles that may manage products get the "Add cost prices" button.
bool missingCostCanAddCosts(AppRole role);

// The rows and the write live in data/stock/MissingCostQueries.h.

// What the entered boxes amount to: the (size id, cost) pairs to write, or the error naming
// the first row whose text is not a cost above 0 and at most 10,000,000. Empty boxes are skipped.
struct MissingCostEntries {
  std::vector<std::pair<QString, double>> costs;
  std::optional<QString> error;
};
MissingCostEntries parseMissingCosts(const std::vector<MissingCostRow>& rows, const QStringList& texts);

class MissingCostSheet : public QWidget {
  Q_OBJECT
public:
  explicit MissingCostSheet(state::ProviderContainer& container, QWidget* parent = nullptr);
  static MissingCostSheet* open(state::ProviderContainer& container);

  bool loaded() const { return rows_.has_value(); }
  const std::vector<MissingCostRow>& rows() const;
  QLineEdit* costField(int row) const { return row >= 0 && row < int(fields_.size()) ? fields_[size_t(row)] : nullptr; }
  std::optional<QString> errorText() const { return error_; }
  bool saving() const { return saving_; }
  QPushButton* saveButton() const { return save_; }
  void save();

signals:
  void finished();  // closed after a save (or with nothing to save)

private:
  void load(const QString& shopId);
  void render();
  void close();
  state::ProviderContainer& container_;
  std::optional<std::vector<MissingCostRow>> rows_;
  std::vector<QLineEdit*> fields_;
  bool saving_ = false;
  std::optional<QString> error_;
  QVBoxLayout* body_;
  QLabel* errorLabel_;
  QPushButton* save_;
  state::Subscription shopSub_;
};

class MissingCostNotice : public QFrame {
  Q_OBJECT
public:
  MissingCostNotice(state::ProviderContainer& container, double amount, QWidget* parent = nullptr);
  QString text() const;
  bool buttonShown() const;

private:
  void refresh();
  state::ProviderContainer& container_;
  double amount_;
  QLabel* text_ = nullptr;
  QPushButton* button_ = nullptr;
  state::Subscription roleSub_;
};

}  // namespace zanvo::ui
