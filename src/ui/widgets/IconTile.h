#pragma once
// An icon centred on a square tinted with the icon's own tone: the lead of setting rows, list
// rows, report cards and avatars (a radius of half the side makes it a circle).
#include <QFrame>
#include <QString>

namespace zanvo::ui {

class IconLabel;
enum class ColorRole;

struct IconTileSize {
  int side = 40;
  int icon = 22;
  int radius = 10;
};

class IconTile : public QFrame {
  Q_OBJECT
public:
  IconTile(const QString& icon, ColorRole tone, IconTileSize size = {}, QWidget* parent = nullptr);
  IconLabel* icon() const { return icon_; }
  // Another icon, with the tile tinted in its tone.
  void setIcon(const QString& icon, ColorRole tone);

private:
  IconLabel* icon_;
};

}  // namespace zanvo::ui
