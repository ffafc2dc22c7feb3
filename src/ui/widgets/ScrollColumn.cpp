#include "ui/widgets/ScrollColumn.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zanvo::ui {

ColumnScrollArea::ColumnScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize ColumnScrollArea::sizeHint() const {
  QWidget* column = widget();
  if (!column) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  QSize want = column->sizeHint();
  // Wrapped texts: their height at the width they will have.
  if (QLayout* l = column->layout(); l && l->hasHeightForWidth() && width() > frame)
    want.setHeight(std::max(want.height(), column->heightForWidth(width() - frame)));
  return want + QSize(frame, frame);
}

bool ColumnScrollArea::eventFilter(QObject* o, QEvent* e) {
  // (The area watches its column from setWidget on.) A row added to or taken from the column changes the height this area asks for.
  if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(o, e);
}

QVBoxLayout* scrollColumn(QWidget* host, const QMargins& margins, int spacing, QWidget** body) {
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new ColumnScrollArea(host);
  auto* column = new QWidget(scroll);
  auto* lay = new QVBoxLayout(column);
  lay->setContentsMargins(margins);
  lay->setSpacing(spacing);
  scroll->setWidget(column);
  outer->addWidget(scroll);
  host->setProperty(kScrollsItselfProperty, true);
  if (body) *body = column;
  return lay;
}

}  // namespace zanvo::ui
