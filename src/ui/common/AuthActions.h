#pragma once
// The sign-out flow views share: the unsent-changes refusal and the "Log out?" question.
#include "data/auth/AuthActions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace zanvo::ui {

// "n change(s) ... not reached the server yet" text of the refusal dialog.
QString notSentYetText(qint64 n);

// Signs out only when nothing waits in the upload queue: with unsent changes it explains and
// keeps everything; otherwise it asks "Log out?" and, on yes, runs `beforeSignOut` and the
// sign-out. `afterSignOut` runs when the sign-out finished and `anchor` still exists. Both
// show in a box over the dimmed window of `anchor`; this returns before the answer.
void signOutSafely(QWidget* anchor, std::function<void()> beforeSignOut = {}, std::function<void()> afterSignOut = {});

}  // namespace zanvo::ui
