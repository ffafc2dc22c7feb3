#include "support/gui/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace zanvo::testing {

namespace {

QString describe(const QWidget* w, const QString& text) {
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += "#" + w->objectName();
  QString shown = text.simplified();
  if (shown.size() > 60) shown = shown.left(57) + "...";
  return name + " \"" + shown + "\"";
}

bool isRightToLeftText(const QString& text) {
  for (const QChar c : text) {
    const auto d = c.direction();
    if (d == QChar::DirR || d == QChar::DirAL) return true;
  }
  return false;
}

// The height one line of this text needs: the font's line, or for right-to-left scripts the ink
// of the text itself, whose dots and strokes reach beyond the font's ascent and descent.
int neededLineHeight(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  int need = fm.height();
  if (isRightToLeftText(text)) need = std::max(need, fm.boundingRect(text).height());
  return need;
}

// The widgets a scroll area moves and clips on purpose: its own parts (viewport, bars) and the
// widget it scrolls. What lies inside the scrolled widget must still fit there.
bool placedByScrollArea(const QWidget* parent) {
  return qobject_cast<const QAbstractScrollArea*>(parent) ||
         (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()));
}

// Whether `lay` or a layout nested in it places `w`.
bool holds(QLayout* lay, const QWidget* w) {
  for (int i = 0; i < lay->count(); ++i) {
    QLayoutItem* item = lay->itemAt(i);
    if (item->widget() == w) return true;
    if (item->layout() && holds(item->layout(), w)) return true;
  }
  return false;
}

QString textOf(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  return {};
}

// Visible children a layout of `w` placed side by side that cover one another (a layout does
// that only when it has less room than their minimum sizes).
void checkOverlaps(QWidget* w, QStringList& out, int tol) {
  QLayout* lay = w->layout();
  if (!lay || placedByScrollArea(w)) return;
  std::vector<QWidget*> placed;
  for (QObject* obj : w->children()) {
    auto* child = qobject_cast<QWidget*>(obj);
    if (!child || !child->isVisible() || child->isWindow() || child->width() <= 0 || child->height() <= 0) continue;
    if (holds(lay, child)) placed.push_back(child);
  }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const QRect a = placed[i]->geometry().adjusted(tol, tol, -tol, -tol);
      const QRect b = placed[j]->geometry().adjusted(tol, tol, -tol, -tol);
      if (!a.intersects(b)) continue;
      const QRect both = a.intersected(b);
      out << QString("overlap: %1 and %2 share %3x%4 px in %5")
                 .arg(describe(placed[i], textOf(placed[i])), describe(placed[j], textOf(placed[j])))
                 .arg(both.width()).arg(both.height()).arg(describe(w, {}));
    }
}

void checkLabel(const QLabel* label, QStringList& out, int tol) {
  QString text = label->text();
  if (text.isEmpty() || !label->pixmap().isNull()) return;
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (rich) {
    QTextDocument doc;
    doc.setHtml(text);
    text = doc.toPlainText();
  }
  const QRect cr = label->contentsRect();
  const int margin = label->margin() * 2;
  if (label->wordWrap()) {
    const int need = label->heightForWidth(label->width());
    if (need > label->height() + tol)
      out << QString("cut wrapped text: %1 needs %2 px height, has %3 (width %4)")
                 .arg(describe(label, text)).arg(need).arg(label->height()).arg(label->width());
    // The ink of a right-to-left line can still overflow a label sized by heightForWidth.
    const QStringList lines = text.split('\n');
    const int lineNeed = neededLineHeight(label->font(), text.left(40));
    if (lines.size() == 1 && lineNeed > cr.height() - margin + tol)
      out << QString("cut line: %1 needs %2 px line, has %3")
                 .arg(describe(label, text)).arg(lineNeed).arg(cr.height() - margin);
    return;
  }
  const QFontMetrics fm(label->font());
  int lineCount = int(text.count('\n')) + 1;
  int needH = 0;
  int needW = 0;
  for (const QString& line : text.split('\n')) {
    needH += neededLineHeight(label->font(), line);
    needW = std::max(needW, fm.horizontalAdvance(line));
  }
  if (lineCount > 1) needH = std::max(needH, fm.lineSpacing() * (lineCount - 1) + fm.height());
  if (needH > cr.height() - margin + tol)
    out << QString("cut line: %1 needs %2 px height, has %3")
               .arg(describe(label, text)).arg(needH).arg(cr.height() - margin);
  // A label that elides on purpose sets its own text shorter; one holding the whole text but
  // narrower than it is cut by the layout.
  if (needW > cr.width() - margin + tol)
    out << QString("text cut: %1 needs %2 px width, has %3")
               .arg(describe(label, text)).arg(needW).arg(cr.width() - margin);
}

