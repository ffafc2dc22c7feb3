#pragma once
// Named roles of the program's look. A widget says what it is - a muted text, a card, an error
// banner - by a dynamic property; the one application style sheet (Theme.cpp) gives each role
// its colours, and painters resolve roles when they paint. No widget holds a colour of its own,
// so a theme switch is a re-polish and nothing is rebuilt.
//
// Typography (size and weight) is TextRole in Theme.h; colour is ColorRole here. A label can
// carry both: makeLabel(text, TextRole::bodySmall) then setTextColor(label, ColorRole::error).
#include "ui/theme/AppColors.h"

#include <QString>
#include <optional>

class QWidget;

namespace zanvo::ui {

// What a text or an icon means. Each resolves to one named colour of the theme.
enum class ColorRole {
  primary,    // the main text colour (and the brand colour: the two are the same)
  secondary,  // supporting text
  muted,      // hints, placeholders, chevrons
  error,
  money,  // amounts: the main text colour at a heavier weight
  success,
  warning,
  info,
  onPrimary,  // text and icons on a filled primary surface
  border,
};
inline constexpr ColorRole kAllColorRoles[] = {
    ColorRole::primary, ColorRole::secondary, ColorRole::muted, ColorRole::error,     ColorRole::money,
    ColorRole::success, ColorRole::warning,   ColorRole::info,  ColorRole::onPrimary, ColorRole::border};
const char* colorRoleName(ColorRole role);
QColor roleColor(ColorRole role, const AppColorExtension& colors);
// In the theme in force.
QColor roleColor(ColorRole role);
// Property "textColor": the widget's text (a label, a text button) takes the role's colour.
void setTextColor(QWidget* w, ColorRole role);

// What a box is. Tinted kinds (banner, strip, chip, tint) take a ColorRole as their tone.
// Children of a surface keep their own look: a surface styles only its own box.
enum class Surface {
  page,     // the window background
  raised,   // the surface colour, no border (sidebar, drawer)
  card,     // surface, border, 12 px corners
  sheet,    // a bottom sheet's panel: surface, border, rounded top
  sunken,   // the alternate surface: icon squares, quiet boxes
  field,    // looks like an input: background, border, 10 px corners
  divider,  // a 1 px line in the border colour
  accent,   // filled with the primary colour (logo boxes); put onPrimary content on it
  scrim,    // the dark veil behind drawers and sheets
  panel,    // the muted panel colours with their border, 12 px corners (snack bars)
  banner,   // tone at 8 % with a tone border, 10 px corners (error and notice boxes)
  strip,    // tone at 15 % with a tone line under it (full-width sync banners)
  chip,     // tone at 12 %, text in the tone, rounded (pills, badges)
  tint,     // tone at 10 %, no border (selected rows, avatar circles)
};
inline constexpr Surface kAllSurfaces[] = {Surface::page,   Surface::raised, Surface::card,    Surface::sheet,
                                           Surface::sunken, Surface::field,  Surface::divider, Surface::accent,
                                           Surface::scrim,  Surface::panel,  Surface::banner,  Surface::strip,
                                           Surface::chip,   Surface::tint};
const char* surfaceName(Surface s);
bool isTinted(Surface s);
// The "surface" property's value: the kind, with "-tone" for the tinted kinds ("banner-error").
QString surfaceValue(Surface s, std::optional<ColorRole> tone = std::nullopt);
// Sets property "surface" and turns on the styled background. Tinted kinds without a tone
// take the primary colour.
void setSurface(QWidget* w, Surface s, std::optional<ColorRole> tone = std::nullopt);
// Property "radius": corner radius of a surface, one of kRadii (others round to the nearest).
inline constexpr int kRadii[] = {0, 2, 4, 8, 9, 10, 12, 16, 20, 24, 36};
void setRadius(QWidget* w, int px);

// Spacing steps for margins and gaps.
namespace space {
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 12;
inline constexpr int lg = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 24;
inline constexpr int page = 24;  // a page's outer margin
}  // namespace space

}  // namespace zanvo::ui
