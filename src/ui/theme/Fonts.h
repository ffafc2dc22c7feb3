#pragma once
// Registers the program's fonts: Inter for the Latin-script languages, Noto Nastaliq Urdu
// under the family alias "NastaliqUrdu", and the Material icon font.
#include <QString>
#include <QtGlobal>

class QFont;

namespace zanvo::ui {

inline const char* kInterFamily = "Inter";
inline const char* kNastaliqFamily = "NastaliqUrdu";

// Safe to call more than once; returns the icon font's family name (empty when missing).
QString registerAppFonts();
QString iconFontFamily();
// The family that really draws `alias` ("NastaliqUrdu" -> "Noto Nastaliq Urdu").
QString resolveFamily(const QString& alias);
// `font` with the Latin face before the Urdu one, for text painted by hand: figures and Latin
// words in an Urdu text come from the Latin face, as the style sheet has buttons do.
// A font not in the Urdu face comes back as it is.
// The height one line of `text` takes in `font`: the font's own line, or taller where the text
// takes a later face of the font's list (Urdu words behind the Latin face) or its ink reaches
// past the line (Nastaliq dots and swashes).
int textLineHeight(const QFont& font, const QString& text);
// Kept per font until the theme's face or the language changes (forgetLatinFigureFonts).
QFont withLatinFigures(const QFont& font);
void forgetLatinFigureFonts();
qsizetype keptLatinFigureFonts();  // how many fonts are kept, for tests

}  // namespace zanvo::ui
