#include "ui/theme/ReadingSide.h"

#include <QApplication>
#include <QLabel>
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

class ReadingSideStyle : public QProxyStyle {
public:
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
