/*
 * Builds the sign-in form and the disabled-account page, and runs the sign-in itself as a
 * coroutine. A submit checks both fields, turns the digits into an email, signs in and waits for
 * the account's data, records the login, then calls the callback given by the owner. Failures are
 * turned into a text for the error box and, where they are unexpected, into a report. The busy
 * flag spans the whole run and blocks a second one. Since the widget may be destroyed during a
 * wait, code after a wait reaches it only through a guarded pointer.
 */
#include "features/auth/LoginScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "data/auth/PasswordLogin.h"
#include "data/auth/SignIn.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"
#include "ui/common/AuthActions.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// Compares with '0' to '9' and doesn't use QChar::isDigit, which would also accept digits of other
// scripts. "0300-12 3" becomes "0300123".
QString loginIdentifierFilter(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Goes from the most telling cause to the least: a setup problem, a refused address, no
// connection, wrong credentials, too many attempts. The first match decides, and anything left
// gets the general text.
QString loginErrorMessage(const AuthError& error) {
  if (auto* config = dynamic_cast<const BackendNotConfiguredError*>(&error))
    return notConfiguredMessage(config->setting());
  // Asked before the plain connection test, so that a refusal whose address is known names it and
  // isn't shown as being offline.
  if (const QString refused = refusedBackendAddress(error); !refused.isEmpty())
    return t().common.error.serverRefused({.address = refused});
  if (dynamic_cast<const AuthConnectionError*>(&error)) return t().common.error.offline;
  const QString code = error.code();
  // The message text is a second way to recognise wrong credentials when the code doesn't say so.
  if (code == "invalid_credentials" || error.message().toLower().contains("invalid login credentials"))
    return t().auth.invalidCredentials;
  // Either the HTTP status or the code is enough: "over_request_limit" matches by its start and
  // end even without status 429.
  if (error.httpStatus() == 429 || (code.startsWith("over_") && code.endsWith("_limit"))) return t().auth.tooManyAttempts;
  return t().auth.couldNotSignIn;
}

namespace {
// Starts hidden and empty; validate() supplies the text and decides when it shows.
QLabel* fieldError(QWidget* parent) {
  auto* l = makeLabel({}, TextRole::bodySmall, parent);
  setTextColor(l, ColorRole::error);
  l->hide();
  return l;
}
}  // namespace

// The unsent count is read once here, so the notice doesn't change while the screen is open.
// Nothing is validated yet, so a fresh form shows no errors.
LoginScreen::LoginScreen(std::function<void()> onSignedIn, std::function<void()> onCreateShop, QWidget* parent)
    : QWidget(parent), onSignedIn_(std::move(onSignedIn)), onCreateShop_(std::move(onCreateShop)) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto* body = makeScrollBody(this);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(24, 32, 24, 32);
  bl->addStretch(1);

  auto* card = new QFrame(body);
  card->setObjectName("loginCard");
  card->setMaximumWidth(420);
  card->setMinimumWidth(320);
  setSurface(card, Surface::card);
  setRadius(card, 16);
  auto* lay = new QVBoxLayout(card);
  lay->setContentsMargins(32, 32, 32, 28);
  lay->setSpacing(10);

  auto* logo = new QFrame(card);
  logo->setFixedSize(56, 56);
  setSurface(logo, Surface::accent);
  setRadius(logo, 16);
  auto* ll = new QHBoxLayout(logo);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addWidget(new IconLabel("storefront", ColorRole::onPrimary, 30, logo), 0, Qt::AlignCenter);
  lay->addWidget(logo, 0, Qt::AlignHCenter);
  lay->addSpacing(6);
  auto* welcome = makeLabel(t().auth.welcome, TextRole::displayLarge, card);
  welcome->setAlignment(Qt::AlignCenter);
  welcome->setWordWrap(true);
  lay->addWidget(welcome);
  auto* sub = makeLabel(t().auth.signInToShop, TextRole::bodyLarge, card);
  sub->setAlignment(Qt::AlignCenter);
  setTextColor(sub, ColorRole::secondary);
  lay->addWidget(sub);
  lay->addSpacing(14);

  // A session that ended (a password reset, a revoked sign-in) leaves the shop's unsent changes
  // in the queue: say they are kept and that signing in again sends them.
  const qint64 waiting = authActions().pendingUploadCount ? authActions().pendingUploadCount() : 0;
  // Also skipped when no counter is installed, because the count is then taken as 0.
  if (waiting > 0) {
    auto* notice = new QFrame(card);
    notice->setObjectName("loginUnsentNotice");
    setSurface(notice, Surface::banner, ColorRole::warning);
    auto* nl = new QHBoxLayout(notice);
    nl->setContentsMargins(12, 10, 12, 10);
    nl->addWidget(new IconLabel("cloud_upload", ColorRole::warning, 20, notice), 0, Qt::AlignTop);
    auto* text = makeLabel(waiting == 1 ? t().sync.signInAgainOne : t().sync.signInAgain({.n = waiting}),
                           TextRole::bodyMedium, notice);
    text->setObjectName("loginUnsentText");
    text->setWordWrap(true);
    nl->addWidget(text, 1);
    lay->addWidget(notice);
    lay->addSpacing(6);
  }

  auto* idLabel = makeLabel(t().auth.emailOrPhone, TextRole::bodyMedium, card);
  setTextColor(idLabel, ColorRole::secondary);
  setTextWeight(idLabel, 500);
  lay->addWidget(idLabel);
  identifier_ = new QLineEdit(card);
  identifier_->setObjectName("loginIdentifier");
  identifier_->addAction(materialIcon("person", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  // Only a hint to on-screen keyboards. Pasted text and hardware keys can still bring other
  // characters, so the handler below filters as well.
  identifier_->setInputMethodHints(Qt::ImhDigitsOnly);
  // textEdited fires for the user's edits only, so the setText() inside can't call this handler
  // again.
  connect(identifier_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString digits = loginIdentifierFilter(text);
    // Written back only when something was removed, because setText() moves the cursor to the end,
    // which would disturb edits in the middle of a number.
    if (digits != text) identifier_->setText(digits);
    validate();
  });
  lay->addWidget(identifier_);
  identifierError_ = fieldError(card);
  lay->addWidget(identifierError_);

  auto* pwLabel = makeLabel(t().auth.password, TextRole::bodyMedium, card);
  setTextColor(pwLabel, ColorRole::secondary);
  setTextWeight(pwLabel, 500);
  lay->addWidget(pwLabel);
  password_ = new QLineEdit(card);
  password_->setObjectName("loginPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->addAction(materialIcon("lock", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  auto* eye = password_->addAction(materialIcon("visibility", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  connect(eye, &QAction::triggered, this, [this, eye] {
    // Read from the field itself, so no separate flag can drift from what is shown. The icon is
    // then set to match the new mode.
    const bool show = password_->echoMode() == QLineEdit::Password;
    password_->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(materialIcon(show ? "visibility_off" : "visibility", ColorRole::secondary, 20));
  });
  connect(password_, &QLineEdit::textEdited, this, [this] { validate(); });
  connect(password_, &QLineEdit::returnPressed, this, [this] {
    // Return still reaches the field while a sign-in runs; the disabled button stops only clicks.
    if (!busy_) submit();
  });
  lay->addWidget(password_);
  passwordError_ = fieldError(card);
  lay->addWidget(passwordError_);

  errorBox_ = new QFrame(card);
  errorBox_->setObjectName("loginError");
  setSurface(errorBox_, Surface::banner, ColorRole::error);
  auto* eb = new QHBoxLayout(errorBox_);
  eb->setContentsMargins(12, 10, 12, 10);
  eb->addWidget(new IconLabel("error_outline", ColorRole::error, 20, errorBox_), 0, Qt::AlignTop);
  errorLabel_ = makeLabel({}, TextRole::bodyLarge, errorBox_);
  errorLabel_->setWordWrap(true);
  setTextColor(errorLabel_, ColorRole::error);
  eb->addWidget(errorLabel_, 1);
  errorBox_->hide();
  lay->addSpacing(4);
  lay->addWidget(errorBox_);

  signIn_ = new QPushButton(t().auth.signIn, card);
  signIn_->setObjectName("signInButton");
  setVariant(signIn_, "filled");
  connect(signIn_, &QPushButton::clicked, this, [this] { submit(); });
  lay->addSpacing(6);
  lay->addWidget(signIn_);
  auto* create = new QPushButton(t().auth.createNewShop, card);
  setVariant(create, "text");
  connect(create, &QPushButton::clicked, this, [this] {
    if (onCreateShop_) onCreateShop_();
  });
  lay->addWidget(create, 0, Qt::AlignHCenter);

  // Centred by stretches rather than by alignment: an aligned widget is laid out at its size
  // hint's width while its height is worked out for the full width, which cuts wrapped titles.
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // With 100 parts against 1 on each side the card takes nearly the full width until its maximum
  // of 420, and the stretches share the rest. In a row 1000 wide that leaves 290 on each side.
  row->addWidget(card, 100);
  row->addStretch(1);
  bl->addLayout(row);
  bl->addStretch(1);
  identifier_->setFocus();
}

