// How the style sheet draws the controls it shapes, read from their pixels in both themes and
// both reading directions: a drop-down's field has no line through it and its arrow sits at the
// reading end; a busy ring stands out from what it turns on, filled buttons included; a number
// pad keeps its order and centres its digits in the Urdu face too.
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Keypad.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zanvo::ui;

namespace {

struct ThemeCase {
  ThemeMode mode;
  const char* name;
};
const ThemeCase kThemes[] = {{ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}};
const Qt::LayoutDirection kDirections[] = {Qt::LeftToRight, Qt::RightToLeft};

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool differs(const QColor& a, const QColor& b, int tol) {
  return std::abs(a.red() - b.red()) > tol || std::abs(a.green() - b.green()) > tol ||
         std::abs(a.blue() - b.blue()) > tol;
}

double luminance(const QColor& c) {
  auto ch = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` has against `ground`.
double bestContrast(const QImage& img, const QRect& area, const QColor& ground) {
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, contrast(img.pixelColor(x, y), ground));
  return best;
}

void saveShot(const QImage& img, const QString& name) { img.save(zanvo::test::screenshotDir() + "/" + name + ".png"); }

}  // namespace

TEST(ControlsLook, DropDownHasNoStrayLineAndItsArrowAtTheReadingEnd) {
  for (const ThemeCase& theme : kThemes) {
    applyAppTheme(theme.mode);
    for (Qt::LayoutDirection dir : kDirections) {
      const QString at = QString("%1 %2").arg(theme.name, dir == Qt::RightToLeft ? "rtl" : "ltr");
      QWidget host;
      host.setLayoutDirection(dir);
      host.setObjectName("page");
      host.setAttribute(Qt::WA_StyledBackground);
      auto* lay = new QHBoxLayout(&host);
      lay->setContentsMargins(12, 12, 12, 12);
      auto* combo = new QComboBox(&host);
      combo->addItem(QString());  // no text: the field is its fill, the arrow and any line
      combo->setFixedSize(240, 48);
      lay->addWidget(combo);
      host.show();
      settle();
      const QImage img = combo->grab().toImage();
      saveShot(host.grab().toImage(), "controls-combo-" + QString(at).replace(' ', '-'));
      const QColor fill = img.pixelColor(img.width() / 2, img.height() / 2);
      // Inside the frame's rounded border.
      const int top = 8, bottom = img.height() - 9, rows = bottom - top + 1;
      std::vector<int> inked;
      for (int x = 6; x < img.width() - 6; ++x) {
        int n = 0;
        for (int y = top; y <= bottom; ++y) n += differs(img.pixelColor(x, y), fill, 24) ? 1 : 0;
        EXPECT_LT(n, rows * 6 / 10) << at.toStdString() << ": a line through the field at x=" << x;
        if (n > 0) inked.push_back(x);
      }
      ASSERT_FALSE(inked.empty()) << at.toStdString() << ": no arrow";
      // Every mark is the arrow, in the last 40 px at the reading end.
      const bool rtl = dir == Qt::RightToLeft;
      for (int x : inked) {
        if (rtl) {
          EXPECT_LT(x, 40) << at.toStdString() << ": ink at x=" << x;
        } else {
          EXPECT_GE(x, img.width() - 40) << at.toStdString() << ": ink at x=" << x;
        }
      }
    }
  }
  applyAppTheme(ThemeMode::light);
}

// A drop-down's chosen text starts at the reading end of its field, the arrow's other end, in
// Latin ("5 kg · 24", a figure) as in Urdu: on an Urdu screen a Latin one at the left reads as
// split from its label above it. The layout check names such a drop-down.
TEST(ControlsLook, DropDownTextStartsAtTheReadingEnd) {
  applyAppTheme(ThemeMode::light);
  struct Case {
    const char* what;
    QString text;
  };
  const Case cases[] = {
      {"size and count", QString::fromUtf8("5 kg \u00b7 24")},
      {"amount", QStringLiteral("Rs 1,250")},
      {"Urdu words", QString::fromUtf8("\u0686\u06be\u0648\u0679\u0627 \u067e\u06cc\u06a9")},
  };
  for (Qt::LayoutDirection dir : kDirections) {
    const bool rtl = dir == Qt::RightToLeft;
    for (const Case& c : cases) {
      const std::string at = std::string(c.what) + (rtl ? " rtl" : " ltr");
      QWidget host;
      host.setLayoutDirection(dir);
      host.setObjectName("page");
      host.setAttribute(Qt::WA_StyledBackground);
      auto* lay = new QHBoxLayout(&host);
      auto* combo = new QComboBox(&host);
      combo->addItem(c.text);
      combo->setFixedSize(320, 48);
      lay->addWidget(combo);
      host.show();
      settle();
      // The field's ink, the arrow's 40 px at the far end left out.
      const QImage img = combo->grab().toImage();
      saveShot(img, QString("controls-combo-text-%1-%2").arg(int(&c - cases)).arg(rtl ? "rtl" : "ltr"));
      const QColor fill = img.pixelColor(img.width() / 2, 6);
      int minX = img.width(), maxX = -1;
      for (int y = 8; y < img.height() - 8; ++y)
        for (int x = rtl ? 40 : 8; x < (rtl ? img.width() - 8 : img.width() - 40); ++x)
          if (differs(img.pixelColor(x, y), fill, 60)) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
          }
      ASSERT_GE(maxX, 0) << at;
      if (rtl) {
        EXPECT_GT(maxX, img.width() - 40) << at << ": text ends at x=" << maxX;
      } else {
        EXPECT_LT(minX, 40) << at << ": text starts at x=" << minX;
      }
      EXPECT_EQ(zanvo::testing::layoutProblems(&host), QStringList()) << at;
    }
  }
}

// The ring in the middle of a filled button (enabled or, as while it works, disabled), of an
// outlined one, and on the page itself.
TEST(ControlsLook, BusyRingStandsOutFromWhatItTurnsOn) {
  for (const ThemeCase& theme : kThemes) {
    applyAppTheme(theme.mode);
    for (const char* variant : {"filled", "outlined", ""})
      for (bool enabled : {true, false}) {
        const QString at =
            QString("%1 %2 %3").arg(theme.name, *variant ? variant : "page", enabled ? "enabled" : "disabled");
        QWidget host;
        host.setObjectName("page");
        host.setAttribute(Qt::WA_StyledBackground);
        host.resize(240, 80);
        QWidget* ground = &host;
        if (*variant) {
          auto* button = new QPushButton(&host);
          setVariant(button, variant);
          button->setGeometry(10, 10, 220, 56);
          button->setEnabled(enabled);
          ground = button;
        }
        auto* ring = new Spinner(22, ground);
        ring->move((ground->width() - 22) / 2, (ground->height() - 22) / 2);
        host.show();
        ring->show();
        settle();
        const QImage img = host.grab().toImage();
        const QPoint corner = ground->mapTo(&host, QPoint(16, ground->height() / 2));
        const QColor behind = img.pixelColor(corner);
        const QRect ringArea(ring->mapTo(&host, QPoint(0, 0)), ring->size());
        EXPECT_GE(bestContrast(img, ringArea, behind), 4.5) << at.toStdString();
        // A busy filled button keeps its fill: it reads as working, not greyed out.
        if (QString(variant) == "filled") {
          EXPECT_LT(contrast(behind, primaryColor()), 1.1)
              << at.toStdString() << " fill " << behind.name().toStdString();
        }
        // Hiding the ring gives the button its own look back.
        ring->hide();
        settle();
        if (QString(variant) == "filled" && !enabled) {
          EXPECT_GT(contrast(host.grab().toImage().pixelColor(corner), primaryColor()), 1.1) << at.toStdString();
        }
      }
  }
  applyAppTheme(ThemeMode::light);
}

// On an Urdu page a number pad still reads 1 2 3 from the left, and each digit sits in the middle
// of its key rather than at its foot (the Urdu face's line is far taller than a digit).
TEST(ControlsLook, NumberPadKeepsItsOrderAndCentresItsDigits) {
  for (const char* family : {"Inter", "NastaliqUrdu"})
    for (Qt::LayoutDirection dir : kDirections) {
      applyAppTheme(ThemeMode::light, family);
      const QString at = QString("%1 %2").arg(family, dir == Qt::RightToLeft ? "rtl" : "ltr");
      QWidget host;
      host.setLayoutDirection(dir);
      auto* lay = new QHBoxLayout(&host);
      auto* pad = new Keypad({"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", kBackspaceKey}, {kBackspaceKey},
                             ColorRole::error, &host);
      pad->setFixedSize(300, 260);
      lay->addWidget(pad);
      host.show();
      settle();
      EXPECT_LT(pad->button("1")->x(), pad->button("3")->x()) << at.toStdString();
      for (const char* key : {"1", "5", "8"}) {
        QPushButton* b = pad->button(key);
        const QImage img = b->grab().toImage();
        const QColor ground = img.pixelColor(6, img.height() / 2);
        int top = -1, bottom = -1;
        for (int y = 2; y < img.height() - 2; ++y)
          for (int x = img.width() / 2 - 10; x <= img.width() / 2 + 10; ++x)
            if (differs(img.pixelColor(x, y), ground, 60)) {
              if (top < 0) top = y;
              bottom = y;
            }
        ASSERT_GE(top, 0) << at.toStdString() << " key " << key;
        EXPECT_LE(std::abs((top + bottom) / 2 - img.height() / 2), 4)
            << at.toStdString() << " key " << key << ": ink " << top << ".." << bottom << " of " << img.height();
      }
    }
  applyAppTheme(ThemeMode::light);
}

// A PIN key keeps its height in a roomy column instead of shrinking to its digit.
TEST(ControlsLook, PinKeysKeepTheirHeight) {
  for (const char* family : {"Inter", "NastaliqUrdu"}) {
    applyAppTheme(ThemeMode::light, family);
    QWidget host;
    auto* lay = new QVBoxLayout(&host);
    auto* key = new QPushButton("5", &host);
    setVariant(key, "key");
    key->setFixedWidth(72);
    lay->addWidget(key);
    lay->addStretch(1);
    host.resize(200, 400);
    host.show();
    settle();
    EXPECT_GE(key->height(), 60) << family;
  }
  applyAppTheme(ThemeMode::light);
}

namespace {

// An unchecked check box shows its box in both themes: some pixel of the indicator stands out
// from the surface it sits on (3:1, the contrast a control's edge needs to be seen).
TEST(ControlsLook, AnUncheckedBoxHasAVisibleBorder) {
  for (const ThemeCase& theme : kThemes) {
    applyAppTheme(theme.mode);
    QWidget host;
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(QString("background: %1;").arg(appColors().surface.name()));
    auto* lay = new QVBoxLayout(&host);
    auto* box = new QCheckBox(QStringLiteral("Track stock"), &host);
    lay->addWidget(box);
    host.resize(240, 60);
    host.show();
    settle();
    const QImage img = host.grab().toImage();
    QStyleOptionButton opt;
    opt.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).translated(box->pos());
    ASSERT_TRUE(indicator.isValid()) << theme.name;
    EXPECT_GE(bestContrast(img, indicator.intersected(img.rect()), appColors().surface), 3.0) << theme.name;
  }
  applyAppTheme(ThemeMode::light);
}

}  // namespace

// In the Urdu face a price reads in one face, as on every other screen: the figures and Latin
// words of a button's text or a list row's ("Rs 1,234", "345 ml") come from the Latin face,
// beside its "Rs", while the Urdu words of the same text stay in Nastaliq.
TEST(ControlsLook, FiguresInUrduTextsComeFromTheLatinFace) {
  applyAppTheme(ThemeMode::light, QStringLiteral("NastaliqUrdu"));
  const QString latinFace = QFontInfo(QFont(QStringLiteral("Inter"))).family();
  struct Case {
    bool painted;  // a list row's text, drawn by hand; otherwise a chip button's
    QString text;
    QString latin;  // the part to come from the Latin face
  };
  const Case cases[] = {
      {false, QStringLiteral("345 ml"), QStringLiteral("345 ml")},
      {false, QStringLiteral("-Rs 41.90"), QStringLiteral("-Rs 41.90")},
      {false, QStringLiteral("Rs 80 \u0631\u06cc\u0641\u0646\u0688"), QStringLiteral("Rs 80")},
      {true, QStringLiteral("+Rs 1,250"), QStringLiteral("+Rs 1,250")},
      {true, QStringLiteral("3 \u0633\u0627\u0626\u0632"), QStringLiteral("3")},
  };
  for (const Case& c : cases) {
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(&host);
    auto* chip = new QPushButton(c.text, &host);
    setVariant(chip, "chip");
    lay->addWidget(chip);
    host.show();
    settle();
    QFont font = chip->font();
    if (c.painted) {
      font = QFont(QStringLiteral("NastaliqUrdu"));
      font.setPixelSize(14);
      font = withLatinFigures(font);
    }
    QTextLayout layout(c.text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const std::string at = c.text.toStdString();
    for (const QGlyphRun& run : layout.glyphRuns(int(c.text.indexOf(c.latin)), int(c.latin.size())))
      EXPECT_EQ(run.rawFont().familyName().toStdString(), latinFace.toStdString()) << at;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QString family = run.rawFont().familyName();
      EXPECT_TRUE(family == latinFace || family.contains("Nastaliq")) << at << " " << family.toStdString();
    }
  }
  applyAppTheme(ThemeMode::light);
}

namespace {
// The family of each glyph run `font` draws `part` of `text` with.
QStringList facesOf(const QFont& font, const QString& text, const QString& part) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList faces;
  for (const QGlyphRun& run : layout.glyphRuns(int(text.indexOf(part)), int(part.size())))
    faces << run.rawFont().familyName();
  return faces;
}
}  // namespace

// On an Urdu screen a label, a text field and a drop-down holding Urdu words and figures draw
// the figures in the Latin face and the words in the Urdu one; a bold Urdu label keeps its
// words on their line (the Urdu face's own bold cut drops letters far below it).
TEST(ControlsLook, UrduTextsWithFiguresInLabelsFieldsAndDropDowns) {
  applyAppTheme(ThemeMode::light, QStringLiteral("NastaliqUrdu"));
  const QString latinFace = QFontInfo(QFont(QStringLiteral("Inter"))).family();
  const QString words = QString::fromUtf8("ایڈجسٹمنٹ");
  const QString text = words + QStringLiteral(" Rs 4,829");
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  auto* lay = new QVBoxLayout(&host);
  auto* label = new QLabel(text, &host);
  auto* bold = new QLabel(text, &host);
  setTextRole(bold, TextRole::titleLarge);
  setTextWeight(bold, 700);
  auto* field = new QLineEdit(text, &host);
  auto* combo = new QComboBox(&host);
  combo->addItem(text);
  for (QWidget* w : std::initializer_list<QWidget*>{label, bold, field, combo}) lay->addWidget(w);
  host.show();
  settle();
  for (QWidget* w : std::initializer_list<QWidget*>{label, bold, field, combo}) {
    const std::string what = w->metaObject()->className();
    const QStringList figures = facesOf(w->font(), text, QStringLiteral("4,829"));
    EXPECT_FALSE(figures.isEmpty()) << what;
    for (const QString& face : figures) EXPECT_EQ(face.toStdString(), latinFace.toStdString()) << what;
    for (const QString& face : facesOf(w->font(), text, words)) EXPECT_TRUE(face.contains("Nastaliq")) << what;
    // The words' ink stays within the line the font lays them out on.
    const QFontMetrics fm(w->font());
    EXPECT_LE(fm.boundingRect(words).height(), fm.boundingRect(QRect(0, 0, 2000, 400), 0, words).height() + 2) << what;
  }
  // A label sized by the theme is as tall as its Urdu line, with the Latin face first.
  EXPECT_GE(label->height(), textLineHeight(label->font(), text));
  applyAppTheme(ThemeMode::light);
}

// Rows and cards ask for their Latin-first fonts in every paint: each is kept per font, told
// apart by everything that makes the font, and let go when the theme's face changes.
TEST(ControlsLook, LatinFirstFontsAreKeptPerFontUntilTheFaceChanges) {
  applyAppTheme(ThemeMode::light, QStringLiteral("NastaliqUrdu"));
  EXPECT_EQ(keptLatinFigureFonts(), 0);
  struct Case {
    int pixels;
    QFont::Weight weight;
    bool italic;
    QFont::Weight drawn;
  };
  const Case cases[] = {{14, QFont::Normal, false, QFont::Normal},      {14, QFont::DemiBold, false, QFont::DemiBold},
                        {12, QFont::Normal, false, QFont::Normal},      {14, QFont::Normal, true, QFont::Normal},
                        {10, QFont::Bold, false, QFont::DemiBold},  // the Urdu face's bold cut breaks words
                        {14, QFont::ExtraBold, false, QFont::ExtraBold}};
  for (const Case& c : cases) {
    QFont base(QStringLiteral("NastaliqUrdu"));
    base.setPixelSize(c.pixels);
    base.setWeight(c.weight);
    base.setItalic(c.italic);
    const QFont once = withLatinFigures(base);
    const QFont again = withLatinFigures(base);
    EXPECT_EQ(once, again);
    EXPECT_EQ(once.families(), (QStringList{"Inter", "NastaliqUrdu"}));
    EXPECT_EQ(once.pixelSize(), c.pixels);
    EXPECT_EQ(once.italic(), c.italic);
    EXPECT_EQ(once.weight(), c.drawn);
  }
  EXPECT_EQ(keptLatinFigureFonts(), qsizetype(std::size(cases)));
  // A Latin font comes back as it is and is not kept.
  QFont latin(QStringLiteral("Inter"));
  latin.setPixelSize(14);
  EXPECT_EQ(withLatinFigures(latin), latin);
  EXPECT_EQ(keptLatinFigureFonts(), qsizetype(std::size(cases)));
  applyAppTheme(ThemeMode::light);
  EXPECT_EQ(keptLatinFigureFonts(), 0);
}
