// "Create shop": the sign-up call, the sign-in, and what a refusal does to the wizard.
#include "data/auth/SignIn.h"
#include "features/onboarding/FormField.h"
#include "features/onboarding/SignupWizard.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace zanvo::features {

// Covers the whole way from the filled form to onCreated. Exceptions derived from std::exception
// end as the wizard's error card, so createShop() need not await the task.
QCoro::Task<void> SignupWizard::finish() {
  if (busy_) co_return;
  QPointer<SignupWizard> self(this);
  setBusy(true);
  setError(std::nullopt);
  // Read before the first co_await, since the fields go with the wizard while the password and
  // business type are needed later.
  const onboarding::SignupForm f = form();
  const QJsonObject body = onboarding::toJsonObject(onboarding::signupBody(f));
  // Copies: the sequence goes on after the wizard is gone.
  const SignupDeps deps = deps_;
  std::optional<UserFacingError> failure;
  try {
    QCoro::Task<onboarding::SignupResult> creating = deps.signup(body);
    const onboarding::SignupResult created = co_await std::move(creating);
    // Signs in with the login email from the reply, because the email field is optional and may be
    // empty.
    QCoro::Task<bool> signingIn = deps.signIn(created.loginEmail, f.password);
    const bool arrived = co_await std::move(signingIn);
    // A late arrival is no failure: the setup page does its own waiting.
    if (!arrived) qDebug() << "Signup: new account data did not arrive in time";
    if (!self) {
      qDebug() << "Signup: wizard disposed before providers were rebuilt";
      co_return;
    }
    QVariantMap setup{{"businessType", f.businessType},
                      {"templateIds", QStringList()},
                      {"categories", QStringList()},
                      {"businessCode", created.businessCode},
                      {"shopId", created.shopId ? QVariant(*created.shopId) : QVariant()}};
    if (self->onCreated) self->onCreated(setup);
  } catch (const SignInBlockedError& e) {
    // The shop exists; another account's unsent changes keep this device from signing in.
    failure = UserFacingError{e.message(), WorkFate::unknown, e.message(), std::nullopt};
  } catch (const std::exception& e) {
    // Reported before self is tested, so a refusal is not lost with the wizard.
    deps.report(std::current_exception(), QStringLiteral("auth.signup"));
    const auto code = onboarding::signupRefusalCode(e);
    if (self && code && onboarding::refusalConcernsStep1(*code)) {
      self->showStep(0);
      if (*code == QLatin1String("phone_taken")) self->phoneCheck_->markTaken();
      // Runs on the next turn of the event loop, after setBusy(false) below has brought the form
      // back.
      QTimer::singleShot(0, self, [self] {
        if (self) self->validateStep1(true);
      });
    }
    DescribeOptions options;
    // Only this type carries a server code and a retry time; other exceptions are described
    // without them.
    if (auto* refused = dynamic_cast<const onboarding::SignupRefusedError*>(&e)) {
      options.serverCode = refused->refusalCode();
      options.retryAfterSeconds = refused->retryAfter();
    }
    failure = describeForUser(e, options);
  }
  if (!self) co_return;
  if (failure) self->setError(failure);
  self->setBusy(false);
}

}  // namespace zanvo::features
