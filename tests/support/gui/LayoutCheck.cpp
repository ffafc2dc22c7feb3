#include "support/gui/LayoutCheck.h"
#include "ui/widgets/WholeTexts.h"

#include <QAbstractItemView>
#include <QStyleOptionViewItem>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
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

int colorDistanceRgb(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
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
                 .arg(both.width())
                 .arg(both.height())
                 .arg(describe(w, {}));
    }
}

void checkLabel(const QLabel* label, QStringList& out, int tol) {
  QString text = label->text();
  if (text.isEmpty() || !label->pixmap().isNull()) return;
  const bool rich =
      label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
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
                 .arg(describe(label, text))
                 .arg(need)
                 .arg(label->height())
                 .arg(label->width());
    // The ink of a right-to-left line can still overflow a label sized by heightForWidth.
    const QStringList lines = text.split('\n');
    const int lineNeed = neededLineHeight(label->font(), text.left(40));
    if (lines.size() == 1 && lineNeed > cr.height() - margin + tol)
      out << QString("cut line: %1 needs %2 px line, has %3")
                 .arg(describe(label, text))
                 .arg(lineNeed)
                 .arg(cr.height() - margin);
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
               .arg(describe(label, text))
               .arg(needH)
               .arg(cr.height() - margin);
  // A label that elides on purpose sets its own text shorter; one holding the whole text but
  // narrower than it is cut by the layout.
  if (needW > cr.width() - margin + tol)
    out << QString("text cut: %1 needs %2 px width, has %3")
               .arg(describe(label, text))
               .arg(needW)
               .arg(cr.width() - margin);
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
               .arg(describe(button, text))
               .arg(needW)
               .arg(area.width());
  const int needH = neededLineHeight(button->font(), plain);
  if (needH > button->height() + tol)
    out << QString("button text cut: %1 needs %2 px height, has %3")
               .arg(describe(button, text))
               .arg(needH)
               .arg(button->height());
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
    out << QString("icon apart from text: %1 %2 px wider than icon and text")
               .arg(describe(button, button->text()))
               .arg(spare);
}

bool isPlainText(const QLabel* label) {
  return !(label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())));
}

// The columns of `img` where something is drawn over its most common colour (a label's fill,
// or nothing), as first and last; none when nothing is.
std::optional<std::pair<int, int>> inkColumns(const QImage& img) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  QRgb ground = 0;
  int most = -1;
  for (const auto& [c, n] : counts)
    if (n > most) {
      most = n;
      ground = c;
    }
  const QColor g = QColor::fromRgba(ground);
  int minX = img.width(), maxX = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = QColor::fromRgba(img.pixel(x, y));
      if (std::abs(c.alpha() - g.alpha()) + colorDistanceRgb(c, g) > 90) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  if (maxX < 0) return std::nullopt;
  return std::make_pair(minX, maxX);
}

// A value beside its key on a right-to-left screen: the key reads from the right edge, so a
// Latin value ("Rs 1,250", a product name) drawn at the label's left lands at the other side of
// the row, or in its middle when the row holds a button too, split from what it belongs to.
// Judged by where the label really draws it; a label that asks for the left side in so many
// words (an absolute alignment: a figure at the row's end) is left alone.
void checkReadingSide(QLabel* label, QStringList& out) {
  if (label->layoutDirection() != Qt::RightToLeft || !isPlainText(label) || !label->pixmap().isNull()) return;
  const QString text = label->text();
  if (text.trimmed().isEmpty() || isRightToLeftText(text) || (label->alignment() & Qt::AlignAbsolute)) return;
  int widest = 0;  // a wrapped label's lines fill its width; one whose text fits on a line does not
  for (const QString& line : text.split('\n'))
    widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(line));
  if (label->contentsRect().width() - widest <= 24) return;
  QImage own(label->size(), QImage::Format_ARGB32);
  own.fill(Qt::transparent);
  label->render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
  const auto ink = inkColumns(own);
  if (!ink) return;
  const int before = ink->first, after = label->width() - 1 - ink->second;
  if (after > before + 24)
    out << QString("split from its pair: %1 drawn at the left with %2 px to its right in right to left")
               .arg(describe(label, text))
               .arg(after);
}

