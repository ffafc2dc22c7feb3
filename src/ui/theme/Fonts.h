#pragma once
// Registers the program's fonts: Inter for the Latin-script languages, Noto Nastaliq Urdu
// under the family alias "NastaliqUrdu", and the Material icon font.
#include <QString>

namespace zanvo::ui {

inline const char* kInterFamily = "Inter";
inline const char* kNastaliqFamily = "NastaliqUrdu";

// Safe to call more than once; returns the icon font's family name (empty when missing).
QString registerAppFonts();
QString iconFontFamily();
// The family that really draws `alias` ("NastaliqUrdu" -> "Noto Nastaliq Urdu").
QString resolveFamily(const QString& alias);

}  // namespace zanvo::ui
