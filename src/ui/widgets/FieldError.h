#pragma once
// The message line under a form field: small, in the error colour, wrapped, named "fieldError",
// hidden while there is nothing to say.
#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

namespace zanvo::ui {

// Adds the hidden line at the end of `into` (the field's column), on `parent`.
QLabel* addFieldError(QBoxLayout* into, QWidget* parent);
// Shows `message` on the line, or hides the line for an empty message.
void setFieldError(QLabel* line, const QString& message);

}  // namespace zanvo::ui
