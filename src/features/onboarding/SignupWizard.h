#pragma once
// The sign-up wizard of "/onboarding/signup": step 1 about the owner (with the availability
// checks), step 2 about the business, then "Create shop" creates the shop on the backend,
// signs the owner in and hands over to the setup page. While that runs, the creating screen
// stands in for the form.
#include "core/errors/UserFacingError.h"
#include "core/onboarding/OnboardingRecords.h"
#include "core/onboarding/SignupRules.h"
#include "features/onboarding/AvailabilityCheck.h"
#include "platform/state/State.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QScrollArea;
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace zanvo::ui {
class ErrorCard;
class SearchablePickerField;
}  // namespace zanvo::ui

namespace zanvo::features {

class FormField;
class ProgressDots;

// The wizard's ways out to the backend; empty members use the program's own.
struct SignupDeps {
  AvailabilityCheck::Call check;
  std::function<QCoro::Task<onboarding::SignupResult>(QJsonObject body)> signup;
  // Signs in and waits for the owner's row; true when it arrived in time.
  std::function<QCoro::Task<bool>(QString email, QString password)> signIn;
  std::function<void(std::exception_ptr, const QString& tag)> report;
};

class SignupWizard : public QWidget {
  Q_OBJECT
public:
  // `container` feeds the referral list (none: the list is left out).
  explicit SignupWizard(state::ProviderContainer* container, SignupDeps deps = {}, QWidget* parent = nullptr);
  ~SignupWizard() override;

  std::function<void()> onLeave;                           // the back arrow on step 1
  std::function<void(const QVariantMap& setup)> onCreated;  // signed in: open the setup page

  int step() const { return step_; }
  bool busy() const { return busy_; }
  const std::optional<UserFacingError>& error() const { return error_; }
  void next();
  void back();
  QCoro::Task<void> finish();
  // "Create shop": validates step 2, then finishes.
  void createShop();

  // The step switch's fade and slide (0: at once; the default is 0 offscreen, else 320 ms).
  void setStepTransitionMs(int ms);
  // The switch running now, if any.
  QVariantAnimation* stepTransition() const { return transition_; }

  // For tests and screenshots.
  FormField* fullNameField() const { return fullName_; }
  FormField* phoneField() const { return phone_; }
  FormField* emailField() const { return email_; }
  FormField* cnicField() const { return cnic_; }
  FormField* passwordField() const { return password_; }
  FormField* confirmField() const { return confirm_; }
  FormField* businessNameField() const { return businessName_; }
  FormField* businessOtherField() const { return businessOther_; }
  FormField* addressField() const { return address_; }
  FormField* referralNoteField() const { return referralNote_; }
  QComboBox* businessTypeBox() const { return businessType_; }
  QComboBox* salesBox() const { return sales_; }
  QComboBox* referralBox() const { return referral_; }
  QWidget* referralBlock() const { return referralBlock_; }
  ui::SearchablePickerField* cityField() const { return city_; }
  AvailabilityCheck* check(onboarding::CheckKind kind) const;
  QPushButton* primaryButton() const { return primary_; }
  onboarding::SignupForm form() const;
  onboarding::Step1Values step1Values() const;

private:
  QWidget* buildStep1();
  QWidget* buildStep2();
  QWidget* buildCreating();
  void buildReferral(QWidget* parent);
  void setSalespersons(const state::AsyncValue<std::vector<SalespersonOption>>& value);
  void refresh();
  void showStep(int step);
  void animateStep();
  void setBusy(bool busy);
  void setError(std::optional<UserFacingError> error);
  bool validateStep1(bool force);
  bool validateStep2(bool force);
  void updateCheckViews(FormField* field, AvailabilityCheck* check, const QString& available, const QString& taken);

  state::ProviderContainer* container_;
  SignupDeps deps_;
  int step_ = 0;
  bool busy_ = false;
  int transitionMs_ = 0;
  QVariantAnimation* transition_ = nullptr;
  std::optional<UserFacingError> error_;
  std::optional<QString> salespersonId_;
  state::Subscription salespersonsSub_;

  QStackedWidget* outer_;
  QStackedWidget* steps_;
  QLabel* title_;
  ProgressDots* dots_;
  ui::ErrorCard* errorCard_;
  QPushButton* backButton_;
  QPushButton* primary_;
  QScrollArea* scroll_ = nullptr;
  FormField *fullName_, *phone_, *email_, *cnic_, *password_, *confirm_;
  FormField *businessName_, *businessOther_, *address_, *referralNote_;
  QLabel* otherCounter_;
  QComboBox *businessType_, *sales_, *referral_ = nullptr;
  QWidget* referralBlock_;
  ui::SearchablePickerField* city_;
  AvailabilityCheck *phoneCheck_, *emailCheck_, *cnicCheck_;
};

// The step dots: the current one long, those before it and it in the primary colour.
class ProgressDots : public QWidget {
  Q_OBJECT
public:
  ProgressDots(int count, QWidget* parent = nullptr);
  void setCurrent(int current);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int count_;
  int current_ = 0;
};

}  // namespace zanvo::features
