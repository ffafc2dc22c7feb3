#include "ui/widgets/FieldPrefix.h"

#include "ui/theme/Roles.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace zanvo::ui {

namespace {

class Placer : public QObject {
public:
  Placer(QLabel* l, QLineEdit* f) : QObject(f), label_(l), field_(f) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
      const QSize s = label_->sizeHint();
      label_->setGeometry(space::md, (field_->height() - s.height()) / 2, s.width(), s.height());
    }
    return false;
  }

private:
  QLabel* label_;
  QLineEdit* field_;
};

}  // namespace

void pinToFieldStart(QLabel* label, QLineEdit* field) {
  // The text follows its prefix at the left whatever the screen's direction: "Rs" then the figure.
  field->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
  field->installEventFilter(new Placer(label, field));
}

}  // namespace zanvo::ui
