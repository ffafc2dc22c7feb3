#pragma once
// The dialogs of the staff sheets: the one-time hand-over of a new login, and the question for
// a staff member's new password.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zanvo::features::staff {

// Shows the new login (name, the 11-digit phone, the password as typed) over the program's
// window; the sheet that asked for it has closed by then. Once the dialog closes the password
// is not kept anywhere: the clipboard (and the X11 primary selection that selecting the text
// fills) is emptied when it still holds the password or part of it. Returns the dialog's
// content, or null when there is no window to show it over.
QWidget* showCredentialsDialog(const QString& name, const QString& phone, const QString& password);

// Empties the clipboard and the primary selection when either holds `secret` or a piece of it.
void forgetCopiedSecret(const QString& secret);

// Asks for a new password (at least 8 characters); `answer` gets it exactly as typed, or none
// when the dialog was cancelled or dismissed. Returns the dialog's content.
QWidget* askNewPassword(std::function<void(std::optional<QString>)> answer);

}  // namespace zanvo::features::staff
