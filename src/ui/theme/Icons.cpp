#include "ui/theme/Icons.h"
#include "ui/theme/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

namespace zanvo::ui {

QString iconGlyphName(const QString& name) {
  static const QHash<QString, QString> renamed = {
      {"extension_outlined", "extension"}, {"payments_outlined", "payments"}, {"folder_outlined", "folder"},
      {"storefront_outlined", "storefront"}, {"person_outline", "person_outline"},
      {"layers_outlined", "layers"}, {"scale_outlined", "scale"}, {"cloud_upload_outlined", "cloud_upload"},
  };
  if (auto it = renamed.find(name); it != renamed.end()) return *it;
  if (name.endsWith("_outlined")) return name.left(name.size() - 9);
  return name;
}

void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int size) {
  QFont f(iconFontFamily());
  f.setPixelSize(size);
  f.setStyleStrategy(QFont::PreferAntialias);
  p.save();
  p.setFont(f);
  p.setPen(color);
  p.drawText(rect, Qt::AlignCenter, iconGlyphName(name));
  p.restore();
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintIcon(p, QRectF(0, 0, size, size), name, color, size);
  return pm;
}

QIcon materialIcon(const QString& name, const QColor& color, int size) {
  QIcon icon;
  icon.addPixmap(iconPixmap(name, color, size, qApp ? qApp->devicePixelRatio() : 1.0));
  return icon;
}

IconLabel::IconLabel(const QString& name, const QColor& color, int size, QWidget* parent)
    : QLabel(parent), size_(size) {
  setFixedSize(size, size);
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_TranslucentBackground);
  setIcon(name, color);
}

void IconLabel::setIcon(const QString& name, const QColor& color) {
  name_ = name;
  setPixmap(iconPixmap(name, color, size_, devicePixelRatioF()));
}

}  // namespace zanvo::ui