// A drop-down's chosen Latin text ("5 kg · 24") on a right-to-left screen starts at the reading
// side like every other value: judged from the ink in its field, the arrow left out.
void checkComboReadingSide(QComboBox* combo, QStringList& out) {
  if (combo->layoutDirection() != Qt::RightToLeft || combo->isEditable()) return;
  const QString text = combo->currentText();
  if (text.trimmed().isEmpty() || isRightToLeftText(text)) return;
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.currentText = text;
  opt.subControls = QStyle::SC_All;
  QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
  field = field.adjusted(0, 3, 0, -3) & combo->rect().adjusted(3, 3, -3, -3);
  if (field.width() - QFontMetrics(combo->font()).horizontalAdvance(text) <= 24) return;
  const QImage own = combo->grab().toImage().copy(field);
  const auto ink = inkColumns(own);
  if (!ink) return;
  const int before = ink->first, after = own.width() - 1 - ink->second;
  if (after > before + 24)
    out << QString("split from its pair: %1 drawn at the left with %2 px to its right in right to left")
               .arg(describe(combo, text))
               .arg(after);
}

// A line edit's Latin value or placeholder ("12500.00", "03XX-XXXXXXX") on a right-to-left screen
// starts at the reading side like a label's, unless the field asks for the left in so many words
// (a prefix there) or for its trailing side. Judged by where the field really draws it, its frame
// and children left out.
void checkLineEditReadingSide(QLineEdit* edit, QStringList& out) {
  if (edit->layoutDirection() != Qt::RightToLeft) return;
  const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
  if (text.trimmed().isEmpty() || isRightToLeftText(text)) return;
  const Qt::Alignment asked = edit->alignment();
  const Qt::Alignment side = (asked & Qt::AlignAbsolute) ? asked : QStyle::visualAlignment(Qt::RightToLeft, asked);
  if (!(side & Qt::AlignRight)) return;
  const QRect inner = edit->rect().adjusted(6, 4, -6, -4);
  if (inner.width() - QFontMetrics(edit->font()).horizontalAdvance(text) <= 24) return;
  QImage own(edit->size(), QImage::Format_ARGB32);
  own.fill(Qt::white);
  edit->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
  const auto ink = inkColumns(own.copy(inner));
  if (!ink) return;
  const int before = ink->first, after = inner.width() - 1 - ink->second;
  if (after > before + 24)
    out << QString("split from its pair: %1 drawn at the left with %2 px to its right in right to left")
               .arg(describe(edit, text))
               .arg(after);
}

// The ink of `text` drawn by `style` in a paragraph of direction `dir` (the way a button draws
// its text), or in the text's own left-to-right order with no style, cut to its own bounds.
QImage textInk(const QString& text, const QFont& font, const QStyle* style, Qt::LayoutDirection dir) {
  const QFontMetrics fm(font);
  QImage img(fm.horizontalAdvance(text) + 2 * fm.height() + 8, fm.height() * 2, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setLayoutDirection(dir);
    QPalette pal;
    pal.setColor(QPalette::ButtonText, Qt::black);
    if (style)
      style->drawItemText(&p, img.rect(), Qt::AlignCenter, pal, true, text, QPalette::ButtonText);
    else
      p.drawText(img.rect(), Qt::AlignCenter | Qt::TextForceLeftToRight, text);
  }
  const auto ink = inkColumns(img);
  return ink ? img.copy(ink->first, 0, ink->second - ink->first + 1, img.height()) : QImage();
}

// A Latin text a button draws in its right-to-left screen's direction reads out of its own order
// when the bidi rules move a part of it: a figure and its unit ("345 ml" shown "ml 345"), a
// leading minus sign sent to the far end. Drawn as the button's style draws it and in the
// text's own order, the two inks differ then.
void checkReadingOrder(const QAbstractButton* b, QStringList& out) {
  if (b->layoutDirection() != Qt::RightToLeft) return;
  QString text = b->text();
  text.remove('&');
  if (text.trimmed().isEmpty() || isRightToLeftText(text)) return;
  if (textInk(text, b->font(), b->style(), Qt::RightToLeft) != textInk(text, b->font(), nullptr, Qt::LeftToRight))
    out << QString("out of order: %1 reads differently drawn right to left").arg(describe(b, b->text()));
}

