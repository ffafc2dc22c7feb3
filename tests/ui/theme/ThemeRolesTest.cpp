// Theme roles: every colour role and surface resolves, through the application style sheet and
// the painters, to its named colour in light and dark, and a theme switch restyles widgets in
// place.
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Tappable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo::ui;

namespace {

using Member = QColor AppColorExtension::*;

// One theme to test under: the mode is what gets applied, the colours are what the widgets must
// then show, and the name marks the theme in failure traces.
struct ThemeCase {
  ThemeMode mode;
  AppColorExtension colors;
  const char* name;
};
// Light sits at index 0 and dark at 1; the switch test picks entries by index, so the order
// matters.
const ThemeCase kThemes[] = {{ThemeMode::light, AppColorExtension::light(), "light"},
                             {ThemeMode::dark, AppColorExtension::dark(), "dark"}};

// What each role means, written against the named colours rather than the code's switch.
const std::pair<ColorRole, Member> kRoleColours[] = {
    {ColorRole::primary, &AppColorExtension::text},         {ColorRole::secondary, &AppColorExtension::textSecondary},
    {ColorRole::muted, &AppColorExtension::textMuted},      {ColorRole::error, &AppColorExtension::error},
    {ColorRole::money, &AppColorExtension::text},           {ColorRole::success, &AppColorExtension::success},
    {ColorRole::warning, &AppColorExtension::warning},      {ColorRole::info, &AppColorExtension::info},
    {ColorRole::onPrimary, &AppColorExtension::background}, {ColorRole::border, &AppColorExtension::border},
};

// Handling one event can post another, such as a layout request that leads to a repaint, so a
// single pass may stop before the widgets are painted. The fixed count keeps the wait bounded.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Source-over blending per channel. The alpha is first cut to a whole step of 255, so 0.10 becomes
// 25/255, and the 0.5 rounds to nearest: 200 over 100 at 0.10 gives 109.8, hence 110. An alpha of
// 1 returns the top colour exactly.
QColor over(const QColor& top, double alpha, const QColor& under) {
  const double a = int(alpha * 255) / 255.0;
  auto ch = [a](int t, int u) { return int(t * a + u * (1 - a) + 0.5); };
  return QColor(ch(top.red(), under.red()), ch(top.green(), under.green()), ch(top.blue(), under.blue()));
}

// Compares red, green and blue each within the tolerance and ignores alpha, so a translucent
// colour equals its opaque twin here.
bool near(const QColor& a, const QColor& b, int tol = 2) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

::testing::AssertionResult sameColour(const QColor& got, const QColor& want, int tol = 2) {
  if (near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.name().toStdString() << ", want " << want.name().toStdString();
}

// Grabs the host rather than the child, so a translucent fill is seen blended with what lies under
// it. The child must be a direct child of the host, because its geometry is in its parent's
// coordinates.
QColor centreOf(QWidget* host, QWidget* child) {
  const QImage img = host->grab().toImage();
  return img.pixelColor(child->geometry().center());
}

// The most opaque pixel of an icon: the glyph's colour.
QColor inkOf(const QImage& img) {
  // Starting from alpha 0 with a strict comparison, a fully transparent image gives back
  // transparent, and among equally opaque pixels the first in row order wins.
  QColor best(Qt::transparent);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).alpha() > best.alpha()) best = img.pixelColor(x, y);
  return best;
}

}  // namespace

