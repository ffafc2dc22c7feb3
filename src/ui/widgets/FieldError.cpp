/*
 * Builds a form field's message line hidden, then shows or hides it according to the text it is
 * given, so an empty message takes no room in the column.
 */
#include "ui/widgets/FieldError.h"

#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace zanvo::ui {

QLabel* addFieldError(QBoxLayout* into, QWidget* parent) {
  auto* line = makeLabel(QString(), TextRole::bodySmall, parent);
  line->setObjectName("fieldError");
  line->setWordWrap(true);
  setTextColor(line, ColorRole::error);
  line->hide();
  into->addWidget(line);
  return line;
}

void setFieldError(QLabel* line, const QString& message) {
  line->setText(message);
  line->setVisible(!message.isEmpty());
}

}  // namespace zanvo::ui
