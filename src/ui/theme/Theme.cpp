#include "ui/theme/Theme.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ReadingSide.h"

#include "i18n/LocaleSettings.h"
#include "platform/prefs/Preferences.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::ui {

namespace {
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

// A style sheet takes images only from files: the drop-down arrow in `color`, drawn once per
// colour into a folder that lives as long as the program. Empty when it cannot be written.
QString arrowImage(const QColor& color) {
  static QTemporaryDir dir;
  if (!qApp || !dir.isValid()) return {};
  const QString path = dir.filePath("arrow-" + color.name(QColor::HexRgb).mid(1) + ".png");
  if (QFileInfo::exists(path) || iconPixmap("expand_more", color, 18, 2.0).save(path)) return path;
  return {};
}
QString tickImage(const QColor& color) {
  static QTemporaryDir dir;
  if (!qApp || !dir.isValid()) return {};
  const QString path = dir.filePath("tick-" + color.name(QColor::HexRgb).mid(1) + ".png");
  if (QFileInfo::exists(path) || iconPixmap("check", color, 16, 2.0).save(path)) return path;
  return {};
}
QString rgba(const QColor& c, double a) {
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(a * 255));
}

// Surfaces: plain kinds, then the tinted kinds once per tone, then corner radii (last, so a
// radius given to one widget wins over its kind's usual corners).
QString surfaceRules(const AppColorExtension& c, const QColor& primary) {
  QString s;
  auto rule = [&s](const QString& selector, const QString& body) { s += selector + " { " + body + " }\n"; };
  auto kind = [](const char* k) { return QString("QWidget[surface=\"%1\"]").arg(k); };
  rule("QWidget#page, " + kind("page") + ", QWidget[surface=\"background\"]", "background: " + hex(c.background) + ";");
  rule(kind("raised") + ", QWidget[surface=\"surface\"]", "background: " + hex(c.surface) + "; border: none;");
  rule(kind("card") + ", QFrame[card=\"true\"]",
       QString("background: %1; border: 1px solid %2; border-radius: 12px;").arg(hex(c.surface), hex(c.border)));
  rule(kind("sheet"), QString("background: %1; border: 1px solid %2; border-bottom: none; border-top-left-radius: 16px;"
                              " border-top-right-radius: 16px;")
                          .arg(hex(c.surface), hex(c.border)));
  rule(kind("sunken"), QString("background: %1; border: none; border-radius: 10px;").arg(hex(c.surfaceAlt)));
  rule(kind("field"),
       QString("background: %1; border: 1px solid %2; border-radius: 10px;").arg(hex(c.background), hex(c.border)));
  rule(kind("divider") + ", QFrame[divider=\"true\"]", QString("background: %1; border: none;").arg(hex(c.border)));
  rule(kind("accent"), QString("background: %1; border: none; border-radius: 10px;").arg(hex(primary)));
  rule(kind("scrim"), "background: rgba(0,0,0,90); border: none;");
  rule(
      kind("panel"),
      QString("background: %1; border: 1px solid %2; border-radius: 12px;").arg(hex(c.panelMuted), hex(c.panelBorder)));
  for (ColorRole tone : kAllColorRoles) {
    const QColor col = roleColor(tone, c);
    const QString name = colorRoleName(tone);
    rule(kind(qPrintable("banner-" + name)),
         QString("background: %1; border: 1px solid %2; border-radius: 10px;").arg(rgba(col, 0.08), rgba(col, 0.5)));
    rule(kind(qPrintable("strip-" + name)),
         QString("background: %1; border: none; border-bottom: 1px solid %2;").arg(rgba(col, 0.15), rgba(col, 0.4)));
    rule(kind(qPrintable("chip-" + name)),
         QString("background: %1; color: %2; border: none; border-radius: 10px;").arg(rgba(col, 0.12), hex(col)));
    rule(kind(qPrintable("tint-" + name)),
         QString("background: %1; border: none; border-radius: 8px;").arg(rgba(col, 0.10)));
  }
  // A chip that is itself a label is a badge: small bold capitals-sized text with room around it.
  rule("QLabel[surface|=\"chip\"]", "font-size: 10px; font-weight: 700; padding: 2px 8px; border-radius: 8px;");
  // A box whose content failed validation (a picker field, say) has an error border.
  rule("QWidget[error=\"true\"]", QString("border: 1px solid %1;").arg(hex(c.error)));
  for (int r : kRadii) rule(QString("QWidget[radius=\"%1\"]").arg(r), QString("border-radius: %1px;").arg(r));
  return s;
}

