/*
 * Turns roles and surfaces into the strings that the style sheet matches as widget properties, and
 * roles into colours for code that paints by hand. Each setter stores its property first and then
 * re-polishes the widget, because a changed property alone does not make Qt match the sheet's
 * rules again. The strings are a contract with the sheet's selectors, so a name changed here must
 * change there too.
 */
#include "ui/theme/Roles.h"

#include <QStyle>
#include <QWidget>

#include <cstdlib>

namespace zanvo::ui {

namespace {
void repolishNow(QWidget* w) {
  // Not polished yet: its first polish reads the property (see repolish in Theme.cpp).
  if (!w->style() || !w->testAttribute(Qt::WA_WState_Polished)) return;
  // Unpolish drops what the old property value gave the widget, and polish then matches the rules
  // against the new one.
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}
}  // namespace

const char* colorRoleName(ColorRole role) {
  switch (role) {
    case ColorRole::primary: return "primary";
    case ColorRole::secondary: return "secondary";
    case ColorRole::muted: return "muted";
    case ColorRole::error: return "error";
    case ColorRole::money: return "money";
    case ColorRole::success: return "success";
    case ColorRole::warning: return "warning";
    case ColorRole::info: return "info";
    case ColorRole::onPrimary: return "onPrimary";
    case ColorRole::border: return "border";
  }
  // Reached only by a value outside the enum, such as a cast integer. The switch has no default,
  // so a compiler can warn when a new role lacks its case.
  return "primary";
}

QColor roleColor(ColorRole role, const AppColorExtension& c) {
  switch (role) {
    case ColorRole::primary:
    case ColorRole::money: return c.text;
    case ColorRole::secondary: return c.textSecondary;
    case ColorRole::muted: return c.textMuted;
    case ColorRole::error: return c.error;
    case ColorRole::success: return c.success;
    case ColorRole::warning: return c.warning;
    case ColorRole::info: return c.info;
    // The filled primary is the text colour, so what sits on it takes the page colour.
    case ColorRole::onPrimary: return c.background;
    case ColorRole::border: return c.border;
  }
  return c.text;
}

// Looks the set up on each call; a colour stored by the caller would go stale at the next theme
// switch.
QColor roleColor(ColorRole role) { return roleColor(role, appColors()); }

void setTextColor(QWidget* w, ColorRole role) {
  w->setProperty("textColor", colorRoleName(role));
  repolishNow(w);
}

const char* surfaceName(Surface s) {
  switch (s) {
    case Surface::page: return "page";
    case Surface::raised: return "raised";
    case Surface::card: return "card";
    case Surface::sheet: return "sheet";
    case Surface::sunken: return "sunken";
    case Surface::field: return "field";
    case Surface::divider: return "divider";
    case Surface::accent: return "accent";
    case Surface::scrim: return "scrim";
    case Surface::panel: return "panel";
    case Surface::banner: return "banner";
    case Surface::strip: return "strip";
    case Surface::chip: return "chip";
    case Surface::tint: return "tint";
  }
  return "page";
}

bool isTinted(Surface s) {
  return s == Surface::banner || s == Surface::strip || s == Surface::chip || s == Surface::tint;
}

QString surfaceValue(Surface s, std::optional<ColorRole> tone) {
  // A tinted kind and its tone travel as one value ("banner-error"), so a radius rule of the
  // same weight declared later can still change its corners.
  if (!isTinted(s)) return surfaceName(s);
  // A chip without a tone gives "chip-primary"; for a card the tone is dropped above and the value
  // is plain "card".
  return QString(surfaceName(s)) + "-" + colorRoleName(tone.value_or(ColorRole::primary));
}

void setSurface(QWidget* w, Surface s, std::optional<ColorRole> tone) {
  // Without this attribute a QWidget subclass may not paint the background the sheet gives it.
  w->setAttribute(Qt::WA_StyledBackground);
  w->setProperty("surface", surfaceValue(s, tone));
  repolishNow(w);
}

// Snaps to the nearest listed radius. The list ascends and the comparison is strict, so a tie
// keeps the smaller one: 14 lies 2 from both 12 and 16 and gives 12. Values past the ends take the
// end, so 50 gives 36 and a negative one 0.
void setRadius(QWidget* w, int px) {
  int best = kRadii[0];
  for (int r : kRadii)
    if (std::abs(r - px) < std::abs(best - px)) best = r;
  w->setProperty("radius", best);
  repolishNow(w);
}

}  // namespace zanvo::ui