// The ink of a label's text beyond the label's own sides: Nastaliq letters reach past their
// advance, and the label clips them where it ends (at a card's inner edge, say). The text is
// drawn as the label draws it, on a canvas wider than the label, and its ink measured there:
// the font's own bounding box of a Nastaliq word is far from where its ink really falls.
void checkInkWidth(const QLabel* label, QStringList& out, int tol) {
  if (!isPlainText(label) || !label->pixmap().isNull()) return;
  const QString text = label->text();
  if (text.trimmed().isEmpty()) return;
  const int pad = label->font().pixelSize() > 0 ? 2 * label->font().pixelSize() + 8 : 64;
  QRect cr = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  if (cr.width() <= 0 || cr.height() <= 0) return;
  const bool rtl = text.isRightToLeft();
  int flags = int(QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, label->alignment()));
  flags |= rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  QImage canvas(label->width() + 2 * pad, label->height(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setFont(label->font());
    p.setPen(Qt::black);
    p.drawText(cr.translated(pad, 0), flags, text);
  }
  int minX = canvas.width(), maxX = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x)
      if (qAlpha(line[x]) > 64) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  }
  if (maxX < 0) return;
  const int outLeft = pad - minX, outRight = maxX - (pad + label->width() - 1);
  if (outLeft > tol || outRight > tol)
    out << QString("ink cut: %1 reaches %2 px past its %3 side")
               .arg(describe(label, text))
               .arg(std::max(outLeft, outRight))
               .arg(outLeft > tol ? "left" : "right");
}

// What the window shows, taken once per check for the rules that compare colours.
struct Shot {
  QWidget* root;
  std::optional<QImage> image;
  const QImage& get() {
    if (!image) image = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return *image;
  }
};

int colorDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The one colour of a monochrome icon (its solid pixels), none when it is several colours or
// nearly empty.
std::optional<QColor> inkColor(const QImage& icon) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QColor c = icon.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  if (n < 8) return std::nullopt;
  const QColor mean(int(r / n), int(g / n), int(b / n));
  long near = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QColor c = icon.pixelColor(x, y);
      if (c.alpha() >= 200 && colorDistance(c, mean) < 60) ++near;
    }
  if (near * 10 < n * 8) return std::nullopt;
  return mean;
}

// The colour most of `area` of the shot shows, skipping the pixels `skip` marks.
QColor dominantColor(const QImage& shot, QRect area, const QImage* skip) {
  std::map<QRgb, int> counts;
  area = area.intersected(shot.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (skip) {
        const QPoint s(x - area.left(), y - area.top());
        if (skip->rect().contains(s) && skip->pixelColor(s).alpha() > 0) continue;
      }
      const QRgb c = shot.pixel(x, y) & 0xF0F0F0;
      ++counts[c];
    }
  QRgb best = 0;
  int most = -1;
  for (const auto& [c, n] : counts)
    if (n > most) {
      most = n;
      best = c;
    }
  return QColor(best | 0xFF080808);
}