const char* roleName(TextRole r) {
  switch (r) {
    case TextRole::displayLarge: return "displayLarge";
    case TextRole::displayMedium: return "displayMedium";
    case TextRole::headlineMedium: return "headlineMedium";
    case TextRole::titleLarge: return "titleLarge";
    case TextRole::titleMedium: return "titleMedium";
    case TextRole::bodyLarge: return "bodyLarge";
    case TextRole::bodyMedium: return "bodyMedium";
    case TextRole::bodySmall: return "bodySmall";
    case TextRole::labelLarge: return "labelLarge";
    case TextRole::labelSmall: return "labelSmall";
    case TextRole::muted: return "muted";
    case TextRole::error: return "error";
    case TextRole::titleSmall: return "titleSmall";
    case TextRole::labelMedium: return "labelMedium";
    case TextRole::overline: return "overline";
    case TextRole::code: return "code";
  }
  return "bodyLarge";
}
}  // namespace

QString buildStyleSheet(const AppColorExtension& c, bool dark, const QString& fontFamily) {
  const QColor primary = dark ? QColor(0xF4, 0xF1, 0xDE) : QColor(0x1A, 0x2E, 0x1A);
  const QColor onPrimary = dark ? QColor(0x17, 0x27, 0x17) : QColor(0xF7, 0xF5, 0xEE);
  const QString fam = fontFamily.isEmpty() ? QString(kInterFamily) : fontFamily;
  QString s;
  s += QString("* { font-family: \"%1\"; }\n").arg(fam);
  s += QString("QWidget { color: %1; font-size: 14px; }\n").arg(hex(c.text));
  s += surfaceRules(c, primary);
  // Text styles.
  struct R {
    const char* n;
    QColor col;
    int size;
    int weight;
  };
  const R roles[] = {{"displayLarge", c.text, 28, 600},      {"displayMedium", c.text, 22, 600},
                     {"headlineMedium", c.text, 20, 600},    {"titleLarge", c.text, 18, 600},
                     {"titleMedium", c.text, 16, 500},       {"bodyLarge", c.text, 14, 400},
                     {"bodyMedium", c.text, 13, 400},        {"bodySmall", c.textSecondary, 12, 400},
                     {"labelLarge", c.text, 14, 500},        {"labelSmall", c.textSecondary, 11, 500},
                     {"muted", c.textMuted, 12, 400},        {"error", c.error, 13, 500},
                     {"titleSmall", c.text, 13, 600},        {"labelMedium", c.textSecondary, 12, 600},
                     {"overline", c.textSecondary, 11, 700}, {"code", c.text, 12, 400}};
  for (const R& r : roles)
    s += QString("QLabel[textRole=\"%1\"] { color: %2; font-size: %3px; font-weight: %4; background: transparent; }\n")
             .arg(r.n, hex(r.col))
             .arg(r.size)
             .arg(r.weight);
  s += "QLabel[textRole=\"overline\"] { letter-spacing: 0.6px; }\n";
  s += QString("QLabel[textRole=\"code\"] { font-family: \"%1\"; }\n")
           .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  s += "QLabel { background: transparent; }\n";
  if (fam == QLatin1String(kNastaliqFamily)) {
    // Nastaliq ink reaches past the text's advance: a first letter's swash (bold "kaf", say) up
    // to the font's size to the right, a last letter's tail a quarter of it to the left. A
    // label clips at its own sides, so in Urdu each keeps that room beside its text, by its
    // text style's size. The sheet mirrors sides in a right-to-left layout, as every Urdu
    // screen is: its "left" is the right.
    auto inkRoom = [](int size) {
      return QString("padding-left: %1px; padding-right: %2px;").arg(size).arg((size + 3) / 4);
    };
    s += "QLabel { " + inkRoom(14) + " }\n";
    // Figures and Latin words on an Urdu button ("345 ml", "Refund Rs 80") come from the Latin
    // face, as on every other screen: the Urdu face has figures of its own but no Latin
    // letters, so "Rs" and its amount would stand in two faces. Urdu words still come from the
    // Urdu face, which the Latin one has no letters for.
    // So do labels, text fields and combo boxes: "آج کی فروخت Rs 4,829" reads its amount in one
    // face. A label sizes its lines by the faces its text really takes, so an Urdu line stands as
    // tall as the Urdu face draws it.
    s += QString(
             "QPushButton, QLabel, QLineEdit, QComboBox, QAbstractSpinBox, QTextEdit, QPlainTextEdit"
             " { font-family: \"%1\", \"%2\"; }\n")
             .arg(QLatin1String(kInterFamily), QLatin1String(kNastaliqFamily));
    for (const R& r : roles) s += QString("QLabel[textRole=\"%1\"] { %2 }\n").arg(r.n, inkRoom(r.size));
    // A Latin text pinned to a reading side needs no room (ui/widgets/TextAlign.h).
    // Nor the Nastaliq face, whose lines are twice as tall: a column of Latin names and
    // quantities (a bill's lines) keeps the height it has on an English screen.
    s += QString("QLabel[inkRoom=\"false\"] { padding-left: 0px; padding-right: 0px; font-family: \"%1\"; }\n")
             .arg(QLatin1String(kInterFamily));
    // Badges keep their own padding, wider than the ink needs; icons draw no text.
    s += "QLabel[surface|=\"chip\"] { padding: 2px 8px; }\n";
    s += "zanvo--ui--IconLabel { padding: 0; }\n";
  }
  // Buttons.
  s += QString(
           "QPushButton { border-radius: 10px; padding: 0 16px; min-height: 40px; font-size: 14px; font-weight: 500;"
           " background: %1; color: %2; border: 1px solid %3; }\n"
           "QPushButton:hover { background: %4; }\n"
           "QPushButton:disabled { color: %5; }\n")
           .arg(hex(c.surface), hex(c.text), hex(c.border), hex(c.surfaceAlt), hex(c.textMuted));
  s += QString(
           "QPushButton[variant=\"filled\"] { background: %1; color: %2; border: none; min-height: 48px;"
           " font-size: 16px; font-weight: 600; }\n"
           "QPushButton[variant=\"filled\"]:hover { background: %3; }\n"
           "QPushButton[variant=\"filled\"]:disabled { background: %4; color: %5; }\n"
           // A busy button is disabled but working: its ring needs the full fill behind it.
           "QPushButton[variant=\"filled\"][busy=\"true\"]:disabled { background: %1; color: %2; }\n")
           .arg(hex(primary), hex(onPrimary), hex(primary.lighter(dark ? 90 : 135)), rgba(primary, 0.35),
                rgba(onPrimary, 0.8));
  s += QString(
           "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
           " min-height: 48px; }\n"
           "QPushButton[variant=\"outlined\"]:hover { background: %3; }\n")
           .arg(hex(c.text), hex(c.border), rgba(primary, 0.06));
  s += QString(
           "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none; min-height: 32px;"
           " padding: 0 8px; }\n"
           "QPushButton[variant=\"text\"]:hover { background: %2; }\n"
           "QPushButton[variant=\"text\"]:disabled { color: %3; }\n")
           .arg(hex(primary), rgba(primary, 0.08), hex(c.textMuted));
  s += QString(
           "QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }\n"
           "QToolButton:hover { background: %1; }\n"
           "QToolButton[variant=\"circle\"] { background: %2; border: 1px solid %3; border-radius: 20px; }\n")
           .arg(rgba(primary, 0.08), hex(c.surface), hex(c.border));
  // Fields.
  s += QString(
           "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox { background: %1; color: %2;"
           " border: 1px solid %3; border-radius: 10px; padding: 10px 14px; selection-background-color: %4;"
           " selection-color: %5; }\n"
           "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 1.5px solid %6; }\n"
           "QLineEdit[error=\"true\"] { border: 1px solid %7; }\n"
           // The arrow's box is drawn without a frame of its own: the native one left a line through
           // the field beside the arrow right to left. Positions mirror with the reading direction.
           "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
           " border: none; background: transparent; }\n")
           .arg(hex(c.surface), hex(c.text), hex(c.border), hex(primary), hex(onPrimary), hex(primary), hex(c.error));
  if (const QString arrow = arrowImage(c.textSecondary); !arrow.isEmpty())
    s += QString("QComboBox::down-arrow { image: url(%1); width: 18px; height: 18px; }\n").arg(arrow);
  // Lists, scroll areas, menus, tooltips.
  s += QString(
           "QScrollArea { background: transparent; border: none; }\n"
           "QScrollArea > QWidget > QWidget { background: transparent; }\n"
           "QListView, QListWidget, QTreeView { background: %1; border: none; }\n")
           .arg(hex(c.surface));
  s += QString(
           "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
           "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }\n"
           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }\n"
           "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
           "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }\n")
           .arg(hex(c.border));
  s += QString(
           "QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px; }\n"
           "QMenu::item { padding: 8px 16px; border-radius: 6px; color: %3; }\n"
           "QMenu::item:selected { background: %4; }\n"
           "QToolTip { background: %5; color: %6; border: none; padding: 4px 8px; border-radius: 6px; }\n")
           .arg(hex(c.surface), hex(c.border), hex(c.text), rgba(primary, 0.08), hex(primary), hex(onPrimary));
  s += QString(
           "QProgressBar { background: %1; border: none; border-radius: 3px; max-height: 6px; }\n"
           "QProgressBar::chunk { background: %2; border-radius: 3px; }\n")
           .arg(hex(c.border), hex(primary));
  s += QString("QCheckBox, QRadioButton { background: transparent; }\n");
  // The box of a check box drawn here: the platform's frame all but vanished on the dark
  // surface, so an unchecked box looked like no box at all.
  s += QString(
           "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; border-radius: 4px;"
           " background: %2; }\n"
           "QCheckBox::indicator:checked { border-color: %3; background: %3; }\n"
           "QCheckBox::indicator:disabled { border-color: %4; }\n")
           .arg(hex(c.textSecondary), hex(c.surface), hex(primary), hex(c.border));
  if (const QString tick = tickImage(onPrimary); !tick.isEmpty())
    s += QString("QCheckBox::indicator:checked { image: url(%1); }\n").arg(tick);
  // Keys of the PIN pad: 60 px tall whatever the face (a zero minimum let a pad in a roomy
  // column shrink its keys to the digits' height). Digits in the Latin face: the Urdu face's tall
  // line would push them to the bottom of the key.
  s +=
      QString(
          "QPushButton[variant=\"key\"] { font-size: 22px; font-weight: 600; border: 1px solid %1; border-radius: 10px;"
          " background: %2; color: %3; padding: 0; min-height: 58px; font-family: \"%6\"; }\n"
          "QPushButton[variant=\"key\"]:hover { background: %4; }\n"
          "QPushButton[variant=\"key\"]:disabled { color: %5; }\n")
          .arg(hex(c.border), hex(c.surface), hex(c.text), hex(c.surfaceAlt), hex(c.textMuted), kInterFamily);
  s += "QPushButton[compact=\"true\"] { min-height: 40px; font-size: 14px; }\n"
       "QLineEdit[compact=\"true\"] { padding: 6px 10px; }\n";
  s += QString(
           "QPushButton[variant=\"chip\"] { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
           " min-height: 32px; padding: 0 12px; font-size: 13px; font-weight: 500; }\n"
           "QPushButton[variant=\"chip\"]:hover { background: %4; }\n"
           "QPushButton[variant=\"chip\"][selected=\"true\"] { background: %5; color: %6; border: 1px solid %5; }\n"
           "QPushButton[variant=\"chip\"]:disabled { color: %7; }\n")
           .arg(hex(c.surface), hex(c.text), hex(c.border), rgba(primary, 0.08), hex(primary), hex(onPrimary),
                hex(c.textMuted));
  // Colour roles come last so they win over a text style's usual colour.
  for (ColorRole role : kAllColorRoles)
    s += QString("QWidget[textColor=\"%1\"] { color: %2; }\n").arg(colorRoleName(role), hex(roleColor(role, c)));
  s += "QWidget[textColor=\"money\"] { font-weight: 600; }\n";
  for (int w : {400, 500, 600, 700}) s += QString("QWidget[weight=\"%1\"] { font-weight: %1; }\n").arg(w);
  if (fam == QLatin1String(kNastaliqFamily)) {
    // With the Latin face first, a bold Urdu word is drawn from the Urdu face's own bold cut,
    // whose long words fall apart (letters dropped below the line). Semibold keeps the Urdu
    // face's regular cut and still sets the Latin words and figures apart.
    s += "QLabel[weight=\"700\"], QLabel[textRole=\"overline\"], QLabel[surface|=\"chip\"] { font-weight: 600; }\n";
  }
  return s;
}