TEST(ThemeRoles, EachColourRoleIsItsNamedColourInBothThemes) {
  for (const ThemeCase& theme : kThemes) {
    applyAppTheme(theme.mode);
    for (const auto& [role, member] : kRoleColours) {
      // The member pointer reads the expected colour from this theme's own set, so one table
      // serves both themes.
      const QColor want = theme.colors.*member;
      SCOPED_TRACE(std::string(theme.name) + " " + colorRoleName(role));
      EXPECT_TRUE(sameColour(roleColor(role, theme.colors), want, 0));
      // This overload is given no colour set, so it has to follow the theme applied at the top of
      // the loop.
      EXPECT_TRUE(sameColour(roleColor(role), want, 0));
      // Through the style sheet, and winning over the usual colour of a text style.
      QWidget window;
      auto* plain = new QLabel("Rs 1,650", &window);
      setTextColor(plain, role);
      auto* styled = makeLabel("Rs 1,650", TextRole::bodySmall, &window);
      setTextColor(styled, role);
      auto* button = new QPushButton("Retry", &window);
      setVariant(button, "text");
      setTextColor(button, role);
      // The window is not shown in this test, so polishing has to be forced, here and on each
      // child, before the style sheet's colours can be read from the palettes.
      window.ensurePolished();
      for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(styled), static_cast<QWidget*>(button)}) {
        w->ensurePolished();
        // Asking each widget for its foreground role lets labels and the button share one check,
        // though they draw text from different palette entries.
        EXPECT_TRUE(sameColour(w->palette().color(w->foregroundRole()), want, 0)) << w->metaObject()->className();
      }
      const IconLabel icon("sell", role, 20);
      EXPECT_TRUE(sameColour(icon.iconColor(), want, 0));
    }
  }
  // The theme is application-wide, so light is put back for whichever test runs next in this
  // process.
  applyAppTheme(ThemeMode::light);
}

TEST(ThemeRoles, SurfacesPaintTheirNamedColourInBothThemes) {
  struct Case {
    Surface surface;
    std::optional<ColorRole> tone;
    Member colour;
    double alpha;  // over the page colour
  };
  const Case cases[] = {
      {Surface::page, {}, &AppColorExtension::background, 1},
      {Surface::raised, {}, &AppColorExtension::surface, 1},
      {Surface::card, {}, &AppColorExtension::surface, 1},
      {Surface::sheet, {}, &AppColorExtension::surface, 1},
      {Surface::sunken, {}, &AppColorExtension::surfaceAlt, 1},
      {Surface::field, {}, &AppColorExtension::background, 1},
      {Surface::divider, {}, &AppColorExtension::border, 1},
      {Surface::accent, {}, &AppColorExtension::text, 1},
      {Surface::panel, {}, &AppColorExtension::panelMuted, 1},
      {Surface::banner, ColorRole::error, &AppColorExtension::error, 0.08},
      {Surface::strip, ColorRole::warning, &AppColorExtension::warning, 0.15},
      {Surface::chip, ColorRole::success, &AppColorExtension::success, 0.12},
      {Surface::tint, ColorRole::primary, &AppColorExtension::text, 0.10},
      {Surface::chip, ColorRole::info, &AppColorExtension::info, 0.12},
  };
  for (const ThemeCase& theme : kThemes) {
    applyAppTheme(theme.mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(theme.name) + " " + surfaceValue(c.surface, c.tone).toStdString());
      QWidget host;
      // The page colour under the box is the base that the translucent cases are blended with in
      // the expected value.
      setSurface(&host, Surface::page);
      host.resize(200, 120);
      auto* box = new QFrame(&host);
      // The box covers x 40 to 159 and y 30 to 89, so the sampled centre is (99, 59), well away
      // from borders and rounded corners.
      box->setGeometry(40, 30, 120, 60);
      setSurface(box, c.surface, c.tone);
      host.show();
      settle();
      EXPECT_TRUE(sameColour(centreOf(&host, box), over(theme.colors.*(c.colour), c.alpha, theme.colors.background)));
    }
  }
  applyAppTheme(ThemeMode::light);
}

TEST(ThemeRoles, ChipsTakeTheirToneAsTextColourAndRadiusOverridesTheKind) {
  applyAppTheme(ThemeMode::dark);
  QWidget host;
  auto* chip = new QLabel("PUT", &host);
  setSurface(chip, Surface::chip, ColorRole::success);
  chip->ensurePolished();
  EXPECT_TRUE(sameColour(chip->palette().color(chip->foregroundRole()), AppColorExtension::dark().success, 0));
  auto* round = new QFrame(&host);
  setSurface(round, Surface::tint, ColorRole::primary);
  setRadius(round, 15);
  // A request of 15 is expected to be stored as 16, the value the circle check below relies on.
  EXPECT_EQ(round->property("radius").toInt(), 16);
  host.resize(100, 100);
  round->setGeometry(0, 0, 32, 32);
  host.show();
  settle();
  // A 16 px radius on a 32 px box is a circle: its corner shows the page, not the tint.
  const QImage img = host.grab().toImage();
  // Pixel (1, 1) lies about 20 px from the centre, outside the 16 px radius. A 10% tint differs
  // little from the page, hence a tolerance tighter than the default.
  EXPECT_FALSE(near(img.pixelColor(1, 1), img.pixelColor(16, 16), 1));
  applyAppTheme(ThemeMode::light);
}