// An icon drawn in the colour of what lies under it: a chip filled with the primary colour
// when chosen, its icon still in the primary colour.
void checkIconContrast(QWidget* w, Shot& shot, QStringList& out) {
  QImage icon;
  bool ownInk = false;  // the icon's pixels are the widget's own render, lined up with it
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->icon().isNull()) return;
    icon = b->icon()
               .pixmap(b->iconSize(), b->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                       b->isChecked() ? QIcon::On : QIcon::Off)
               .toImage();
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (!l->text().isEmpty()) return;
    if (!l->pixmap().isNull()) {
      icon = l->pixmap().toImage();
    } else {
      // A label that paints an icon itself: its ink alone, without any background.
      QImage own(w->size(), QImage::Format_ARGB32_Premultiplied);
      own.fill(Qt::transparent);
      QPainter p(&own);
      w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
      p.end();
      icon = own.convertToFormat(QImage::Format_ARGB32);
      ownInk = true;
      long solid = 0;
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) solid += icon.pixelColor(x, y).alpha() > 0;
      if (solid == 0 || solid * 10 > long(icon.width()) * icon.height() * 6) return;  // a fill, not an icon
    }
  } else {
    return;
  }
  const auto ink = inkColor(icon.convertToFormat(QImage::Format_ARGB32));
  if (!ink) return;
  // Scrolled partly out of its view, the shot shows what lies past the view's edge there.
  if (w->visibleRegion().boundingRect() != w->rect()) return;
  // Under a drawer, a sheet or a dialog's scrim the shot shows what covers it, not its own
  // background: anything drawn later over it (a scrim lets clicks through, so ask the
  // stacking, not childAt).
  const QPoint centre = w->mapTo(shot.root, w->rect().center());
  if (QWidget* top = shot.root->childAt(centre); top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w))
    return;
  const QRect own(w->mapTo(shot.root, QPoint(0, 0)), w->size());
  for (QWidget* a = w; a && a != shot.root; a = a->parentWidget()) {
    QWidget* parent = a->parentWidget();
    if (!parent) break;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(a) + 1; i < siblings.size(); ++i) {
      auto* above = qobject_cast<QWidget*>(siblings[i]);
      if (!above || !above->isVisible() || above->isWindow()) continue;
      if (QRect(above->mapTo(shot.root, QPoint(0, 0)), above->size()).intersects(own)) return;
    }
  }
  const QImage& img = shot.get();
  const qreal dpr = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1;
  const QPoint at = w->mapTo(shot.root, QPoint(0, 0)) * dpr;
  const QRect area(at, w->size() * dpr);
  const QColor under = dominantColor(img, area, ownInk && dpr == 1 ? &icon : nullptr);
  if (colorDistance(*ink, under) < 48)
    out << QString("icon unseen: %1 drawn in %2 on %3").arg(describe(w, textOf(w)), ink->name(), under.name());
}

bool isLeafWidget(const QWidget* w) {
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible() && !c->isWindow()) return false;
  return true;
}

// What a scroll area shows beside its vertical scroll bar: a widget reaching under the bar, or
// past the viewport's side where the bar stands, is cut there with no way to scroll to it.
void checkUnderScrollBar(QAbstractScrollArea* area, QStringList& out, int tol) {
  QScrollBar* bar = area->verticalScrollBar();
  if (!bar || !bar->isVisible()) return;
  const QRect barRect(bar->mapTo(area, QPoint(0, 0)), bar->size());
  const QRect view(area->viewport()->mapTo(area, QPoint(0, 0)), area->viewport()->size());
  const bool barOnRight = barRect.center().x() > view.center().x();
  for (QWidget* d : area->viewport()->findChildren<QWidget*>()) {
    if (!d->isVisibleTo(area) || d->isWindow() || d->width() <= 0 || d->height() <= 0 || !isLeafWidget(d)) continue;
    // What a scroll area inside this one clips (a strip of cards scrolled sideways) is hidden
    // by that area, not by this one's bar: only the part it shows counts.
    QRect r(d->mapTo(area, QPoint(0, 0)), d->size());
    for (QWidget* p = d->parentWidget(); p && p != area->viewport(); p = p->parentWidget())
      if (auto* inner = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); inner && inner->viewport() == p)
        r &= QRect(p->mapTo(area, QPoint(0, 0)), p->size());
    if (r.isEmpty()) continue;
    if (r.bottom() < view.top() || r.top() > view.bottom()) continue;  // scrolled out of sight
    const bool past = barOnRight ? r.right() > view.right() + tol : r.left() < view.left() - tol;
    if (past || r.adjusted(tol, tol, -tol, -tol).intersects(barRect))
      out << QString("under scroll bar: %1 at %2..%3 beside a bar at %4..%5 in %6")
                 .arg(describe(d, textOf(d)))
                 .arg(r.left())
                 .arg(r.right())
                 .arg(barRect.left())
                 .arg(barRect.right())
                 .arg(describe(area, {}));
  }
}