std::optional<QString> LoginScreen::errorText() const {
  // isHidden() tells whether the box itself was hidden. isVisible() would also be false whenever
  // the window isn't on screen, and an error would seem to be missing.
  if (errorBox_->isHidden()) return std::nullopt;
  return errorLabel_->text();
}

// Both fields are tested before anything is returned, so two empty fields are both marked. Spaces
// count as content in the password.
bool LoginScreen::validate() {
  const bool idOk = !identifier_->text().isEmpty();
  const bool pwOk = !password_->text().isEmpty();
  identifierError_->setText(t().auth.required);
  identifierError_->setVisible(!idOk);
  identifier_->setProperty("error", !idOk);
  // Qt doesn't reapply style rules when a dynamic property changes, so the field needs a repolish
  // to gain or lose its error look.
  repolish(identifier_);
  passwordError_->setText(t().auth.required);
  passwordError_->setVisible(!pwOk);
  password_->setProperty("error", !pwOk);
  repolish(password_);
  return idOk && pwOk;
}

void LoginScreen::setError(std::optional<QString> text) {
  errorBox_->setVisible(text.has_value());
  // Clearing the error only hides the box; the old text stays in the label, which is why
  // errorText() checks the box first.
  if (text) errorLabel_->setText(*text);
}

void LoginScreen::setBusy(bool busy) {
  // This flag is what submit() and the Return key test; disabling the button is its visible side.
  busy_ = busy;
  signIn_->setEnabled(!busy);
  // A turning spinner in the button's middle rather than a lone ellipsis, and the busy text for
  // screen readers.
  auto* spinner = signIn_->findChild<Spinner*>("signInSpinner");
  // Made on the first busy spell and found again by its object name later. Going idle before that
  // creates nothing.
  if (!spinner && busy) {
    spinner = new Spinner(22, signIn_);
    spinner->setObjectName("signInSpinner");
  }
  if (spinner) {
    // Placed anew on each change, since the button may have been resized since the last time.
    spinner->move((signIn_->width() - spinner->width()) / 2, (signIn_->height() - spinner->height()) / 2);
    spinner->setVisible(busy);
  }
  // The label is emptied so that it doesn't show behind the spinner, and the accessible name takes
  // over its meaning.
  signIn_->setText(busy ? QString() : t().auth.signIn);
  signIn_->setAccessibleName(busy ? t().common.loading : t().auth.signIn);
}