void applyAppTheme(ThemeMode mode, const QString& fontFamily) {
  useReadingSideStyle();
  registerAppFonts();
  const bool dark = mode == ThemeMode::dark;
  const AppColorExtension c = dark ? AppColorExtension::dark() : AppColorExtension::light();
  setActiveColors(c, dark);
  if (!qApp) return;
  const QColor primary = primaryColor();
  QPalette pal;
  pal.setColor(QPalette::Window, c.background);
  pal.setColor(QPalette::WindowText, c.text);
  pal.setColor(QPalette::Base, c.surface);
  pal.setColor(QPalette::AlternateBase, c.surfaceAlt);
  pal.setColor(QPalette::Text, c.text);
  pal.setColor(QPalette::Button, c.surface);
  pal.setColor(QPalette::ButtonText, c.text);
  pal.setColor(QPalette::Highlight, primary);
  pal.setColor(QPalette::HighlightedText, onPrimaryColor());
  pal.setColor(QPalette::PlaceholderText, c.textMuted);
  pal.setColor(QPalette::ToolTipBase, primary);
  pal.setColor(QPalette::ToolTipText, onPrimaryColor());
  pal.setColor(QPalette::Mid, c.border);
  pal.setColor(QPalette::Disabled, QPalette::Text, c.textMuted);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, c.textMuted);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, c.textMuted);
  QApplication::setPalette(pal);
  const QString fam = fontFamily.isEmpty() ? QString(kInterFamily) : fontFamily;
  QFont f(fam);
  f.setPixelSize(14);
  f.setHintingPreference(QFont::PreferNoHinting);
  QApplication::setFont(f);
  forgetLatinFigureFonts();  // fonts kept for the face the program had until now
  // Replacing the application's sheet re-polishes every widget in place; painters read the
  // colours when they paint, so a repaint of each window finishes the switch.
  qApp->setStyleSheet(buildStyleSheet(c, dark, fam));
  for (QWidget* w : QApplication::topLevelWidgets()) w->update();
}

