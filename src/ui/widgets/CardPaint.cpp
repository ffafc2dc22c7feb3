/*
 * Wraps text into lines with QTextLayout and turns a press and a release into a tap. wrappedLines
 * and twoLines share laidOut and differ in its line limit. tapAt keeps its state in the caller's
 * `pressed`, which must be the same object from press to release.
 */
#include "ui/widgets/CardPaint.h"

#include <QMouseEvent>
#include <QTextLayout>

namespace zanvo::ui::cardpaint {

namespace {
// `text` laid out at `width`, one entry a line; with `maxLines`, the last entry holds all the
// rest unbroken (the painter elides it).
QStringList laidOut(const QString& text, const QFont& font, int width, int maxLines) {
  if (width <= 0 || text.isEmpty()) return {text};
  QTextLayout tl(text, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(opt);
  tl.beginLayout();
  QStringList out;
  for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
    // The width must be set first: it decides how many characters the line takes.
    line.setLineWidth(width);
    out << text.mid(line.textStart(), line.textLength()).trimmed();
    // With maxLines 2 this stops after the first line and adds what is left as entry two; a text
    // that fits on one line gives one entry.
    if (maxLines > 0 && out.size() == maxLines - 1) {
      const QString rest = text.mid(line.textStart() + line.textLength()).trimmed();
      if (!rest.isEmpty()) out << rest;
      break;
    }
  }
  tl.endLayout();
  if (out.isEmpty()) out << text;
  return out;
}
}  // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width) { return laidOut(text, font, width, 0); }

QStringList twoLines(const QString& text, const QFont& font, int width) { return laidOut(text, font, width, 2); }

std::optional<QPoint> tapAt(const QEvent* event, const QModelIndex& index, QPersistentModelIndex& pressed) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) pressed = index;
    return std::nullopt;
  }
  if (event->type() != QEvent::MouseButtonRelease) return std::nullopt;
  const auto* me = static_cast<const QMouseEvent*>(event);
  const bool same = me->button() == Qt::LeftButton && pressed.isValid() && pressed == index;
  // Forgotten on a release of whichever button, so an old press cannot pair with a later release.
  pressed = QPersistentModelIndex();
  if (!same) return std::nullopt;
  return me->position().toPoint();
}

}  // namespace zanvo::ui::cardpaint
