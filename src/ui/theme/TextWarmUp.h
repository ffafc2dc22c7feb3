#pragma once
// Loads ahead the font faces and glyphs that the next screen will draw, while a waiting screen
// (the first sync's) leaves the UI idle. The first time a face is asked for at a size, fontconfig
// looks it up and FreeType opens it, and each glyph is loaded once per face and size: about a
// quarter of the UI's time while the shell and the home are made and painted for the first time.
// Done here, a text in one font a turn, that work no longer holds the UI when they are.
#include <QList>
#include <QStringList>

class QObject;
class QWidget;

namespace zanvo::ui {

struct TextWarmUp {
  QStringList texts;    // shaped and painted in every text style, at every weight
  QStringList icons;    // Material icon names
  QList<int> iconSizes;
};

// Runs on `host` a step per turn of the event loop, starting a little after it is called; stops
// with `host`. Styles come from the style sheet in force, as `host`'s own widgets get them. The
// loaded fonts are held until `host` goes, so the font cache keeps them for the screen after it.
// Returns the warm-up (a hidden child of `host`), whose property "done" turns true at its end.
QObject* warmUpTextOn(QWidget* host, TextWarmUp work);

// Printable ASCII and, in Urdu, each letter in its joining forms: the glyphs any screen draws.
QStringList warmUpSampleTexts();

}  // namespace zanvo::ui
