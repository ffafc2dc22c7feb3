#pragma once
// Icons drawn from the Material icon font by their names ("home", "inventory_2").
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
// Draws the glyph centred in `rect`.
void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int size);

// A label that shows one icon and follows its colour.
class IconLabel : public QLabel {
public:
  IconLabel(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);
  void setIcon(const QString& name, const QColor& color);
  void setIconColor(const QColor& color) { setIcon(name_, color); }
  const QString& iconName() const { return name_; }
private:
  QString name_;
  int size_;
};

}  // namespace zanvo::ui
