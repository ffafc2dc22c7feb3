/*
 * Draws icons as text: a name becomes the string the Material icon font joins into one glyph, and
 * paintIcon draws that string centred in a box. Pixmaps, icons and the label all end in paintIcon,
 * so font and naming are settled in one place. They differ in when the colour is chosen: a QColor
 * is kept as given, while a role is looked up in the current theme at each paint.
 */
#include "ui/theme/Icons.h"
#include "ui/theme/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

namespace zanvo::ui {

QString iconGlyphName(const QString& name) {
  static const QHash<QString, QString> renamed = {
      {"extension_outlined", "extension"}, {"payments_outlined", "payments"}, {"folder_outlined", "folder"},
      {"storefront_outlined", "storefront"}, {"person_outline", "person_outline"},
      {"layers_outlined", "layers"}, {"scale_outlined", "scale"}, {"cloud_upload_outlined", "cloud_upload"},
  };
  if (auto it = renamed.find(name); it != renamed.end()) return *it;
  // The suffix is 9 characters long, so "home_outlined" (13) keeps its first 4, "home".
  if (name.endsWith("_outlined")) return name.left(name.size() - 9);
  return name;
}

void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int size) {
  QFont f(iconFontFamily());
  f.setPixelSize(size);
  f.setStyleStrategy(QFont::PreferAntialias);
  // Callers may go on drawing with the same painter, so their font and pen are put back
  // afterwards.
  p.save();
  p.setFont(f);
  p.setPen(color);
  p.drawText(rect, Qt::AlignCenter, iconGlyphName(name));
  p.restore();
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  // Must come before the painter opens: at dpr 2 a 24 px icon has 48 x 48 real pixels, yet is
  // still drawn in 0..24 coordinates.
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintIcon(p, QRectF(0, 0, size, size), name, color, size);
  return pm;
}

QIcon materialIcon(const QString& name, const QColor& color, int size) {
  QIcon icon;
  // The colour is baked into the pixmap here, so this icon keeps it after a theme switch. Without
  // an application object the ratio is 1.
  icon.addPixmap(iconPixmap(name, color, size, qApp ? qApp->devicePixelRatio() : 1.0));
  return icon;
}

namespace {
// Paints the glyph in the role's colour each time Qt asks for the icon, so buttons and field
// actions follow the theme without being told.
class RoleIconEngine : public QIconEngine {
public:
  RoleIconEngine(QString name, ColorRole role) : name_(std::move(name)), role_(role) {}
  void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor col = roleColor(role_);
    if (mode == QIcon::Disabled) col = withOpacity(col, 0.38);
    p->setRenderHint(QPainter::TextAntialiasing);
    // The glyph takes the shorter side, so a 32 x 20 box gets a 20 px glyph in its middle.
    paintIcon(*p, QRectF(rect), name_, col, std::min(rect.width(), rect.height()));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  QIconEngine* clone() const override { return new RoleIconEngine(name_, role_); }
  QString key() const override { return "zanvoRoleIcon"; }

private:
  QString name_;
  ColorRole role_;
};
}  // namespace

// The size is ignored because the engine fits the glyph to whatever box it is given. The QIcon
// owns the engine.
QIcon materialIcon(const QString& name, ColorRole role, int) { return QIcon(new RoleIconEngine(name, role)); }

IconLabel::IconLabel(const QString& name, ColorRole role, int size, QWidget* parent)
    : QLabel(parent), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
  setIcon(name, role);
}

IconLabel::IconLabel(const QString& name, const QColor& color, int size, QWidget* parent)
    : QLabel(parent), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
  setIcon(name, color);
}

void IconLabel::setIcon(const QString& name, ColorRole role) {
  name_ = name;
  role_ = role;
  update();
}

void IconLabel::setIcon(const QString& name, const QColor& color) {
  name_ = name;
  // An empty role is what makes iconColor() use color_; a role left here would win over the new
  // colour.
  role_.reset();
  color_ = color;
  update();
}

QColor IconLabel::iconColor() const { return role_ ? roleColor(*role_) : color_; }

void IconLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintIcon(p, QRectF(rect()), name_, iconColor(), size_);
}

}  // namespace zanvo::ui
