#pragma once
// The last onboarding page ("/onboarding/products"): the backend's templates for the business
// type, grouped by category and all ticked at first; the owner unticks, searches, adds own
// products, then continues (seeding the ticked templates once, writing the own products) or
// skips. Both leave for "/home" with the stack replaced.
#include "core/onboarding/StarterRules.h"
#include "platform/state/State.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zanvo::features {

struct StarterDeps {
  std::function<QCoro::Task<SeedProductsResult>(QStringList ids)> seed;
  std::function<QCoro::Task<void>(QString shopId, std::vector<onboarding::CustomProduct>)> save;
  // The signed-in user's shop, waiting for the first value; none when there is none.
  std::function<QCoro::Task<std::optional<QString>>()> shopId;
  std::function<QCoro::Task<void>(std::exception_ptr, QString context)> report;
};

class StarterProductsScreen : public QWidget {
  Q_OBJECT
public:
  StarterProductsScreen(state::ProviderContainer* container, QString businessType, StarterDeps deps = {},
                        QWidget* parent = nullptr);
  ~StarterProductsScreen() override;

  std::function<void(const QString& location)> go;

  // For tests and screenshots.
  QLineEdit* searchField() const { return search_; }
  QPushButton* mainButton() const { return main_; }
  QPushButton* selectButton() const { return select_; }
  QPushButton* unselectButton() const { return unselect_; }
  QPushButton* addOwnButton() const { return addOwn_; }
  QPushButton* skipButton() const { return skip_; }
  QString bodyState() const;  // "loading", "failed", "empty", "picker"
  const QSet<QString>& ticked() const { return ticked_; }
  const std::vector<onboarding::CustomProduct>& ownProducts() const { return own_; }
  std::optional<QString> errorLine() const;
  bool busy() const { return busy_; }
  void toggleTemplate(const QString& id);
  // Opens the own-product sheet; the merge happens when it closes.
  void addOwn();
  // Merges a product as the sheet's result does.
  void mergeOwn(const onboarding::CustomProduct& p);
  QCoro::Task<void> continueOn();

private:
  void setTemplates(const state::AsyncValue<std::vector<GlobalProductTemplate>>& value);
  void rebuild();
  void rebuildList(const onboarding::StarterView& v);
  void setBusy(bool busy);
  QWidget* message(const QString& icon, const QString& title, const QString& body);

  state::ProviderContainer* container_;
  QString businessType_;
  StarterDeps deps_;
  state::Subscription templatesSub_;
  std::vector<GlobalProductTemplate> templates_;
  QSet<QString> ticked_;
  bool tickedOnce_ = false;
  bool busy_ = false;
  bool seeded_ = false;
  std::optional<QString> error_;
  QSet<QString> collapsed_;
  std::vector<onboarding::CustomProduct> own_;

  QStackedWidget* body_;
  QWidget* failedPage_;
  QWidget* emptyPage_;
  QPushButton* skip_;
  QLabel* countLine_;
  QLineEdit* search_;
  QPushButton* select_;
  QPushButton* unselect_;
  QPushButton* addOwn_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QLabel* errorLabel_;
  QPushButton* main_;
};

}  // namespace zanvo::features
