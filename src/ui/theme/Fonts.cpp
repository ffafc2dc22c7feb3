#include "ui/theme/Fonts.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace zanvo::ui {

namespace {
QString g_iconFamily;
bool g_done = false;

QString addFont(const QString& path) {
  if (!QFile::exists(path)) return {};
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return {};
  const QStringList fams = QFontDatabase::applicationFontFamilies(id);
  return fams.isEmpty() ? QString() : fams.first();
}

QString findFile(const QStringList& dirs, const QString& name) {
  for (const QString& d : dirs) {
    const QString p = QDir(d).filePath(name);
    if (QFile::exists(p)) return p;
  }
  return {};
}
}  // namespace

QString registerAppFonts() {
  if (g_done) return g_iconFamily;
  g_done = true;
  const QStringList interDirs = {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter"};
  QString interFamily;
  for (const char* f : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                        "Inter-Regular.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"}) {
    const QString fam = addFont(findFile(interDirs, f));
    if (!fam.isEmpty()) interFamily = fam;
  }
  if (interFamily.isEmpty() && !QFontDatabase::families().contains("Inter"))
    QFont::insertSubstitutions("Inter", {"DejaVu Sans", "Liberation Sans", "Sans Serif"});

  const QStringList notoDirs = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
  QString nastaliq;
  for (const char* f : {"NotoNastaliqUrdu-Regular.ttf", "NotoNastaliqUrdu-Bold.ttf"}) {
    const QString fam = addFont(findFile(notoDirs, f));
    if (!fam.isEmpty()) nastaliq = fam;
  }
  // Urdu text falls back to Naskh or any Arabic-script font when Nastaliq is missing.
  QStringList urduChain;
  if (!nastaliq.isEmpty()) urduChain << nastaliq;
  urduChain << "Noto Nastaliq Urdu" << "Noto Naskh Arabic" << "Noto Sans Arabic" << "DejaVu Sans";
  QFont::insertSubstitutions(kNastaliqFamily, urduChain);

  g_iconFamily =
      addFont(findFile({"/usr/share/fonts/truetype/material-design-icons-iconfont"}, "MaterialIcons-Regular.ttf"));
  return g_iconFamily;
}

QString iconFontFamily() {
  if (!g_done) registerAppFonts();
  return g_iconFamily;
}

QString resolveFamily(const QString& alias) {
  const QStringList subs = QFont::substitutes(alias);
  for (const QString& s : subs)
    if (QFontDatabase::families().contains(s)) return s;
  return alias;
}

namespace {
// Rows and cards ask for the same few fonts in every paint. A font made afresh has to find its
// faces again each time; a kept one has them at hand, and its metrics with them. Keyed by the
// whole font (families, size, weight, style), so two rows' fonts never share an entry.
QHash<QFont, QFont>& latinFirstFonts() {
  static QHash<QFont, QFont> fonts;
  return fonts;
}
constexpr qsizetype kMostKeptFonts = 256;  // far above what the screens use; a bound all the same
}  // namespace

QFont withLatinFigures(const QFont& font) {
  const QStringList families = font.families();
  if (families.isEmpty() || families.first() != QLatin1String(kNastaliqFamily)) return font;
  auto& kept = latinFirstFonts();
  if (const auto it = kept.constFind(font); it != kept.constEnd()) return it.value();
  if (kept.size() >= kMostKeptFonts) kept.clear();
  QFont out(font);
  out.setFamilies(QStringList{QString::fromLatin1(kInterFamily)} + families);
  // Bold would take the Urdu face's own bold cut, whose long words fall apart; semibold keeps
  // its regular cut. Heavier fonts set amounts alone, which never reach the Urdu face.
  if (out.weight() >= QFont::Bold && out.weight() < QFont::ExtraBold) out.setWeight(QFont::DemiBold);
  kept.insert(font, out);
  return out;
}

int textLineHeight(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  if (text.isEmpty()) return fm.height();
  const int laidOut = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextSingleLine, text).height();
  return std::max({fm.height(), laidOut, fm.boundingRect(text).height()});
}

void forgetLatinFigureFonts() { latinFirstFonts().clear(); }

qsizetype keptLatinFigureFonts() { return latinFirstFonts().size(); }

}  // namespace zanvo::ui