QCoro::Task<void> LoginScreen::submit() {
  // Covers direct callers as well as the button and the Return key. Nothing is awaited before
  // setBusy(true), so a second call can't slip in between.
  if (busy_ || !validate()) co_return;
  QPointer<LoginScreen> self(this);
  setBusy(true);
  setError(std::nullopt);
  // Both values are copied before the first wait; the fields may no longer exist after it. The
  // password is taken as typed, without trimming.
  const QString identifier = identifier_->text().trimmed();
  const QString password = password_->text();
  // Moved on before each stage, so a report names the stage that failed.
  QString tag = QStringLiteral("auth.login.resolve_identity");
  std::optional<QString> failureText;
  // C++ forbids co_await inside a catch block, so the handlers only store the exception and the
  // report is sent after them.
  std::exception_ptr failure;
  bool report = true;
  try {
    // Each call is made in its own statement and awaited as a named task, so no temporary of
    // the call lives inside the co_await expression.
    QCoro::Task<QString> resolving = resolveLoginEmail(identifier);
    const QString email = co_await std::move(resolving);
    // No account for this identifier: shown with the same text as a wrong password, and not
    // reported.
    if (email.isEmpty()) {
      failureText = t().auth.invalidCredentials;
      report = false;
    } else {
      tag = QStringLiteral("auth.login.session_and_sync");
      // Holds its own copies of the email and password, so it doesn't depend on the screen while
      // it runs.
      std::function<QCoro::Task<void>()> signInAction = [email, password] { return passwordSignIn(email, password); };
      QCoro::Task<bool> signingIn = authActions().signInAndAwaitData(signInAction);
      const bool arrived = co_await std::move(signingIn);
      // Late data doesn't fail the sign-in: it is logged and the user still moves on.
      if (!arrived) qDebug() << QStringLiteral("Login: account data did not arrive before navigating");
      tag = QStringLiteral("auth.login.last_login");
      QCoro::Task<void> recording = recordLastLogin();
      co_await std::move(recording);
      // The callback may navigate away and bring this screen down, so `self` is tested again at
      // the end.
      if (self && self->onSignedIn_) self->onSignedIn_();
    }
  } catch (const SignInBlockedError& e) {
    // Another account's unsent changes: an expected refusal whose text says what to do.
    failureText = e.message();
    report = false;
  } catch (const DataApiError& e) {
    failure = std::current_exception();
    // This one code means too many attempts: it gets its own text and no report, while other data
    // errors are reported.
    report = e.code() != QStringLiteral("P0429");
    failureText = e.code() == QStringLiteral("P0429") ? t().auth.tooManyAttempts : t().auth.couldNotSignIn;
  } catch (const AuthError& e) {
    failure = std::current_exception();
    failureText = loginErrorMessage(e);
  } catch (const SocketError& e) {
    // No connection (the name lookup runs before the sign-in): offline, or nothing listening at
    // the configured address. Neither is a fault of the program.
    const QString refused = refusedBackendAddress(e);
    failureText = refused.isEmpty() ? t().common.error.offline : t().common.error.serverRefused({.address = refused});
    report = false;
  } catch (...) {
    failure = std::current_exception();
    failureText = t().auth.couldNotSignIn;
  }
  // Expected refusals either store no exception or clear `report`, so they don't get here. The
  // screen stays busy until the report has been handled.
  if (failure && report) {
    auto reporting = reportOperationFailure(failure, QString(), tag);
    co_await std::move(reporting);
  }
  // Runs after success too, so a screen that is still open can be used again.
  if (self) {
    if (failureText) self->setError(failureText);
    self->setBusy(false);
  }
}

