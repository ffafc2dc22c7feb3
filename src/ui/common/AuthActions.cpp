#include "ui/common/AuthActions.h"

#include "i18n/Strings.h"
#include "platform/state/State.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::ui {

QString notSentYetText(qint64 n) {
  return n == 1 ? t().ui.notSentYetOne({.n = n}) : t().ui.notSentYetMany({.n = n});
}

namespace {
// A small themed dialog: icon, title, text and buttons; returns the index of the pressed one.
int askDialog(QWidget* parent, const QString& icon, const QString& title, const QString& text,
              const QStringList& buttons, int emphasised) {
  QDialog dlg(parent ? parent->window() : nullptr);
  dlg.setWindowTitle(title);
  dlg.setMinimumWidth(400);
  dlg.setMaximumWidth(480);
  auto* lay = new QVBoxLayout(&dlg);
  lay->setContentsMargins(24, 24, 24, 16);
  lay->setSpacing(12);
  if (!icon.isEmpty()) lay->addWidget(new IconLabel(icon, ColorRole::primary, 28, &dlg));
  lay->addWidget(makeLabel(title, TextRole::titleLarge, &dlg));
  auto* body = makeLabel(text, TextRole::bodyLarge, &dlg);
  body->setWordWrap(true);
  lay->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  int chosen = -1;
  for (int i = 0; i < buttons.size(); ++i) {
    auto* b = new QPushButton(buttons[i], &dlg);
    setVariant(b, i == emphasised ? "filled" : "text");
    if (i == emphasised) setCompact(b);
    QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, &chosen, i] {
      chosen = i;
      dlg.accept();
    });
    row->addWidget(b);
  }
  lay->addLayout(row);
  dlg.exec();
  return chosen;
}
}  // namespace

void signOutSafely(QWidget* anchor, std::function<void()> beforeSignOut, std::function<void()> afterSignOut) {
  QPointer<QWidget> guard(anchor);
  const qint64 n = authActions().pendingUploadCount ? authActions().pendingUploadCount() : 0;
  if (!guard) return;
  if (n > 0) {
    askDialog(anchor, "cloud_upload", t().ui.notSentYetTitle, notSentYetText(n), {t().ui.ok}, 0);
    return;
  }
  const int answer = askDialog(anchor, {}, t().ui.logOutTitle, t().ui.logOutBody, {t().ui.cancel, t().ui.logOut}, 1);
  if (answer != 1 || !guard) return;
  if (beforeSignOut) beforeSignOut();
  QCoro::connect(authActions().performSignOut(), guard.data(), [guard, afterSignOut] {
    if (guard && afterSignOut) afterSignOut();
  });
}

}  // namespace zanvo::ui