void checkButton(const QAbstractButton* button, QStringList& out, int tol) {
  const QString text = button->text();
  if (text.isEmpty()) return;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = text;
  opt.icon = button->icon();
  opt.iconSize = button->iconSize();
  const QRect cr = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
  const QFontMetrics fm(button->font());
  QString plain = text;
  plain.remove('&');
  int needW = fm.horizontalAdvance(plain);
  if (!button->icon().isNull()) needW += button->iconSize().width() + 4;
  const QRect area = cr.isValid() && !cr.isEmpty() ? cr : button->contentsRect();
  if (needW > area.width() + tol)
    out << QString("button text cut: %1 needs %2 px width, has %3")
               .arg(describe(button, text)).arg(needW).arg(area.width());
  const int needH = neededLineHeight(button->font(), plain);
  if (needH > button->height() + tol)
    out << QString("button text cut: %1 needs %2 px height, has %3")
               .arg(describe(button, text)).arg(needH).arg(button->height());
}

// A styled button with an icon draws it apart from a right-to-left text, or from any text in a
// right-to-left layout, once the button is wider than the two need: a chip stretched across a
// row shows its icon alone at one end.
void checkIconBesideText(QAbstractButton* button, QStringList& out) {
  if (button->icon().isNull() || button->text().isEmpty()) return;
  if (button->layoutDirection() != Qt::RightToLeft && !isRightToLeftText(button->text())) return;
  const int spare = button->width() - button->sizeHint().width();
  const int allowed = std::max(16, button->iconSize().width());
  if (spare > allowed)
    out << QString("icon apart from text: %1 %2 px wider than icon and text").arg(describe(button, button->text())).arg(spare);
}

void walk(QWidget* w, QStringList& out, const LayoutCheckOptions& o) {
  for (QObject* obj : w->children()) {
    auto* child = qobject_cast<QWidget*>(obj);
    if (!child || !child->isVisible() || child->isWindow()) continue;
    const QRect inParent = child->geometry();
    if (!placedByScrollArea(w) && !child->testAttribute(Qt::WA_DontShowOnScreen) &&
        !w->rect().adjusted(-o.tolerance, -o.tolerance, o.tolerance, o.tolerance).contains(inParent)) {
      QString text;
      if (auto* l = qobject_cast<QLabel*>(child)) text = l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(child)) text = b->text();
      out << QString("outside parent: %1 at %2,%3 %4x%5 in %6 of %7x%8")
                 .arg(describe(child, text)).arg(inParent.x()).arg(inParent.y()).arg(inParent.width())
                 .arg(inParent.height()).arg(describe(w, {})).arg(w->width()).arg(w->height());
    }
    if (child->width() > 0 && child->height() > 0) {
      if (auto* l = qobject_cast<QLabel*>(child)) checkLabel(l, out, o.tolerance);
      else if (auto* b = qobject_cast<QAbstractButton*>(child)) {
        checkButton(b, out, o.tolerance);
        checkIconBesideText(b, out);
      }
    }
    walk(child, out, o);
  }
  checkOverlaps(w, out, o.tolerance);
}

}  // namespace

QStringList layoutProblems(QWidget* root, const LayoutCheckOptions& options) {
  QStringList out;
  if (!root || !root->isVisible()) return out;
  // Check the frame the user is about to see: a text that just changed has only asked its layout
  // to run again (a posted event), and a busy machine can reach this line before that event.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  walk(root, out, options);
  out.removeDuplicates();
  return out;
}

bool inkInRightHalf(QWidget* widget) {
  const QImage img = widget->grab().toImage();
  if (img.isNull()) return false;
  const QColor bg = img.pixelColor(0, 0);
  int minX = img.width(), maxX = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue()) > 90) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  return maxX >= 0 && minX + maxX > img.width();
}

}  // namespace zanvo::testing
