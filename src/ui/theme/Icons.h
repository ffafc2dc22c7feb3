#pragma once
// Icons drawn from the Material icon font by their names ("home", "inventory_2"). Give icons a
// ColorRole rather than a colour: they then take the role's colour each time they are painted
// and follow a theme switch.
#include "ui/theme/Roles.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

class QPainter;

namespace zanvo::ui {

// The font's name for an icon: "_outlined" variants fall back to the filled glyph.
QString iconGlyphName(const QString& name);
QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal dpr = 1.0);
QIcon materialIcon(const QString& name, const QColor& color, int size = 24);
// An icon painted in the role's colour of the theme in force whenever it is drawn (dimmed
// when disabled).
QIcon materialIcon(const QString& name, ColorRole role, int size = 24);
// Draws the glyph centred in `rect`.
void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int size);

// A label that shows one icon, painted in its role's colour (or a fixed colour) at paint time.
class IconLabel : public QLabel {
public:
  IconLabel(const QString& name, ColorRole role, int size, QWidget* parent = nullptr);
  // A fixed colour does not follow a theme switch; prefer a role.
  IconLabel(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);
  void setIcon(const QString& name, ColorRole role);
  void setIcon(const QString& name, const QColor& color);
  void setIconColor(const QColor& color) { setIcon(name_, color); }
  const QString& iconName() const { return name_; }
  std::optional<ColorRole> iconRole() const { return role_; }
  // The colour it paints with now.
  QColor iconColor() const;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  QString name_;
  int size_;
  std::optional<ColorRole> role_;
  QColor color_;
};

}  // namespace zanvo::ui