// Offers one way out: the button wipes local data and signs out, and only when that has finished
// does the owner's callback run.
AccountDisabledScreen::AccountDisabledScreen(std::function<void()> onSignedOut, QWidget* parent) : QWidget(parent) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* col = new QWidget(this);
  col->setMaximumWidth(420);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(12);
  lay->addWidget(new IconLabel("lock_outline", ColorRole::error, 56, col), 0, Qt::AlignHCenter);
  auto* title = makeLabel(t().auth.accountDisabled, TextRole::headlineMedium, col);
  title->setAlignment(Qt::AlignCenter);
  lay->addWidget(title);
  auto* text = makeLabel(t().auth.accountDisabledMessage, TextRole::bodyLarge, col);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  setTextColor(text, ColorRole::secondary);
  lay->addWidget(text);
  auto* btn = new QPushButton(materialIcon("logout", ColorRole::onPrimary, 20), t().auth.signOut, col);
  setVariant(btn, "filled");
  // The wipe runs asynchronously and the screen may be gone when it ends, so the continuation
  // checks this pointer before it calls out.
  QPointer<QWidget> self(this);
  connect(btn, &QPushButton::clicked, this, [self, onSignedOut] {
    // No unsent-changes check here: a disabled account cannot upload them anyway.
    QCoro::connect(authActions().wipeAndSignOut(), self.data(), [self, onSignedOut] {
      if (self && onSignedOut) onSignedOut();
    });
  });
  // As wide as its icon and text: a styled button wider than that draws its icon far from
  // Urdu text.
  lay->addWidget(btn, 0, Qt::AlignHCenter);
  // Centred by stretches: see the login card.
  col->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(col, 100);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
}

}  // namespace zanvo::features
