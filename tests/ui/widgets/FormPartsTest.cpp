// The pieces forms are made of: the line that says what is wrong with a field, and labels whose
// marks are coloured by the theme.
#include "ui/theme/AppColors.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FieldError.h"
#include "ui/widgets/SearchablePickerField.h"
#include "ui/widgets/ThemedRichLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace zanvo::ui;

TEST(FieldError, ShowsOnlyWhileThereIsAMessage) {
  QWidget form;
  auto* lay = new QVBoxLayout(&form);
  lay->addWidget(new QLineEdit(&form));
  QLabel* line = addFieldError(lay, &form);
  // A child counts as visible only when its window is shown, so without this the hidden check
  // below would pass for the wrong reason.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(lay->indexOf(line), 1);  // under the field
  EXPECT_EQ(form.findChild<QLabel*>("fieldError"), line);
  EXPECT_FALSE(line->isVisible());
  // Covers a first message, one message replacing another, an empty one that hides the line, and a
  // message after that hiding.
  const struct {
    QString message;
    bool shown;
  } steps[] = {{"Enter a name", true}, {"Name is too long", true}, {"", false}, {"Enter a name", true}};
  for (const auto& s : steps) {
    setFieldError(line, s.message);
    EXPECT_EQ(line->isVisible(), s.shown) << s.message.toStdString();
    // The text is compared only while the line shows; what a hidden line holds is left open.
    if (s.shown) {
      EXPECT_EQ(line->text(), s.message);
    }
  }
}

TEST(ThemedRichLabel, MarkupColoursFollowAThemeSwitch) {
  applyAppTheme(ThemeMode::light);
  QWidget page;
  auto* lay = new QVBoxLayout(&page);
  // The markup comes from a function, so the colour is looked up at each call; a ready-made string
  // would keep the light theme's colour after a switch.
  auto* label = new ThemedRichLabel(
      [] { return QStringLiteral("<span style='color:%1'>*</span> Required").arg(appColors().text.name()); },
      "* Required", &page);
  lay->addWidget(label);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(label->property("plainText").toString(), "* Required");
  QStringList seen;
  // Each theme comes up twice, so the third entry can be compared with the first: returning to
  // light must give the very same markup.
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::light, ThemeMode::dark}) {
    applyAppTheme(mode);
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->text().contains(appColors().text.name())) << label->text().toStdString();
    seen << label->text();
  }
  EXPECT_NE(seen[0], seen[1]);  // the two themes colour it differently
  EXPECT_EQ(seen[0], seen[2]);
  // The theme is shared by the whole application, so it is put back to light for the tests that
  // follow.
  applyAppTheme(ThemeMode::light);
}

TEST(RequiredLabel, StarKeepsTheErrorColourThroughAThemeSwitch) {
  QWidget page;
  auto* lay = new QVBoxLayout(&page);
  QLabel* label = requiredLabel("Shop name", &page);
  lay->addWidget(label);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(label->property("plainText").toString(), "Shop name *");
  // Ending on light leaves the shared theme as other tests expect it, with no separate reset.
  for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    applyAppTheme(mode);
    QCoreApplication::processEvents();
    // The span opens right after the name, so the error colour falls on the star and not on the
    // name.
    EXPECT_TRUE(label->text().startsWith("Shop name<span")) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(appColors().error.name())) << label->text().toStdString();
  }
}
