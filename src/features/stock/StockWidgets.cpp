/*
 * Builds and adjusts small widgets for stock forms and pages. A labelled field keeps its input and
 * error line for life but replaces its label on every change, then sizes the new one to its text.
 * The error bar starts hidden and shows only while it has a message. The other functions place
 * floating widgets, prefix a money field and leave a page.
 */
#include "features/stock/StockWidgets.h"

#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FieldError.h"
#include "ui/widgets/FieldPrefix.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

LabeledField::LabeledField(const QString& label, bool required, QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  edit_ = new QLineEdit(this);
  lay->addWidget(edit_);
  error_ = addFieldError(lay, this);
  // Comes last because it inserts the label at index 0 of the finished layout, above the field.
  setLabel(label, required);
}

void LabeledField::setLabel(const QString& label, bool required) {
  auto* next = required ? requiredLabel(label, this) : plainLabel(label, this);
  setTextRole(next, TextRole::labelLarge);
  next->setWordWrap(true);
  auto* lay = static_cast<QVBoxLayout*>(layout());
  if (label_) {
    delete lay->replaceWidget(label_, next);  // the old label's layout item is handed back
    // Out of the layout, the old label is still a child of this widget and would stay on screen
    // without this.
    delete label_;
  } else {
    lay->insertWidget(0, next);
  }
  label_ = next;
  holdInk(label_, label);
}

void LabeledField::setError(const QString& error) {
  setFieldError(error_, error);
}

QLabel* errorBar(QWidget* parent, const char* objectName) {
  auto* bar = makeLabel(QString(), TextRole::bodyMedium, parent);
  bar->setObjectName(objectName);
  bar->setWordWrap(true);
  bar->setContentsMargins(space::md, space::sm, space::md, space::sm);
  setSurface(bar, Surface::banner, ColorRole::error);
  setTextColor(bar, ColorRole::error);
  bar->hide();
  return bar;
}

void setErrorBar(QLabel* bar, const QString& message) {
  bar->setText(message);
  bar->setVisible(!message.isEmpty());
}

void holdInk(QWidget* w, const QString& text, int padding) {
  const QFontMetrics fm(w->font());
  // With a font height of 20, ink of 34 and padding of 8, the minimum is 42.
  w->setMinimumHeight(std::max(fm.height(), fm.boundingRect(text).height()) + padding);
}

void placeFloating(std::initializer_list<QWidget*> bottomUp, QWidget* host) {
  const int margin = space::xxl;
  int bottom = host->height() - margin;
  for (QWidget* w : bottomUp) {
    if (!w) continue;
    const QSize s = w->sizeHint().expandedTo(w->minimumSize());
    const int x = host->layoutDirection() == Qt::RightToLeft ? margin : host->width() - margin - s.width();
    w->setGeometry(x, bottom - s.height(), s.width(), s.height());
    w->raise();
    // With a margin of 20 and a gap of 10 in a host 600 high, a 40 px button spans 540 to 580 and
    // the next one ends at 530. Null entries take no room.
    bottom -= s.height() + space::md;
  }
}

void addRsPrefix(QLineEdit* field) {
  field->setLayoutDirection(Qt::LeftToRight);
  auto* prefix = plainLabel(QStringLiteral("Rs "), field);
  prefix->setObjectName("rsPrefix");
  setTextColor(prefix, ColorRole::secondary);
  prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The left margin is right in every language, since the field was forced to read left to right
  // above.
  field->setTextMargins(prefix->sizeHint().width() + space::sm, 0, 0, 0);
  pinToFieldStart(prefix, field);
}

void popOrGo(ui::Router* router, const QString& path) {
  if (!router) return;
  if (router->canPop()) router->pop();
  else router->go(path);
}

}  // namespace zanvo::features::stock
