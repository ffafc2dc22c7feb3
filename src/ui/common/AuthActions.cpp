/*
 * Turns a sign-out request into either a refusal notice or a confirm question, depending on how
 * many uploads still wait. signOutSafely reads that count once, hands the rest to callbacks and
 * returns. The sign-out itself starts in the confirm callback, after a yes, and its completion
 * leads to the caller's last callback. A QPointer to the anchor is checked at these stages, so a
 * view destroyed meanwhile gets no late call.
 */
#include "ui/common/AuthActions.h"

#include "i18n/Strings.h"
#include "platform/state/State.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::ui {

QString notSentYetText(qint64 n) {
  // Exactly 1 takes the singular text; 0 and 5 both take the plural one.
  return n == 1 ? t().ui.notSentYetOne({.n = n}) : t().ui.notSentYetMany({.n = n});
}

namespace {
// The unsent-changes refusal: an icon, a title, the text and one button, in a box over the
// dimmed window like every question of the program.
void showNotice(QWidget* root, const QString& icon, const QString& title, const QString& text, const QString& ok) {
  auto* content = new QWidget;
  content->setObjectName("noticeDialog");
  auto* lay = new QVBoxLayout(content);
  lay->setContentsMargins(space::xxl, space::xxl, space::xxl, space::lg);
  lay->setSpacing(space::md);
  lay->addWidget(new IconLabel(icon, ColorRole::primary, 28, content));
  auto* heading = makeLabel(title, TextRole::titleLarge, content);
  heading->setObjectName("noticeTitle");
  heading->setWordWrap(true);
  lay->addWidget(heading);
  auto* body = makeLabel(text, TextRole::bodyLarge, content);
  body->setObjectName("noticeBody");
  body->setWordWrap(true);
  lay->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* button = new QPushButton(ok, content);
  button->setObjectName("noticeOk");
  setVariant(button, "filled");
  button->setMinimumWidth(96);
  row->addWidget(button);
  lay->addLayout(row);
  // content is created without a parent, so when the overlay does not show it, it is deleted here
  // together with its children.
  if (!ModalOverlay::show(content, {}, root)) {
    delete content;
    return;
  }
  QObject::connect(button, &QPushButton::clicked, content, [content] { ModalOverlay::closeWith(content); });
  button->setFocus();
}
}  // namespace

void signOutSafely(QWidget* anchor, std::function<void()> beforeSignOut, std::function<void()> afterSignOut) {
  QPointer<QWidget> guard(anchor);
  // With no count callback set the count is 0, which leads to the confirm question.
  const qint64 n = authActions().pendingUploadCount ? authActions().pendingUploadCount() : 0;
  // Checked after the count call, in case that call destroyed the view; a null anchor also ends
  // here, with nothing shown.
  if (!guard) return;
  QWidget* root = anchor ? anchor->window() : nullptr;
  if (n > 0) {
    showNotice(root, "cloud_upload", t().ui.notSentYetTitle, notSentYetText(n), t().ui.ok);
    return;
  }
  askConfirm({t().ui.logOutTitle, t().ui.logOutBody, t().ui.cancel, t().ui.logOut},
             [guard, beforeSignOut = std::move(beforeSignOut), afterSignOut = std::move(afterSignOut)](bool yes) {
               if (!yes || !guard) return;
               if (beforeSignOut) beforeSignOut();
               QCoro::connect(authActions().performSignOut(), guard.data(), [guard, afterSignOut] {
                 if (guard && afterSignOut) afterSignOut();
               });
             },
             root);
}

}  // namespace zanvo::ui
