#include "ui/widgets/CardPaint.h"

#include <QMouseEvent>
#include <QTextLayout>

namespace zanvo::ui::cardpaint {

QStringList wrappedLines(const QString& text, const QFont& font, int width) {
  if (width <= 0 || text.isEmpty()) return {text};
  QTextLayout tl(text, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(opt);
  tl.beginLayout();
  QStringList out;
  for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
    line.setLineWidth(width);
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  tl.endLayout();
  if (out.isEmpty()) out << text;
  return out;
}

QStringList twoLines(const QString& text, const QFont& font, int width) {
  if (width <= 0 || text.isEmpty()) return {text};
  QTextLayout tl(text, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(opt);
  tl.beginLayout();
  QStringList out;
  QTextLine line = tl.createLine();
  if (line.isValid()) {
    line.setLineWidth(width);
    out << text.mid(line.textStart(), line.textLength()).trimmed();
    const QString rest = text.mid(line.textStart() + line.textLength()).trimmed();
    if (!rest.isEmpty()) out << rest;
  }
  tl.endLayout();
  if (out.isEmpty()) out << text;
  return out;
}

std::optional<QPoint> tapAt(const QEvent* event, const QModelIndex& index, QPersistentModelIndex& pressed) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) pressed = index;
    return std::nullopt;
  }
  if (event->type() != QEvent::MouseButtonRelease) return std::nullopt;
  const auto* me = static_cast<const QMouseEvent*>(event);
  const bool same = me->button() == Qt::LeftButton && pressed.isValid() && pressed == index;
  pressed = QPersistentModelIndex();
  if (!same) return std::nullopt;
  return me->position().toPoint();
}

}  // namespace zanvo::ui::cardpaint
