#pragma once
// The standard tap target: a frame that reacts to a click with a hover tint, showing the hand
// cursor only when it has something to do; and the selectable chip of filter bars.
#include "ui/theme/Roles.h"

#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace zanvo::ui {

class Tappable : public QFrame {
  Q_OBJECT
public:
  explicit Tappable(QWidget* parent = nullptr, int radius = 10);
  void setOnTap(std::function<void()> fn);
  bool hasTap() const { return bool(onTap_); }
  void setRadius(int r) { radius_ = r; update(); }
  // Draws `color` under the content while the pointer is over it (default: primary at 6 %).
  void setHighlight(const QColor& color) { highlight_ = color; }
  void setFill(const QColor& color) { fill_ = color; fillRole_.reset(); update(); }
  // A fill in a role's colour at `opacity`, resolved when painted (follows a theme switch).
  void setFill(ColorRole role, double opacity) { fillRole_ = role; fillOpacity_ = opacity; update(); }
  QColor fill() const;
  bool hovered() const { return hover_; }
  bool pressed() const { return pressed_; }
  // The hover or press tint to draw over the content's background, or an invalid colour.
  QColor currentHighlight() const;

signals:
  void tapped();

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  std::function<void()> onTap_;
  int radius_;
  bool hover_ = false;
  bool pressed_ = false;
  QColor highlight_;
  QColor fill_;
  std::optional<ColorRole> fillRole_;
  double fillOpacity_ = 1.0;
};

class AppChip : public QPushButton {
  Q_OBJECT
public:
  AppChip(const QString& label, bool selected, std::function<void(bool)> onSelected = {}, QWidget* parent = nullptr);
  void setSelectedState(bool selected);
  // The same change with the old look fading out over 180 ms (ease-out) on a shown chip;
  // instant on the offscreen platform, so tests and screenshots see the end state.
  void setSelectedAnimated(bool selected);
  bool selectedState() const { return selected_; }
  // An icon that stays readable on the chip's fill: on-primary while chosen, primary otherwise.
  void setIconName(const QString& name, int size = 18);
  bool fading() const { return fadeLeft_ > 0; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  void restyle();
  bool selected_;
  std::function<void(bool)> onSelected_;
  QString iconName_;
  int iconSize_ = 18;
  QPixmap from_;  // the look before the change, drawn over the new one while it fades
  double fadeLeft_ = 0;
  QVariantAnimation* fade_ = nullptr;
};

}  // namespace zanvo::ui
