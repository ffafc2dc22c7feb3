// Names, notes and addresses come from other devices: the shared labels show them as typed.
// Each label is painted into a recorder, so the test sees the characters a user would read.
#include "support/gui/TextRecorder.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace zanvo;
using namespace zanvo::test;
using namespace zanvo::ui;

namespace {
const QString kName = QStringLiteral("<h1 style=color:red>x</h1><img src=/etc/passwd>");

QString painted(QLabel* label) {
  label->resize(label->sizeHint().expandedTo(QSize(600, 40)));
  return TextRecorder::textsOf(label).join(QString());
}
}  // namespace

TEST(PlainTextLabels, DataShowsAsTyped) {
  struct Case {
    const char* what;
    std::function<QLabel*()> make;
    QString shown;  // the characters read on screen
  };
  const std::vector<Case> cases = {
      {"makeLabel", [] { return makeLabel(kName, TextRole::titleMedium); }, kName},
      {"plainLabel", [] { return plainLabel(kName); }, kName},
      {"makeLabel, text set later",
       [] {
         auto* l = makeLabel({}, TextRole::bodyMedium);
         l->setText(kName);
         return l;
       },
       kName},
      {"ElidedLabel", [] { return new ElidedLabel(kName); }, kName},
      // Built markup around an escaped name: the star is the label's own.
      {"requiredLabel", [] { return requiredLabel(kName); }, kName + QStringLiteral(" *")},
  };
  for (const auto& k : cases) {
    std::unique_ptr<QLabel> label(k.make());
    EXPECT_EQ(painted(label.get()), k.shown) << k.what;
  }
}

TEST(PlainTextLabels, ElidedNameKeepsItsCharactersInTheTooltip) {
  ElidedLabel label(kName);
  label.resize(60, 20);      // too narrow: the name ends in an ellipsis, the tooltip holds it all
  label.setFullText(kName);  // fits the text to the width now (a hidden label gets no resize event)
  ASSERT_NE(label.text(), kName);
  EXPECT_EQ(tooltipAsShown(label.toolTip()), kName);
  label.resize(2000, 20);
  label.setFullText(kName);
  EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(PlainToolTip, ShowsTheTextAsWritten) {
  for (const QString& text :
       {kName, QStringLiteral("Ali & Sons"), QStringLiteral("a &lt; b"), QStringLiteral("فون <b>نمبر</b>")})
    EXPECT_EQ(tooltipAsShown(plainToolTip(text)), text) << text.toStdString();
  EXPECT_TRUE(plainToolTip({}).isEmpty());
}

// A label keeps what it measured only while its text, font and width stay: each step below
// changes one of them, and the line shown and the height asked for follow at once.
TEST(ElidedLabels, FollowTheirTextFontAndWidth) {
  const QString shortText = QStringLiteral("Tea");
  const QString longText = QStringLiteral("Tapal Danedar family pack, one kilogram, with a free mug");
  const QString urdu = QStringLiteral("تپال دانے دار چائے");
  struct Step {
    const char* what;
    QString text;
    int pointSize;
    int width;
  };
  const std::vector<Step> steps = {
      {"short, wide", shortText, 10, 400},      {"long, same width", longText, 10, 400},
      {"long, narrow", longText, 10, 80},       {"long, larger face", longText, 22, 80},
      {"long, wide again", longText, 22, 2000}, {"short again", shortText, 22, 2000},
      {"Urdu, smaller face", urdu, 9, 2000},    {"Urdu, narrow", urdu, 9, 40},
      {"the same text twice", urdu, 9, 40},
  };
  ElidedLabel label(shortText);
  for (const auto& s : steps) {
    QFont f = label.font();
    f.setPointSize(s.pointSize);
    label.setFont(f);
    label.resize(s.width, 40);
    label.setFullText(s.text);  // a hidden label is fitted when its text is set
    const QFontMetrics fm(f);
    const QString expected = fm.elidedText(s.text, Qt::ElideRight, label.contentsRect().width());
    EXPECT_EQ(label.text(), expected) << s.what;
    EXPECT_EQ(label.toolTip().isEmpty(), expected == s.text) << s.what;
    EXPECT_GE(label.sizeHint().height(), textLineHeight(f, s.text)) << s.what;
    EXPECT_GE(label.sizeHint().width(), fm.horizontalAdvance(s.text)) << s.what;
  }
}
