#pragma once
// The light and dark themes: one builder over a palette, applied to the whole application
// through QPalette and a style sheet so every widget looks right without local styling.
#include "platform/state/State.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Roles.h"

#include <QFont>
#include <QString>

class QWidget;
class QLabel;

namespace zanvo::ui {

enum class ThemeMode { light, dark };

// The style sheet of a theme (exposed for tests and for windows outside the application).
QString buildStyleSheet(const AppColorExtension& c, bool dark, const QString& fontFamily);
// Applies the theme to the application: colour set, palette, default font and style sheet.
// An empty font family means "Inter".
void applyAppTheme(ThemeMode mode, const QString& fontFamily = {});

// For screens that must look the same whatever theme is (or is not yet) in force - the crash
// and start-up screens: the light theme's sheet on the screen itself, page background included.
// Roles inside it resolve against the light colours.
void useLightThemeOn(QWidget* screen);

// Text styles of the theme (typography: size and weight, with each style's usual colour).
// setTextRole tags a widget so the style sheet sizes it; setTextColor (Roles.h) changes only
// the colour. titleSmall is 13 px semibold, labelMedium 12 px semibold (banner and pill texts),
// overline the 11 px capitals of section headers, code the fixed-width font for ids and
// technical messages.
enum class TextRole {
  displayLarge, displayMedium, headlineMedium, titleLarge, titleMedium, bodyLarge, bodyMedium, bodySmall,
  labelLarge, labelSmall, muted, error, titleSmall, labelMedium, overline, code
};
void setTextRole(QWidget* w, TextRole role);
// Property "weight": 400, 500, 600 or 700 over the text style's own weight (a current item in
// bold, say).
void setTextWeight(QWidget* w, int weight);
// A label whose text is shown as written, never as markup (Qt would otherwise take a text
// that looks like HTML for rich text). Markup is only for labels that build it themselves from
// escaped parts.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent = nullptr);
// A tooltip showing `text` as written (a tooltip that looks like HTML is otherwise rendered as
// such); an empty text stays empty, so no tooltip shows.
QString plainToolTip(const QString& text);
// Fills `owner` with a borderless vertical scroll area and returns the widget inside it.
QWidget* makeScrollBody(QWidget* owner);

// Button variants: "filled", "outlined", "text", "chip" (with property "selected"); tool
// buttons: "circle".
void setVariant(QWidget* w, const char* variant);
// Property "compact": a 40 px button with 14 px text, or a field with less padding (for rows
// and dialogs).
void setCompact(QWidget* w);
// Re-polishes a widget after one of its style properties changed.
void repolish(QWidget* w);
// Re-polishes `root` and everything under it and repaints it, so painters that read the
// colours at paint time follow the theme in force.
void repolishTree(QWidget* root);

class ThemeModeNotifier : public state::Notifier<ThemeMode> {
public:
  ThemeModeNotifier();
  void set(ThemeMode mode);
  // Reads "theme_mode": "dark" or "light" sets the state; anything else leaves it.
  void restore();
};
extern const state::NotifierProvider<ThemeModeNotifier> themeModeProvider;

}  // namespace zanvo::ui