// Texts a view's delegate paints that must show whole (a card's price) yet do not fit, on the
// items in view.
void checkPaintedTexts(QAbstractItemView* view, QStringList& out) {
  const auto* report = dynamic_cast<const zanvo::ui::WholeTextsReport*>(view->itemDelegate());
  QAbstractItemModel* model = view->model();
  if (!report || !model) return;
  const QRect shown = view->viewport()->rect();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    const QRect r = view->visualRect(index);
    if (!r.isValid() || !r.intersects(shown)) continue;
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.rect = r;
    option.direction = view->layoutDirection();
    for (const QString& text : report->cutWholeTexts(option, index))
      out << QString("painted text cut: %1 in item %2 (%3x%4)")
                 .arg(describe(view, text))
                 .arg(row)
                 .arg(r.width())
                 .arg(r.height());
  }
}

void walk(QWidget* w, QStringList& out, const LayoutCheckOptions& o, Shot& shot) {
  for (QObject* obj : w->children()) {
    auto* child = qobject_cast<QWidget*>(obj);
    if (!child || !child->isVisible() || child->isWindow()) continue;
    const QRect inParent = child->geometry();
    if (!placedByScrollArea(w) && !child->testAttribute(Qt::WA_DontShowOnScreen) &&
        !w->rect().adjusted(-o.tolerance, -o.tolerance, o.tolerance, o.tolerance).contains(inParent)) {
      QString text;
      if (auto* l = qobject_cast<QLabel*>(child))
        text = l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(child))
        text = b->text();
      out << QString("outside parent: %1 at %2,%3 %4x%5 in %6 of %7x%8")
                 .arg(describe(child, text))
                 .arg(inParent.x())
                 .arg(inParent.y())
                 .arg(inParent.width())
                 .arg(inParent.height())
                 .arg(describe(w, {}))
                 .arg(w->width())
                 .arg(w->height());
    }
    if (child->width() > 0 && child->height() > 0) {
      if (auto* l = qobject_cast<QLabel*>(child)) {
        checkLabel(l, out, o.tolerance);
        if (o.inkWidth) checkInkWidth(l, out, o.tolerance);
        if (o.pairSide) checkReadingSide(l, out);
      } else if (auto* b = qobject_cast<QAbstractButton*>(child)) {
        checkButton(b, out, o.tolerance);
        checkIconBesideText(b, out);
        if (o.pairSide) checkReadingOrder(b, out);
      }
      if (auto* combo = qobject_cast<QComboBox*>(child); combo && o.pairSide) checkComboReadingSide(combo, out);
      if (auto* edit = qobject_cast<QLineEdit*>(child); edit && o.pairSide) checkLineEditReadingSide(edit, out);
      if (o.iconContrast) checkIconContrast(child, shot, out);
      if (auto* area = qobject_cast<QAbstractScrollArea*>(child); area && o.scrollBar)
        checkUnderScrollBar(area, out, o.tolerance);
      if (auto* view = qobject_cast<QAbstractItemView*>(child)) checkPaintedTexts(view, out);
    }
    walk(child, out, o, shot);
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
  // A page still fading in is drawn part way to its colours (an icon then barely stands out from
  // its background): the check judges the page the fade ends on. A fixed pause before the check
  // is not enough on a loaded machine, where the fade's last frame comes late.
  const auto fading = [root] {
    for (const QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
      if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0) return true;  // not a spinner
    return false;
  };
  QElapsedTimer waited;
  waited.start();
  while (fading() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  Shot shot{root, std::nullopt};
  walk(root, out, options, shot);
  out.removeDuplicates();
  return out;
}

bool inkInRightHalf(QWidget* widget, int inset) {
  QImage img = widget->grab().toImage();
  if (inset > 0) img = img.copy(QRect(QPoint(), img.size()).adjusted(inset, inset, -inset, -inset));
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
