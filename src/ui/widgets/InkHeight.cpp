/*
 * Measures the drawn bounds of a text and makes buttons and labels tall enough for them. Buttons
 * get a minimum height, applied at once and again by an event filter after style, font or show
 * events. Ink labels build the measure into their size hints, while fitInkLine sets a minimum once
 * per call.
 */
#include "ui/widgets/InkHeight.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace zanvo::ui {

namespace {

void apply(QAbstractButton* button, int padding) {
  const QFontMetrics fm(button->font());
  const int ink = std::max(fm.height(), fm.boundingRect(button->text()).height()) + padding;
  // Only ever raises the minimum: a line of 20, ink of 34 and padding 8 give 42, but a button
  // already set to 48 keeps 48.
  if (button->minimumHeight() < ink) button->setMinimumHeight(ink);
}

class InkHeightKeeper : public QObject {
public:
  InkHeightKeeper(QAbstractButton* button, int padding) : QObject(button), button_(button), padding_(padding) {}
  void setPadding(int p) { padding_ = p; }

  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Polish:
      case QEvent::StyleChange:
      case QEvent::FontChange:
      case QEvent::Show:
        // After the style has finished with the widget, not in the middle of it.
        QTimer::singleShot(0, this, [this] {
          // The keeper is the timer's context, so a pending call is dropped if the button and its
          // keeper are destroyed first.
          if (button_) apply(button_, padding_);
        });
        break;
      default: break;
    }
    return QObject::eventFilter(o, e);
  }

private:
  QPointer<QAbstractButton> button_;
  int padding_;
};

class InkLabel : public QLabel {
public:
  using QLabel::QLabel;
  QSize sizeHint() const override { return withInk(QLabel::sizeHint()); }
  QSize minimumSizeHint() const override { return withInk(QLabel::minimumSizeHint()); }

private:
  QSize withInk(QSize s) const {
    const QMargins m = contentsMargins();
    const int ink = QFontMetrics(font()).boundingRect(text()).height() + m.top() + m.bottom();
    // Width is left alone; only a hint shorter than the ink plus the margins is raised.
    return {s.width(), std::max(s.height(), ink)};
  }
};

}  // namespace

QLabel* makeInkLabel(const QString& text, TextRole role, QWidget* parent) {
  auto* l = new InkLabel(parent);
  l->setTextFormat(Qt::PlainText);  // names and notes typed elsewhere, shown as written
  l->setText(text);
  setTextRole(l, role);
  return l;
}

void fitInkLine(QLabel* label) {
  // Polishing first applies the style sheet's font, which the measurement below depends on.
  label->ensurePolished();
  const QMargins m = label->contentsMargins();
  const int need = textLineHeight(label->font(), label->text()) + m.top() + m.bottom() + 2 * label->margin();
  // Unlike the button's minimum, this one can also shrink: a line of 30, margins of 4 and 4 and a
  // label margin of 2 give 42, whatever was set before.
  label->setMinimumHeight(need);
}

void keepInkHeight(QAbstractButton* button, int padding) {
  auto* keeper = button->findChild<InkHeightKeeper*>(QString(), Qt::FindDirectChildrenOnly);
  if (!keeper) {
    keeper = new InkHeightKeeper(button, padding);
    button->installEventFilter(keeper);
  } else {
    keeper->setPadding(padding);
  }
  button->ensurePolished();
  apply(button, padding);
}

}  // namespace zanvo::ui