void setTextRole(QWidget* w, TextRole role) {
  w->setProperty("textRole", roleName(role));
  repolish(w);
}

// These screens speak the saved language before any theme has set a face: Urdu in Nastaliq.
void useLightThemeOn(QWidget* screen) {
  useReadingSideStyle();
  registerAppFonts();
  const bool urdu = LocaleSettings::instance().currentLocale() == AppLocale::ur;
  forgetLatinFigureFonts();
  screen->setStyleSheet(
      buildStyleSheet(AppColorExtension::light(), false, urdu ? QString::fromLatin1(kNastaliqFamily) : QString()));
  setSurface(screen, Surface::page);
}

void setCompact(QWidget* w) {
  w->setProperty("compact", true);
  repolish(w);
}

void setTextWeight(QWidget* w, int weight) {
  w->setProperty("weight", weight);
  repolish(w);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Labels show names, notes and addresses typed on other devices: never read them as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  return l;
}

QString plainToolTip(const QString& text) {
  return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  setTextRole(l, role);
  return l;
}

void setVariant(QWidget* w, const char* variant) {
  w->setProperty("variant", variant);
  repolish(w);
  w->setCursor(Qt::PointingHandCursor);
}

void repolish(QWidget* w) {
  // A widget not polished yet is polished once when it is shown (or asked to be), with every
  // property set by then: styling it again for each property set while it is built was most of
  // the cost of making a page.
  if (!w->style() || !w->testAttribute(Qt::WA_WState_Polished)) return;
  w->style()->unpolish(w);
  w->style()->polish(w);
}

void repolishTree(QWidget* root) {
  repolish(root);
  for (QWidget* w : root->findChildren<QWidget*>()) repolish(w);
  root->update();
}

ThemeModeNotifier::ThemeModeNotifier() : Notifier(ThemeMode::light) {}

void ThemeModeNotifier::set(ThemeMode mode) {
  setState(mode);
  preferences().setString("theme_mode", mode == ThemeMode::dark ? "dark" : "light");
}

void ThemeModeNotifier::restore() {
  const auto stored = preferences().getString("theme_mode");
  if (stored == QString("dark"))
    setState(ThemeMode::dark);
  else if (stored == QString("light"))
    setState(ThemeMode::light);
}

const state::NotifierProvider<ThemeModeNotifier> themeModeProvider{"themeModeProvider",
                                                                   [](state::Ref&) {
                                                                     auto n = std::make_unique<ThemeModeNotifier>();
                                                                     // The saved mode follows right after the first read, as it does when the store answers later.
                                                                     n->restore();
                                                                     return n;
                                                                   },
                                                                   state::keepAlive};

QWidget* makeScrollBody(QWidget* owner) {
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(owner);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  scroll->setWidget(body);
  outer->addWidget(scroll);
  return body;
}

}  // namespace zanvo::ui
