#pragma once
// The program's named colour set. Every screen reads colours through appColors() rather than
// fixed values, so the light and dark themes differ only here.
#include <QColor>

namespace zanvo::ui {

struct AppColorExtension {
  QColor background, surface, surfaceAlt, border, text, textSecondary, textMuted, success, warning, info, error,
      panel, panelMuted, panelBorder, panelText, panelTextSecondary, panelTextMuted;

  static AppColorExtension light();
  static AppColorExtension dark();
  // Each colour blended linearly toward `other` (0 gives this set, 1 the other).
  AppColorExtension lerp(const AppColorExtension& other, double amount) const;
  bool operator==(const AppColorExtension&) const = default;
};

// Primary and on-primary of each palette (the same values as text and background).
QColor primaryColor();
QColor onPrimaryColor();
constexpr QRgb kErrorRgb = 0xFFDC2626;

// The colour set of the theme in force.
const AppColorExtension& appColors();
bool isDarkTheme();
void setActiveColors(const AppColorExtension& colors, bool dark);

// `c` with its alpha set to `opacity` (0..1).
QColor withOpacity(const QColor& c, double opacity);

}  // namespace zanvo::ui
