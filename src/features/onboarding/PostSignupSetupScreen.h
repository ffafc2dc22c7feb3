#pragma once
// The page right after sign-up ("/onboarding/setup"): it learns the new shop's id, waits (each
// wait bounded) for the shop's categories and the owner's own row to arrive by sync, shows the
// shop code, then opens the starter products. Any failure leads to the dashboard instead.
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace zanvo::ui {
class IconTile;
}

namespace zanvo::features {

class SetupRing;
class SetupStepRow;

struct SetupDeps {
  std::function<std::optional<QString>()> currentShopId;  // the provider's value now, or none
  std::function<qint64(const QString& shopId)> categoryCount;
  std::function<std::optional<QString>()> sessionUserId;
  std::function<std::optional<QString>(const QString& userId)> ownRole;
  std::function<void(std::exception_ptr, const QString& tag)> report;
};

class PostSignupSetupScreen : public QWidget {
  Q_OBJECT
public:
  PostSignupSetupScreen(QString businessType, QStringList templateIds, std::optional<QString> shopId,
                        std::optional<QString> businessCode, SetupDeps deps, QWidget* parent = nullptr);
  ~PostSignupSetupScreen() override;

  // Leaves with the stack replaced: "/onboarding/products" (with the business type) or "/home".
  std::function<void(const QString& location, const QVariantMap& extra)> go;

  int step() const { return step_; }
  bool codeCardShown() const;
  QString titleText() const;

protected:
  void showEvent(QShowEvent* e) override;

private:
  QCoro::Task<void> setup();
  void setStep(int step);
  void animateProgressTo(double target);

  QString businessType_;
  QStringList templateIds_;
  std::optional<QString> shopId_;
  std::optional<QString> businessCode_;
  SetupDeps deps_;
  int step_ = 0;
  bool started_ = false;
  SetupRing* ring_;
  ui::IconTile* badge_;
  QLabel* title_;
  QWidget* codeCard_;
  std::vector<SetupStepRow*> rows_;
  QVariantAnimation* progress_;
  QVariantAnimation* pulse_;
};

}  // namespace zanvo::features
