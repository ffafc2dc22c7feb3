/*
 * Keeps the active palette and dark flag in two globals, and provides the light and dark palettes
 * and a blend of two palettes. Until setActiveColors() is called, the light palette is active.
 */
#include "ui/theme/AppColors.h"

namespace zanvo::ui {

namespace {
// fromRgba keeps the alpha byte, which fromRgb would ignore.
QColor c(QRgb v) { return QColor::fromRgba(v); }
AppColorExtension g_colors = AppColorExtension::light();
bool g_dark = false;

QColor mix(const QColor& a, const QColor& b, double t) {
  // Adding 0.5 before the cut to int rounds to the nearest value: from 100 to 201 at 0.5 gives
  // 151. Keep t within 0 to 1, or a channel can leave its range.
  auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}
}  // namespace

AppColorExtension AppColorExtension::light() {
  return {c(0xFFF7F5EE), c(0xFFFFFFFF), c(0xFFF7F5EE), c(0xFFE0DED5), c(0xFF1A2E1A), c(0xFF5A6A5A),
          c(0xFF8B9889), c(0xFF5A8A4A), c(0xFFB8852E), c(0xFF4A7A91), c(kErrorRgb), c(0xFFFFFFFF),
          c(0xFFEFEDE5), c(0xFFE0DED5), c(0xFF1A2E1A), c(0xFF5A6A5A), c(0xFF8B9889)};
}

AppColorExtension AppColorExtension::dark() {
  return {c(0xFF172717), c(0xFF1F2F1F), c(0xFF2A3A2A), c(0xFF2A3A2A), c(0xFFF4F1DE), c(0xFFA5A293),
          c(0xFF757468), c(0xFF7FB069), c(0xFFD4A574), c(0xFF8AB0C4), c(kErrorRgb), c(0xFF1F2F1F),
          c(0xFF2A3A2A), c(0xFF2A3A2A), c(0xFFF4F1DE), c(0xFFA5A293), c(0xFF757468)};
}

AppColorExtension AppColorExtension::lerp(const AppColorExtension& o, double t) const {
  // The values are positional, in the same order as in light() and dark(), so a new field needs
  // its place in all three.
  return {mix(background, o.background, t), mix(surface, o.surface, t), mix(surfaceAlt, o.surfaceAlt, t),
          mix(border, o.border, t), mix(text, o.text, t), mix(textSecondary, o.textSecondary, t),
          mix(textMuted, o.textMuted, t), mix(success, o.success, t), mix(warning, o.warning, t),
          mix(info, o.info, t), mix(error, o.error, t), mix(panel, o.panel, t), mix(panelMuted, o.panelMuted, t),
          mix(panelBorder, o.panelBorder, t), mix(panelText, o.panelText, t),
          mix(panelTextSecondary, o.panelTextSecondary, t), mix(panelTextMuted, o.panelTextMuted, t)};
}

QColor primaryColor() { return g_dark ? c(0xFFF4F1DE) : c(0xFF1A2E1A); }
QColor onPrimaryColor() { return g_dark ? c(0xFF172717) : c(0xFFF7F5EE); }

const AppColorExtension& appColors() { return g_colors; }
bool isDarkTheme() { return g_dark; }
// The primary colours follow the flag and not the palette, so pass a matching pair. Nothing is
// signalled here, but references from appColors() see the new values.
void setActiveColors(const AppColorExtension& colors, bool dark) {
  g_colors = colors;
  g_dark = dark;
}

QColor withOpacity(const QColor& col, double opacity) {
  QColor out = col;
  // Replaces the colour's own alpha instead of multiplying it.
  out.setAlphaF(float(opacity));
  return out;
}

}  // namespace zanvo::ui
