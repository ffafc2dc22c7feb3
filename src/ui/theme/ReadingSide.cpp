#include "ui/theme/ReadingSide.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>

namespace zanvo::ui {

namespace {

bool hasRightToLeftLetters(const QString& text) {
  for (const QChar c : text) {
    const auto d = c.direction();
    if (d == QChar::DirR || d == QChar::DirAL) return true;
  }
  return false;
}

const QWidget* widgetDrawing(const QPainter* p) {
  const QPaintDevice* device = p->device();
  return device && device->devType() == QInternal::Widget ? static_cast<const QWidget*>(device) : nullptr;
}

// The label whose own text a painter is drawing, if it is one. A painter keeps the widget it
// was opened on as its device, also when a grab or a fade redirects the paint elsewhere.
const QLabel* labelDrawing(const QPainter* p, const QString& text) {
  const auto* label = qobject_cast<const QLabel*>(widgetDrawing(p));
  return label && label->text() == text ? label : nullptr;
}

// A line edit places its text, and its placeholder, by the text's own direction: a figure
// ("12500.00") or a phone number typed on an Urdu screen would start at the left, away from its
// caption. The side the field asked for is kept, and the field is pinned to that side as its
// layout sees it; again whenever its direction or its asked side changes.
const char* const kAskedSide = "readingSideAsked";
const char* const kPinnedSide = "readingSidePinned";

void pinLineEditSide(QLineEdit* edit) {
  const int now = int(edit->alignment());
  const QVariant pinned = edit->property(kPinnedSide);
  if (!pinned.isValid() || pinned.toInt() != now) edit->setProperty(kAskedSide, now);  // set by its owner
  const auto asked = Qt::Alignment(edit->property(kAskedSide).toInt());
  const Qt::Alignment want = (asked & Qt::AlignAbsolute)
                                 ? asked
                                 : (QStyle::visualAlignment(edit->layoutDirection(), asked) | Qt::AlignAbsolute);
  edit->setProperty(kPinnedSide, int(want));
  if (want != edit->alignment()) edit->setAlignment(want);
}

class LineEditSides : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto t = e->type();
    if (t == QEvent::LayoutDirectionChange || t == QEvent::Show || t == QEvent::Paint)
      if (auto* edit = qobject_cast<QLineEdit*>(o)) pinLineEditSide(edit);
    return false;
  }
};

class ReadingSideStyle : public QProxyStyle {
public:
  void polish(QWidget* w) override {
    QProxyStyle::polish(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->property(kAskedSide).isValid()) {
      pinLineEditSide(edit);
      edit->installEventFilter(&sides_);
    }
  }
  void drawItemText(QPainter* p, const QRect& rect, int flags, const QPalette& pal, bool enabled, const QString& text,
                    QPalette::ColorRole textRole) const override {
    if (const QLabel* label = labelDrawing(p, text); label && !(label->alignment() & Qt::AlignAbsolute)) {
      // The label's leading side is its layout's, not its text's: the right on an Urdu screen,
      // the left for an Urdu name on an English one.
      const int side =
          int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()) & Qt::AlignHorizontal_Mask);
      flags = (flags & ~int(Qt::AlignHorizontal_Mask)) | side | Qt::AlignAbsolute;
    } else if (const QWidget* w = widgetDrawing(p)) {
      // A leading side named by a style sheet's control (a drop-down's text) is the widget's,
      // which the painter, set to the application's direction, need not share.
      flags = int(QStyle::visualAlignment(w->layoutDirection(), Qt::Alignment(flags)));
    }
    QProxyStyle::drawItemText(p, rect, readingOrderFlags(p->layoutDirection(), flags, text), pal, enabled, text,
                              textRole);
  }

private:
  LineEditSides sides_;
};

}  // namespace

int readingOrderFlags(Qt::LayoutDirection direction, int flags, const QString& text) {
  if (direction != Qt::RightToLeft || (flags & (Qt::TextForceLeftToRight | Qt::TextForceRightToLeft)) ||
      hasRightToLeftLetters(text))
    return flags;
  // Forcing the order would also turn a leading side (a drop-down's text) to the left: the side
  // is taken from the paint's direction first.
  return int(QStyle::visualAlignment(direction, Qt::Alignment(flags & Qt::AlignHorizontal_Mask))) |
         (flags & ~int(Qt::AlignHorizontal_Mask)) | Qt::TextForceLeftToRight;
}

void useReadingSideStyle() {
  static bool set = false;
  if (set || !qApp) return;
  set = true;
  QApplication::setStyle(new ReadingSideStyle);
}

}  // namespace zanvo::ui