TEST(ThemeRoles, SwitchRestylesTheSameWidgetsAndKeepsWhatWasTyped) {
  applyAppTheme(ThemeMode::light);
  QWidget page;
  setSurface(&page, Surface::page);
  auto* lay = new QHBoxLayout(&page);
  auto* label = makeLabel("Last synced", TextRole::bodySmall, &page);
  setTextColor(label, ColorRole::muted);
  auto* field = new QLineEdit(&page);
  auto* icon = new IconLabel("wifi_off", ColorRole::warning, 20, &page);
  auto* row = new Tappable(&page);
  row->setFill(ColorRole::primary, 0.10);
  auto* card = new QFrame(&page);
  setSurface(card, Surface::card);
  card->setMinimumSize(60, 40);
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(field), static_cast<QWidget*>(icon),
                     static_cast<QWidget*>(row), static_cast<QWidget*>(card)})
    lay->addWidget(w);
  page.resize(600, 100);
  page.show();
  settle();
  QTest::keyClicks(field, "Basmati 5kg");
  const QPointer<QLineEdit> sameField = field;
  // Built once, before any switch; the loop asks this same icon for a new pixmap each round, so
  // its colour has to follow the theme.
  const QIcon roleIcon = materialIcon("refresh", ColorRole::primary, 24);

  // Begins with dark because the page was built in light, which makes every round a real change,
  // and ends by entering dark a second time.
  for (const ThemeCase& theme : {kThemes[1], kThemes[0], kThemes[1]}) {
    SCOPED_TRACE(theme.name);
    applyAppTheme(theme.mode);
    settle();
    // Stops the test if the field was rebuilt, since the lines below use the raw pointer.
    ASSERT_TRUE(sameField);
    EXPECT_EQ(field->text(), "Basmati 5kg");
    EXPECT_TRUE(sameColour(label->palette().color(label->foregroundRole()), theme.colors.textMuted, 0));
    EXPECT_TRUE(sameColour(field->palette().color(QPalette::Text), theme.colors.text, 0));
    EXPECT_TRUE(sameColour(icon->iconColor(), theme.colors.warning, 0));
    // The 0.10 opacity plays no part here, as the comparison leaves alpha out.
    EXPECT_TRUE(sameColour(row->fill(), theme.colors.text, 0));
    EXPECT_TRUE(sameColour(centreOf(&page, card), theme.colors.surface));
    // The wider tolerance allows for a thin glyph whose most opaque pixel may still be slightly
    // blended.
    EXPECT_TRUE(sameColour(inkOf(roleIcon.pixmap(24).toImage()), theme.colors.text, 8));
  }
  applyAppTheme(ThemeMode::light);
}

TEST(ThemeRoles, SelectedChipFollowsItsState) {
  applyAppTheme(ThemeMode::light);
  QWidget host;
  auto* chip = new AppChip(
      "Today", false, [](bool) {}, &host);
  chip->ensurePolished();
  const auto& c = AppColorExtension::light();
  EXPECT_TRUE(sameColour(chip->palette().color(chip->foregroundRole()), c.text, 0));
  // The new colour is read straight away with no event pass between, so the state change must
  // restyle the chip before it returns.
  chip->setSelectedState(true);
  EXPECT_TRUE(sameColour(chip->palette().color(chip->foregroundRole()), c.background, 0));
  // An empty sheet on the chip itself shows that both colours come from outside it, where a theme
  // switch can replace them.
  EXPECT_TRUE(chip->styleSheet().isEmpty());
}
