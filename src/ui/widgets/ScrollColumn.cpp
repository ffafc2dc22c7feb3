#include "ui/widgets/ScrollColumn.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::ui {

QVBoxLayout* scrollColumn(QWidget* host, const QMargins& margins, int spacing, QWidget** body) {
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(host);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget(scroll);
  auto* lay = new QVBoxLayout(column);
  lay->setContentsMargins(margins);
  lay->setSpacing(spacing);
  scroll->setWidget(column);
  outer->addWidget(scroll);
  if (body) *body = column;
  return lay;
}

}  // namespace zanvo::ui
